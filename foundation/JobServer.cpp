/*
 * Runs jobs on a pool of worker threads that grows as the queue needs it. StartJob queues a job;
 * StartNextJob reserves a worker for it, fires OnJobStarted and launches it; the worker's Run
 * executes it, and DoTerminate reports to JobFinished, which starts the next. startLock_ guards
 * the pool and the queue and has to be re-entrant, since StartJob calls IsRunning with it held.
 * Jobs and workers guard their own fields with mutex_. Handlers are copied under a lock and called
 * after its release, so they can call back into the job or server.
 */
#include "foundation/JobServer.h"

#include "foundation/Diagnostics.h"
#include "foundation/EAbort.h"

#include <algorithm>
#include <thread>

namespace {

// Atomic, because jobs may be created on several threads at once; the first job gets number 1.
std::atomic<int> jobCounter{0};

} // namespace

// --- TJob ---------------------------------------------------------------------

TJob::TJob(QString jobName) : number_(++jobCounter), jobName_(std::move(jobName)) {}

// The handler is moved out under the lock and called without it. By then the last shared_ptr is
// gone, so the handler must not Start the job or keep it.
TJob::~TJob()
{
    Handler onDestroy;
    {
        std::lock_guard lock(mutex_);
        onDestroy = std::move(onDestroy_);
    }
    if (onDestroy)
        onDestroy(*this);
}

bool TJob::Start(const std::shared_ptr<TJobSrv>& server)
{
    // A quick refusal; StartJob tests again under its lock. shared_from_this requires the job to
    // be held by a shared_ptr.
    if (processing_ || !server)
        return false;
    return server->StartJob(shared_from_this());
}

void TJob::Cancel(bool wait)
{
    std::shared_ptr<TJobSrv> server;
    {
        std::lock_guard lock(mutex_);
        // server_ is set while the job runs; a job still waiting in the queue is known just by
        // startedAt_.
        server = server_.lock();
        if (!server)
            server = startedAt_.lock();
    }
    if (!server)
        return;
    const bool wasRunning = server->CancelJob(*this);
    server.reset(); // do not keep the server alive while waiting
    // attached_ is cleared as one of the worker's last steps, after it has dropped the job, so the
    // wait covers the end of Run and not just the handler. The job's own OnExecute handler must
    // not wait here: processing_ stays true until that handler returns.
    if (wasRunning && wait)
        WaitForCondition([this] { return !processing_ && !attached_; }, InfiniteTimeout);
}

void TJob::Close()
{
    // The handlers are cleared after the wait, so a running job can still finish with them.
    // OnDestroy is kept and fires later.
    Cancel(true);
    std::lock_guard lock(mutex_);
    onExecute_ = nullptr;
    onTerminated_ = nullptr;
    onMatchParam_ = nullptr;
}

QString TJob::GetJobName() const
{
    std::lock_guard lock(mutex_);
    if (!jobName_.isEmpty())
        return jobName_;
    // TWorkThread::Run looks for the prefix "Job:" and sets no thread info for such a name, so the
    // two texts have to agree.
    return QStringLiteral("Job: %1").arg(number_);
}

// Sets a flag and no more; the job ends when its handler asks MustStop and returns.
void TJob::Break() { breakRequested_ = true; }

bool TJob::MustStop() const
{
    if (breakRequested_)
        return true;
    // The server is asked after mutex_ is released. StartJob takes this mutex while it holds
    // startLock_, and JobMustStop needs startLock_, so asking with the mutex held could deadlock.
    // A job without a server is told to stop.
    std::shared_ptr<TJobSrv> server;
    {
        std::lock_guard lock(mutex_);
        server = server_.lock();
    }
    return !server || server->JobMustStop(*this);
}

bool TJob::MatchParam(const QString& param)
{
    MatchHandler match;
    QString params;
    {
        std::lock_guard lock(mutex_);
        match = onMatchParam_;
        params = params_;
    }
    if (match)
        return match(*this, param);
    return params.compare(param, Qt::CaseInsensitive) == 0;
}

// The text is stored even when no server is attached to pass it on.
int TJob::LogMessage(const QString& text)
{
    std::shared_ptr<TJobSrv> server;
    {
        std::lock_guard lock(mutex_);
        logText_ = text;
        server = server_.lock();
    }
    if (server)
        ExSynchronize([&] { server->LogMessage(*this, text); });
    return 0;
}

QString TJob::GetParams() const
{
    std::lock_guard lock(mutex_);
    return params_;
}

void TJob::SetParams(const QString& params)
{
    std::lock_guard lock(mutex_);
    params_ = params;
}

QString TJob::JobName() const
{
    std::lock_guard lock(mutex_);
    return jobName_;
}

void TJob::SetJobName(const QString& name)
{
    std::lock_guard lock(mutex_);
    jobName_ = name;
}

void TJob::SetOnExecute(Handler handler)
{
    std::lock_guard lock(mutex_);
    onExecute_ = std::move(handler);
}

void TJob::SetOnTerminated(Handler handler)
{
    std::lock_guard lock(mutex_);
    onTerminated_ = std::move(handler);
}

void TJob::SetOnDestroy(Handler handler)
{
    std::lock_guard lock(mutex_);
    onDestroy_ = std::move(handler);
}

void TJob::SetOnMatchParam(MatchHandler handler)
{
    std::lock_guard lock(mutex_);
    onMatchParam_ = std::move(handler);
}

// Cancel waits for attached_ to turn false, so Wake follows the change, outside the lock.
void TJob::SetJobSrv(const std::shared_ptr<TJobSrv>& server)
{
    {
        std::lock_guard lock(mutex_);
        server_ = server;
        attached_ = bool(server);
    }
    MainThreadDispatcher::Wake();
}

void TJob::DoExecute()
{
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        handler = onExecute_;
    }
    if (handler)
        handler(*this);
}

void TJob::DoTerminated()
{
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        handler = onTerminated_;
    }
    // An abandoned job has been detached and ends without this event.
    if (handler && attached_)
        ExSynchronize([&] { handler(*this); });
}

// Clearing the break flag keeps a request from an earlier run from stopping this one. finish runs
// on success and on failure alike, and lowers processing_ before OnTerminated. A Start from that
// handler is still refused, because the worker holds the job as its current one until Execute has
// returned.
void TJob::Execute(const std::weak_ptr<TJobSrv>& server)
{
    {
        std::lock_guard lock(mutex_);
        server_ = server;
        attached_ = !server.expired();
    }
    breakRequested_ = false;
    processing_ = true;
    auto finish = [this] {
        processing_ = false;
        DoTerminated();
    };
    try {
        DoExecute();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// --- queues -------------------------------------------------------------------

TJobQueue::~TJobQueue() = default;

int TIQueue::Count() const
{
    std::lock_guard lock(mutex_);
    return int(jobs_.size());
}

void TIQueue::Add(const std::shared_ptr<TJob>& job)
{
    std::lock_guard lock(mutex_);
    // StartNextJob tests Contains before it puts a job back, since a second Add raises.
    if (std::find(jobs_.begin(), jobs_.end(), job) != jobs_.end())
        throw Exception(QStringLiteral("Job %1 is queued already").arg(job->GetJobName()));
    jobs_.push_back(job);
}

bool TIQueue::Remove(const TJob& job)
{
    std::shared_ptr<TJob> removed; // released outside the lock
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& queued) { return queued.get() == &job; });
    if (it == jobs_.end())
        return false;
    removed = std::move(*it);
    jobs_.erase(it);
    return true;
}

void TIQueue::Clear()
{
    // Declared before the lock and so destroyed after it: the last reference to a job may go here
    // and run its OnDestroy handler.
    std::deque<std::shared_ptr<TJob>> removed;
    std::lock_guard lock(mutex_);
    removed.swap(jobs_);
}

std::shared_ptr<TJob> TIQueue::Pop()
{
    std::lock_guard lock(mutex_);
    if (jobs_.empty())
        return {};
    std::shared_ptr<TJob> job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
}

bool TIQueue::Contains(const TJob& job) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(jobs_.begin(), jobs_.end(), [&](const auto& queued) { return queued.get() == &job; });
}

std::shared_ptr<TJob> TIQueue::FindByParam(const QString& param) const
{
    // The copy holds references, so the jobs live through the matching even if the queue changes
    // meanwhile.
    std::deque<std::shared_ptr<TJob>> jobs;
    {
        std::lock_guard lock(mutex_);
        jobs = jobs_;
    }
    // Matching may run handlers: outside the lock.
    for (const auto& job : jobs)
        if (job->MatchParam(param))
            return job;
    return {};
}

// --- TWorkThread --------------------------------------------------------------

TWorkThread::TWorkThread(std::weak_ptr<TJobSrv> server, QString name)
    : TRestartableThread(std::move(name)), server_(std::move(server))
{
}

std::shared_ptr<TJob> TWorkThread::CurrentJob() const
{
    std::lock_guard lock(mutex_);
    return job_;
}

std::shared_ptr<TJob> TWorkThread::FinishedJob() const
{
    std::lock_guard lock(mutex_);
    return finishedJob_;
}

bool TWorkThread::Busy() const { return Active() && !Abandoned() && !IsIdle(); }

// Marks the worker as taken while OnJobStarted runs. CurrentJob shows the job from here on, so
// FreeThread passes the worker over and IsRunning counts the job, but Run ignores it until Launch.
void TWorkThread::Reserve(const std::shared_ptr<TJob>& job)
{
    std::lock_guard lock(mutex_);
    job_ = job;
    jobName_ = job->GetJobName();
    reserved_ = true;
}

TWorkThread::LaunchResult TWorkThread::Launch(const TJob& job)
{
    {
        std::lock_guard lock(mutex_);
        if (job_.get() != &job || !reserved_)
            return LaunchResult::Cancelled;
        // Cleared before Restart, because Run may begin at once and would skip a job that is still
        // reserved.
        reserved_ = false;
    }
    if (Restart())
        return LaunchResult::Started;
    // The thread did not start, so it gives the job up and StartNextJob can queue it again.
    std::shared_ptr<TJob> dropped;
    std::lock_guard lock(mutex_);
    if (job_.get() == &job)
        dropped = std::move(job_);
    return LaunchResult::Failed;
}

// Once Launch has cleared reserved_ this returns false, and a launched job has to be stopped
// through BreakRun.
bool TWorkThread::CancelReservation(const TJob& job)
{
    std::shared_ptr<TJob> dropped; // released after the lock (see Run)
    std::lock_guard lock(mutex_);
    if (job_.get() != &job || !reserved_)
        return false;
    dropped = std::move(job_);
    reserved_ = false;
    return true;
}

void TWorkThread::Run()
{
    if (Terminated())
        return;
    std::shared_ptr<TJob> job;
    std::weak_ptr<TJobSrv> server;
    QString name;
    {
        std::lock_guard lock(mutex_);
        if (!reserved_) // a reserved job runs only once launched
            job = job_;
        server = server_;
        name = jobName_;
    }
    if (!job || server.expired()) {
        // The pause keeps repeated passes without work from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    if (!name.startsWith(QLatin1String("Job:")))
        SetThreadInfo(name);
    // A failing job is reported here; the thread stays in service (the
    // restartable thread's retries are for failures of the thread itself).
    try {
        // EAbort ends the job without a report; other exceptions are reported and go no further,
        // so the steps below run after a failure too.
        job->Execute(server);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ReportBackgroundError(BackgroundErrorSource::ThreadRun, e);
    } catch (...) {
        ReportUnknownBackgroundError(BackgroundErrorSource::ThreadRun);
    }
    ClearThreadInfo();
    std::shared_ptr<TJob> previous;
    {
        std::lock_guard lock(mutex_);
        // Abandon may have taken the job away already, hence the comparison.
        if (job_ == job)
            job_.reset();
        previous = std::move(finishedJob_);
        // Kept because JobFinished needs the job after job_ is empty. The worker holds this
        // reference until its next job ends.
        finishedJob_ = job;
    }
    // Detached last, so that a job seen as ended is no longer this thread's.
    job->SetJobSrv(nullptr);
    // The previous job may go with this reference when its owner let it go:
    // its closing asks the server and this thread, so no lock is held here.
    previous.reset();
}

void TWorkThread::DoTerminate()
{
    // Comes first so that Busy turns false and JobFinished can give this same thread the next job.
    SetActive(false);
    if (Terminated() || Abandoned())
        return;
    std::shared_ptr<TJobSrv> server;
    {
        std::lock_guard lock(mutex_);
        server = server_.lock();
    }
    if (server)
        server->JobFinished(*this);
}

// Cuts the ties between worker, job and server before the base class lets the thread go. With
// server_ empty, the thread's end no longer reaches JobFinished, and a later Launch of a job
// reserved here reports Cancelled.
bool TWorkThread::Abandon()
{
    std::shared_ptr<TJob> job;
    {
        std::lock_guard lock(mutex_);
        job = std::move(job_);
        reserved_ = false;
        server_.reset();
    }
    if (job)
        job->SetJobSrv(nullptr); // no OnTerminated; MustStop tells it to stop
    ClearOnTerminate();
    const bool abandoned = TRestartableThread::Abandon();
    MainThreadDispatcher::RunQueued();
    return abandoned;
}

// Sets the break on the job as well as on the thread: MustStop reads the job's flag first and
// reaches the thread's through the server.
void TWorkThread::BreakRun(bool keepPending)
{
    if (std::shared_ptr<TJob> job = CurrentJob())
        job->Break();
    TRestartableThread::BreakRun(keepPending);
}

void TWorkThread::BeforeDestroy()
{
    // Waits without a limit for running work; an abandoned thread is exempt because it may go on
    // for as long as it likes.
    if (!Abandoned())
        WaitForCondition([this] { return !Busy(); }, InfiniteTimeout);
    TRestartableThread::BeforeDestroy();
}

// --- TJobSrv ------------------------------------------------------------------

TJobSrv::TJobSrv(QString name) : name_(std::move(name)) {}

TJobSrv::~TJobSrv()
{
    // Both flags are set before the threads are stopped. With enabled_ false a finishing worker
    // takes no further job, and Shutdown, which restores the value it found, leaves it false.
    // destroying_ keeps StartNextJob from queueing a job again.
    destroying_ = true;
    enabled_ = false;
    FreeWorkThreads();
    std::lock_guard lock(handlerMutex_);
    onJobStarted_ = nullptr;
    onJobFinished_ = nullptr;
    onLogMessage_ = nullptr;
}

std::unique_ptr<TJobQueue> TJobSrv::CreateQueue() { return std::make_unique<TIQueue>(); }

// Creates the queue on first use. The caller must hold startLock_, as nothing else guards queue_.
TJobQueue& TJobSrv::Queue()
{
    if (!queue_)
        queue_ = CreateQueue();
    return *queue_;
}

// Adds to pool_, so startLock_ must be held. The worker gets a weak reference and does not keep
// the server alive.
std::shared_ptr<TWorkThread> TJobSrv::CreateWorkThread()
{
    auto thread = TExThread::Create<TWorkThread>(weak_from_this(), name_ + QStringLiteral(": JobWorker"));
    thread->SetPriority(TThreadPriority::Lower);
    pool_.push_back(thread);
    return thread;
}

bool TJobSrv::IsBusy(const TWorkThread& thread) const
{
    // A thread does not count itself (a server destroyed on its own thread).
    return thread.Busy() && thread.ThreadId() != CurrentThreadId();
}

void TJobSrv::Fire(const JobEvent& handler, TJob& job)
{
    if (handler)
        ExSynchronize([&] { handler(*this, job); });
}

// Takes a job that is neither queued, reserved nor running, so one job cannot be in two places.
// With a limit of two threads, jobs A and B start at once, while C stays queued and the call still
// returns true; when A ends, its worker takes C.
bool TJobSrv::StartJob(const std::shared_ptr<TJob>& job)
{
    if (!job)
        return false;
    {
        TXLocker lock(startLock_);
        if (!enabled_ || job->GetProcessing() || Queue().Contains(*job) || IsRunning(*job))
            return false;
        Queue().Add(job);
        // Set under startLock_, so no worker can be given the job before Cancel is able to find
        // its server.
        std::lock_guard jobLock(job->mutex_);
        job->startedAt_ = weak_from_this();
    }
    StartNextJob();
    return true; // queued: it starts as soon as a thread is free
}

// Prefers a worker without a job to a new one. A limit of 0 or less would mean no limit, and no
// thread is created for an empty queue. Needs startLock_.
std::shared_ptr<TWorkThread> TJobSrv::FreeThread()
{
    for (const auto& candidate : pool_)
        if (!IsBusy(*candidate) && !candidate->CurrentJob())
            return candidate;
    if (int(pool_.size()) >= maxWorkThreads_ && maxWorkThreads_ > 0)
        return {};
    if (Queue().Count() == 0)
        return {};
    return CreateWorkThread();
}

// Starts at most one job and returns true when it did. The lock is held to choose and reserve,
// released for the handler, and taken again to launch; the reservation keeps job and worker
// together across that gap.
bool TJobSrv::StartNextJob()
{
    for (;;) {
        if (!enabled_)
            return false;
        // Declared outside the locked block because destroying a worker can wait for it, and a
        // running job may need startLock_ to learn that it has to stop.
        std::vector<std::shared_ptr<TWorkThread>> dead; // freed after the lock
        std::shared_ptr<TWorkThread> thread;
        std::shared_ptr<TJob> job;
        {
            TXLocker lock(startLock_);
            if (!enabled_)
                return false;
            // A thread that can no longer run (ended, abandoned) leaves the pool.
            for (auto it = pool_.begin(); it != pool_.end();) {
                if ((*it)->Finished() || (*it)->Terminated() || (*it)->Abandoned()) {
                    dead.push_back(std::move(*it));
                    it = pool_.erase(it);
                } else {
                    ++it;
                }
            }
            thread = FreeThread();
            if (!thread)
                return false;
            job = Queue().Pop();
            if (!job)
                return false; // a thread made above stays idle in the pool
            thread->Reserve(job);
        }
        // The handler runs without the lock: it may ask the server anything,
        // start or cancel jobs.
        JobEvent started;
        {
            std::lock_guard handlerLock(handlerMutex_);
            started = onJobStarted_;
        }
        Fire(started, *job);

        TXLocker lock(startLock_);
        // The pool may have changed while the handler ran, so the worker is looked up again. If
        // the reservation was cancelled in that time, CancelReservation returns false and the job
        // is not put back.
        const bool usable = enabled_ && std::find(pool_.begin(), pool_.end(), thread) != pool_.end();
        if (!usable) {
            // Stopped or killed meanwhile: the job waits for the next start.
            if (thread->CancelReservation(*job) && !destroying_ && !Queue().Contains(*job))
                Queue().Add(job);
            return false;
        }
        // The lock is still held here, so CancelJob finds the job either reserved or launched, not
        // in between. A job put back after a failed launch joins the end of the default queue.
        switch (thread->Launch(*job)) {
        case TWorkThread::LaunchResult::Started:
            return true;
        case TWorkThread::LaunchResult::Cancelled:
            continue; // cancelled while the handler ran: on to the next job
        case TWorkThread::LaunchResult::Failed:
            if (!Queue().Contains(*job))
                Queue().Add(job); // keep the job; the dead thread leaves at the next start
            return false;
        }
    }
}

// Runs once a worker has ended its job, and fires OnJobFinished before the next job is taken. The
// job is no longer current by then, so that handler may start it again.
void TJobSrv::JobFinished(TWorkThread& thread)
{
    // Without the start lock, for the same reason as OnJobStarted.
    JobEvent finished;
    {
        std::lock_guard handlerLock(handlerMutex_);
        finished = onJobFinished_;
    }
    if (std::shared_ptr<TJob> job = thread.FinishedJob())
        Fire(finished, *job);
    if (destroying_ || !enabled_)
        return;
    StartNextJob(); // the freed thread takes the next job at once
}

// Returns true when a worker holding the job was told to break, which is the case where
// TJob::Cancel waits. A job that was merely reserved or queued is dropped with false, as there is
// nothing to wait for.
bool TJobSrv::CancelJob(TJob& job)
{
    TXLocker lock(startLock_);
    if (!queue_)
        return false;
    bool found = false;
    for (const auto& thread : pool_)
        if (thread->CancelReservation(job))
            break; // reserved while OnJobStarted runs: it never starts
    if (job.GetProcessing() || job.IsAttached()) {
        for (const auto& thread : pool_) {
            if (thread->CurrentJob().get() == &job) {
                thread->BreakRun(true); // a restart pending for the next job stays
                found = true;
                break;
            }
        }
    }
    queue_->Remove(job);
    return found;
}

bool TJobSrv::JobMustStop(const TJob& job)
{
    TXLocker lock(startLock_);
    for (const auto& thread : pool_)
        if (thread->CurrentJob().get() == &job)
            return thread->BreakRequested();
    // No worker in the pool has the job as its current one, as after KillThreads, so it should
    // end.
    return true;
}

std::shared_ptr<TJob> TJobSrv::FindQueuedJob(const QString& param)
{
    TXLocker lock(startLock_);
    return Queue().FindByParam(param);
}

bool TJobSrv::IsQueued(const TJob& job)
{
    TXLocker lock(startLock_);
    return Queue().Contains(job);
}

// Counts a reserved job as running, because CurrentJob returns it before the launch.
bool TJobSrv::IsRunning(const TJob& job)
{
    TXLocker lock(startLock_);
    if (job.GetProcessing())
        return true;
    return std::any_of(pool_.begin(), pool_.end(), [&](const auto& thread) { return thread->CurrentJob().get() == &job; });
}

int TJobSrv::BusyThreadCount()
{
    TXLocker lock(startLock_);
    return int(std::count_if(pool_.begin(), pool_.end(), [this](const auto& thread) { return IsBusy(*thread); }));
}

int TJobSrv::PoolSize()
{
    TXLocker lock(startLock_);
    return int(pool_.size());
}

int TJobSrv::QueuedCount() const
{
    TXLocker lock(startLock_);
    return queue_ ? queue_->Count() : 0;
}

void TJobSrv::ClearQueue()
{
    TXLocker lock(startLock_);
    if (queue_)
        queue_->Clear();
}

int TJobSrv::FreeSlots()
{
    TXLocker lock(startLock_);
    // With a limit of 4, two busy threads and one queued job leave 1; four busy and three queued
    // would give -3, which becomes 0.
    return std::max(0, maxWorkThreads_ - BusyThreadCount() - QueuedCount());
}

// Asks busy workers to break and waits for them; the queue keeps its jobs. A timeout below 1 waits
// without limit, and after a positive one threads may still be running.
void TJobSrv::StopAll(int timeoutMs)
{
    {
        TXLocker lock(startLock_);
        if (pool_.empty())
            return;
    }
    // Switched off so that a finishing worker does not take the next job during the wait. The
    // value found is restored at the end, so the call nests inside Shutdown, which has already
    // switched it off.
    const bool wasEnabled = enabled_.exchange(false);
    {
        TXLocker lock(startLock_);
        for (const auto& thread : pool_)
            if (IsBusy(*thread))
                thread->BreakRun(false);
    }
    // Waits without startLock_, since a job that asks MustStop needs that lock to see the break.
    WaitForCondition([this] { return BusyThreadCount() == 0; }, timeoutMs < 1 ? InfiniteTimeout : timeoutMs);
    enabled_ = wasEnabled;
}

// Busy workers are abandoned, the others simply released; queued jobs stay.
void TJobSrv::KillThreads()
{
    std::vector<std::shared_ptr<TWorkThread>> released; // freed outside the lock
    const bool wasEnabled = enabled_.exchange(false);
    {
        TXLocker lock(startLock_);
        for (const auto& thread : pool_)
            if (IsBusy(*thread))
                thread->Abandon(); // keeps running on its own; its object stays alive
        released.swap(pool_);
    }
    released.clear();
    enabled_ = wasEnabled;
}

// The hard form allows five seconds, then drops the queue and abandons what still runs. The soft
// form waits as long as it takes and keeps the idle workers.
void TJobSrv::Shutdown(bool hard)
{
    const bool wasEnabled = enabled_.exchange(false);
    if (hard) {
        StopAll(5000);
        ClearQueue();
        KillThreads();
    } else {
        StopAll(0);
        ClearQueue();
    }
    enabled_ = wasEnabled;
}

void TJobSrv::FreeWorkThreads()
{
    Shutdown(true);
    std::vector<std::shared_ptr<TWorkThread>> released;
    {
        TXLocker lock(startLock_);
        // Takes whatever joined the pool after Shutdown emptied it; the threads are released after
        // the lock.
        released.swap(pool_);
    }
}

// Changes the flag alone: jobs already queued wait for the next StartJob or for a worker to
// finish.
void TJobSrv::SetEnabled(bool value) { enabled_ = value; }

// Lowering the limit removes workers without a job until the pool fits, and busy ones stay: a pool
// of four with three busy, lowered to 2, keeps three. Raising it starts queued jobs until no
// thread or no job is left. Values of 0 or less are ignored.
void TJobSrv::SetMaxWorkThreads(int value)
{
    if (value <= 0 || value == maxWorkThreads_)
        return;
    if (value < maxWorkThreads_) {
        maxWorkThreads_ = value;
        std::vector<std::shared_ptr<TWorkThread>> released;
        if (enabled_) {
            TXLocker lock(startLock_);
            for (auto it = pool_.begin(); it != pool_.end() && int(pool_.size()) > maxWorkThreads_;) {
                if (!IsBusy(**it) && !(*it)->CurrentJob()) {
                    released.push_back(std::move(*it));
                    it = pool_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        return; // the released threads end here, outside the lock
    }
    maxWorkThreads_ = value;
    while (StartNextJob()) {
    }
}

int TJobSrv::LogMessage(TJob& job, const QString& text)
{
    LogEvent handler;
    {
        std::lock_guard lock(handlerMutex_);
        handler = onLogMessage_;
    }
    if (handler)
        handler(*this, job, text);
    return 0;
}

bool TJobSrv::Synchronize(const std::function<void()>& method) { return ExSynchronize(method); }

// Fire works on a copy, so a new handler takes effect at the next event and not in a call under
// way. The two setters below behave alike.
void TJobSrv::SetOnJobStarted(JobEvent handler)
{
    std::lock_guard lock(handlerMutex_);
    onJobStarted_ = std::move(handler);
}

void TJobSrv::SetOnJobFinished(JobEvent handler)
{
    std::lock_guard lock(handlerMutex_);
    onJobFinished_ = std::move(handler);
}

void TJobSrv::SetOnLogMessage(LogEvent handler)
{
    std::lock_guard lock(handlerMutex_);
    onLogMessage_ = std::move(handler);
}
