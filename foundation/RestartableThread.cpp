/*
 * Keeps one thread alive over many runs. Execute parks on restartEvent_ until Restart wakes it,
 * makes a run through RunOnce, fires OnTerminate and parks again, unless another restart came in
 * meanwhile. breakLock_ covers the decisions that involve the pending, break and run-in-progress
 * flags, so that restarting, breaking and parking cannot overtake each other. Waiting threads
 * watch the active flag, and each change to it wakes them through MainThreadDispatcher.
 */
#include "foundation/RestartableThread.h"

#include "foundation/Diagnostics.h"
#include "foundation/EAbort.h"

#include <QCoreApplication>

#include <mutex>

using platform::ticks::elapsedSince;
using platform::ticks::now;
using platform::ticks::Tick;

namespace {

constexpr int maxRetries = 3;
constexpr Tick questionIntervalMs = 60000;

std::mutex questionMutex;
TRestartableThread::WaitQuestion waitQuestion;

WaitQuestionAnswer askWhetherToWait()
{
    TRestartableThread::WaitQuestion question;
    {
        // The question is copied under the lock and asked outside it, so a long wait for the
        // answer does not block SetWaitQuestion. With no question set the answer is Wait.
        std::lock_guard lock(questionMutex);
        question = waitQuestion;
    }
    return question ? question(TRestartableThread::WaitQuestionText()) : WaitQuestionAnswer::Wait;
}

} // namespace

TRestartableThread::TRestartableThread(QString name) : TExThread(false, std::move(name)) {}

TRestartableThread::~TRestartableThread() = default;

TRestartableThread::WaitQuestion TRestartableThread::SetWaitQuestion(WaitQuestion question)
{
    std::lock_guard lock(questionMutex);
    // The previous question is returned, so a caller can put it back later.
    return std::exchange(waitQuestion, std::move(question));
}

QString TRestartableThread::WaitQuestionText()
{
    return QStringLiteral("Application is waiting for the thread.\nYou may wait another 60 sec. or abort the application");
}

void TRestartableThread::SetOnRun(RunHandler handler)
{
    std::lock_guard lock(handlerMutex_);
    onRun_ = std::move(handler);
}

void TRestartableThread::Run()
{
    RunHandler handler;
    {
        std::lock_guard lock(handlerMutex_);
        // Run works on a copy: a handler set during a run takes effect with the next one, and
        // SetOnRun does not wait for the run to end.
        handler = onRun_;
    }
    if (handler)
        handler(*this);
}

void TRestartableThread::SetActive(bool value)
{
    active_ = value;
    MainThreadDispatcher::Wake();
}

TRestartableThread::RunOutcome TRestartableThread::RunOnce()
{
    // A termination that is not a break ends the thread at once. Otherwise, counting from 0, three
    // failures are retried and the fourth returns End, which leaves Execute's loop, so that
    // Restart returns false from then on.
    auto afterFailure = [this] {
        if (Terminated() && !breakFlag_)
            return RunOutcome::End;
        if (retryOnError_ && retryCount_ < maxRetries) {
            ++retryCount_;
            return RunOutcome::Retry;
        }
        return RunOutcome::End;
    };
    try {
        // A run broken before it begins skips its work but still counts as Done, so Execute goes
        // on to its OnTerminate.
        if (!Terminated() && !destroying_ && !breakFlag_)
            Run();
        return RunOutcome::Done;
    } catch (const EAbort&) {
        // An abort is a normal end of the run: it is neither reported nor retried.
        return RunOutcome::Done;
    } catch (const std::exception& e) {
        ReportBackgroundError(BackgroundErrorSource::ThreadRun, e);
        return afterFailure();
    } catch (...) {
        ReportUnknownBackgroundError(BackgroundErrorSource::ThreadRun);
        return afterFailure();
    }
}

void TRestartableThread::Execute()
{
    // Stop and BeforeDestroy set this event too; the loop condition then fails and no run is made.
    restartEvent_.Wait(); // the first Restart
    started_ = true;
    while (!Terminated() && !ApplicationTerminated() && !destroying_) {
        {
            TXLocker lock(breakLock_);
            SetActive(true);
            // A restart made before this point is answered by the run now starting; one made later
            // asks for another run. The exchange uses up breakNextRun_, so it breaks one run only.
            restartPending_ = false;
            breakFlag_ = breakNextRun_.exchange(false);
            runInProgress_ = true;
        }
        const RunOutcome outcome = RunOnce();
        if (outcome == RunOutcome::End)
            break;
        // A retry fires no OnTerminate, so the failed attempts and the final one look like a
        // single run. On termination the loop ends and the base fires it.
        if (outcome == RunOutcome::Retry || Terminated() || destroying_)
            continue;
        ClearActiveUnlessPending();
        {
            // Restarts from here on come after this run's OnTerminate began.
            TXLocker lock(breakLock_);
            runInProgress_ = false;
        }
        try {
            DoTerminate();
        } catch (const std::exception& e) {
            ReportBackgroundError(BackgroundErrorSource::ThreadRun, e);
        } catch (...) {
            ReportUnknownBackgroundError(BackgroundErrorSource::ThreadRun);
        }
        {
            // Under the lock, so that a Restart cannot slip in between the
            // test and the reset and be lost.
            TXLocker lock(breakLock_);
            if (restartPending_ || destroying_ || Terminated())
                continue;
            restartEvent_.Reset();
            SetActive(false);
        }
        restartEvent_.Wait();
    }
    TXLocker lock(breakLock_);
    // No loop is left to make a run, so Restart has to refuse from here on.
    ended_ = true;
    SetActive(false);
    // The base fires the last OnTerminate when Execute returns.
}

bool TRestartableThread::Restart()
{
    if (Terminated() || Abandoned() || Finished())
        return false;
    TXLocker lock(breakLock_);
    if (ended_ || Terminated())
        return false;
    if (Suspended() && restartEvent_.IsSet())
        Resume();
    // An idle thread is woken by the event, a busy one only gets the flag. Five restarts during
    // one run therefore give one further run, not five. Active is true in both cases before
    // Restart returns, so a WaitActive called next does wait.
    if (IsIdle()) {
        SetActive(true);
        restartEvent_.Set();
    } else {
        restartPending_ = true;
        SetActive(true);
    }
    return true;
}

void TRestartableThread::BreakRun(bool keepPending)
{
    if (!Active())
        return;
    TXLocker lock(breakLock_);
    // This only raises a flag and does not itself interrupt a run under way. With keepPending, a
    // restart already queued still gets its full run.
    breakFlag_ = true;
    if (keepPending || !restartPending_)
        return;
    if (runInProgress_) {
        restartPending_ = false; // the current run's OnTerminate answers it
        return;
    }
    // The last run has ended, so dropping this restart would leave its caller
    // without an OnTerminate: the run still comes, but broken before it
    // begins its work.
    breakNextRun_ = true;
}

void TRestartableThread::Stop()
{
    BreakRun(false);
    // Must come before the event is set, or the woken thread could find itself not terminated and
    // begin a run.
    Terminate();
    restartEvent_.Set(); // an idle thread wakes and ends without a run
}

void TRestartableThread::WaitActive(int timeoutMs)
{
    const Tick start = now();
    while (Active() && !Terminated() && !TimeoutExpired(start, timeoutMs)) {
        if (ApplicationTerminated()) {
            // When the application is ending, the wait gives up after a short grace period, so
            // returning does not prove that the thread is inactive.
            BreakRun(true);
            WaitFor(250);
            return;
        }
        // The epoch is taken before the queue is run and Active is tested again, so a change made
        // after this point is not slept through.
        const std::uint64_t epoch = MainThreadDispatcher::Epoch();
        if (IsMainThread())
            MainThreadDispatcher::RunQueued();
        if (!Active() || Terminated())
            break;
        MainThreadDispatcher::WaitForActivity(epoch, 50);
    }
}

void TRestartableThread::WaitWhileActive()
{
    if (!Active())
        return;
    // Waiting goes in slices of 1000 ms, and the question comes once 60000 ms have passed. The
    // count restarts after the answer: asked at 60 s and answered at 75 s, it comes again at about
    // 135 s.
    Tick start = now();
    while (Active() && !Terminated() && !ApplicationTerminated()) {
        WaitActive(1000);
        if (!Active())
            break;
        if (elapsedSince(start) >= questionIntervalMs) {
            // On Abort the thread gets one more second to end by itself. Active is then cleared by
            // force, so that other waiters return, and the thread is abandoned before the
            // application is terminated.
            if (askWhetherToWait() == WaitQuestionAnswer::Abort) {
                Terminate();
                WaitActive(1000);
                SetActive(false);
                Abandon();
                TerminateApplication();
                return;
            }
            start = now();
        } else if (IsMainThread() && QCoreApplication::instance()) {
            QCoreApplication::processEvents();
        }
    }
}

bool TRestartableThread::Abandon()
{
    SetActive(false);
    return TExThread::Abandon();
}

void TRestartableThread::TerminateAndWait()
{
    Terminate(); // before the wake-up, so that the thread sees it
    restartEvent_.Set();
    TExThread::TerminateAndWait();
}

void TRestartableThread::ClearActiveUnlessPending()
{
    if (!clearActiveOnTerminate_)
        return;
    // A restart that is already pending keeps the thread active, so that
    // WaitActive does not return between coalesced runs.
    TXLocker lock(breakLock_);
    if (!restartPending_)
        SetActive(false);
}

void TRestartableThread::DoTerminate()
{
    // Cleared before the base fires OnTerminate, so a handler sees the thread inactive unless a
    // restart is pending or clearActiveOnTerminate_ is off; in the latter case Active stays set
    // until Execute parks or ends.
    ClearActiveUnlessPending();
    TExThread::DoTerminate();
}

void TRestartableThread::BeforeDestroy()
{
    // The order matters: the OnTerminate handler is removed before Terminate, so the ending
    // brought about here does not call it, and the event is set last to wake a parked thread into
    // the failing loop condition.
    destroying_ = true;
    ClearOnTerminate();
    Terminate();
    restartEvent_.Set();
    TExThread::BeforeDestroy();
}
