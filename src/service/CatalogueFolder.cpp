#include "service/CatalogueFolder.h"

#include "service/ByteRange.h"
#include "service/FolderWatch.h"
#include "service/OpenBeneath.h"
#include "service/ResourceShortage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The regular file an open gave as a QFile; anything else (a pipe that would block the service, a
// device, a folder) is closed and refused. The error in *error (EINVAL for a refusal), where given.
std::shared_ptr<QFile> RegularFile(int fd, int* error = nullptr)
{
    int failure = errno;
    std::shared_ptr<QFile> file;
    if (fd >= 0) {
        struct stat status {};
        const bool known = ::fstat(fd, &status) == 0;
        failure = known ? EINVAL : errno;
        if (known && S_ISREG(status.st_mode)) {
            file = std::make_shared<QFile>();
            if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
                file.reset();
        }
        if (!file)
            ::close(fd);
    }
    if (error)
        *error = file ? 0 : failure;
    return file;
}

// Whether folder/relative is there as OpenInside takes it (folders, then a regular file, each
// reached through no link), told without a descriptor, for an open that had none.
bool LiesInside(const QString& folder, const QString& relative)
{
    QByteArray path = QFile::encodeName(folder);
    const QStringList names = relative.split(u'/');
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!IsPlainName(names[i]))
            return false;
        path += '/' + QFile::encodeName(names[i]);
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0)
            return false;
        if (i + 1 < names.size() ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))
            return false;
    }
    return true;
}

// Files that cannot be opened for want of descriptors: told once until they open again.
ShortageEpisode& FileShortage()
{
    static ShortageEpisode episode(QStringLiteral("files open again"));
    return episode;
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
    // By hand: called from the page's thread and the service's at once.
    if (name.isEmpty() || name.size() > 128 || name.front() == u'.'
        || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-' || u == u'.';
        if (!plain)
            return false;
    }
    return true;
}

std::shared_ptr<QFile> OpenInside(const QString& folder, const QString& relative, int* error)
{
    if (error)
        *error = EINVAL;
    if (relative.isEmpty())
        return nullptr;
    const int folderFd = OpenFolder(folder);
    if (folderFd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    const int fd = OpenBeneath(folderFd, QFile::encodeName(relative), O_RDONLY | O_NONBLOCK);
    const int failure = errno;
    ::close(folderFd);
    errno = failure;
    return RegularFile(fd, error);
}

ServiceReply ServeFile(const QString& folder, const QString& relative,
    const ServiceRequest& request, const QByteArray& type)
{
    // Only what this open gives is served: no name is looked up again.
    int error = 0;
    const std::shared_ptr<QFile> file = OpenInside(folder, relative, &error);
    if (!file) {
        // A shortage passes: a client told so comes back, where one told "not found" gives up.
        if (!IsResourceShortage(error) || !LiesInside(folder, relative))
            return ServiceReply::NotFound();
        FileShortage().RanShort(QStringLiteral("cannot open %1: %2 ran short (%3); files are "
                                               "answered 503 until they open again")
                                    .arg(relative, ShortageText(error),
                                        QString::fromLocal8Bit(std::strerror(error))));
        ServiceReply reply = ServiceReply::TryAgain(QStringLiteral("busy, try again"));
        reply.logNote = QStringLiteral("(%1 ran short)").arg(ShortageText(error));
        return reply;
    }
    FileShortage().Recovered();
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

namespace {

using Clock = std::chrono::steady_clock;

// Times within this many seconds of a write may not tell it from the next (coarse clocks, file
// systems keeping whole or even seconds).
constexpr int kTickSeconds = 2;
constexpr qint64 kMaxContent = 1024 * 1024;

// File systems whose watches see every change of their files: only this machine writes them.
bool WatchesSeeEverything(int fd)
{
    struct statfs status {};
    if (::fstatfs(fd, &status) != 0)
        return false;
    switch (static_cast<unsigned long>(status.f_type)) {
    case 0xEF53: // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
    case 0xF2F52010: // f2fs
    case 0x2FC12FC1: // zfs
        return true;
    default:
        return false;
    }
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Bytes that tell looks apart, hashed at the end.
class Digest
{
public:
    void AddIdentity(const char* name, const struct stat& status)
    {
        Add(name, { qint64(status.st_dev), qint64(status.st_ino) });
    }
    void AddStatus(const char* name, const struct stat& status)
    {
        Add(name,
            { qint64(status.st_dev), qint64(status.st_ino), qint64(status.st_mode),
                qint64(status.st_size), qint64(status.st_mtim.tv_sec),
                qint64(status.st_mtim.tv_nsec), qint64(status.st_ctim.tv_sec),
                qint64(status.st_ctim.tv_nsec) });
    }
    void AddMissing(const char* name) { Add(name, { -1 }); }
    void AddBytes(const QByteArray& bytes) { m_bytes.append(bytes); }
    QByteArray Result() const
    {
        return QCryptographicHash::hash(m_bytes, QCryptographicHash::Sha256);
    }

private:
    void Add(const char* name, std::initializer_list<qint64> values)
    {
        m_bytes.append(name, qsizetype(std::strlen(name) + 1));
        for (const qint64 value : values)
            m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }

    QByteArray m_bytes;
};

QByteArray StatusKey(const struct stat& status)
{
    Digest digest;
    digest.AddStatus("", status);
    return digest.Result();
}

} // namespace

// A part of the folder as last looked at: the folder itself and what the page takes of its entries.
struct CatalogueFolderPart
{
    bool valid = false;
    // Every folder and file of it is watched: it stays as it was until a watch reports.
    bool watched = false;
    struct stat identity {};
    QByteArray digest;
    std::vector<std::string> entries; // items/: its entries, in the folder's order
    std::vector<int> watches;
    quint64 lookedAt = 0;
};

// A description or name file as last read, while its times may not yet tell a rewrite apart.
struct CatalogueFolderContent
{
    QByteArray statusKey;
    Clock::time_point firstSeen;
    QByteArray hash;
    bool settled = false; // no write can have left the times it was read with
    quint64 lookedAt = 0;
};

struct CatalogueFolderLook::Private
{
    QString folder;
    FolderWatch watch;
    std::unordered_map<std::string, CatalogueFolderPart> parts; // "items", "items/<id>", ...
    std::unordered_map<int, std::vector<std::string>> partsOfWatch;
    std::unordered_map<std::string, CatalogueFolderContent> contents; // by path in the folder
    struct stat root {};
    bool rootKnown = false;
    quint64 look = 0;
    Work work;
    // The device whose watches see every change, when the folder lies on one and can be watched.
    bool watchable = false;
    dev_t watchedDevice = 0;
    timespec now {};

    void Forget(const std::string& key)
    {
        const auto found = parts.find(key);
        if (found == parts.end())
            return;
        Unwatch(key, found->second);
        parts.erase(found);
    }

    void ForgetAll()
    {
        for (auto& part : parts)
            Unwatch(part.first, part.second);
        parts.clear();
    }

    void Unwatch(const std::string& key, CatalogueFolderPart& part)
    {
        for (const int wd : part.watches) {
            auto& keys = partsOfWatch[wd];
            keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
            if (keys.empty())
                partsOfWatch.erase(wd);
            watch.Release(wd);
        }
        part.watches.clear();
    }

    // Watches the open folder or file for the part; false when it cannot be.
    bool Watch(const std::string& key, CatalogueFolderPart& part, int fd, const struct stat& status)
    {
        if (!watchable || status.st_dev != watchedDevice)
            return false;
        const int wd = watch.Add(fd);
        if (wd < 0)
            return false;
        part.watches.push_back(wd);
        partsOfWatch[wd].push_back(key);
        return true;
    }

    // Starts the part anew for the open folder; true when it is watched.
    bool Begin(const std::string& key, CatalogueFolderPart& part, int fd, const struct stat& status)
    {
        Unwatch(key, part);
        part = CatalogueFolderPart();
        part.identity = status;
        part.valid = true;
        ++work.foldersListed;
        return Watch(key, part, fd, status);
    }

    // An entry of the folder, not followed if it is a link; its content too when asked and its
    // times may not tell a rewrite apart. While the part is watched, so is the entry (a regular
    // file: a write through another name is reported to the file's own watch only).
    void AddEntry(Digest& digest, const std::string& key, CatalogueFolderPart& part, int folderFd,
        const char* name, bool content)
    {
        struct stat status {};
        if (part.watched) {
            const int fd = ::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) {
                digest.AddMissing(name);
                return;
            }
            // Watched before its status is taken, so that no later change goes unreported.
            const bool known = fd >= 0 && ::fstat(fd, &status) == 0;
            if (known && S_ISREG(status.st_mode))
                part.watched = Watch(key, part, fd, status) && ::fstat(fd, &status) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!known)
                part.watched = false;
            if (part.watched) {
                digest.AddStatus(name, status);
                return;
            }
        }
        if (::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            digest.AddMissing(name);
            return;
        }
        digest.AddStatus(name, status);
        if (content && S_ISREG(status.st_mode))
            digest.AddBytes(Content(key + '/' + name, status, folderFd, name));
    }

    // The content's hash when its times may not yet tell a rewrite apart, else what was read last
    // for these times. Only the change time counts: the writer cannot set it (a file dated ahead,
    // by an archive or a share whose clock runs ahead, is read once more a moment after it was
    // first seen, then no more until it changes).
    QByteArray Content(
        const std::string& path, const struct stat& status, int folderFd, const char* name)
    {
        CatalogueFolderContent& record = contents[path];
        record.lookedAt = look;
        const QByteArray key = StatusKey(status);
        const Clock::time_point seen = Clock::now();
        if (record.statusKey != key) {
            record = CatalogueFolderContent();
            record.lookedAt = look;
            record.statusKey = key;
            record.firstSeen = seen;
            record.settled = status.st_ctim.tv_sec < now.tv_sec - kTickSeconds;
        }
        if (record.settled)
            return record.hash;
        // Times seen a tick ago can no longer be given to a write: what is read now stays.
        record.settled = seen - record.firstSeen >= std::chrono::seconds(kTickSeconds);
        ++work.contentsRead;
        const std::shared_ptr<QFile> file
            = RegularFile(OpenBeneath(folderFd, name, O_RDONLY | O_NONBLOCK));
        record.hash = file
            ? QCryptographicHash::hash(file->read(kMaxContent), QCryptographicHash::Sha256)
            : QByteArray("unreadable");
        return record.hash;
    }

    // items/ or templates/, open.
    void LookAtPart(const char* name, int fd, Digest& total)
    {
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            total.AddMissing(name);
            return;
        }
        const std::string key(name);
        const bool items = key == "items";
        CatalogueFolderPart& part = parts[key];
        if (part.valid && !SameFile(part.identity, status)) {
            part.valid = false;
            if (items)
                ForgetItems();
        }
        if (!part.valid || !part.watched) {
            part.watched = Begin(key, part, fd, status);
            Digest digest;
            digest.AddIdentity(name, status);
            // Every entry, plain name or not: what the page lists is among them.
            ForEachEntry(fd, [&](const char* entry) {
                if (items) {
                    part.entries.emplace_back(entry);
                    return;
                }
                const size_t length = std::strlen(entry);
                AddEntry(digest, key, part, fd, entry,
                    length > 5 && std::strcmp(entry + length - 5, ".json") == 0);
            });
            if (!part.watched)
                Unwatch(key, part);
            part.digest = digest.Result();
        }
        total.AddBytes(part.digest);
        if (!items)
            return;
        for (const std::string& entry : part.entries) {
            total.AddBytes(QByteArray::fromStdString(entry));
            total.AddBytes(LookAtItem(fd, entry));
        }
    }

    // items/<entry> of the open items/ folder.
    QByteArray LookAtItem(int itemsFd, const std::string& entry)
    {
        const std::string key = "items/" + entry;
        CatalogueFolderPart& part = parts[key];
        part.lookedAt = look;
        if (part.valid && part.watched)
            return part.digest;
        const int fd = OpenBeneath(itemsFd, entry.c_str(), O_PATH | O_DIRECTORY);
        Digest digest;
        struct stat status {};
        if (fd < 0 || ::fstat(fd, &status) != 0) {
            // Not a folder the page reads: its own status only (a replacement shows in items/).
            Unwatch(key, part);
            part = CatalogueFolderPart();
            part.valid = true;
            part.lookedAt = look;
            if (::fstatat(itemsFd, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
                digest.AddStatus(entry.c_str(), status);
            else
                digest.AddMissing(entry.c_str());
            if (fd >= 0)
                ::close(fd);
            part.digest = digest.Result();
            return part.digest;
        }
        part.watched = Begin(key, part, fd, status);
        part.lookedAt = look;
        digest.AddIdentity(entry.c_str(), status);
        AddEntry(digest, key, part, fd, (entry + ".json").c_str(), true);
        AddEntry(digest, key, part, fd, (entry + ".zip").c_str(), false);
        AddEntry(digest, key, part, fd, "preview.png", false);
        ::close(fd);
        if (!part.watched)
            Unwatch(key, part);
        part.digest = digest.Result();
        return part.digest;
    }

    void ForgetItems()
    {
        for (auto it = parts.begin(); it != parts.end();) {
            if (it->first.compare(0, 6, "items/") == 0) {
                Unwatch(it->first, it->second);
                it = parts.erase(it);
            } else {
                ++it;
            }
        }
    }

    // What the watches reported since the last look: the parts they belong to are looked at anew.
    void TakeReports()
    {
        const FolderWatch::Reports reports = watch.Take();
        if (reports.all) {
            for (auto& part : parts)
                part.second.valid = false;
        }
        for (const int wd : reports.changed) {
            const auto found = partsOfWatch.find(wd);
            if (found == partsOfWatch.end())
                continue;
            for (const std::string& key : found->second)
                parts[key].valid = false;
        }
        for (const int wd : reports.gone) {
            const auto found = partsOfWatch.find(wd);
            if (found == partsOfWatch.end())
                continue;
            for (const std::string& key : found->second) {
                CatalogueFolderPart& part = parts[key];
                part.valid = false;
                part.watches.erase(
                    std::remove(part.watches.begin(), part.watches.end(), wd), part.watches.end());
            }
            partsOfWatch.erase(found);
        }
    }
};

CatalogueFolderLook::CatalogueFolderLook(const QString& folder)
    : d(std::make_unique<Private>())
{
    d->folder = folder;
}

CatalogueFolderLook::~CatalogueFolderLook() = default;

void CatalogueFolderLook::SetWatchLimit(int maxWatches)
{
    d->watch.SetLimit(maxWatches);
    // Watches beyond a lowered limit are let go; the parts are looked at anew.
    if (maxWatches >= 0 && d->watch.Count() > maxWatches)
        d->ForgetAll();
}

CatalogueFolderLook::Work CatalogueFolderLook::LastWork() const
{
    return d->work;
}

QByteArray CatalogueFolderLook::Look()
{
    Private& p = *d;
    ++p.look;
    p.work = Work();
    ::clock_gettime(CLOCK_REALTIME, &p.now);
    p.TakeReports();
    Digest total;
    const int folderFd = OpenFolder(p.folder);
    struct stat status {};
    if (folderFd < 0 || ::fstat(folderFd, &status) != 0) {
        if (folderFd >= 0)
            ::close(folderFd);
        p.ForgetAll();
        p.rootKnown = false;
        total.AddMissing("");
        return total.Result();
    }
    // The folder's name may lead elsewhere now: what was seen below the old one is no more.
    if (!p.rootKnown || !SameFile(p.root, status))
        p.ForgetAll();
    p.root = status;
    p.rootKnown = true;
    p.watchable = p.watch.Available() && WatchesSeeEverything(folderFd);
    p.watchedDevice = status.st_dev;
    total.AddIdentity("", status);
    for (const char* name : { "items", "templates" }) {
        const int fd = OpenBeneath(folderFd, name, O_RDONLY | O_DIRECTORY);
        if (fd < 0) {
            if (std::strcmp(name, "items") == 0)
                p.ForgetItems();
            p.Forget(name);
            struct stat entry {};
            if (::fstatat(folderFd, name, &entry, AT_SYMLINK_NOFOLLOW) == 0)
                total.AddStatus(name, entry);
            else
                total.AddMissing(name);
            continue;
        }
        p.LookAtPart(name, fd, total);
        ::close(fd);
    }
    ::close(folderFd);
    // Items no longer listed, and files no longer read.
    for (auto it = p.parts.begin(); it != p.parts.end();) {
        if (it->first.compare(0, 6, "items/") == 0 && it->second.lookedAt != p.look) {
            p.Unwatch(it->first, it->second);
            it = p.parts.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = p.contents.begin(); it != p.contents.end();)
        it = it->second.lookedAt == p.look ? std::next(it) : p.contents.erase(it);
    p.work.watched = p.watch.Count();
    return total.Result();
}
