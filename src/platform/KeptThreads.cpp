#include "platform/KeptThreads.h"

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One thread of a set: runs the work it is given, one piece at a time, until the process ends.
class KeptThread
{
public:
    KeptThread()
        : m_thread([this] { Serve(); })
    {
    }
    ~KeptThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_one();
        m_thread.join();
    }
    KeptThread(const KeptThread&) = delete;
    KeptThread& operator=(const KeptThread&) = delete;

    // Called with the set's lock held, for a thread that is not busy.
    void Give(std::function<void()> work)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_work = std::move(work);
        }
        m_changed.notify_one();
    }

    bool busy = false; // guarded by the set's lock

private:
    void Serve();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_work;
    bool m_quit = false;
    std::thread m_thread;
};

struct KeptSet
{
    std::mutex mutex;
    std::vector<std::unique_ptr<KeptThread>> threads;
};

std::array<KeptSet, kKeptThreadWorkKinds>& Sets()
{
    static std::array<KeptSet, kKeptThreadWorkKinds> sets;
    return sets;
}

KeptSet& SetOf(KeptThreadWork kind)
{
    return Sets()[static_cast<size_t>(kind)];
}

void KeptThread::Serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || m_work; });
        if (!m_work)
            return;
        std::function<void()> work = std::move(m_work);
        m_work = nullptr;
        lock.unlock();
        work();
        lock.lock();
    }
}

} // namespace

void StartOnKeptThread(KeptThreadWork kind, std::function<void()> work)
{
    KeptSet& set = SetOf(kind);
    std::lock_guard<std::mutex> lock(set.mutex);
    KeptThread* chosen = nullptr;
    for (const auto& thread : set.threads) {
        if (!thread->busy) {
            chosen = thread.get();
            break;
        }
    }
    if (!chosen) {
        set.threads.push_back(std::make_unique<KeptThread>());
        chosen = set.threads.back().get();
    }
    chosen->busy = true;
    chosen->Give([&set, chosen, work = std::move(work)] {
        work();
        std::lock_guard<std::mutex> done(set.mutex);
        chosen->busy = false;
    });
}

void RunOnKeptThread(KeptThreadWork kind, const std::function<void()>& work)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    StartOnKeptThread(kind, [&] {
        work();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        // Under the lock: the caller, and the condition with it, cannot be gone before.
        ended.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait(lock, [&] { return done; });
}
