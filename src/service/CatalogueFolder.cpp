#include "service/CatalogueFolder.h"

#include "service/ByteRange.h"
#include "service/OpenBeneath.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The regular file an open gave as a QFile; anything else (a pipe that would block the service, a
// device, a folder) is closed and refused.
std::shared_ptr<QFile> RegularFile(int fd)
{
    if (fd < 0)
        return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_shared<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

// When the open file was last changed (local time).
QDateTime ModificationTime(const QFile& file)
{
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(
        qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000);
}

QString JsonText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return QString();
}

bool IdLess(const CatalogueItem& a, const CatalogueItem& b)
{
    bool aNumber = false;
    bool bNumber = false;
    const qulonglong x = a.id.toULongLong(&aNumber);
    const qulonglong y = b.id.toULongLong(&bNumber);
    if (aNumber && bNumber && x != y)
        return x < y;
    return a.id < b.id;
}

// The folder itself, opened as the one the service was given, wherever it lies.
int OpenFolder(const QString& folder)
{
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The fingerprint of ReadCatalogueFolderState, built entry by entry from the raw status, as it is
// built for every request of the page.
class Fingerprint
{
public:
    Fingerprint()
    {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        m_recentFrom = qint64(now.tv_sec) - kRecentSeconds;
        m_bytes.reserve(64 * 1024);
    }

    // A folder: which one it is. What changes in it shows in the entries looked at.
    void AddFolder(const char* name, int fd)
    {
        struct stat status = {};
        if (::fstat(fd, &status) != 0) {
            AddMissing(name);
            return;
        }
        Add(name, { qint64(status.st_dev), qint64(status.st_ino) });
    }

    // An entry of the open folder, not followed if it is a link; its content too when asked and
    // recently changed.
    void AddEntry(int folderFd, const char* name, bool content = false)
    {
        struct stat status = {};
        if (::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            AddMissing(name);
            return;
        }
        Add(name,
            { qint64(status.st_dev), qint64(status.st_ino), qint64(status.st_mode),
                qint64(status.st_size), qint64(status.st_mtim.tv_sec),
                qint64(status.st_mtim.tv_nsec), qint64(status.st_ctim.tv_sec),
                qint64(status.st_ctim.tv_nsec) });
        const bool recent
            = status.st_mtim.tv_sec >= m_recentFrom || status.st_ctim.tv_sec >= m_recentFrom;
        if (content && recent && S_ISREG(status.st_mode))
            AddContent(folderFd, name);
    }

    void AddMissing(const char* name) { Add(name, { -1 }); }

    QByteArray Result() const
    {
        return QCryptographicHash::hash(m_bytes, QCryptographicHash::Sha256);
    }

private:
    // Times within this many seconds of now may not tell two writes apart (coarse clocks, file
    // systems keeping whole seconds).
    static constexpr qint64 kRecentSeconds = 2;
    static constexpr qint64 kMaxContent = 1024 * 1024;

    void Add(const char* name, std::initializer_list<qint64> values)
    {
        m_bytes.append(name, qsizetype(std::strlen(name) + 1));
        for (const qint64 value : values)
            m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }

    void AddContent(int folderFd, const char* name)
    {
        const std::shared_ptr<QFile> file
            = RegularFile(OpenBeneath(folderFd, name, O_RDONLY | O_NONBLOCK));
        if (file)
            m_bytes.append(
                QCryptographicHash::hash(file->read(kMaxContent), QCryptographicHash::Sha256));
    }

    QByteArray m_bytes;
    qint64 m_recentFrom = 0;
};

// Calls take(name) for every entry of the open folder but "." and "..", in the folder's order.
template <typename Take> void ForEachEntry(int folderFd, Take take)
{
    const int fd = ::dup(folderFd);
    if (fd < 0)
        return;
    DIR* entries = ::fdopendir(fd);
    if (!entries) {
        ::close(fd);
        return;
    }
    ::rewinddir(entries);
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            take(entry->d_name);
    }
    ::closedir(entries);
}

// The plain names in folder/relative, a folder reached beneath the folder through no link.
QStringList ListInside(const QString& folder, const QString& relative)
{
    const int folderFd = OpenFolder(folder);
    if (folderFd < 0)
        return QStringList();
    const int fd = OpenBeneath(folderFd, QFile::encodeName(relative), O_RDONLY | O_DIRECTORY);
    ::close(folderFd);
    if (fd < 0)
        return QStringList();
    QStringList names;
    ForEachEntry(fd, [&names](const char* entry) {
        const QString name = QFile::decodeName(entry);
        if (IsPlainName(name))
            names.append(name);
    });
    ::close(fd);
    names.sort();
    return names;
}

} // namespace

bool IsPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_\\-][A-Za-z0-9_.\\-]{0,127}$"));
    return plain.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

std::shared_ptr<QFile> OpenInside(const QString& folder, const QString& relative)
{
    if (relative.isEmpty())
        return nullptr;
    const int folderFd = OpenFolder(folder);
    if (folderFd < 0)
        return nullptr;
    const int fd = OpenBeneath(folderFd, QFile::encodeName(relative), O_RDONLY | O_NONBLOCK);
    ::close(folderFd);
    return RegularFile(fd);
}

ServiceReply ServeFile(const QString& folder, const QString& relative,
    const ServiceRequest& request, const QByteArray& type)
{
    // Only what this open gives is served: no name is looked up again.
    const std::shared_ptr<QFile> file = OpenInside(folder, relative);
    if (!file)
        return ServiceReply::NotFound();
    const qint64 size = file->size();
    ServiceReply reply;
    reply.contentType = type;
    const QDateTime modified = ModificationTime(*file);
    reply.headers.emplace_back("Last-Modified",
        request.faults.httpDates
            ? QLocale::c().toString(modified.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1()
            : modified.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")).toLatin1());
    reply.headers.emplace_back("Accept-Ranges", "bytes");
    const QByteArray range = request.Header("Range");
    const ByteRangeAnswer answer = request.faults.ignoreRange || range.isEmpty()
        ? ByteRangeAnswer {}
        : AnswerRange(range, size);
    qint64 first = 0;
    qint64 length = 0;
    switch (answer.kind) {
    case ByteRangeAnswer::Kind::Whole:
        length = size;
        break;
    case ByteRangeAnswer::Kind::Partial:
        reply.status = 206;
        reply.headers.emplace_back("Content-Range", answer.ContentRange(size));
        first = answer.first;
        length = answer.Length();
        break;
    case ByteRangeAnswer::Kind::Unsatisfiable:
        reply.status = 416;
        reply.headers.emplace_back("Content-Range", answer.ContentRange(size));
        break;
    }
    if (request.IsHead()) {
        reply.headLength = length;
        return reply;
    }
    // The body is read from disk as the client takes it, never held whole.
    if (length > 0) {
        if (!file->seek(first))
            return ServiceReply::Text(
                500, QStringLiteral("cannot read %1").arg(relative.section(u'/', -1)));
        reply.file = file;
        reply.fileLength = length;
    }
    return reply;
}

std::vector<CatalogueItem> ListCatalogueItems(const QString& folder)
{
    std::vector<CatalogueItem> items;
    for (const QString& id : ListInside(folder, QStringLiteral("items"))) {
        const std::shared_ptr<QFile> file
            = OpenInside(folder, QStringLiteral("items/%1/%1.json").arg(id));
        // An item whose package the service would refuse is no item to drop.
        if (!file || !OpenInside(folder, QStringLiteral("items/%1/%1.zip").arg(id)))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(file->readAll());
        if (!document.isObject())
            continue;
        const QJsonObject object = document.object();
        CatalogueItem item;
        item.id = id;
        item.name = JsonText(object, "name");
        item.category = JsonText(object, "categoryname");
        item.spec = JsonText(object, "spec");
        item.price = JsonText(object, "price");
        item.unit = JsonText(object, "unit");
        item.brand = JsonText(object, "brandname");
        item.hasPreview
            = OpenInside(folder, QStringLiteral("items/%1/preview.png").arg(id)) != nullptr;
        items.push_back(item);
    }
    std::sort(items.begin(), items.end(), IdLess);
    return items;
}

QStringList ListHouseTemplates(const QString& folder)
{
    QStringList names;
    for (const QString& name : ListInside(folder, QStringLiteral("templates"))) {
        if (name.endsWith(QLatin1String(".zip"))
            && OpenInside(folder, QStringLiteral("templates/") + name))
            names.append(name);
    }
    return names;
}

HouseTemplateCard DescribeHouseTemplate(const QString& folder, const QString& fileName)
{
    HouseTemplateCard card;
    card.fileName = fileName;
    const QString stem = fileName.endsWith(QLatin1String(".zip")) ? fileName.chopped(4) : fileName;
    card.name = stem;
    // A name file is a line of JSON; anything larger is no name file.
    constexpr qint64 kMaxNameFile = 64 * 1024;
    const std::shared_ptr<QFile> file = IsPlainName(stem)
        ? OpenInside(folder, QStringLiteral("templates/%1.json").arg(stem))
        : nullptr;
    if (file && file->size() <= kMaxNameFile) {
        const QString name
            = JsonText(QJsonDocument::fromJson(file->readAll()).object(), "name").trimmed();
        if (!name.isEmpty())
            card.name = name;
    }
    card.hasPreview = IsPlainName(stem)
        && OpenInside(folder, QStringLiteral("templates/%1.png").arg(stem)) != nullptr;
    return card;
}

CatalogueFolderState ReadCatalogueFolderState(const QString& folder)
{
    CatalogueFolderState state;
    Fingerprint fingerprint;
    const int folderFd = OpenFolder(folder);
    if (folderFd < 0) {
        fingerprint.AddMissing("");
        state.fingerprint = fingerprint.Result();
        return state;
    }
    fingerprint.AddFolder("", folderFd);
    state.folders.append(folder);
    for (const char* part : { "items", "templates" }) {
        const int partFd = OpenBeneath(folderFd, part, O_RDONLY | O_DIRECTORY);
        if (partFd < 0) {
            fingerprint.AddEntry(folderFd, part);
            continue;
        }
        fingerprint.AddFolder(part, partFd);
        const QString partPath = folder + u'/' + QLatin1String(part);
        state.folders.append(partPath);
        const bool items = std::strcmp(part, "items") == 0;
        // Every entry, plain name or not: what the page lists is among them.
        ForEachEntry(partFd, [&](const char* name) {
            if (!items) {
                const size_t length = std::strlen(name);
                fingerprint.AddEntry(
                    partFd, name, length > 5 && std::strcmp(name + length - 5, ".json") == 0);
                return;
            }
            const int itemFd = OpenBeneath(partFd, name, O_PATH | O_DIRECTORY);
            if (itemFd < 0) {
                fingerprint.AddEntry(partFd, name);
                return;
            }
            fingerprint.AddFolder(name, itemFd);
            state.folders.append(partPath + u'/' + QFile::decodeName(name));
            const std::string id(name);
            fingerprint.AddEntry(itemFd, (id + ".json").c_str(), true);
            fingerprint.AddEntry(itemFd, (id + ".zip").c_str());
            fingerprint.AddEntry(itemFd, "preview.png");
            ::close(itemFd);
        });
        ::close(partFd);
    }
    ::close(folderFd);
    state.fingerprint = fingerprint.Result();
    return state;
}
