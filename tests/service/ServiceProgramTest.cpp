// The catalogue service program as a user starts it: it ends with its error when it cannot serve.

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Waits that only catch a hang: a busy machine makes the waits longer, never wrong.
constexpr int kHangMs = 180000;

} // namespace

// Under an open-file limit of 4 or 5 a body sender got no wake-up descriptor, yet started its
// thread; the program said it could not listen and then waited for that thread for ever.
TEST(ServiceProgram, EndsWithItsErrorWhenDescriptorsRunShort)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' own checks open descriptors (a pipe for each look at memory) and report
    // errors of their own under such a limit.
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const rlim_t limit : { rlim_t(4), rlim_t(5) }) {
        SCOPED_TRACE(limit);
        QProcess service;
        service.setChildProcessModifier([limit] {
            // Only the standard streams, as a shell starts it: a test runner may leave descriptors
            // of its own to its children, and they would take the few numbers the limit leaves.
            ::close_range(3, ~0U, 0);
            const rlimit few { limit, limit };
            ::setrlimit(RLIMIT_NOFILE, &few);
        });
        service.start(QStringLiteral(WENDMOOR_CATALOGUE_SERVICE_PROGRAM),
            { QStringLiteral("--folder"), folder.path(), QStringLiteral("--port"),
                QStringLiteral("0") });
        ASSERT_TRUE(service.waitForStarted(kHangMs));
        const bool ended = service.waitForFinished(kHangMs);
        if (!ended)
            service.kill();
        ASSERT_TRUE(ended) << "the service hung";
        EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.exitCode(), 2);
        EXPECT_TRUE(service.readAllStandardError().contains("cannot listen"));
    }
}
