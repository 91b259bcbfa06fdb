#include "platform/ThreadList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// A thread ended by a static object at exit, as Qt ends its D-Bus thread: the object's destructor
// asks it to stop and waits until its function has returned, but the thread then still spends a
// while going down (here in a thread-local destructor).
struct EndedAtExit
{
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool returned = false;
    long id = 0;
};

EndedAtExit& Ended()
{
    static EndedAtExit* ended = new EndedAtExit;
    return *ended;
}

struct SlowGoing
{
    ~SlowGoing() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
};

void StartThreadEndedAtExit()
{
    std::thread([] {
        thread_local SlowGoing going;
        (void)&going;
        EndedAtExit& ended = Ended();
        std::unique_lock<std::mutex> lock(ended.mutex);
        ended.id = ThisThreadsId();
        ended.changed.notify_all();
        ended.changed.wait(lock, [&ended] { return ended.stop; });
        ended.returned = true;
        ended.changed.notify_all();
    }).detach();
    EndedAtExit& ended = Ended();
    std::unique_lock<std::mutex> lock(ended.mutex);
    ended.changed.wait(lock, [&ended] { return ended.id != 0; });
}

void StopThreadEndedAtExit()
{
    EndedAtExit& ended = Ended();
    std::unique_lock<std::mutex> lock(ended.mutex);
    ended.stop = true;
    ended.changed.notify_all();
    ended.changed.wait(lock, [&ended] { return ended.returned; });
}

// Runs after every other exit handler, where the leak checker would stop the threads.
void ReportWhetherItIsGone()
{
    const bool listed = IsThreadListed(Ended().id);
    std::fprintf(stderr, "the thread ended at exit is %s\n", listed ? "still listed" : "gone");
    ::_exit(listed ? 1 : 0);
}

} // namespace

TEST(ThreadListTest, ListsThisThreadAndAnotherWhileItRuns)
{
    const long self = ThisThreadsId();
    EXPECT_TRUE(IsThreadListed(self));
    std::atomic<long> other { 0 };
    std::atomic<bool> stop { false };
    std::thread running([&] {
        other = ThisThreadsId();
        while (!stop)
            std::this_thread::yield();
    });
    while (other == 0)
        std::this_thread::yield();
    const std::vector<long> listed = ListedThreads();
    EXPECT_NE(std::find(listed.begin(), listed.end(), self), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), other.load()), listed.end());
    stop = true;
    running.join();
}

// At exit the leak checker stops every thread; a thread that a static object ended must be gone
// by then, not half way down.
TEST(ThreadListDeathTest, ExitWaitsForAThreadAStaticObjectEnded)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only a process with the leak checker waits at exit";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Handlers run in the reverse order of their registration.
            std::atexit(ReportWhetherItIsGone);
            WaitAtExitForEndingThreads();
            StartThreadEndedAtExit();
            std::atexit(StopThreadEndedAtExit);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "gone");
}
