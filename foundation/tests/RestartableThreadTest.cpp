#include "foundation/RestartableThread.h"

#include "Capture.h"
#include "foundation/EAbort.h"

#include <gtest/gtest.h>

#include <thread>

using platform::ticks::TestClock;
using platform::ticks::Tick;

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <class Condition>
void spinUntil(Condition condition)
{
    while (!condition())
        sleepMs(1);
}

// Counts runs; each run waits for a gate (or a break) before it returns.
struct GatedWork {
    std::atomic<int> runs{0};
    std::atomic<bool> inRun{false};
    std::atomic<bool> open{false};
    std::atomic<int> terminateCalls{0};
    std::atomic<int> terminateOffMain{0};

    std::shared_ptr<TRestartableThread> Start()
    {
        auto thread = TExThread::Create<TRestartableThread>(QStringLiteral("Scanner"));
        thread->SetOnRun([this](TRestartableThread& t) {
            ++runs;
            inRun = true;
            while (!open && !t.BreakRequested())
                sleepMs(1);
            inRun = false;
        });
        thread->SetOnTerminate([this](TExThread&) {
            ++terminateCalls;
            terminateOffMain += IsMainThread() ? 0 : 1;
        });
        return thread;
    }
};

// Waits (running synchronized calls) until the thread waits for a restart,
// its last OnTerminate included.
void settle(TRestartableThread& thread)
{
    ASSERT_TRUE(WaitForCondition([&] { return thread.IsIdle() || thread.Finished(); }, 10000));
}

} // namespace

// Restarts during a run coalesce into exactly one more run; OnTerminate
// follows every run, on the main thread.
TEST(RestartableThread, RestartsDuringARunGiveOneMoreRun)
{
    GatedWork work;
    auto thread = work.Start();
    EXPECT_FALSE(thread->Active());
    EXPECT_TRUE(thread->IsIdle());
    ASSERT_TRUE(thread->Restart());
    spinUntil([&] { return work.inRun.load(); });
    EXPECT_TRUE(thread->Restart());
    EXPECT_TRUE(thread->Restart());
    EXPECT_TRUE(thread->RestartPending());
    work.open = true;
    thread->WaitActive(0); // does not return between the two runs
    EXPECT_EQ(work.runs, 2);
    settle(*thread);
    EXPECT_EQ(work.terminateCalls, 2);
    EXPECT_EQ(work.terminateOffMain, 0);
    EXPECT_EQ(work.runs, 2);
    EXPECT_TRUE(thread->Started());
}

TEST(RestartableThread, BreakRunDropsOrKeepsThePendingRestart)
{
    struct Case {
        bool keepPending;
        int runs;
    };
    for (const Case c : {Case{false, 1}, Case{true, 2}}) {
        GatedWork work;
        auto thread = work.Start();
        thread->Restart();
        spinUntil([&] { return work.inRun.load(); });
        thread->Restart();
        thread->BreakRun(c.keepPending); // the run sees the break flag and returns
        if (c.keepPending) {
            // OnTerminate of the first run needs the main thread meanwhile.
            ASSERT_TRUE(WaitForCondition([&] { return work.runs == 2; }, 10000));
            work.open = true;
        }
        thread->WaitActive(0);
        EXPECT_EQ(work.runs, c.runs) << "keep pending: " << c.keepPending;
        settle(*thread);
    }
}

// A restart asked for after a run ended (here inside its OnTerminate, where
// the worker has not yet gone idle) and then broken with its pending restart
// dropped must still end in an OnTerminate: callers wait for one after every
// successful Restart, and a list view waited forever.
TEST(RestartableThread, ARestartBrokenBeforeItsRunStillGetsItsOnTerminate)
{
    std::atomic<int> runs{0};
    std::atomic<int> terminates{0};
    auto thread = TExThread::Create<TRestartableThread>(QStringLiteral("Scanner"));
    thread->SetOnRun([&](TRestartableThread&) { ++runs; });
    thread->SetOnTerminate([&](TExThread&) {
        if (++terminates == 1) {
            EXPECT_TRUE(thread->Restart());
            thread->BreakRun(false);
        }
    });
    ASSERT_TRUE(thread->Restart());
    ASSERT_TRUE(WaitForCondition([&] { return terminates == 2; }, 10000));
    settle(*thread);
    EXPECT_EQ(runs, 1); // the second run was broken before its work
    EXPECT_EQ(terminates, 2);
    EXPECT_FALSE(thread->Active());

    // The break does not outlive that run: the next restart works again.
    ASSERT_TRUE(thread->Restart());
    ASSERT_TRUE(WaitForCondition([&] { return terminates == 3; }, 10000));
    EXPECT_EQ(runs, 2);
}

// A run that keeps raising is retried at once three times, then the thread
// ends for good; Restart reports that instead of marking it active.
TEST(RestartableThread, FailingRunIsRetriedThreeTimesThenTheThreadEnds)
{
    CapturedBackgroundErrors errors;
    std::atomic<int> runs{0};
    auto thread = TExThread::Create<TRestartableThread>(QStringLiteral("Failing"));
    thread->SetOnRun([&](TRestartableThread&) {
        ++runs;
        throw Exception(QStringLiteral("server is down"));
    });
    ASSERT_TRUE(thread->Restart());
    EXPECT_EQ(thread->WaitFor(10000), 0);
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(thread->RetryCount(), 3);
    EXPECT_EQ(errors.Count(), 4);
    EXPECT_EQ(errors.Errors()[0].error.message, QStringLiteral("server is down"));

    EXPECT_FALSE(thread->Restart());
    EXPECT_FALSE(thread->Active());
    thread->WaitWhileActive(); // returns at once
    EXPECT_EQ(runs, 4);
}

TEST(RestartableThread, AbortIsSilentAndNotRetried)
{
    CapturedBackgroundErrors errors;
    std::atomic<int> runs{0};
    auto thread = TExThread::Create<TRestartableThread>(QStringLiteral("Aborting"));
    thread->SetOnRun([&](TRestartableThread&) {
        ++runs;
        Abort();
    });
    thread->Restart();
    thread->WaitActive(0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(errors.Count(), 0);
    EXPECT_TRUE(thread->Restart()); // still in service
    thread->WaitActive(0);
    EXPECT_EQ(runs, 2);
}

TEST(RestartableThread, StopOnAnIdleThreadEndsItWithoutARun)
{
    std::atomic<int> runs{0};
    auto thread = TExThread::Create<TRestartableThread>(QStringLiteral("Idle"));
    thread->SetOnRun([&](TRestartableThread&) { ++runs; });
    thread->Stop();
    thread->WaitFor();
    EXPECT_TRUE(thread->Finished());
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(thread->Restart());
}

TEST(RestartableThread, BreakFlagIsVisibleToTheRun)
{
    std::atomic<bool> inRun{false}, sawBreak{false};
    auto thread = TExThread::Create<TRestartableThread>(QStringLiteral("Polling"));
    const std::atomic<bool>* flag = thread->BreakFlagAddress();
    thread->SetOnRun([&](TRestartableThread&) {
        inRun = true;
        while (!flag->load())
            sleepMs(1);
        sawBreak = true;
    });
    thread->Restart();
    spinUntil([&] { return inRun.load(); });
    thread->BreakRun(false);
    thread->WaitActive(0);
    EXPECT_TRUE(sawBreak);
}

// The 60-second question, with a test clock: asked after 60 s of waiting
// and again 60 s after the answer Wait.
TEST(RestartableThread, WaitWhileActiveAsksEverySixtySeconds)
{
    TestClock clock(1000);
    GatedWork work;
    auto thread = work.Start();
    std::vector<Tick> asked;
    QString text;
    auto previous = TRestartableThread::SetWaitQuestion([&](const QString& question) {
        asked.push_back(clock.value());
        text = question;
        if (asked.size() == 2)
            work.open = true;
        return WaitQuestionAnswer::Wait;
    });
    thread->Restart();
    spinUntil([&] { return work.inRun.load(); });
    const Tick start = clock.value();
    {
        ClockAdvancer advancer(clock, 500);
        thread->WaitWhileActive();
    }
    TRestartableThread::SetWaitQuestion(std::move(previous));

    settle(*thread);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_GE(asked[0] - start, 60000u);
    EXPECT_GE(asked[1] - asked[0], 60000u);
    EXPECT_EQ(text, QStringLiteral("Application is waiting for the thread.\nYou may wait another 60 sec. or abort the "
                                   "application"));
    EXPECT_FALSE(thread->Active());
}

TEST(RestartableThread, RestartAfterAbandonDoesNothing)
{
    GatedWork work;
    auto thread = work.Start();
    thread->Restart();
    spinUntil([&] { return work.inRun.load(); });
    EXPECT_TRUE(thread->Abandon());
    EXPECT_FALSE(thread->Active());
    EXPECT_FALSE(thread->Restart());
    std::weak_ptr<TExThread> watch = thread;
    thread.reset();
    work.open = true; // lets the abandoned run return by itself
    spinUntil([&] { return !work.inRun; }); // its last use of work
    spinUntil([&] { return watch.expired(); });
    EXPECT_EQ(work.terminateCalls, 0); // an abandoned thread reports nothing more
}
