#include "platform/KeptThreads.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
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
