/*
 * Serves and lists the files of a catalogue folder, opening each one beneath the folder with no
 * link at any step so that what is checked is what is read. OpenBeneathFolder opens the folder,
 * then the path under it, and RegularFile keeps only a regular file as a shared QFile. ServeFile
 * answers that file with Last-Modified and any Range, and streams the body from the open file.
 * When descriptors or memory run short, ServeFile answers 503 and logs through the single static
 * FileShortage episode. The listing functions read folder entries with ForEachEntry, then probe
 * each expected file with the same open, recording the first shortage in shortOf.
 */
#include "service/CatalogueFolder.h"

#include "service/ByteRange.h"
#include "service/OpenBeneath.h"
#include "service/ResourceShortage.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether folder/relative is there as OpenInside takes it (folders, then a regular file, each
// reached through no link), told without a descriptor, for an open that had none.
bool LiesInside(const QString& folder, const QString& relative)
{
    // Builds the path one component at a time and uses lstat, which does not follow links, so a
    // link at any component fails the type test below. For example, "items/7/7.zip" needs items
    // and 7 to be folders and 7.zip to be a regular file.
    QByteArray path = QFile::encodeName(folder);
    const QStringList names = relative.split(u'/');
    for (qsizetype i = 0; i < names.size(); ++i) {
        // An empty component, such as the middle one of "a//b", or a dot name fails here before
        // any lstat is made.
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
    // A function-local static, so every ServeFile call shares one episode and it is built on first
    // use.
    static ShortageEpisode episode(QStringLiteral("files open again"));
    return episode;
}

// When the open file was last changed (local time).
QDateTime ModificationTime(const QFile& file)
{
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0)
        return QDateTime();
    // Seconds and nanoseconds are folded into milliseconds, and any sub-millisecond part is
    // dropped: tv_sec 10 with tv_nsec 250000000 gives 10250.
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
    // Numeric order applies only when both ids parse and differ, so "9" sorts before "10". Equal
    // numbers such as "010" and "10" fall back to text order.
    if (aNumber && bNumber && x != y)
        return x < y;
    return a.id < b.id;
}

void NoteShortage(int error, int* shortOf)
{
    // Only the first shortage is kept. Other errors, such as a missing file, leave shortOf as it
    // is.
    if (shortOf && *shortOf == 0 && IsResourceShortage(error))
        *shortOf = error;
}

// OpenInside, noting in shortOf an open that ran short.
std::shared_ptr<QFile> OpenNoting(const QString& folder, const QString& relative, int* shortOf)
{
    int error = 0;
    std::shared_ptr<QFile> file = OpenInside(folder, relative, &error);
    if (!file)
        NoteShortage(error, shortOf);
    return file;
}

// folder/relative opened beneath the folder through no link; -1 with errno set.
int OpenBeneathFolder(const QString& folder, const QString& relative, int flags)
{
    const int folderFd = OpenFolder(folder);
    if (folderFd < 0)
        return -1;
    const int fd = OpenBeneath(folderFd, QFile::encodeName(relative), flags);
    // errno is saved across close, because callers read it after a -1 return.
    const int error = errno;
    ::close(folderFd);
    errno = error;
    return fd;
}

// The plain names in folder/relative, a folder reached beneath the folder through no link.
QStringList ListInside(const QString& folder, const QString& relative, int* shortOf)
{
    const int fd = OpenBeneathFolder(folder, relative, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        NoteShortage(errno, shortOf);
        return QStringList();
    }
    QStringList names;
    const bool read = ForEachEntry(fd, [&names](const char* entry) {
        const QString name = QFile::decodeName(entry);
        if (IsPlainName(name))
            names.append(name);
    });
    // A read that stops partway still returns the names got so far, and the shortage, if it is
    // one, is noted.
    if (!read)
        NoteShortage(errno, shortOf);
    ::close(fd);
    // Sorting gives name order whatever order the folder stores its entries in.
    names.sort();
    return names;
}

} // namespace

int OpenFolder(const QString& folder)
{
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool ForEachEntry(int folderFd, const std::function<void(const char*)>& take)
{
    // Working on a duplicate lets closedir close only the copy, so the caller's descriptor stays
    // open. The copy shares its offset with the original, which is why the code rewinds below.
    const int fd = ::dup(folderFd);
    if (fd < 0)
        return false;
    DIR* entries = ::fdopendir(fd);
    if (!entries) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    ::rewinddir(entries);
    for (;;) {
        // readdir returns null both at the end and on an error, so errno is cleared first and only
        // a nonzero errno afterwards means failure.
        errno = 0;
        const dirent* entry = ::readdir(entries);
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            take(entry->d_name);
    }
    const int error = errno;
    ::closedir(entries);
    errno = error;
    return error == 0;
}

std::shared_ptr<QFile> RegularFile(int fd, int* error)
{
    // Starting from errno means a negative fd, which is a failed open, reports that open's own
    // error.
    int failure = errno;
    std::shared_ptr<QFile> file;
    if (fd >= 0) {
        struct stat status {};
        const bool known = ::fstat(fd, &status) == 0;
        // A descriptor that opens but is not a regular file is refused with EINVAL; an fstat
        // failure keeps its own errno.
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

bool IsPlainName(const QString& name)
{
    // By hand: called from the page's thread and the service's at once.
    if (name.isEmpty() || name.size() > 128 || name.front() == u'.'
        || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Only ASCII letters, digits, '_', '-' and '.' pass, so a plain name can never contain
        // '/'.
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-' || u == u'.';
        if (!plain)
            return false;
    }
    return true;
}

std::shared_ptr<QFile> OpenInside(const QString& folder, const QString& relative, int* error)
{
    // The error is preset to EINVAL so the early return for an empty relative path reports an
    // error too.
    if (error)
        *error = EINVAL;
    if (relative.isEmpty())
        return nullptr;
    // O_NONBLOCK keeps the open of a pipe from blocking, and RegularFile then refuses the pipe.
    return RegularFile(OpenBeneathFolder(folder, relative, O_RDONLY | O_NONBLOCK), error);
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
    // A successful open ends the episode, so the next shortage is logged again.
    FileShortage().Recovered();
    const qint64 size = file->size();
    ServiceReply reply;
    reply.contentType = type;
    const QDateTime modified = ModificationTime(*file);
    // With faults.httpDates the date is given in the HTTP form, in UTC with C-locale names;
    // otherwise it uses the local-time form.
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
    // For example, with size 1000 and "bytes=-1-1499", AnswerRange raises the start to 0 and
    // lowers the end to 999, giving 206, "bytes 0-999/1000" and a length of 1000.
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
    // A 416 leaves the length at 0, so no body is attached.
    case ByteRangeAnswer::Kind::Unsatisfiable:
        reply.status = 416;
        reply.headers.emplace_back("Content-Range", answer.ContentRange(size));
        break;
    }
    // HEAD reports only the length the body would have; the file is not attached.
    if (request.IsHead()) {
        reply.headLength = length;
        return reply;
    }
    // The body is read from disk as the client takes it, never held whole.
    if (length > 0) {
        // The file is positioned at the first byte to send. A failed seek gives 500 naming only
        // the last path component.
        if (!file->seek(first))
            return ServiceReply::Text(
                500, QStringLiteral("cannot read %1").arg(relative.section(u'/', -1)));
        // The reply shares ownership of the open file, which keeps it open while the body streams.
        reply.file = file;
        reply.fileLength = length;
    }
    return reply;
}

std::vector<CatalogueItem> ListCatalogueItems(const QString& folder, int* shortOf)
{
    std::vector<CatalogueItem> items;
    for (const QString& id : ListInside(folder, QStringLiteral("items"), shortOf)) {
        const std::shared_ptr<QFile> file
            = OpenNoting(folder, QStringLiteral("items/%1/%1.json").arg(id), shortOf);
        // An item whose package the service would refuse is no item to drop.
        if (!file || !OpenNoting(folder, QStringLiteral("items/%1/%1.zip").arg(id), shortOf))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(file->readAll());
        // Text that does not parse as a JSON object leaves the item out.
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
            = OpenNoting(folder, QStringLiteral("items/%1/preview.png").arg(id), shortOf)
            != nullptr;
        items.push_back(item);
    }
    // Items are gathered in name order, then sorted by IdLess.
    std::sort(items.begin(), items.end(), IdLess);
    return items;
}

QStringList ListHouseTemplates(const QString& folder, int* shortOf)
{
    QStringList names;
    for (const QString& name : ListInside(folder, QStringLiteral("templates"), shortOf)) {
        // Only ".zip" names that open as regular files beneath the folder are kept.
        if (name.endsWith(QLatin1String(".zip"))
            && OpenNoting(folder, QStringLiteral("templates/") + name, shortOf))
            names.append(name);
    }
    return names;
}

HouseTemplateCard DescribeHouseTemplate(
    const QString& folder, const QString& fileName, int* shortOf)
{
    HouseTemplateCard card;
    card.fileName = fileName;
    const QString stem = fileName.endsWith(QLatin1String(".zip")) ? fileName.chopped(4) : fileName;
    card.name = stem;
    // A name file is a line of JSON; anything larger is no name file.
    constexpr qint64 kMaxNameFile = 64 * 1024;
    // The name file is looked up only for a plain stem; otherwise the card keeps the stem as its
    // name.
    const std::shared_ptr<QFile> file = IsPlainName(stem)
        ? OpenNoting(folder, QStringLiteral("templates/%1.json").arg(stem), shortOf)
        : nullptr;
    // A name file over 64 KiB is ignored. Text that is not a JSON object yields an empty object,
    // so the name stays the stem.
    if (file && file->size() <= kMaxNameFile) {
        const QString name
            = JsonText(QJsonDocument::fromJson(file->readAll()).object(), "name").trimmed();
        if (!name.isEmpty())
            card.name = name;
    }
    card.hasPreview = IsPlainName(stem)
        && OpenNoting(folder, QStringLiteral("templates/%1.png").arg(stem), shortOf) != nullptr;
    return card;
}
