#pragma once
// Millisecond timeouts of the thread classes. A negative timeout is
// infinite; TimeoutExpired also treats 0 as "never expires", as its callers
// (WaitActive, StopAll) expect.
#include "platform/Ticks.h"

constexpr int InfiniteTimeout = -1;

// True when more than timeoutMs milliseconds have passed since start on the
// 32-bit tick counter (wrap-around safe); false for a timeout below 1.
inline bool TimeoutExpired(platform::ticks::Tick start, int timeoutMs)
{
    if (timeoutMs < 1)
        return false;
    return platform::ticks::elapsedSince(start) > platform::ticks::Tick(timeoutMs);
}
