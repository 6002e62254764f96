#pragma once
// The pool's wrapper of one periodic job: a job of the job server that
// runs the monitoring job's Execute, knows when the next run is due and
// tells the monitoring job to abort when its run is broken.
#include "foundation/JobServer.h"
#include "monitor/jobs/MonitoringJob.h"
#include "platform/Ticks.h"

#include <atomic>
#include <mutex>

class TMonitorThreadPool;

enum class TMonitorJobState : quint8 { Active = 0, Stopped = 1, Removed = 2 };

class TMonitorJob : public TJob, public IMonitorJobHandle {
public:
    // Params text of a priority: "", "H", "C".
    static QString PriorityParams(int priority);
    // Priority of a Params text: "" 0, "H" 1, anything else 2 (ignoring case).
    static int PriorityOf(const QString& params);

    TMonitorJob(MonitoringJobPtr job, const QString& name, quint8 kind, int priority);
    ~TMonitorJob() override;

    quint8 Kind() const { return kind_; }
    int Priority() const;
    TMonitorJobState State() const { return state_; }
    // Stopped or Removed cancel the job without waiting; Removed stays.
    void SetState(TMonitorJobState state);

    // The wrapped job; empty once released.
    MonitoringJobPtr MonitoringJob() const;
    bool Wraps(const IMonitoringJob* job) const;
    // Calls Detach (once) and drops the reference. A run in progress keeps
    // its own reference until it returns.
    void ReleaseMonitoringJob();

    // Queues a run at the pool when the job is due (see the .cpp); true when
    // it was handed to the pool.
    bool StartIfDue(TMonitorThreadPool& pool);
    // Tick when the last run began; 0 before the first.
    platform::ticks::Tick LastStart() const { return lastStart_; }
    bool EverStarted() const { return everStarted_; }
    // Tick when the last run was handed to the pool.
    platform::ticks::Tick QueuedAt() const { return queuedAt_; }

    // IMonitorJobHandle
    void RunNow() override;
    QString GetJobName() const override { return TJob::GetJobName(); }
    void SetJobName(const QString& name) override { TJob::SetJobName(name); }

    // Breaking a run also asks the monitoring job to abort.
    void Break() override;

protected:
    void DoExecute() override;

private:
    const quint8 kind_;
    mutable std::mutex mutex_;
    MonitoringJobPtr job_; // guarded by mutex_
    std::atomic<TMonitorJobState> state_{TMonitorJobState::Active};
    std::atomic<platform::ticks::Tick> lastStart_{0};
    std::atomic<bool> everStarted_{false};
    std::atomic<platform::ticks::Tick> queuedAt_{0};
};
using MonitorJobPtr = std::shared_ptr<TMonitorJob>;
