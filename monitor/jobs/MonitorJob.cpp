/*
 * Wraps a monitoring job as a job of the job server. The pool's scheduler calls StartIfDue on its
 * passes, which hands a due run to the pool; a worker later enters DoExecute, which stamps the
 * start and calls Execute. State and ticks are atomics shared by those threads, while the wrapped
 * job is reached through references copied under a mutex, so Execute, Abort and Detach run with
 * the mutex free.
 */
#include "monitor/jobs/MonitorJob.h"

#include "monitor/jobs/MonitorThreadPool.h"

#include <algorithm>

IMonitoringJob::~IMonitoringJob() = default;
IMonitorJobHandle::~IMonitorJobHandle() = default;
IMonitorJobServer::~IMonitorJobServer() = default;
IMonitorPoolInfo::~IMonitorPoolInfo() = default;

QString TMonitorJob::PriorityParams(int priority)
{
    switch (priority) {
    case MonitorJobPriority::Normal:
        return QString();
    case MonitorJobPriority::High:
        return QStringLiteral("H");
    default:
        return QStringLiteral("C");
    }
}

int TMonitorJob::PriorityOf(const QString& params)
{
    if (params.isEmpty())
        return MonitorJobPriority::Normal;
    if (params.compare(QLatin1String("H"), Qt::CaseInsensitive) == 0)
        return MonitorJobPriority::High;
    return MonitorJobPriority::Critical;
}

TMonitorJob::TMonitorJob(MonitoringJobPtr job, const QString& name, quint8 kind, int priority)
    : TJob(name), kind_(kind), job_(std::move(job))
{
    // The priority is kept only as Params text, where the queue reads it: 1 becomes "H", and 7 is
    // clamped to 2 and becomes "C".
    SetParams(PriorityParams(std::clamp(priority, 0, 2)));
}

TMonitorJob::~TMonitorJob() { ReleaseMonitoringJob(); }

int TMonitorJob::Priority() const { return PriorityOf(GetParams()); }

void TMonitorJob::SetState(TMonitorJobState state)
{
    TMonitorJobState current = state_;
    // A failed exchange reloads current, so a Removed set by another thread in between is noticed
    // and wins over a late Stopped.
    do {
        if (current == TMonitorJobState::Removed)
            return; // a removed job stays removed
    } while (!state_.compare_exchange_weak(current, state));
    if (state != TMonitorJobState::Active)
        Cancel(false);
}

MonitoringJobPtr TMonitorJob::MonitoringJob() const
{
    std::lock_guard lock(mutex_);
    return job_;
}

bool TMonitorJob::Wraps(const IMonitoringJob* job) const
{
    std::lock_guard lock(mutex_);
    return job && job_.get() == job;
}

void TMonitorJob::ReleaseMonitoringJob()
{
    // The swap gives the job to a single caller, so Detach is not repeated when the pool and the
    // destructor both release.
    MonitoringJobPtr job;
    {
        std::lock_guard lock(mutex_);
        job.swap(job_);
    }
    if (!job)
        return;
    try {
        job->Detach();
    } catch (...) {
    }
}

bool TMonitorJob::StartIfDue(TMonitorThreadPool& pool)
{
    const MonitoringJobPtr job = MonitoringJob();
    if (!job || GetProcessing() || state_ != TMonitorJobState::Active)
        return false;
    // A first run waits for no interval. Later the elapsed time must exceed it: with 60 seconds,
    // 60000 ms is too early and 60001 ms is due.
    if (everStarted_) {
        const auto intervalMs = platform::ticks::Tick(std::max(0, job->IntervalSeconds())) * 1000u;
        if (!(intervalMs < platform::ticks::elapsedSince(lastStart_)))
            return false;
    }
    // lastStart_ changes only when a run begins, so a job waiting in the queue still looks due
    // here, and the queue throws on a duplicate.
    if (pool.IsQueued(*this))
        return false;
    const quint8 flags = job->Flags();
    if (!(flags & MonitoringJobFlags::Enabled))
        return false;
    if (!(flags & MonitoringJobFlags::IgnoreBusy) && pool.FreeSlots() < TMonitorThreadPool::BusySlotReserve)
        return false;
    queuedAt_ = platform::ticks::now();
    return pool.QueueRun(std::static_pointer_cast<TMonitorJob>(shared_from_this()));
}

void TMonitorJob::RunNow()
{
    // Starts nothing itself: the next pass skips the interval test, while the state, flag and free
    // slot tests still apply.
    everStarted_ = false;
    lastStart_ = 0;
}

void TMonitorJob::DoExecute()
{
    lastStart_ = platform::ticks::now();
    everStarted_ = true;
    // The run holds its own reference: releasing the job meanwhile (an
    // abandoned run at shutdown) frees nothing it uses.
    const MonitoringJobPtr job = MonitoringJob();
    if (!job)
        return;
    try {
        job->Execute();
    } catch (...) {
        // A job reports its own failures.
    }
}

void TMonitorJob::Break()
{
    TJob::Break();
    if (!GetProcessing())
        return;
    if (const MonitoringJobPtr job = MonitoringJob()) {
        try {
            job->Abort();
        } catch (...) {
        }
    }
}
