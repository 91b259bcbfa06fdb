#include "service/OpenBeneath.h"

#include <QList>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Older system headers lack the kernel's beneath-open: the folder-by-folder walk serves then.
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
#define WENDMOOR_KERNEL_OPEN_BENEATH 1
#endif

namespace {

// Cleared the first time the kernel turns openat2 down as unknown (an old kernel, or a sandbox
// that filters the call).
std::atomic<bool> g_kernelWalks { true };

bool IsPlainComponent(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('\0');
}

int KernelOpen(int folderFd, const QByteArray& relative, int flags)
{
#ifdef WENDMOOR_KERNEL_OPEN_BENEATH
    open_how how {};
    how.flags = quint64(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // EAGAIN: a rename raced the walk, and the kernel asks to try again; a few times at most.
    long fd = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd = ::syscall(SYS_openat2, folderFd, relative.constData(), &how, sizeof how);
        if (fd >= 0 || (errno != EINTR && errno != EAGAIN))
            break;
    }
    return int(fd);
#else
    Q_UNUSED(folderFd);
    Q_UNUSED(relative);
    Q_UNUSED(flags);
    errno = ENOSYS;
    return -1;
#endif
}

int ComponentWiseOpen(int folderFd, const QList<QByteArray>& names, int flags)
{
    int current = folderFd;
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        const int next = ::openat(
            current, names[i].constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        if (current != folderFd)
            ::close(current);
        if (next < 0) {
            errno = error;
            return -1;
        }
        current = next;
    }
    const int fd = ::openat(current, names.last().constData(), flags);
    const int error = errno;
    if (current != folderFd)
        ::close(current);
    errno = error;
    return fd;
}

} // namespace

bool KernelWalksBeneath()
{
    // Opening the working folder itself tells whether the call is there.
    const int fd = KernelOpen(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int OpenBeneath(int folderFd, const QByteArray& relative, int flags, BeneathWalk walk)
{
    const QList<QByteArray> names = relative.split('/');
    for (const QByteArray& name : names) {
        if (!IsPlainComponent(name)) {
            errno = EINVAL;
            return -1;
        }
    }
    flags |= O_NOFOLLOW | O_CLOEXEC;
    if (walk == BeneathWalk::Best && g_kernelWalks.load()) {
        const int fd = KernelOpen(folderFd, relative, flags);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return fd;
        // A sandbox may refuse the call itself with EPERM (or a file may be refused so): the walk
        // below is as safe. Only ENOSYS says for certain that the call is missing.
        if (errno == ENOSYS)
            g_kernelWalks = false;
    }
    return ComponentWiseOpen(folderFd, names, flags);
}
