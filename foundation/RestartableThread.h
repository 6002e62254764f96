#pragma once
// The worker thread of background work: created once, it sleeps between
// runs, and each Restart makes it perform one more run of its work.
//
// Restarts during a run coalesce into one more run. A run that raises
// (EAbort excepted) is reported and retried at once, at most 3 times in the
// thread's lifetime; then the thread ends, and later Restarts do nothing and
// return false. OnTerminate runs on the main thread after every run.
#include "foundation/ExThread.h"
#include "foundation/ThreadEvent.h"
#include "foundation/XCriticalSection.h"

#include <QString>

#include <atomic>
#include <functional>

enum class WaitQuestionAnswer { Wait, Abort };

class TRestartableThread : public TExThread {
public:
    using RunHandler = std::function<void(TRestartableThread& thread)>;
    // Asks the user whether to keep waiting for a thread; the default (no
    // interface) answers Wait. The interface library installs a message box.
    using WaitQuestion = std::function<WaitQuestionAnswer(const QString& text)>;

    explicit TRestartableThread(QString name = {});
    ~TRestartableThread() override;

    // Starts one run; during a run, asks for one more after it. False (and
    // nothing happens) when the thread has ended or been abandoned.
    virtual bool Restart();
    // Asks the current run to stop (the break flag); unless keepPending, a
    // pending restart is dropped too. A restart asked for after the last run
    // ended is not dropped but runs broken, so every successful Restart is
    // still followed by an OnTerminate.
    virtual void BreakRun(bool keepPending);
    // BreakRun(false), then terminate: the thread ends after the current run.
    void Stop();

    // The break flag, for long work that polls it.
    const std::atomic<bool>* BreakFlagAddress() const { return &breakFlag_; }
    bool BreakRequested() const { return breakFlag_; }
    // The thread waits for a restart.
    bool IsIdle() const { return !restartEvent_.IsSet(); }
    // A run has been asked for or is in progress.
    bool Active() const { return active_; }
    bool RestartPending() const { return restartPending_; }
    bool Started() const { return started_; }
    int RetryCount() const { return retryCount_; }

    void SetOnRun(RunHandler handler);
    void SetRetryOnError(bool retry) { retryOnError_ = retry; }
    void SetClearActiveOnTerminate(bool clear) { clearActiveOnTerminate_ = clear; }

    // Waits while a run is active, at most timeoutMs (below 1: no limit);
    // the main thread keeps running synchronized calls.
    void WaitActive(int timeoutMs);
    // Main thread: waits until the run ends, keeping the event loop alive,
    // and asks every 60 s whether to keep waiting; on Abort abandons the
    // thread and terminates the application.
    void WaitWhileActive();

    bool Abandon() override;
    void TerminateAndWait() override;

    static WaitQuestion SetWaitQuestion(WaitQuestion question);
    // "Application is waiting for the thread." and "You may wait another
    // 60 sec. or abort the application", one per line.
    static QString WaitQuestionText();

protected:
    // One run of the work: the base calls OnRun.
    virtual void Run();
    void Execute() override;
    void DoTerminate() override;
    void BeforeDestroy() override;
    void SetActive(bool value);

private:
    enum class RunOutcome { Done, Retry, End };
    RunOutcome RunOnce();
    void ClearActiveUnlessPending();

    TXCriticalSection breakLock_{QStringLiteral("RestartableThread.BreakLock")};
    ThreadEvent restartEvent_;
    std::atomic<bool> clearActiveOnTerminate_{true};
    std::atomic<bool> restartPending_{false};
    std::atomic<bool> active_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> destroying_{false};
    std::atomic<bool> retryOnError_{true};
    std::atomic<bool> breakFlag_{false};
    std::atomic<bool> breakNextRun_{false}; // the pending run starts broken
    std::atomic<bool> runInProgress_{false}; // between a run's start and its OnTerminate
    std::atomic<bool> ended_{false}; // the run loop is over for good
    std::atomic<int> retryCount_{0};
    std::mutex handlerMutex_;
    RunHandler onRun_;
};
