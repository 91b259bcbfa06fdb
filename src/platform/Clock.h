#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// The millisecond clock that drives camera motion, the scene's start time and the overview map.
// It wraps like a 32-bit tick count, so the difference of two readings is the elapsed time even
// across the wrap.
namespace Clock {

using Milliseconds = std::uint32_t;

// Milliseconds of a steady (never adjusted) clock, or of the clock installed for tests.
Milliseconds NowMs();

// Replaces the clock for the whole process; an empty function restores the steady clock.
void SetSourceForTests(std::function<Milliseconds()> source);

} // namespace Clock

// A clock a test moves by hand, installed for the lifetime of the object.
class ScopedManualClock
{
public:
    explicit ScopedManualClock(Clock::Milliseconds start = 1000);
    ~ScopedManualClock();
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;

    void Set(Clock::Milliseconds now) { m_now = now; }
    void Advance(Clock::Milliseconds elapsed) { m_now += elapsed; }
    Clock::Milliseconds Now() const { return m_now; }

private:
    std::atomic<Clock::Milliseconds> m_now;
};
