#include "platform/KeptThreads.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A number for the calling thread, never given to another thread (ids of ended threads are
// handed out again).
int ThreadSerial()
{
    static std::atomic<int> next { 0 };
    thread_local const int serial = ++next;
    return serial;
}

int SerialOfKeptThread(KeptThreadWork kind)
{
    int serial = 0;
    RunOnKeptThread(kind, [&serial] { serial = ThreadSerial(); });
    return serial;
}

// The threads the system lists for this process.
int ProcessThreads()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

TEST(KeptThreads, EachKindRunsOnTheSameThreadEveryTime)
{
    const KeptThreadWork kinds[] = { KeptThreadWork::ProjectRead, KeptThreadWork::ProjectHalfParse,
        KeptThreadWork::WallsLoad, KeptThreadWork::FurnitureLoad };
    std::vector<int> first;
    for (KeptThreadWork kind : kinds)
        first.push_back(SerialOfKeptThread(kind));
    for (size_t k = 0; k < first.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NE(first[k], ThreadSerial());
        for (size_t other = 0; other < k; ++other)
            EXPECT_NE(first[k], first[other]);
        // Also after a pause longer than a pool thread usually waits before it ends.
        EXPECT_EQ(SerialOfKeptThread(kinds[k]), first[k]);
    }
    QThread::msleep(100);
    EXPECT_EQ(SerialOfKeptThread(KeptThreadWork::WallsLoad), first[2]);
}

// Work started the moment earlier work of its kind has returned finds that thread free again
// (each returning run once raced the thread's own marking itself free, and a new thread was made).
TEST(KeptThreads, WorkRightAfterWorkOfItsKindTakesTheSameThread)
{
    const int first = SerialOfKeptThread(KeptThreadWork::ProjectHalfParse);
    int elsewhere = 0;
    for (int i = 0; i < 2000; ++i)
        elsewhere += SerialOfKeptThread(KeptThreadWork::ProjectHalfParse) != first;
    EXPECT_EQ(elsewhere, 0);
}

// Work of one kind started while earlier work of that kind waits must not queue behind it.
TEST(KeptThreads, OverlappingWorkOfOneKindRunsAtOnce)
{
    std::atomic<bool> laterRan { false };
    std::atomic<bool> earlierSawLater { false };
    std::thread earlier([&] {
        RunOnKeptThread(KeptThreadWork::FurnitureLoad, [&] {
            QElapsedTimer waited;
            waited.start();
            while (!laterRan && waited.elapsed() < 10000)
                QThread::msleep(1);
            earlierSawLater = laterRan.load();
        });
    });
    RunOnKeptThread(KeptThreadWork::FurnitureLoad, [&] { laterRan = true; });
    earlier.join();
    EXPECT_TRUE(earlierSawLater.load());
}

// The end of main stops the kept threads: work they have is finished, then no thread of theirs is
// left in the process, and work started after that is refused instead of left to a thread nobody
// ends. In a process of its own, since the threads stay stopped.
TEST(KeptThreadsDeathTest, StoppedThreadsFinishTheirWorkAndLeaveNoneBehind)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int before = ProcessThreads();
            for (int kind = 0; kind < kKeptThreadWorkKinds; ++kind)
                RunOnKeptThread(KeptThreadWork(kind), [] {});
            const int running = ProcessThreads();
            std::atomic<bool> finished { false };
            StartOnKeptThread(KeptThreadWork::WallsLoad, [&finished] {
                QThread::msleep(50);
                finished = true;
            });
            StopKeptThreads();
            const int after = ProcessThreads();
            StopKeptThreads();
            bool refused = false;
            try {
                RunOnKeptThread(KeptThreadWork::ProjectRead, [] {});
            } catch (const std::logic_error&) {
                refused = true;
            }
            std::fprintf(stderr, "threads: %d, %d kept, %d stopped; work %s; later work %s\n",
                before, running, after, finished ? "finished" : "not finished",
                refused ? "refused" : "taken");
            std::exit(running == before + kKeptThreadWorkKinds && after == before && finished
                        && refused
                    ? 0
                    : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
