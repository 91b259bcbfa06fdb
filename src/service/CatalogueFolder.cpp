#include "service/CatalogueFolder.h"

#include "service/ByteRange.h"
#include "service/OpenBeneath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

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
    // The folder itself is the one the service was given, wherever it lies.
    const int folderFd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    const QDir itemsDir(QDir(folder).filePath(QStringLiteral("items")));
    for (const QString& id : itemsDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!IsPlainName(id))
            continue;
        const std::shared_ptr<QFile> file
            = OpenInside(folder, QStringLiteral("items/%1/%1.json").arg(id));
        if (!file)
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
    const QDir templates(QDir(folder).filePath(QStringLiteral("templates")));
    QStringList names;
    for (const QString& name : templates.entryList({ QStringLiteral("*.zip") }, QDir::Files, QDir::Name)) {
        if (IsPlainName(name))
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
