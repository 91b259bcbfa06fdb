#include "platform/GLContext.h"
#include "platform/KeptThreads.h"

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

int main(int argc, char** argv)
{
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
