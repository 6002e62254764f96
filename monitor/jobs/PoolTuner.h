#pragma once
// The self-tuning of the monitoring pool's worker count: one sample a
// second, and every CheckTime samples a new count from their average.
//
// Strategy 0 (free slots): each sample counts the workers neither running
// nor claimed by a queued run; an average beyond ±1 moves the count by
// half of it, less 5 (a steady 30 free slots: -10).
// Strategy 1 (waiting jobs): each sample counts the idle workers; an
// average above 2 lowers the count by half of it (not below 20), and each
// run waiting longer than the wait threshold adds one.
#include <functional>
#include <optional>

class TPoolTuner {
public:
    static constexpr int FreeSlots = 0;
    static constexpr int WaitingJobs = 1;

    int Strategy() const { return strategy_; }
    // Values outside 0..1 are ignored.
    void SetStrategy(int strategy);
    int CheckTime() const { return checkTime_; }
    // Values below 1 are ignored.
    void SetCheckTime(int samples);

    // One sample of the pool. lateRuns is asked only when an adjustment
    // under strategy 1 is due. The new worker count when one is due and
    // the count should change; nullopt otherwise.
    std::optional<int> AddSample(int workerCount, int running, int queued, const std::function<int()>& lateRuns);

    void Reset();

private:
    int strategy_ = WaitingJobs;
    int checkTime_ = 35;
    long long accumulator_ = 0;
    int samples_ = 0;
};
