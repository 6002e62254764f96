#pragma once
// The monitor's one pool of periodic work: registered monitoring jobs that
// a scheduler thread queues, by priority, whenever each is due, and runs on
// between 20 and ThreadLimit worker threads whose number tunes itself.
//
// Make it with TJobSrv::Create<TMonitorThreadPool>(). Nothing runs until
// the run flag of a job's kind is set: SetMonitoringStarted for kind 0,
// SetStarted for the others.
//
// Linux cannot suspend or kill a thread, so StopAll breaks every run, asks
// each job to abort and waits (running the main thread's queue) up to a
// bound; a killable job (MonitoringJobFlags::Killable) still running then is
// abandoned: its thread is given up holding its own references, the job is
// marked removed and the abandonment logged. Other jobs are waited for.
#include "foundation/JobServer.h"
#include "foundation/RestartableThread.h"
#include "foundation/XCriticalSection.h"
#include "monitor/jobs/MonitorJob.h"
#include "monitor/jobs/MonitoringJob.h"
#include "monitor/jobs/PoolTuner.h"
#include "platform/Ticks.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TConfigStorage;
class TMonitorThreadPool;

// The scheduler: one pass of the pool about every 250 ms while enabled.
class TThreadPoolWorkThread : public TRestartableThread {
public:
    explicit TThreadPoolWorkThread(TMonitorThreadPool* pool);

protected:
    void Run() override;

private:
    TMonitorThreadPool* const pool_; // the pool stops this thread before it goes
};

struct TMonitorPoolStatistics {
    int ThreadLimit = 0;    // "Maximum Thread Number"
    int Total = 0;          // worker threads that exist
    int TotalJobs = 0;      // registered jobs
    int PendingJobs = 0;    // workers running a job
    int WaitingJobs = 0;    // queued runs
    int AverageWaitMs = 0;  // over the queued runs; 0 when none waits
    int MaximumWaitMs = 0;
};

class TMonitorThreadPool : public TJobSrv, public IMonitorJobServer, public IMonitorPoolInfo {
public:
    static constexpr int LeastWorkers = 20;
    static constexpr int DefaultThreadLimit = 120;
    static constexpr int DefaultStopBoundMs = 5000;
    static constexpr int PassPauseMs = 250;
    // A job without IgnoreBusy starts only with this many free slots.
    static constexpr int BusySlotReserve = 5;

    struct Options {
        // False: no scheduler thread; the owner calls Schedule (tests).
        bool SchedulerThread = true;
    };

    TMonitorThreadPool();
    explicit TMonitorThreadPool(Options options);
    ~TMonitorThreadPool() override;

    // IMonitorJobServer
    MonitorJobHandlePtr AddJob(const MonitoringJobPtr& job, const QString& name, quint8 kind, int priority) override;
    void RemoveJob(const IMonitoringJob* job) override;
    MonitorJobHandlePtr FindJob(const IMonitoringJob* job) override;
    bool GetStarted() override { return runOthers_; }
    void SetStarted(bool started) override { runOthers_ = started; }

    // IMonitorPoolInfo
    void GetStatistics(THierarchyNode& node) override;
    TMonitorPoolStatistics Statistics();

    // The run flag of kind 0 (monitoring work).
    bool MonitoringStarted() const { return runMonitoring_; }
    void SetMonitoringStarted(bool started) { runMonitoring_ = started; }

    // True also restarts the scheduler thread.
    void SetEnabled(bool value) override;
    // Clamped to LeastWorkers..ThreadLimit.
    void SetMaxWorkThreads(int value) override;
    // At ThreadLimit workers the job server's figure, else ThreadLimit minus
    // the worker count.
    int FreeSlots() override;

    int ThreadLimit() const { return threadLimit_; }
    // Below LeastWorkers counts as LeastWorkers; also sets the worker count.
    void SetThreadLimit(int limit);
    int Strategy();
    void SetStrategy(int strategy);
    int CheckTime();
    void SetCheckTime(int samples);
    int WaitThresholdMs() const { return waitThresholdMs_; }

    // "Monitoring.ThreadPool.Strategy", ".CheckTime", ".ThreadLimit";
    // missing or unusable values keep the current ones. nullptr: nothing.
    void LoadSettings(TConfigStorage* storage);

    // One scheduling pass (the scheduler thread's work).
    void Schedule();
    // Shutdown of the monitoring (see above). Leaves the pool disabled.
    void StopAll(int boundMs = DefaultStopBoundMs);

    int JobCount();
    // The pool's jobs, in the order of adding.
    std::vector<MonitorJobPtr> Jobs();
    // The job server's start operation, for TMonitorJob::StartIfDue.
    bool QueueRun(const MonitorJobPtr& job);

protected:
    std::unique_ptr<TJobQueue> CreateQueue() override;
    std::shared_ptr<TWorkThread> CreateWorkThread() override;

private:
    // Under the pool lock: the job at index may leave the list (removed and
    // no longer queued or running).
    bool Deletable(const TMonitorJob& job);
    // Releases the lock while the worker count drops.
    void SetWorkerCount(int count);
    void TuneOnce(platform::ticks::Tick now);
    int LateRuns(platform::ticks::Tick now);
    void YieldIfBusy();
    // Gives up the worker running job when it is still busy; false when no
    // thread runs it.
    bool AbandonRunOf(const TMonitorJob& job);
    std::shared_ptr<TWorkThread> ThreadRunning(const TMonitorJob& job);

    TXCriticalSection lock_{QStringLiteral("MonitorThreadPool.Lock")};
    std::vector<MonitorJobPtr> jobs_; // guarded by lock_
    size_t scanPosition_ = 0;         // likewise
    TPoolTuner tuner_;                // likewise
    platform::ticks::Tick lastTuning_ = 0;
    platform::ticks::Tick lastYield_ = 0;
    platform::ticks::Tick passEnd_ = 0;
    std::atomic<int> threadLimit_{DefaultThreadLimit};
    const int waitThresholdMs_ = 1000;
    std::atomic<bool> runMonitoring_{false};
    std::atomic<bool> runOthers_{false};
    std::mutex workersMutex_;
    std::vector<std::weak_ptr<TWorkThread>> workers_; // guarded by workersMutex_
    std::shared_ptr<TThreadPoolWorkThread> scheduler_;
};

// Makes a pool (made with TJobSrv::Create) and applies LoadSettings; a
// failure is logged (Fatal Error, "Monitor Thread Pool") and answers null.
// Its owner hands it to what adds jobs.
std::shared_ptr<TMonitorThreadPool> MakeMonitorThreadPool(TConfigStorage* storage);
