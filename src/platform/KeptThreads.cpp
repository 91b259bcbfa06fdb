#include "platform/KeptThreads.h"

#include "platform/ThreadList.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// One thread of a set: runs the work it is given, one piece at a time, until it is stopped.
class KeptThread
{
public:
    KeptThread()
        : m_thread([this] { Serve(); })
    {
    }
    // Finishes the work given, ends the thread and waits until the system no longer lists it: a
    // joined thread is still listed while the kernel takes the rest of it down.
    ~KeptThread()
    {
        long id = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_quit = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_id != 0; });
            id = m_id;
        }
        m_thread.join();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (IsThreadListed(id) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    long m_id = 0; // the system's id of the thread, once it runs
    std::thread m_thread;
};

struct KeptSet
{
    std::mutex mutex;
    std::vector<std::unique_ptr<KeptThread>> threads;
    bool stopped = false;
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
    m_id = ThisThreadsId();
    m_changed.notify_all();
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

// Gives work to the first free thread of the kind; whenFree runs on that thread once it is free
// for the next work.
void Start(KeptThreadWork kind, std::function<void()> work, std::function<void()> whenFree)
{
    KeptSet& set = SetOf(kind);
    std::lock_guard<std::mutex> lock(set.mutex);
    if (set.stopped)
        throw std::logic_error("work started on a kept thread after the kept threads stopped");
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
    chosen->Give([&set, chosen, work = std::move(work), whenFree = std::move(whenFree)] {
        work();
        {
            std::lock_guard<std::mutex> done(set.mutex);
            chosen->busy = false;
        }
        if (whenFree)
            whenFree();
    });
}

} // namespace

void StartOnKeptThread(KeptThreadWork kind, std::function<void()> work)
{
    Start(kind, std::move(work), nullptr);
}

void RunOnKeptThread(KeptThreadWork kind, const std::function<void()>& work)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    // Told once the thread is free again: work the caller starts next of this kind takes the
    // same thread rather than a new one.
    Start(kind, work, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        // Under the lock: the caller, and the condition with it, cannot be gone before.
        ended.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait(lock, [&] { return done; });
}

void StopKeptThreads()
{
    for (KeptSet& set : Sets()) {
        std::vector<std::unique_ptr<KeptThread>> threads;
        {
            std::lock_guard<std::mutex> lock(set.mutex);
            set.stopped = true;
            threads.swap(set.threads);
        }
        // Outside the set's lock: work that ends takes it to mark its thread free.
        threads.clear();
    }
}
