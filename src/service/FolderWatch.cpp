/*
 * Uses inotify on Linux to watch folders and files. Add watches one through its /proc/self/fd
 * entry and counts holds per watch id, Release drops a hold, and Take drains the queued events
 * without waiting into changed and gone ids, or sets all when events were lost. Once an Add fails,
 * through the system or SetLimit, further Adds are refused until Take sees fewer watches held than
 * at that failure. On other systems Add always fails and every Take reports all.
 */
#include "service/FolderWatch.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX

namespace {

// Entries created, deleted or moved, a file written or retimed, and the watched item itself
// deleted or moved.
constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE
    | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

FolderWatch::FolderWatch()
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        qWarning("catalogue service: no folder watch (%s); the page's folder is looked at whole "
                 "at each request",
            std::strerror(errno));
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FolderWatch::Add(int fd)
{
    if (m_fd < 0 || m_full)
        return -1;
    int wd = -1;
    // Our own bound sets ENOSPC, the system's error when no watch is left, so both are logged
    // alike.
    if (m_limit >= 0 && int(m_holds.size()) >= m_limit) {
        errno = ENOSPC;
    } else {
        // Through the descriptor's own entry: what is watched is what was opened, not whatever
        // the name leads to now.
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        wd = ::inotify_add_watch(m_fd, path, kEvents);
    }
    if (wd >= 0) {
        // inotify gives the same id for the same folder or file, so holds are counted: two Adds of
        // one folder yield one id with 2 holds, and only the second Release removes the watch.
        ++m_holds[wd];
        return wd;
    }
    m_full = true;
    m_fullAt = int(m_holds.size());
    if (!m_failureLogged) {
        m_failureLogged = true;
        qWarning("catalogue service: cannot watch more than %d folders and files (%s); the rest "
                 "of the page's folder is looked at whole at each request",
            int(m_holds.size()), std::strerror(errno));
    }
    return -1;
}

void FolderWatch::Release(int wd)
{
    const auto found = m_holds.find(wd);
    if (found == m_holds.end())
        return;
    if (--found->second > 0)
        return;
    m_holds.erase(found);
    ::inotify_rm_watch(m_fd, wd);
}

void FolderWatch::SetLimit(int maxWatches)
{
    // A new bound lets the next Add try again.
    if (maxWatches != m_limit)
        m_full = false;
    m_limit = maxWatches;
}

FolderWatch::Reports FolderWatch::Take()
{
    Reports reports;
    if (m_fd < 0) {
        reports.all = true;
        return reports;
    }
    // Watches were let go since none was left: try again, once a look.
    if (m_full && int(m_holds.size()) < m_fullAt)
        m_full = false;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Nothing more queued (EAGAIN); a failed read cannot be trusted.
            if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                reports.all = true;
            break;
        }
        // Records vary in length: the fixed header plus event.len name bytes.
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            at += ssize_t(sizeof event) + ssize_t(event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                reports.all = true;
            } else if (event.mask & IN_IGNORED) {
                // Its id may be given again to a new watch.
                m_holds.erase(event.wd);
                reports.gone.insert(event.wd);
                // A removed watch is reported only as gone, even if it also changed in this look.
                reports.changed.erase(event.wd);
            } else {
                reports.changed.insert(event.wd);
            }
        }
    }
    return reports;
}

#else

FolderWatch::FolderWatch() = default;
FolderWatch::~FolderWatch() = default;

int FolderWatch::Add(int)
{
    return -1;
}

void FolderWatch::Release(int) { }

void FolderWatch::SetLimit(int maxWatches)
{
    m_limit = maxWatches;
}

FolderWatch::Reports FolderWatch::Take()
{
    Reports reports;
    reports.all = true;
    return reports;
}

#endif
