#pragma once
// Millisecond timeouts of the thread classes. A negative timeout is
// infinite; TimeoutExpired also treats 0 as "never expires", as its callers
// (WaitActive, StopAll) expect.
#include "platform/Ticks.h"

constexpr int InfiniteTimeout = -1;

// How long a worker waiting for a lock sleeps at most before it looks at
// the clock again (its time limit, a timeout, a test clock moved on); a
// release wakes it at once. Not shorter: a hundred workers waking each
// millisecond for one busy lock cost a core.
constexpr int WorkerClockLookMs = 50;

// That sleep for a wait begun elapsedMs ago with timeoutMs (below 1: none).
inline int WorkerWaitMs(int timeoutMs, platform::ticks::Tick elapsedMs)
{
    if (timeoutMs < 1)
        return WorkerClockLookMs;
    const long long left = (long long)timeoutMs - (long long)elapsedMs;
    return left < 1 ? 1 : left < WorkerClockLookMs ? int(left) : WorkerClockLookMs;
}

// True when more than timeoutMs milliseconds have passed since start on the
// 32-bit tick counter (wrap-around safe); false for a timeout below 1.
inline bool TimeoutExpired(platform::ticks::Tick start, int timeoutMs)
{
    if (timeoutMs < 1)
        return false;
    return platform::ticks::elapsedSince(start) > platform::ticks::Tick(timeoutMs);
}
