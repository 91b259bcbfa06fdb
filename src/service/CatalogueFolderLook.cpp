#include "service/CatalogueFolderLook.h"

#include "service/CatalogueFolder.h"
#include "service/FolderWatch.h"
#include "service/OpenBeneath.h"

#include <QCryptographicHash>
#include <QFile>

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

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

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
    bool wholeSeconds = false;

    // The status of the open folder or file, as the look takes it.
    bool Status(int fd, struct stat& status) const
    {
        if (::fstat(fd, &status) != 0)
            return false;
        Coarsen(status);
        return true;
    }

    // The status of an entry of the open folder, not followed if it is a link.
    bool StatusAt(int folderFd, const char* name, struct stat& status) const
    {
        if (::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        Coarsen(status);
        return true;
    }

    // Notes an open that failed for want of descriptors or memory: the look cannot be trusted.
    void Note(int error)
    {
        if (work.shortOf == 0 && IsResourceShortage(error))
            work.shortOf = error;
    }

    void Coarsen(struct stat& status) const
    {
        if (wholeSeconds) {
            status.st_mtim.tv_nsec = 0;
            status.st_ctim.tv_nsec = 0;
        }
    }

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
    // file: a write through another name is reported to the file's own watch only), and it is
    // taken again only when a watch reported: a rewrite within the tick of the one before leaves
    // the same status, so the content is read then as well.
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
            // Watched before its status is taken, so that no later change goes unreported. Where
            // it cannot be opened (no descriptor left), its status is taken below all the same
            // and the part is looked at again next time.
            const bool known = fd >= 0 && Status(fd, status);
            if (known && S_ISREG(status.st_mode))
                part.watched = Watch(key, part, fd, status) && Status(fd, status);
            if (fd >= 0)
                ::close(fd);
            if (!known)
                part.watched = false;
            if (part.watched) {
                AddStatusAndContent(digest, key, folderFd, name, status, content);
                return;
            }
        }
        if (!StatusAt(folderFd, name, status)) {
            digest.AddMissing(name);
            return;
        }
        AddStatusAndContent(digest, key, folderFd, name, status, content);
    }

    void AddStatusAndContent(Digest& digest, const std::string& key, int folderFd, const char* name,
        const struct stat& status, bool content)
    {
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
        const int fd = OpenBeneath(folderFd, name, O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            Note(errno);
        const std::shared_ptr<QFile> file = RegularFile(fd);
        record.hash = file
            ? QCryptographicHash::hash(file->read(kMaxContent), QCryptographicHash::Sha256)
            : QByteArray("unreadable");
        return record.hash;
    }

    // items/ or templates/, open.
    void LookAtPart(const char* name, int fd, Digest& total)
    {
        struct stat status {};
        if (!Status(fd, status)) {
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
            const bool listed = ForEachEntry(fd, [&](const char* entry) {
                if (items) {
                    part.entries.emplace_back(entry);
                    return;
                }
                const size_t length = std::strlen(entry);
                AddEntry(digest, key, part, fd, entry,
                    length > 5 && std::strcmp(entry + length - 5, ".json") == 0);
            });
            if (!listed) {
                Note(errno);
                part.watched = false;
            }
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
        if (fd < 0)
            Note(errno);
        Digest digest;
        struct stat status {};
        if (fd < 0 || !Status(fd, status)) {
            // Not a folder the page reads: its own status only (a replacement shows in items/).
            Unwatch(key, part);
            part = CatalogueFolderPart();
            part.valid = true;
            part.lookedAt = look;
            if (StatusAt(itemsFd, entry.c_str(), status))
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

void CatalogueFolderLook::SetWholeSecondTimes(bool wholeSeconds)
{
    d->wholeSeconds = wholeSeconds;
}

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
    if (folderFd < 0)
        p.Note(errno);
    struct stat status {};
    if (folderFd < 0 || !p.Status(folderFd, status)) {
        if (folderFd >= 0)
            ::close(folderFd);
        p.ForgetAll();
        p.rootKnown = false;
        total.AddMissing("");
        return p.work.shortOf ? QByteArray() : total.Result();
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
            p.Note(errno);
            if (std::strcmp(name, "items") == 0)
                p.ForgetItems();
            p.Forget(name);
            struct stat entry {};
            if (p.StatusAt(folderFd, name, entry))
                total.AddStatus(name, entry);
            else
                total.AddMissing(name);
            continue;
        }
        p.LookAtPart(name, fd, total);
        ::close(fd);
    }
    ::close(folderFd);
    if (p.work.shortOf) {
        // What this look kept of the parts it could not read whole is not to be trusted later.
        p.ForgetAll();
        p.contents.clear();
        p.rootKnown = false;
        return QByteArray();
    }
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
