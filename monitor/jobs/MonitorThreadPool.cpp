/*
 * Decides when monitoring jobs run and on how many workers. A scheduler thread calls Schedule
 * again and again; a pass walks jobs_, drops finished removed jobs and lets due ones queue a run,
 * which the job server's workers then take. lock_ guards jobs_, scanPosition_ and the tuner, and
 * the pass lets it go while a job is asked whether it is due. RemoveJob only marks a job; a pass
 * or StopAll erases it once it is neither queued nor running.
 */
#include "monitor/jobs/MonitorThreadPool.h"

#include "foundation/Diagnostics.h"
#include "foundation/Exception.h"
#include "foundation/HierarchyNode.h"
#include "foundation/MessageLog.h"
#include "monitor/settings/ConfigStorage.h"
#include "monitor/jobs/MonitorJobQueue.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

using platform::ticks::elapsedSince;
using platform::ticks::Tick;

namespace {

const QString LogSource = QStringLiteral("Monitor Thread Pool");

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Enter/Leave for the stretches where the pass lets the lock go.
class TUnlocker {
public:
    // The caller must hold the lock. It is taken again on every way out, exceptions included, but
    // what it guards may have changed by then.
    explicit TUnlocker(TXCriticalSection& lock) : lock_(lock) { lock_.Leave(); }
    TUnlocker(const TUnlocker&) = delete;
    TUnlocker& operator=(const TUnlocker&) = delete;
    ~TUnlocker() { lock_.Enter(); }

private:
    TXCriticalSection& lock_;
};

// Jobs leaving the list are released outside the pool lock: their Detach
// and the job's close are other code.
void ReleaseJobs(std::vector<MonitorJobPtr>& jobs)
{
    for (const MonitorJobPtr& job : jobs)
        job->ReleaseMonitoringJob();
    // Drops the references of this list only; a handle held elsewhere keeps its wrapper alive, now
    // with no monitoring job inside.
    jobs.clear();
}

} // namespace

// --- scheduler thread ---------------------------------------------------------

TThreadPoolWorkThread::TThreadPoolWorkThread(TMonitorThreadPool* pool)
    : TRestartableThread(QStringLiteral("TThreadPoolWorkThread")), pool_(pool)
{
}

void TThreadPoolWorkThread::Run()
{
    while (!Terminated()) {
        if (pool_->Enabled()) {
            try {
                pool_->Schedule();
            } catch (const std::exception& e) {
                ::LogMessage(tmsWarning, LogSource, ExceptionMessage(e));
            } catch (...) {
                ::LogMessage(tmsWarning, LogSource, QStringLiteral("Unknown error"));
            }
        }
        // The pause is slept in fifths, so a Terminate is noticed after one fifth at the latest
        // instead of after the whole PassPauseMs.
        for (int step = 0; step < 5 && !Terminated(); ++step)
            sleepMs(TMonitorThreadPool::PassPauseMs / 5);
    }
}

// --- pool ---------------------------------------------------------------------

TMonitorThreadPool::TMonitorThreadPool() : TMonitorThreadPool(Options{}) {}

TMonitorThreadPool::TMonitorThreadPool(Options options) : TJobSrv(LogSource)
{
    TJobSrv::SetMaxWorkThreads(DefaultThreadLimit);
    TJobSrv::SetEnabled(true);
    // The scheduler starts last, because its first pass may come at once and needs the pool
    // enabled and its worker maximum set.
    if (options.SchedulerThread) {
        scheduler_ = TExThread::Create<TThreadPoolWorkThread>(this);
        scheduler_->Restart();
    }
}

TMonitorThreadPool::~TMonitorThreadPool()
{
    // The order matters: the scheduler must have ended before the queue is cleared, or a pass
    // could queue further runs, and the workers are freed before the jobs they may be running are
    // released.
    TJobSrv::SetEnabled(false);
    if (scheduler_) {
        scheduler_->TerminateAndWait();
        scheduler_.reset();
    }
    ClearQueue();
    FreeWorkThreads();
    std::vector<MonitorJobPtr> jobs;
    {
        TXLocker lock(lock_);
        jobs.swap(jobs_);
    }
    ReleaseJobs(jobs);
}

std::unique_ptr<TJobQueue> TMonitorThreadPool::CreateQueue() { return std::make_unique<TMonitorJobQueue>(); }

std::shared_ptr<TWorkThread> TMonitorThreadPool::CreateWorkThread()
{
    std::shared_ptr<TWorkThread> thread = TJobSrv::CreateWorkThread();
    std::lock_guard lock(workersMutex_);
    // The list holds weak references, so it keeps no ended thread alive. Sweeping the expired ones
    // whenever a worker is made stops it from growing without end.
    std::erase_if(workers_, [](const std::weak_ptr<TWorkThread>& w) { return w.expired(); });
    workers_.push_back(thread);
    return thread;
}

MonitorJobHandlePtr TMonitorThreadPool::AddJob(const MonitoringJobPtr& job, const QString& name, quint8 kind,
                                               int priority)
{
    if (!job)
        return {};
    auto poolJob = TJob::Create<TMonitorJob>(job, name, kind, priority);
    // The handle shares the job itself, not the pool's ownership: it stays
    // valid after the pool has let the job go.
    std::shared_ptr<TJob> inner = poolJob->shared_from_this();
    MonitorJobHandlePtr handle(inner, static_cast<IMonitorJobHandle*>(poolJob.get()));
    TXLocker lock(lock_);
    jobs_.push_back(std::move(poolJob));
    return handle;
}

void TMonitorThreadPool::RemoveJob(const IMonitoringJob* job)
{
    // The wrapper stays in jobs_ until Deletable holds for it. A job the pool does not know is
    // ignored.
    MonitorJobPtr found;
    {
        TXLocker lock(lock_);
        // A job removed and added again has an old wrapper still waiting to
        // be deleted: the live one is meant.
        for (const MonitorJobPtr& candidate : jobs_)
            if (candidate->Wraps(job) && candidate->State() != TMonitorJobState::Removed) {
                found = candidate;
                break;
            }
    }
    // Cancelling breaks a run (the job's Abort): outside the pool lock.
    if (found)
        found->SetState(TMonitorJobState::Removed);
}

MonitorJobHandlePtr TMonitorThreadPool::FindJob(const IMonitoringJob* job)
{
    TXLocker lock(lock_);
    for (const MonitorJobPtr& candidate : jobs_)
        if (candidate->Wraps(job) && candidate->State() != TMonitorJobState::Removed)
            return MonitorJobHandlePtr(candidate->shared_from_this(), static_cast<IMonitorJobHandle*>(candidate.get()));
    return {};
}

int TMonitorThreadPool::JobCount()
{
    TXLocker lock(lock_);
    return int(jobs_.size());
}

std::vector<MonitorJobPtr> TMonitorThreadPool::Jobs()
{
    TXLocker lock(lock_);
    return jobs_;
}

bool TMonitorThreadPool::QueueRun(const MonitorJobPtr& job) { return StartJob(job); }

void TMonitorThreadPool::SetEnabled(bool value)
{
    TJobSrv::SetEnabled(value);
    if (!value || !scheduler_)
        return;
    if (scheduler_->Terminated()) {
        // Stopped by StopAll: a new scheduler takes over once the old one ends.
        scheduler_.reset();
        scheduler_ = TExThread::Create<TThreadPoolWorkThread>(this);
    }
    scheduler_->Restart();
}

void TMonitorThreadPool::SetMaxWorkThreads(int value)
{
    const int limit = threadLimit_;
    // With a limit of 50 and a LeastWorkers of 4, for example, 80 would give 50 and 1 would give
    // 4.
    TJobSrv::SetMaxWorkThreads(value > limit ? limit : std::max(value, LeastWorkers));
}

int TMonitorThreadPool::FreeSlots()
{
    const int count = MaxWorkThreads();
    const int limit = threadLimit_;
    // Below the limit, the room left for more workers counts as free, whatever the present workers
    // are doing: a limit of 50 and a maximum of 30 give 20. Only at the limit does the job
    // server's own count decide. StartIfDue compares the result with BusySlotReserve.
    if (count == limit)
        return TJobSrv::FreeSlots();
    return limit - count;
}

void TMonitorThreadPool::SetThreadLimit(int limit)
{
    // Fewer than LeastWorkers would leave the pool more workers than its
    // limit, and so never BusySlotReserve free slots.
    limit = std::max(limit, LeastWorkers);
    // An unchanged limit leaves the tuned worker maximum alone. A new one resets that maximum to
    // the limit, and must be stored first because SetMaxWorkThreads caps by threadLimit_.
    if (limit == threadLimit_)
        return;
    threadLimit_ = limit;
    SetMaxWorkThreads(limit);
}

int TMonitorThreadPool::Strategy()
{
    TXLocker lock(lock_);
    return tuner_.Strategy();
}

void TMonitorThreadPool::SetStrategy(int strategy)
{
    TXLocker lock(lock_);
    tuner_.SetStrategy(strategy);
}

int TMonitorThreadPool::CheckTime()
{
    TXLocker lock(lock_);
    return tuner_.CheckTime();
}

void TMonitorThreadPool::SetCheckTime(int samples)
{
    TXLocker lock(lock_);
    tuner_.SetCheckTime(samples);
}

void TMonitorThreadPool::LoadSettings(TConfigStorage* storage)
{
    if (!storage)
        return;
    TConfigStorageOpener opener(storage);
    // A missing strategy reads as -1, which is ignored, and a missing limit reads as the present
    // one, so neither setting changes.
    const int strategy = storage->ReadInteger(QStringLiteral("Monitoring.ThreadPool.Strategy"), -1);
    const int checkTime = storage->ReadInteger(QStringLiteral("Monitoring.ThreadPool.CheckTime"), 0);
    const int limit = storage->ReadInteger(QStringLiteral("Monitoring.ThreadPool.ThreadLimit"), threadLimit_);
    SetStrategy(strategy); // out of range: ignored
    SetCheckTime(checkTime);
    SetThreadLimit(limit);
}

bool TMonitorThreadPool::Deletable(const TMonitorJob& job)
{
    // Removed alone is not enough, as a worker or the queue may still hold the job. StartIfDue
    // turns removed jobs away, so no new run keeps it in the list.
    return job.State() == TMonitorJobState::Removed && !job.GetProcessing() && !IsRunning(job) && !IsQueued(job);
}

void TMonitorThreadPool::SetWorkerCount(int count)
{
    // Called with lock_ held. With a maximum of 20, a count of 25 or 20 is set under the lock,
    // while 15 takes the path below that lets it go.
    if (count <= 0 || count >= MaxWorkThreads()) {
        SetMaxWorkThreads(count);
        return;
    }
    TUnlocker unlocked(lock_); // the job server trims its threads meanwhile
    SetMaxWorkThreads(count);
}

int TMonitorThreadPool::LateRuns(Tick now)
{
    // Called with lock_ held, since it walks jobs_. A run counts as late once it has been queued
    // longer than waitThresholdMs_.
    int late = 0;
    for (const MonitorJobPtr& job : jobs_)
        if (IsQueued(*job) && elapsedSince(job->QueuedAt(), now) > Tick(waitThresholdMs_))
            ++late;
    return late;
}

void TMonitorThreadPool::TuneOnce(Tick now)
{
    // The late runs are passed as a callback, so the list is walked only if the tuner asks for
    // their number. An empty result means the worker maximum stays as it is.
    const std::optional<int> count =
        tuner_.AddSample(MaxWorkThreads(), BusyThreadCount(), QueuedCount(), [&] { return LateRuns(now); });
    if (count)
        SetWorkerCount(*count);
}

void TMonitorThreadPool::YieldIfBusy()
{
    // Called with lock_ held. After 100 ms of scanning the lock is let go for 100 ms, so that
    // callers such as AddJob or Statistics get their turn. The stamp is taken after the sleep, so
    // the pause does not count as scanning.
    if (elapsedSince(lastYield_) < 100)
        return;
    {
        TUnlocker unlocked(lock_);
        sleepMs(100);
    }
    lastYield_ = platform::ticks::now();
}

void TMonitorThreadPool::Schedule()
{
    std::vector<MonitorJobPtr> released;
    {
        TXLocker lock(lock_);
        const Tick now = platform::ticks::now();
        lastYield_ = now;
        // Takes a tuning sample at most about once a second, however often passes come.
        if (elapsedSince(lastTuning_, now) > 1000) {
            TuneOnce(now);
            lastTuning_ = now;
            lastYield_ = platform::ticks::now();
        }
        // The position is a member and the size is read anew each round because jobs_ can change
        // while the lock is free. A pass broken off by disabling the pool goes on from here in the
        // next call.
        while (scanPosition_ < jobs_.size()) {
            // A copy of the pointer, not a reference into jobs_: it keeps the job alive and valid
            // while the lock is let go below.
            const MonitorJobPtr job = jobs_[scanPosition_];
            if (Deletable(*job)) {
                released.push_back(job);
                jobs_.erase(jobs_.begin() + std::ptrdiff_t(scanPosition_));
                // The erase moves the next job into this position: with A, B, C and B erased at 1,
                // C is now at 1. Advancing would skip it.
                continue;
            }
            // Kind 0 follows one switch and the other kinds the second. The deletion test comes
            // earlier, so removed jobs leave the list even while their switch is off.
            const bool runFlag = job->Kind() == 0 ? runMonitoring_.load() : runOthers_.load();
            if (Enabled() && runFlag) {
                TUnlocker unlocked(lock_);
                try {
                    job->StartIfDue(*this);
                } catch (const std::exception& e) {
                    // One failing job must not hold up the jobs after it.
                    ::LogMessage(tmsWarning, LogSource, ExceptionMessage(e));
                } catch (...) {
                    ::LogMessage(tmsWarning, LogSource, QStringLiteral("Unknown error"));
                }
            }
            ++scanPosition_;
            if (!Enabled()) {
                passEnd_ = platform::ticks::now();
                break;
            }
            YieldIfBusy();
        }
        if (scanPosition_ >= jobs_.size()) {
            scanPosition_ = 0;
            passEnd_ = platform::ticks::now();
        }
    }
    ReleaseJobs(released);
}

std::shared_ptr<TWorkThread> TMonitorThreadPool::ThreadRunning(const TMonitorJob& job)
{
    // StopAll gets here with lock_ held, so the order is lock_ before workersMutex_; taking them
    // the other way round could deadlock. The pointer returned keeps the thread object alive after
    // the unlock.
    std::lock_guard lock(workersMutex_);
    for (const auto& weak : workers_)
        if (std::shared_ptr<TWorkThread> thread = weak.lock())
            if (thread->CurrentJob().get() == &job && thread->Busy())
                return thread;
    return {};
}

bool TMonitorThreadPool::AbandonRunOf(const TMonitorJob& job)
{
    const std::shared_ptr<TWorkThread> thread = ThreadRunning(job);
    // The run may have ended since the caller looked. StopAll then leaves the job's state as it
    // is.
    if (!thread)
        return false;
    const QString name = GetThreadName(thread->ThreadId());
    thread->Abandon();
    const QString text = QStringLiteral("ThreadPool: Thread \"%1\" abandoned!").arg(name);
    DebugOutput(text);
    ::LogMessage(tmsWarning, LogSource, text);
    return true;
}

void TMonitorThreadPool::StopAll(int boundMs)
{
    // Disabling comes first, so a pass in progress breaks off after its present job. The scheduler
    // is only told to end, not waited for; SetEnabled(true) replaces it later.
    TJobSrv::SetEnabled(false);
    if (scheduler_)
        scheduler_->Terminate();
    ClearQueue();
    // Jobs returns a copy, so the Abort behind Cancel runs with lock_ free.
    for (const MonitorJobPtr& job : Jobs())
        if (IsRunning(*job))
            job->Cancel(false); // breaks the run; the job's Abort is called
    const Tick start = platform::ticks::now();
    const bool onMain = IsMainThread();
    // boundMs does not end this wait. It sets the moment from which killable runs are abandoned; a
    // run that is not killable is waited for until it returns by itself.
    while (BusyThreadCount() > 0) {
        std::vector<MonitorJobPtr> released;
        {
            TXLocker lock(lock_);
            const bool boundPassed = TimeoutExpired(start, boundMs);
            // Runs backwards, so an erase shifts only jobs already looked at. An empty list ends
            // the loop before i is used.
            for (size_t i = jobs_.size(); i-- > 0;) {
                const MonitorJobPtr job = jobs_[i];
                if (Deletable(*job)) {
                    released.push_back(job);
                    jobs_.erase(jobs_.begin() + std::ptrdiff_t(i));
                    continue;
                }
                // A removed job still running counts too: it would be waited
                // for without end otherwise.
                if (!boundPassed || !job->GetProcessing())
                    continue;
                const MonitoringJobPtr monitoring = job->MonitoringJob();
                // A wrapper whose job was released has no flags to ask, so its run may be
                // abandoned. If Flags throws, killable stays false and the run is waited for.
                bool killable = !monitoring;
                if (monitoring) {
                    try {
                        killable = monitoring->Flags() & MonitoringJobFlags::Killable;
                    } catch (...) {
                    }
                }
                // Marked Removed only once its worker was abandoned, so no later pass starts the
                // job again while the old run may still be inside it.
                if (killable && AbandonRunOf(*job))
                    job->SetState(TMonitorJobState::Removed);
            }
            // If a pass stopped at 8 and only 5 jobs are left, the position becomes 5, which
            // Schedule takes as the end of the list and sets back to 0.
            scanPosition_ = std::min(scanPosition_, jobs_.size());
        }
        ReleaseJobs(released);
        // A run may be waiting for work it handed to the main thread. Plain sleeping there would
        // hold up both, so pending calls and events are served instead.
        if (onMain) {
            MainThreadDispatcher::RunPending(25);
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        } else {
            sleepMs(25);
        }
    }
}

TMonitorPoolStatistics TMonitorThreadPool::Statistics()
{
    TMonitorPoolStatistics stats;
    // These numbers are read before lock_ is taken, so they can differ slightly from the job list
    // counted below.
    stats.ThreadLimit = threadLimit_;
    stats.Total = PoolSize();
    // Pending means runs held by busy workers; runs still in the queue are reported as waiting.
    stats.PendingJobs = BusyThreadCount();
    stats.WaitingJobs = QueuedCount();
    TXLocker lock(lock_);
    stats.TotalJobs = int(jobs_.size());
    const Tick now = platform::ticks::now();
    long long total = 0;
    int waiting = 0;
    for (const MonitorJobPtr& job : jobs_) {
        // QueuedAt keeps its value after a run has left the queue, so without this test old stamps
        // would count as waits.
        if (!IsQueued(*job))
            continue;
        const Tick wait = elapsedSince(job->QueuedAt(), now);
        total += wait;
        ++waiting;
        stats.MaximumWaitMs = std::max(stats.MaximumWaitMs, int(std::min<Tick>(wait, INT32_MAX)));
    }
    // Waits of 100, 200 and 600 ms give an average of 300 and a maximum of 600. With nothing
    // queued the average is 0, which avoids a division by zero.
    stats.AverageWaitMs = waiting ? int(total / waiting) : 0;
    return stats;
}

void TMonitorThreadPool::GetStatistics(THierarchyNode& node)
{
    const TMonitorPoolStatistics stats = Statistics();
    auto* child = node.AddChild(std::make_unique<THierarchyNode>(QStringLiteral("Monitoring.Threads")));
    TParamList& values = child->Attributes();
    const auto set = [&](const char* name, int value) {
        values.SetValue(QString::fromLatin1(name), QString::number(value));
    };
    set("Maximum Thread Number", stats.ThreadLimit);
    set("Total", stats.Total);
    set("Total Jobs", stats.TotalJobs);
    set("Pending Jobs", stats.PendingJobs);
    set("Waiting Jobs", stats.WaitingJobs);
    set("Average Job Wait Time (ms)", stats.AverageWaitMs);
    set("Maximum Job Wait Time (ms)", stats.MaximumWaitMs);
}

std::shared_ptr<TMonitorThreadPool> MakeMonitorThreadPool(TConfigStorage* storage)
{
    // A failure while building the pool or loading its settings is logged and gives null, so the
    // caller must test the result. A null storage is no failure: the pool keeps its defaults.
    try {
        auto pool = TJobSrv::Create<TMonitorThreadPool>();
        pool->LoadSettings(storage);
        return pool;
    } catch (const std::exception& e) {
        ::LogMessage(tmsFatalError, LogSource, ExceptionMessage(e));
    } catch (...) {
        ::LogMessage(tmsFatalError, LogSource, QStringLiteral("Unknown error"));
    }
    return nullptr;
}
