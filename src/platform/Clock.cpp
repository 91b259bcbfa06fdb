/*
 * Serves millisecond readings from one process-wide source, or from the steady clock when none is
 * installed, with one mutex guarding both reading and replacing the source. ScopedManualClock
 * installs a lambda that reads its own atomic counter and removes the source when destroyed, so it
 * must outlive every reading taken meanwhile.
 */
#include "platform/Clock.h"

#include <chrono>
#include <mutex>
#include <utility>

namespace {

std::mutex g_sourceMutex;

std::function<Clock::Milliseconds()>& Source()
{
    static std::function<Clock::Milliseconds()> source;
    return source;
}

Clock::Milliseconds SteadyMs()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // For example, 4294967396 elapsed milliseconds read as 100.
    return static_cast<Clock::Milliseconds>(ms); // keeps the low 32 bits, as the tick count does
}

} // namespace

namespace Clock {

Milliseconds NowMs()
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    return Source() ? Source()() : SteadyMs();
}

void SetSourceForTests(std::function<Milliseconds()> source)
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    Source() = std::move(source);
}

} // namespace Clock

ScopedManualClock::ScopedManualClock(Clock::Milliseconds start)
    : m_now(start)
{
    Clock::SetSourceForTests([this] { return m_now.load(); });
}

ScopedManualClock::~ScopedManualClock()
{
    Clock::SetSourceForTests({});
}
