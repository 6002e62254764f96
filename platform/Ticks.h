#pragma once
// The 32-bit millisecond tick counter of the Windows original (it wraps
// after 49.7 days), with wrap-safe elapsed tests and a clock that tests can
// set and advance.
#include <cstdint>

namespace platform::ticks {

using Tick = std::uint32_t;

// Milliseconds of the monotonic clock, truncated to 32 bits; the test
// clock's value while one is installed.
Tick now();

// Milliseconds from start to now, modulo 2^32 (correct across one wrap).
inline Tick elapsedSince(Tick start, Tick current) { return current - start; }
Tick elapsedSince(Tick start);

// True when at least ms milliseconds have passed since start.
bool hasElapsed(Tick start, Tick ms);

// While alive, now() returns a value the test sets instead of the real
// clock. Installing a second one replaces the first until it is destroyed.
class TestClock {
public:
    explicit TestClock(Tick start = 0);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void set(Tick value);
    void advance(Tick ms);
    Tick value() const;

private:
    TestClock* previous_;
    Tick previousValue_;
};

} // namespace platform::ticks
