#include "platform/GLContext.h"
#include "platform/KeptThreads.h"
#include "platform/ThreadList.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <memory>

namespace {

bool IsListingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

// Mesa unloads its driver when the last context goes, and LeakSanitizer then cannot name the
// driver's frames, so its own allocations could not be suppressed; ThreadSanitizer stops when a
// library its suppressions name is unloaded. Keep the driver loaded.
void PinGLDriver()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
#endif
}

} // namespace

#if defined(__SANITIZE_THREAD__)
#include <sched.h>
#include <stdarg.h>
#include <sys/types.h>

// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): up to its exec the child runs in
// the test's own memory, on the state of the thread that started it. ThreadSanitizer's clone
// interceptor runs its after-fork step in that child, and so takes the test process itself for
// a child forked from many threads: it stops watching that thread and dies at the next thread
// started. Such a clone goes straight to the C library; the child runs only Qt's code up to
// its exec, which calls nothing the sanitizer tracks.
extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...) noexcept
{
    va_list rest;
    va_start(rest, argument);
    pid_t* const parentTid = va_arg(rest, pid_t*);
    void* const tls = va_arg(rest, void*);
    pid_t* const childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto sanitizer = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    static const auto library = reinterpret_cast<Clone>(
        dlsym(dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD), "clone"));
    const int vfork = CLONE_VM | CLONE_VFORK;
    const Clone next = (flags & vfork) == vfork ? library : sanitizer;
    return next(function, stack, flags, argument, parentTid, tls, childTid);
}
#endif

int main(int argc, char** argv)
{
    WaitAtExitForEndingThreads();
    // Asked before InitGoogleTest, which takes its own flags out of argv.
    const bool listingOnly = IsListingOnly(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    // Listing runs without a display; only a real run needs the application.
    std::unique_ptr<QApplication> app;
    if (!listingOnly) {
        PinGLDriver();
        RequestCompatibilityContext();
        app = std::make_unique<QApplication>(argc, argv);
    }
    const int result = RUN_ALL_TESTS();
    // Before the application goes, as at the end of the application's main.
    StopKeptThreads();
    return result;
}
