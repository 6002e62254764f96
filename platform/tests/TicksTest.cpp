/*
 * Checks tick arithmetic across the 32-bit wrap with fixed values, then through a TestClock that
 * replaces now() while it lives, and last on the real clock.
 */
#include "platform/Ticks.h"

#include <gtest/gtest.h>

using namespace platform::ticks;

TEST(Ticks, ElapsedIsCorrectAcrossTheWrap)
{
    struct Case { Tick start, current, elapsed; };
    const Case cases[] = {
        {100, 250, 150},
        {0xFFFFFF00u, 0x00000010u, 0x110},   // wrapped once
        {0xFFFFFFFFu, 0u, 1},
        {5, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(elapsedSince(c.start, c.current), c.elapsed) << c.start << " -> " << c.current;
}

TEST(Ticks, TestClockDrivesNowAndHasElapsed)
{
    // Starts 16 ticks before the wrap, so 100 ticks later now() reads 100 - 16 = 84, or 0x54.
    TestClock clock(0xFFFFFFF0u);
    const Tick start = now();
    EXPECT_FALSE(hasElapsed(start, 100));
    clock.advance(99);
    EXPECT_FALSE(hasElapsed(start, 100));
    clock.advance(1);                       // crosses 2^32
    EXPECT_TRUE(hasElapsed(start, 100));
    EXPECT_EQ(now(), 0x00000054u);
    {
        TestClock inner(7);
        EXPECT_EQ(now(), 7u);
    }
    EXPECT_EQ(now(), 0x00000054u);          // the outer clock is back
}

TEST(Ticks, RealClockMovesForward)
{
    const Tick start = now();
    // No TestClock may be alive here, since only a now() that moves by itself ends the loop.
    while (!hasElapsed(start, 2)) {
    }
    EXPECT_GE(elapsedSince(start), 2u);
}
