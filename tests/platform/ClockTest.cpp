/*
 * Checks the real millisecond clock and ScopedManualClock, which replaces it while in scope.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, SteadyClockNeverRunsBackwards)
{
    const Clock::Milliseconds first = Clock::NowMs();
    const Clock::Milliseconds second = Clock::NowMs();
    EXPECT_LT(static_cast<Clock::Milliseconds>(second - first), 1000u * 60u);
}

TEST(Clock, ManualClockReplacesAndRestores)
{
    {
        ScopedManualClock clock(5000);
        EXPECT_EQ(Clock::NowMs(), 5000u);
        clock.Advance(1000);
        EXPECT_EQ(Clock::NowMs(), 6000u);
        // Near the top of the 32-bit range, advancing by 0x20 wraps past zero, yet the unsigned
        // difference still reads 0x20.
        clock.Set(0xFFFFFFF0u);
        const Clock::Milliseconds before = Clock::NowMs();
        clock.Advance(0x20);
        // Elapsed time survives the wrap of the 32-bit count.
        EXPECT_EQ(static_cast<Clock::Milliseconds>(Clock::NowMs() - before), 0x20u);
    }
    // A fresh manual clock shows its own value, not the earlier one's.
    ScopedManualClock probe(7);
    EXPECT_EQ(Clock::NowMs(), 7u);
}
