#include "service/FolderWatch.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX

namespace {

constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE
    | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderWatch::FolderWatch()
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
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
    bool all = true;
    for (const QString& folder : folders) {
        if (::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kEvents) < 0
            && errno != ENOENT && errno != ENOTDIR)
            all = false;
    }
    m_blind = !all;
    return all;
}

bool FolderWatch::Changed()
{
    if (m_fd < 0)
        return true;
    bool changed = m_blind;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got > 0) {
            changed = true;
            continue;
        }
        // Nothing more queued (EAGAIN); a failed read cannot be trusted.
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            changed = true;
        if (got < 0 && errno == EINTR)
            continue;
        break;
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
    return true;
}

#endif
