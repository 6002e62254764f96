#pragma once
// Jobs and the job server that queues them and runs them on a pool of at
// most MaxWorkThreads work threads. A job's OnExecute runs on a work
// thread; its OnTerminated, and the server's OnJobStarted, OnJobFinished and
// log messages, run on the main thread while the work thread waits.
//
// The server's handlers run with its start lock released, so a handler may
// ask the server anything and start the next job: the start decision is
// made under the lock (the job is popped and its thread reserved), the
// handler runs, and the thread is then launched unless the job was
// cancelled meanwhile.
//
// Jobs and servers are reference-counted. Create them with TJob::Create and
// TJobSrv::Create: the pointer returned is the owner's. When the owner's
// last copy goes, a job is cancelled (waiting for a run in progress) and
// loses its handlers, and a server is shut down (Shutdown(true)) -- on the
// owner's thread, before the call that dropped the reference returns. The
// objects themselves live on while the queue, a work thread or a waiting
// call still holds them. Work threads only hold weak references to their
// server.
#include "foundation/RestartableThread.h"
#include "foundation/XCriticalSection.h"

#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TJobSrv;
class TWorkThread;

class TJob : public std::enable_shared_from_this<TJob> {
public:
    using Handler = std::function<void(TJob& job)>;
    using MatchHandler = std::function<bool(TJob& job, const QString& param)>;

    // The owner's reference to a new job (see above).
    template <class T = TJob, class... Args>
    static std::shared_ptr<T> Create(Args&&... args)
    {
        std::shared_ptr<T> job = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = job.get();
        return std::shared_ptr<T>(raw, [job](T* owned) mutable {
            owned->Close();
            job.reset();
        });
    }

    explicit TJob(QString jobName = {});
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;
    // Fires OnDestroy.
    virtual ~TJob();

    // Unless processing: the server's StartJob with this job.
    bool Start(const std::shared_ptr<TJobSrv>& server);
    // Cancels the job at the server that holds or runs it; with wait, when
    // a thread was running it, waits until it has ended (OnTerminated
    // included), running synchronized calls meanwhile on the main thread.
    void Cancel(bool wait);
    // The owner lets the job go (a form closes): Cancel(true), then the
    // handlers are cleared, so that none of them runs after this.
    void Close();

    bool GetProcessing() const { return processing_; }
    // A server is running it.
    bool IsAttached() const { return attached_; }
    // JobName, else "Job: " and the job number.
    QString GetJobName() const;
    int JobNumber() const { return number_; }
    bool BreakRequested() const { return breakRequested_; }
    virtual void Break();
    // True when the job should stop: a break was asked for, or the server
    // says so (JobMustStop); long jobs poll it.
    bool MustStop() const;
    // OnMatchParam when set, else Params equal to param ignoring case.
    bool MatchParam(const QString& param);
    // Passes the text to the server's OnLogMessage on the main thread; 0.
    int LogMessage(const QString& text);

    QString GetParams() const;
    void SetParams(const QString& params);
    QString JobName() const;
    void SetJobName(const QString& name);
    void SetOnExecute(Handler handler);
    void SetOnTerminated(Handler handler);
    void SetOnDestroy(Handler handler);
    void SetOnMatchParam(MatchHandler handler);

    // Run by a work thread: attaches the job, runs OnExecute, then (also
    // after a failure, which travels on) OnTerminated on the main thread
    // while attached. The work thread detaches it afterwards (SetJobSrv).
    void Execute(const std::weak_ptr<TJobSrv>& server);
    // Attaches the job to a server (nullptr: detaches it).
    void SetJobSrv(const std::shared_ptr<TJobSrv>& server);

protected:
    virtual void DoExecute();
    virtual void DoTerminated();

private:
    friend class TJobSrv;

    const int number_;
    mutable std::mutex mutex_;
    QString params_;
    QString jobName_;
    QString logText_;
    Handler onExecute_;
    Handler onTerminated_;
    Handler onDestroy_;
    MatchHandler onMatchParam_;
    std::weak_ptr<TJobSrv> server_;   // the server running it
    std::weak_ptr<TJobSrv> startedAt_; // the server it was last given to
    std::atomic<bool> processing_{false};
    std::atomic<bool> attached_{false};
    std::atomic<bool> breakRequested_{false};
};

// The queue of waiting jobs, in order.
class TJobQueue {
public:
    virtual ~TJobQueue();
    virtual int Count() const = 0;
    // Appends; raises Exception when the job is queued already.
    virtual void Add(const std::shared_ptr<TJob>& job) = 0;
    virtual bool Remove(const TJob& job) = 0;
    virtual void Clear() = 0;
    // The first job, taken out; empty when none waits.
    virtual std::shared_ptr<TJob> Pop() = 0;
    virtual bool Contains(const TJob& job) const = 0;
    virtual std::shared_ptr<TJob> FindByParam(const QString& param) const = 0;
};

class TIQueue : public TJobQueue {
public:
    int Count() const override;
    void Add(const std::shared_ptr<TJob>& job) override;
    bool Remove(const TJob& job) override;
    void Clear() override;
    std::shared_ptr<TJob> Pop() override;
    bool Contains(const TJob& job) const override;
    std::shared_ptr<TJob> FindByParam(const QString& param) const override;

private:
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<TJob>> jobs_;
};

// A pool thread of a job server; made by TJobSrv::CreateWorkThread.
class TWorkThread : public TRestartableThread {
public:
    TWorkThread(std::weak_ptr<TJobSrv> server, QString name);

    std::shared_ptr<TJob> CurrentJob() const;
    // Active, not abandoned and not waiting for a restart.
    bool Busy() const;
    // Under the server's start lock: records the job as this thread's, so
    // that it counts as running and no other start takes the thread.
    void Reserve(const std::shared_ptr<TJob>& job);
    enum class LaunchResult { Started, Cancelled, Failed };
    // Under the start lock: restarts the thread for its reserved job.
    // Cancelled: the reservation was dropped meanwhile; Failed: the thread
    // can no longer run (the job is no longer its).
    LaunchResult Launch(const TJob& job);
    // Under the start lock: drops the job's reservation before its launch;
    // false when the job is not reserved (not this thread's, or launched).
    bool CancelReservation(const TJob& job);
    // The job of the run that has just ended.
    std::shared_ptr<TJob> FinishedJob() const;

    bool Abandon() override;
    void BreakRun(bool keepPending) override;

protected:
    void Run() override;
    // Tells the server directly, on this thread, that a run has ended.
    void DoTerminate() override;
    void BeforeDestroy() override;

private:
    mutable std::mutex mutex_;
    std::weak_ptr<TJobSrv> server_;
    std::shared_ptr<TJob> job_;
    std::shared_ptr<TJob> finishedJob_;
    QString jobName_;
    bool reserved_ = false; // job_ waits for its launch
};

class TJobSrv : public std::enable_shared_from_this<TJobSrv> {
public:
    using JobEvent = std::function<void(TJobSrv& server, TJob& job)>;
    using LogEvent = std::function<int(TJobSrv& server, TJob& job, const QString& message)>;

    // The owner's reference to a new server (see above).
    template <class T = TJobSrv, class... Args>
    static std::shared_ptr<T> Create(Args&&... args)
    {
        std::shared_ptr<T> server = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = server.get();
        return std::shared_ptr<T>(raw, [server](T* owned) mutable {
            owned->SetEnabled(false);
            owned->Shutdown(true);
            server.reset();
        });
    }

    explicit TJobSrv(QString name = QStringLiteral("JobSrv"));
    TJobSrv(const TJobSrv&) = delete;
    TJobSrv& operator=(const TJobSrv&) = delete;
    // Disables the server and frees its threads (Shutdown(true) first).
    virtual ~TJobSrv();

    // Queues the job and starts it when a thread is free. False, changing
    // nothing, when the server is disabled or the job is queued, running or
    // processing already.
    bool StartJob(const std::shared_ptr<TJob>& job);
    // Breaks the job's run when a thread runs it (true then) and takes it
    // out of the queue.
    bool CancelJob(TJob& job);
    // True when no pool thread runs the job or its run is being broken.
    bool JobMustStop(const TJob& job);
    std::shared_ptr<TJob> FindQueuedJob(const QString& param);
    bool IsQueued(const TJob& job);
    bool IsRunning(const TJob& job);
    // Breaks every busy thread and waits up to timeoutMs (below 1: until
    // none is busy); the server is disabled meanwhile.
    void StopAll(int timeoutMs);
    // Abandons busy threads and frees the others.
    void KillThreads();
    // hard: StopAll(5000), clear the queue, KillThreads; soft: StopAll
    // without limit, clear the queue.
    void Shutdown(bool hard);
    // MaxWorkThreads - busy threads - queued jobs, at least 0.
    virtual int FreeSlots();
    QString GetName() const { return name_; }
    int LogMessage(TJob& job, const QString& text);
    bool Synchronize(const std::function<void()>& method);

    int BusyThreadCount();
    int QueuedCount() const;
    int PoolSize();
    void ClearQueue();
    void FreeWorkThreads();

    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool value);
    int MaxWorkThreads() const { return maxWorkThreads_; }
    // Ignored below 1. Lower: idle threads above the maximum are freed.
    // Higher: waiting jobs start at once.
    virtual void SetMaxWorkThreads(int value);

    void SetOnJobStarted(JobEvent handler);
    void SetOnJobFinished(JobEvent handler);
    void SetOnLogMessage(LogEvent handler);

protected:
    virtual std::unique_ptr<TJobQueue> CreateQueue();
    virtual std::shared_ptr<TWorkThread> CreateWorkThread();

private:
    friend class TWorkThread;
    bool StartNextJob();
    // Under the start lock: a free pool thread, made when the pool has room
    // and a job waits; empty when none.
    std::shared_ptr<TWorkThread> FreeThread();
    // The queue, made on first use (CreateQueue); under the start lock.
    TJobQueue& Queue();
    void JobFinished(TWorkThread& thread);
    bool IsBusy(const TWorkThread& thread) const;
    void Fire(const JobEvent& handler, TJob& job);

    const QString name_;
    mutable TXCriticalSection startLock_{QStringLiteral("JobSrv.CSStartJob")};
    std::unique_ptr<TJobQueue> queue_; // guarded by startLock_
    std::vector<std::shared_ptr<TWorkThread>> pool_; // guarded by startLock_
    std::atomic<bool> enabled_{true};
    std::atomic<int> maxWorkThreads_{1};
    std::atomic<bool> destroying_{false};
    mutable std::mutex handlerMutex_;
    JobEvent onJobStarted_;
    JobEvent onJobFinished_;
    LogEvent onLogMessage_;
};
