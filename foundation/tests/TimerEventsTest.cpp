/*
 * Tests the timer thread that runs events at intervals, either on itself or, for synchronized
 * events, on the main thread. The tests keep the event pointers, because the timer holds events
 * only weakly, and count the runs in atomics, since handlers may run on the timer thread. The main
 * thread has to keep serving synchronized calls, so the tests mostly wait through
 * testsupport::waitUntil instead of plain sleeps. Shutdown ends a timer and writes diagnostics,
 * which most tests capture.
 */
#include "foundation/TimerEvents.h"

#include "Capture.h"
#include "foundation/EAbort.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using platform::ticks::TestClock;

namespace {

std::shared_ptr<TxTimer> newTimer() { return TExThread::Create<TxTimer>(); }

// A timer whose shutdown diagnostics stay out of the test output.
struct QuietTimer {
    // Declared before the timer and so destroyed after it: the capture is still in place while the
    // destructor's Shutdown writes its lines.
    CapturedDebugOutput output;
    std::shared_ptr<TxTimer> timer = newTimer();
    ~QuietTimer() { timer->Shutdown(); }
};

} // namespace

TEST(TxTimer, EventsFireOnlyAfterStartAndNeverWithIntervalZero)
{
    QuietTimer t;
    std::atomic<int> probe{0}, idle{0}, zero{0};
    auto probeEvent = t.timer->AddEvent(1, QStringLiteral("Probe"), false, [&](TxTimer&) { ++probe; });
    auto idleEvent = t.timer->AddEvent(1, QStringLiteral("Idle"), false, [&](TxTimer&) { ++idle; });
    // An interval of 0 means that the event never fires, even once started; it still counts as an
    // event of the timer.
    auto zeroEvent = t.timer->AddEvent(0, QStringLiteral("Zero"), false, [&](TxTimer&) { ++zero; });
    EXPECT_FALSE(idleEvent->GetEnabled());
    probeEvent->Start();
    zeroEvent->Start();
    // Three runs of the probe show that the timer has made several passes, so the zero counts
    // checked next are not just a matter of being early.
    ASSERT_TRUE(testsupport::waitUntil([&] { return probe >= 3; }));
    EXPECT_EQ(idle, 0);
    EXPECT_EQ(zero, 0);

    idleEvent->Start();
    EXPECT_TRUE(testsupport::waitUntil([&] { return idle >= 2; })); // at the next pass, then every interval
    EXPECT_EQ(t.timer->Count(), 3);
}

// The timer holds its events weakly: one its owner let go is dropped at its
// next visit, without a run.
TEST(TxTimer, UnreferencedEventsAreDroppedUnrun)
{
    // Frozen at 1000, so with an interval of 10 neither event falls due before the test advances
    // the clock. Being declared before the timer, it also outlives it.
    TestClock clock(1000);
    QuietTimer t;
    std::atomic<int> kept{0}, dropped{0};
    auto keptEvent = t.timer->AddEvent(10, QStringLiteral("Kept"), false, [&](TxTimer&) { ++kept; });
    auto droppedEvent = t.timer->AddEvent(10, QStringLiteral("Dropped"), false, [&](TxTimer&) { ++dropped; });
    keptEvent->SetEnabled(true); // due 10 ms from now on the frozen clock
    droppedEvent->SetEnabled(true);
    // The owner's pointer was the only lasting one, so the timer now finds the event gone.
    droppedEvent.reset();
    // The count falls to 1 while the clock still stands at 1000: a dropped event is cleared away
    // without having to fall due.
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.timer->Count() == 1; }));
    // Moves the clock to 2000, past the due time 1010 that both events had. Only the kept one may
    // run.
    clock.advance(1000);
    ASSERT_TRUE(testsupport::waitUntil([&] { return kept >= 1; }));
    EXPECT_EQ(dropped, 0);
}

// A synchronized event waits for the main thread while the timer thread
// holds it; an owner that lets it go meanwhile keeps it from running.
TEST(TxTimer, SynchronizedEventLetGoBeforeItsTurnNeverRuns)
{
    QuietTimer t;
    std::atomic<int> runs{0};
    // The third argument makes the event synchronized: the timer thread has to hand the run to the
    // main thread and wait for it.
    auto event = t.timer->AddEvent(1, QStringLiteral("Page Refresh"), true, [&](TxTimer&) { ++runs; });
    event->Start();
    // Not through the event loop: the call must wait until the event is gone.
    for (int i = 0; i < 5000 && !t.timer->InSynchronize(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(t.timer->InSynchronize());
    event.reset();
    // Here the main thread serves the pending call at last. The call finds its event released and
    // returns without running the handler, which frees the timer thread to drop the event.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !t.timer->InSynchronize() && t.timer->Count() == 0; }));
    EXPECT_EQ(runs, 0);
}

// With no event to wait for the thread sleeps until one comes; terminating
// wakes it.
TEST(TxTimer, TerminateAndWaitReturnsForAnIdleTimer)
{
    CapturedDebugOutput quiet;
    auto timer = newTimer();
    std::atomic<bool> returned{false};
    // Called from a second thread, so that the main thread can watch the time limit and step in if
    // the call hangs.
    std::thread caller([&] {
        timer->TerminateAndWait();
        returned = true;
    });
    const bool inTime = testsupport::waitUntil([&] { return returned.load(); }, 10000);
    if (!inTime)
        timer->Shutdown(); // frees the caller so that the test can end
    // The result is checked only after the join: leaving the test with a joinable std::thread
    // would end the whole process through std::terminate.
    caller.join();
    EXPECT_TRUE(inTime);
    EXPECT_TRUE(timer->Finished());
}

TEST(TxTimer, SynchronizedEventsRunOnTheMainThreadAndOthersOnTheTimerThread)
{
    QuietTimer t;
    std::atomic<int> mainRuns{0}, timerRuns{0};
    std::atomic<bool> wrongThread{false};
    QString nameDuringRun;
    std::mutex nameMutex;
    auto onMain = t.timer->AddEvent(1, QStringLiteral("KL Update Timer"), true, [&](TxTimer&) {
        // Each handler only ever sets the flag and never clears it, so one run on the wrong thread
        // is enough to fail the test.
        wrongThread = wrongThread || !IsMainThread();
        ++mainRuns;
    });
    auto onTimer = t.timer->AddEvent(1, QStringLiteral("Client Status Timer"), false, [&](TxTimer&) {
        wrongThread = wrongThread || IsMainThread();
        // The event goes on firing while the test reads the name, so both sides take the mutex;
        // QString itself does not guard against concurrent access.
        std::lock_guard lock(nameMutex);
        nameDuringRun = GetThreadName(CurrentThreadId());
        ++timerRuns;
    });
    onMain->Start();
    onTimer->Start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return mainRuns >= 3 && timerRuns >= 3; }));
    EXPECT_FALSE(wrongThread);
    std::lock_guard lock(nameMutex);
    // During a run the thread's name carries the event's name in brackets.
    EXPECT_EQ(nameDuringRun, QStringLiteral("TxTimer(Client Status Timer)"));
}

TEST(TxTimer, PostSynchroRunsOnceOnTheMainThread)
{
    QuietTimer t;
    std::atomic<int> runs{0};
    std::atomic<bool> offMain{false};
    QString received;
    // Posts from a thread other than the main one, where the handler cannot run at once.
    std::thread poster([&] {
        t.timer->PostSynchro(QStringLiteral("refresh"), 0, [&](TxTimer&, const QString& text) {
            offMain = offMain || !IsMainThread();
            received = text;
            ++runs;
        });
    });
    // A plain join serves no synchronized calls, so it returns only because PostSynchro does not
    // wait for its handler.
    poster.join();
    // A posted call is a one-time event: after its single run it leaves the timer's queue by
    // itself.
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs == 1 && t.timer->Count() == 0; }));
    EXPECT_FALSE(offMain);
    EXPECT_EQ(received, QStringLiteral("refresh"));

    bool ranAtOnce = false;
    // On the main thread with delay 0 the handler runs inside PostSynchro itself, so a plain bool
    // is enough and no wait is needed.
    t.timer->PostSynchro(QStringLiteral("now"), 0, [&](TxTimer&, const QString&) { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce); // on the main thread with delay 0
    EXPECT_EQ(runs, 1);
}

// A failing handler is reported on the main thread and keeps its schedule;
// EAbort is silent.
TEST(TxTimer, HandlerFailuresAreReportedAndTheEventGoesOn)
{
    CapturedBackgroundErrors errors;
    QuietTimer t;
    std::atomic<int> failing{0}, aborting{0};
    // Not synchronized, so it throws on the timer thread; the report must still arrive on the main
    // thread.
    auto failingEvent = t.timer->AddEvent(1, QStringLiteral("Failing"), false, [&](TxTimer&) {
        ++failing;
        throw Exception(QStringLiteral("no connection"));
    });
    auto abortingEvent = t.timer->AddEvent(1, QStringLiteral("Aborting"), true, [&](TxTimer&) {
        ++aborting;
        Abort();
    });
    failingEvent->Start();
    abortingEvent->Start();
    // A second run of each handler proves that neither the exception nor the abort took the event
    // off its schedule.
    ASSERT_TRUE(testsupport::waitUntil([&] { return failing >= 2 && aborting >= 2; }));
    // Both events are removed first, so that no further runs add reports while the list is
    // checked.
    failingEvent->Remove();
    abortingEvent->Remove();
    const auto reported = errors.Errors();
    ASSERT_GE(reported.size(), 2u);
    // Every report must come from the Failing event. One caused by Abort would show another
    // message and thread name and fail here.
    for (const CapturedError& e : reported) {
        EXPECT_EQ(e.error.source, BackgroundErrorSource::TimerEvent);
        EXPECT_EQ(e.error.message, QStringLiteral("no connection"));
        EXPECT_EQ(e.error.threadName, QStringLiteral("TxTimer(Failing)"));
        EXPECT_TRUE(e.onMainThread);
    }
    // The silent abort leaves the last error text alone as well.
    EXPECT_EQ(t.timer->LastError(), QStringLiteral("no connection"));
}

// Remove waits for a run in progress, so that the owner may go right after.
TEST(TxTimer, RemoveWaitsForARunningHandler)
{
    QuietTimer t;
    // The handler reports that it is running and then blocks until released, which holds a run
    // open for as long as the test needs.
    std::atomic<bool> running{false}, release{false}, finished{false};
    auto event = t.timer->AddEvent(1, QStringLiteral("Slow"), false, [&](TxTimer&) {
        running = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
    });
    event->Start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return running.load(); }));
    std::atomic<bool> finishedWhenRemoved{false};
    // Remove blocks here, so it needs a thread of its own: the main thread must stay free to
    // release the handler.
    std::thread remover([&] {
        event->Remove();
        finishedWhenRemoved = finished.load();
    });
    // Gives the remover time to get into Remove. If Remove did not wait, it would return in this
    // pause and finished would be read as false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
    remover.join();
    EXPECT_TRUE(finishedWhenRemoved);
    EXPECT_EQ(t.timer->Count(), 0);
}

TEST(TxTimer, ShutdownListsRemainingEventsAndDetachesThem)
{
    CapturedDebugOutput output;
    auto timer = newTimer();
    auto first = timer->AddEvent(1000, QStringLiteral("Servers Refresh Timer"), true, [](TxTimer&) {});
    // Takes no name; the shutdown list shows it as "Timer Event".
    auto second = timer->AddDefaultEvent(1000, false, [](TxTimer&) {});
    auto removed = timer->AddEvent(1000, QStringLiteral("Removed"), false, [](TxTimer&) {});
    removed->Remove();
    timer->Shutdown();
    // The removed event is missing from the list, which leaves two of the three. The others are
    // still queued although they were never started.
    EXPECT_EQ(output.Lines(), (QStringList{QStringLiteral("Finalizing AppTimer..."),
                                           QStringLiteral("There are still Timer Events in queue (2)"),
                                           QStringLiteral("     Even[0] = \"Servers Refresh Timer\""),
                                           QStringLiteral("     Even[1] = \"Timer Event\""),
                                           QStringLiteral("AppTimer Finalized...")}));
    EXPECT_TRUE(timer->Finished());

    // The events outlive their link to the timer. Removing one that was still queued at shutdown
    // only writes a message, which makes 5 + 1 = 6 lines; the one removed earlier adds none.
    first->Remove();
    removed->Remove(); // removed before: nothing to say
    EXPECT_EQ(output.Lines().last(),
              QStringLiteral("Removing event Servers Refresh Timer after timer has been destroyed!"));
    EXPECT_EQ(output.Lines().size(), 6);
    // Even with the test's pointer to the timer gone, an event can still be removed and reports it
    // in the same way.
    timer.reset();
    second->Remove();
    EXPECT_EQ(output.Lines().last(), QStringLiteral("Removing event Timer Event after timer has been destroyed!"));
}

TEST(TxTimer, GlobalTimerStartsOnFirstUseAndStopsCleanly)
{
    CapturedDebugOutput output;
    auto timer = GlobalTimer();
    ASSERT_TRUE(timer);
    // Until FreeGlobalTimer is called, every use gets the same timer.
    EXPECT_EQ(GlobalTimer(), timer);
    std::atomic<int> runs{0};
    auto event = timer->AddEvent(1, QStringLiteral("Global Event"), true, [&](TxTimer&) { ++runs; });
    event->Start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs >= 1; }));
    FreeGlobalTimer();
    EXPECT_TRUE(timer->Finished());
    // Taken after the timer has finished. The same count at the end shows that the event did not
    // move on to the fresh timer.
    const int after = runs;
    auto fresh = GlobalTimer(); // a new one on the next use
    EXPECT_NE(fresh, timer);
    EXPECT_FALSE(fresh->Finished());
    FreeGlobalTimer();
    EXPECT_EQ(runs, after);
    // One line for each of the two timers that were freed.
    EXPECT_EQ(output.CountStartingWith(QStringLiteral("AppTimer Finalized...")), 2);
}
