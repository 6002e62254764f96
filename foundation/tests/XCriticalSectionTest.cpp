/*
 * Tests a reentrant lock whose waits end in an exception naming the waiting and the holding
 * thread. One thread holds the section while another tries to enter, and the time limits are
 * checked on a test clock that is moved by hand or by a ClockAdvancer, so minutes pass quickly. A
 * main thread that waits for the section also runs the synchronized calls of other threads, which
 * avoids a deadlock. Each test must release the holder before it waits for that thread to end.
 */
#include "foundation/XCriticalSection.h"

#include "Capture.h"
#include "foundation/Exception.h"
#include "foundation/ExThread.h"

#include <gtest/gtest.h>

#include <thread>

using platform::ticks::TestClock;
using platform::ticks::Tick;

namespace {

// A thread named Holder that takes the section and keeps it until released.
std::shared_ptr<TExThread> startHolder(TXCriticalSection& section, std::atomic<bool>& held, std::atomic<bool>& release)
{
    auto thread = TExThread::Create<TExThread>(true, QStringLiteral("Holder"));
    // Set before Resume, so that the thread has its work when it starts. The lambda refers to the
    // caller's section and flags, which must therefore live until the thread has ended.
    thread->SetRunMethod([&](TExThread&) {
        section.Enter();
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        section.Leave();
    });
    thread->Resume();
    // Returns only once the section is really taken, so that a caller's next attempt is sure to
    // meet a held lock.
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return thread;
}

// Enters and leaves the section. Returns an empty text on success, else the message of the
// exception that ended the wait.
QString failureOf(TXCriticalSection& section)
{
    try {
        section.Enter();
        section.Leave();
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(XCriticalSection, IsReentrantAndKnowsItsOwner)
{
    TXCriticalSection section(QStringLiteral("Test.Lock"));
    EXPECT_FALSE(section.IsLocked());
    section.Enter();
    section.Enter();
    EXPECT_EQ(section.OwnerThreadId(), CurrentThreadId());
    // Two Enters need two Leaves: after the first one the section is still locked.
    section.Leave();
    EXPECT_TRUE(section.IsLocked());
    section.Leave();
    EXPECT_FALSE(section.IsLocked());
    EXPECT_EQ(section.OwnerThreadId(), 0);
}

TEST(XCriticalSection, TryEnterWithZeroTimeoutFailsAtOnceWhenHeld)
{
    TXCriticalSection section(QStringLiteral("Test.Lock"));
    std::atomic<bool> held{false}, release{false};
    auto holder = startHolder(section, held, release);
    EXPECT_FALSE(section.TryEnter(0));
    EXPECT_FALSE(section.TryEnter(20));
    release = true;
    // Waits until the holder has ended and so has left the section; without this the next
    // TryEnter(0) could come too early and fail.
    holder->WaitFor();
    EXPECT_TRUE(section.TryEnter(0));
    section.Leave();
}

// The worker holds the section and waits for the main thread, which waits
// for the section: the main thread runs the worker's call while it waits.
TEST(XCriticalSection, MainThreadWaitingForAWorkerInsideExSynchronizeDoesNotDeadlock)
{
    TXCriticalSection section(QStringLiteral("Shared.Lock"));
    std::atomic<bool> held{false};
    std::atomic<bool> ranOnMain{false};
    auto worker = TExThread::Create<TExThread>(true, QStringLiteral("Worker"));
    worker->SetRunMethod([&](TExThread&) {
        // The lock is released only after ExSynchronize has returned, so the main thread cannot
        // get the section before it has run the call.
        TXLocker lock(section);
        held = true;
        ExSynchronize([&] { ranOnMain = IsMainThread(); });
    });
    worker->Resume();
    // A plain sleep serves no synchronized calls, which leaves the worker's call to be run inside
    // TryEnter.
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    ASSERT_TRUE(section.TryEnter(10000)); // false would mean a dead-lock
    EXPECT_TRUE(ranOnMain);
    section.Leave();
    worker->WaitFor();
}

TEST(XCriticalSection, MainThreadReportsOnceAfterHalfASecondAndFailsAfterSixtySeconds)
{
    TXCriticalSection section(QStringLiteral("Test.Lock"));
    std::atomic<bool> held{false}, release{false};
    auto holder = startHolder(section, held, release);
    CapturedDebugOutput output;
    TestClock clock(5000);
    const Tick before = clock.value();
    QString failure;
    {
        // The main thread is stuck in Enter, so something else must move the clock. The block ends
        // the advancer before the waited time is read.
        ClockAdvancer advancer(clock, 100);
        failure = failureOf(section);
    }
    const Tick waited = clock.value() - before;
    // Only now, after the failure, is the section let go; the holder kept it through the whole
    // wait.
    release = true;
    holder->WaitFor();

    // The holder appears with its name and its thread id in hexadecimal.
    EXPECT_EQ(failure, QStringLiteral("Thread: Main can't get to section: Test.Lock\n which is locked by thread: "
                                      "Holder (%1)")
                           .arg(QString::number(holder->ThreadId(), 16)));
    // The wait must not give up before 61000 ms on the test clock, a full second beyond the sixty.
    EXPECT_GE(waited, 61000u);
    EXPECT_EQ(output.CountStartingWith(QStringLiteral("Main Thread waiting too long for: Test.Lock Locked by: Holder (")),
              1);
}

TEST(XCriticalSection, WorkerFailsAfterThreeHundredSecondsWithoutReports)
{
    TXCriticalSection section(QStringLiteral("Test.Lock"));
    CapturedDebugOutput output;
    TestClock clock(0);
    std::atomic<bool> started{false};
    QString failure;
    Tick waited = 0;
    section.Enter(); // held by the main thread
    auto waiter = TExThread::Create<TExThread>(true, QStringLiteral("Waiter"));
    waiter->SetRunMethod([&](TExThread&) {
        const Tick before = clock.value();
        // The wait is timed inside the waiter itself. The main thread reads the results only after
        // WaitFor, when they no longer change.
        started = true;
        failure = failureOf(section);
        waited = clock.value() - before;
    });
    {
        ClockAdvancer advancer(clock, 1000);
        waiter->Resume();
        waiter->WaitFor();
    }
    section.Leave();

    EXPECT_EQ(failure, QStringLiteral("Thread: Waiter can't get to section: Test.Lock\n which is locked by thread: "
                                      "Main (%1)")
                           .arg(QString::number(MainThreadId(), 16)));
    EXPECT_GE(waited, 301000u);
    // The report of a long wait is for the main thread alone; a worker waits in silence until it
    // fails.
    EXPECT_EQ(output.CountStartingWith(QStringLiteral("Main Thread waiting")), 0);
}

// Two minutes pass while the waiting main thread runs another thread's
// synchronized call; that time is not waiting, so the wait does not fail.
TEST(XCriticalSection, TimeSpentRunningSynchronizedCallsDoesNotCount)
{
    TXCriticalSection section(QStringLiteral("Test.Lock"));
    TestClock clock(0);
    std::atomic<bool> held{false}, release{false}, called{false};
    auto holder = startHolder(section, held, release);
    std::thread synchronizer([&] {
        // Moves the clock by 120000 ms, twice the main thread's limit of sixty seconds. Nothing
        // else moves it, so a failure could only come from counting this time.
        ExSynchronize([&] { clock.advance(120000); });
        called = true;
        // The holder is released only after the call has run, so the main thread must serve the
        // call during its wait before it can get the section.
        release = true;
    });
    EXPECT_EQ(failureOf(section), QString());
    EXPECT_TRUE(called);
    synchronizer.join();
    holder->WaitFor();
}
