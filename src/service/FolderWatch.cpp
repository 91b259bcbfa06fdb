#include "service/FolderWatch.h"

#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX

namespace {

constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE
    | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

} // namespace

FolderWatch::FolderWatch()
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        qWarning("catalogue service: no folder watch (%s); the page is checked against its folder "
                 "at each request",
            std::strerror(errno));
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderWatch::Watch(const QStringList& folders)
{
    if (m_fd < 0)
        return false;
    std::set<int> held;
    int failed = 0;
    int error = 0;
    QString firstFailed;
    for (const QString& folder : folders) {
        int wd = -1;
        if (m_limit >= 0 && int(held.size()) >= m_limit) {
            errno = ENOSPC;
        } else {
            wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kEvents);
            if (wd >= 0)
                held.insert(wd);
        }
        if (wd < 0 && errno != ENOENT && errno != ENOTDIR) {
            if (failed++ == 0) {
                error = errno;
                firstFailed = folder;
            }
        }
    }
    // Watches of folders that left the catalogue (moved away, or no longer reached without a
    // link) would be held for good otherwise.
    for (const int wd : m_watches) {
        if (held.count(wd) == 0)
            ::inotify_rm_watch(m_fd, wd);
    }
    m_watches = std::move(held);
    if (failed > 0 && !m_failureLogged) {
        m_failureLogged = true;
        qWarning("catalogue service: cannot watch %s (%s) nor %d more folders; the page is checked "
                 "against its folder at each request",
            qPrintable(firstFailed), std::strerror(error), failed - 1);
    }
    return failed == 0;
}

bool FolderWatch::Changed()
{
    if (m_fd < 0)
        return false;
    bool changed = false;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Nothing more queued (EAGAIN); a failed read cannot be trusted.
            if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                changed = true;
            break;
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            at += ssize_t(sizeof event) + ssize_t(event.len);
            // A removed watch (ours, or the system's for a folder that is gone) says nothing new.
            if (event.mask & IN_IGNORED) {
                m_watches.erase(event.wd);
                continue;
            }
            changed = true;
        }
    }
    return changed;
}

#else

FolderWatch::FolderWatch() = default;
FolderWatch::~FolderWatch() = default;

bool FolderWatch::Watch(const QStringList&)
{
    return false;
}

bool FolderWatch::Changed()
{
    return false;
}

#endif
