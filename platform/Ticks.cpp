/*
 * Reads the monotonic clock as wrapping 32-bit milliseconds, unless a test clock is active. Test
 * clocks share one atomic value and flag that now() consults; each saves its predecessor and that
 * one's value, so nested clocks must be destroyed in reverse order.
 */
#include "platform/Ticks.h"

#include <atomic>
#include <ctime>

namespace platform::ticks {
namespace {

std::atomic<bool> testClockActive{false};
std::atomic<Tick> testClockValue{0};
TestClock* currentTestClock = nullptr;

} // namespace

Tick now()
{
    if (testClockActive.load(std::memory_order_acquire))
        return testClockValue.load(std::memory_order_acquire);
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
    return Tick(ms); // truncation to 32 bits is the point
}

// Unsigned subtraction absorbs the wrap: from start 0xFFFFFF00 to now 0x00000100 gives 0x200, or
// 512 ms.
Tick elapsedSince(Tick start) { return elapsedSince(start, now()); }

bool hasElapsed(Tick start, Tick ms) { return elapsedSince(start) >= ms; }

TestClock::TestClock(Tick start)
    : previous_(currentTestClock), previousValue_(testClockValue.load(std::memory_order_acquire))
{
    currentTestClock = this;
    testClockValue.store(start, std::memory_order_release);
    // Raised after the value is stored, so a thread that sees the flag also sees the start value.
    testClockActive.store(true, std::memory_order_release);
}

TestClock::~TestClock()
{
    currentTestClock = previous_;
    testClockValue.store(previousValue_, std::memory_order_release);
    // Only the outermost clock hands now() back to the real one.
    if (!previous_)
        testClockActive.store(false, std::memory_order_release);
}

void TestClock::set(Tick value) { testClockValue.store(value, std::memory_order_release); }

void TestClock::advance(Tick ms) { testClockValue.fetch_add(ms, std::memory_order_acq_rel); }

Tick TestClock::value() const { return testClockValue.load(std::memory_order_acquire); }

} // namespace platform::ticks
