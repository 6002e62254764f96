/*
 * Turns a stream of pool samples into an occasional new worker count: samples are summed until the
 * window is full, then averaged, and the sum starts again from zero.
 */
#include "monitor/jobs/PoolTuner.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int LeastWorkers = 20;
}

void TPoolTuner::SetStrategy(int strategy)
{
    if (strategy == FreeSlots || strategy == WaitingJobs)
        strategy_ = strategy;
}

void TPoolTuner::SetCheckTime(int samples)
{
    if (samples > 0)
        checkTime_ = samples;
}

void TPoolTuner::Reset()
{
    accumulator_ = 0;
    samples_ = 0;
}

std::optional<int> TPoolTuner::AddSample(int workerCount, int running, int queued,
                                         const std::function<int()>& lateRuns)
{
    if (strategy_ == FreeSlots)
        accumulator_ += workerCount - running - queued;
    else
        accumulator_ += workerCount - running;
    if (++samples_ < checkTime_)
        return std::nullopt;
    const long long average = accumulator_ / samples_; // toward zero
    Reset();
    if (strategy_ == FreeSlots) {
        if (std::llabs(average) <= 1)
            return std::nullopt;
        // A negative average, with more runs queued than workers idle, raises the count: 40
        // workers averaging -10 give 40 + 5 + 5 = 50.
        return int(workerCount - average / 2 + 5);
    }
    int target = workerCount;
    // 50 workers averaging 10 idle drop to 45; 3 late runs then make it 48.
    if (average > 2)
        target = std::max<long long>(LeastWorkers, workerCount - average / 2);
    return target + (lateRuns ? lateRuns() : 0);
}
