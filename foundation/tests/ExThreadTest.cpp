/*
 * Exercises TExThread from its start gate to the release of its last reference, along with the
 * calls threads hand to the main thread and the timeout arithmetic. The test's own thread plays
 * the main thread. spinUntil blocks it without serving synchronized calls, while WaitFor and
 * WaitForCondition run them, so the kind of wait decides when such a call can finish. Atomic flags
 * hold a body at a known point while its state is checked. Bodies capture locals by reference and
 * so must have ended before the test returns.
 */
#include "foundation/ExThread.h"

#include "Capture.h"
#include "foundation/EAbort.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <thread>

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits without running synchronized calls.
template <class Condition>
void spinUntil(Condition condition)
{
    while (!condition())
        sleepMs(1);
}

// The thread is created suspended so that its body is in place before it can pass the start gate.
std::shared_ptr<TExThread> startThread(const QString& name, TExThread::Handler body)
{
    auto thread = TExThread::Create<TExThread>(true, name);
    thread->SetRunMethod(std::move(body));
    thread->Resume();
    return thread;
}

} // namespace

TEST(ExThread, ThreadNamesShowNameAndActivity)
{
    std::atomic<bool> ready{false}, release{false};
    auto worker = startThread(QStringLiteral("Worker"), [&](TExThread&) {
        SetThreadInfo(QStringLiteral("Client Status Timer"));
        ready = true;
        spinUntil([&] { return release.load(); });
    });
    spinUntil([&] { return ready.load(); });

    // A plain std::thread is not in the registry, so its name is just its id in brackets.
    int foreignId = 0;
    std::thread foreign([&] { foreignId = CurrentThreadId(); });
    foreign.join();

    EXPECT_EQ(GetThreadName(worker->ThreadId()), QStringLiteral("Worker(Client Status Timer)"));
    EXPECT_EQ(GetThreadName(foreignId), QStringLiteral("[%1]").arg(foreignId));
    EXPECT_EQ(GetThreadName(MainThreadId()), QStringLiteral("Main"));
    SetThreadInfo(QStringLiteral("KL Update Timer"));
    // The main thread puts a blank before the bracket; the worker above has none.
    EXPECT_EQ(GetThreadName(MainThreadId()), QStringLiteral("Main (KL Update Timer)"));
    ClearThreadInfo();
    EXPECT_EQ(GetThreadName(CurrentThreadId()), QStringLiteral("Main"));

    EXPECT_EQ(FindExThread(worker->ThreadId()), worker);
    EXPECT_EQ(FindExThread(MainThreadId()), nullptr);
    EXPECT_EQ(CurrentExThread(), nullptr);
    release = true;
    worker->WaitFor();
    // The id stays readable after the end, but the registry entry is gone, so the name falls back
    // to the bracketed id.
    EXPECT_EQ(GetThreadName(worker->ThreadId()), QStringLiteral("[%1]").arg(worker->ThreadId()));
}

TEST(ExThread, RegistryCountsRunningThreadsAndOsNamesAreCut)
{
    // Counts are compared with this starting value, so threads registered before the test do not
    // matter.
    const int before = ExThreadCount();
    std::atomic<bool> release{false};
    QByteArray osName;
    TExThread* self = nullptr;
    auto thread = startThread(QStringLiteral("Connection Scanner Thread"), [&](TExThread&) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        osName = name;
        // Kept only to compare the address. Like osName, it is read after WaitFor, when the body
        // can no longer write it.
        self = CurrentExThread();
        spinUntil([&] { return release.load(); });
    });
    spinUntil([&] { return ExThreadCount() == before + 1; });
    release = true;
    thread->WaitFor();
    EXPECT_EQ(ExThreadCount(), before);
    EXPECT_EQ(osName, QByteArray("Connection Scan")); // Linux keeps 15 bytes
    EXPECT_EQ(self, thread.get());
}

TEST(ExThread, DefaultNameIsTheClassName)
{
    class TScannerThread : public TExThread {
    public:
        // Passes no name, so Name() has to come from the class, without the test function this
        // class is local to.
        TScannerThread() : TExThread(true) {}
    };
    auto thread = TExThread::Create<TScannerThread>();
    EXPECT_EQ(thread->Name(), QStringLiteral("TScannerThread"));
}

// A thread created suspended waits at its start gate; Suspend only works
// before it has passed it.
TEST(ExThread, SuspendedThreadStartsOnResume)
{
    std::atomic<bool> ran{false};
    auto thread = TExThread::Create<TExThread>(true, QStringLiteral("Gated"));
    thread->SetRunMethod([&](TExThread&) { ran = true; });
    // The system thread already exists and waits at the gate, so it has an id before its body
    // runs.
    EXPECT_NE(thread->ThreadId(), 0);
    EXPECT_TRUE(thread->Suspended());
    EXPECT_EQ(thread->WaitFor(30), StillActiveExitCode);
    EXPECT_FALSE(ran);
    // Suspending twice is not counted: a single Resume afterwards is enough to start the body.
    EXPECT_TRUE(thread->Suspend());
    EXPECT_TRUE(thread->Resume());
    EXPECT_EQ(thread->WaitFor(), 0);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(thread->Resume());
    EXPECT_FALSE(thread->Suspend());
}

TEST(ExThread, ThreadNeverResumedEndsWithoutItsBodyWhenReleased)
{
    std::atomic<bool> ran{false};
    auto thread = TExThread::Create<TExThread>(true, QStringLiteral("Never"));
    thread->SetRunMethod([&](TExThread&) { ran = true; });
    // Dropping the reference must wake the thread at its gate and let it end; a plain wait for it
    // would never return.
    thread.reset();
    EXPECT_FALSE(ran);
}

TEST(ExThread, ReleasingTheLastReferenceTerminatesAndWaits)
{
    std::atomic<bool> ended{false};
    auto thread = startThread(QStringLiteral("Loop"), [&](TExThread& t) {
        while (!t.Terminated())
            sleepMs(1);
        ended = true;
    });
    // The release asks the loop to terminate and waits for it, so ended is already true on the
    // next line.
    thread.reset();
    EXPECT_TRUE(ended);
}

TEST(ExThread, OnTerminateRunsOnTheMainThread)
{
    std::atomic<int> calls{0};
    std::atomic<bool> onMain{false};
    auto thread = TExThread::Create<TExThread>(true, QStringLiteral("Short"));
    thread->SetOnTerminate([&](TExThread&) {
        onMain = IsMainThread();
        ++calls;
    });
    thread->Resume();
    // The terminate handler is run on the main thread during this wait. No run method was set, and
    // the handler is still called once.
    thread->WaitFor();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
}

// Waiting for a thread that waits for the main thread would dead-lock.
TEST(ExThread, TerminateAndWaitReturnsForAThreadInsideASynchronizedCall)
{
    std::atomic<bool> called{false};
    auto thread = startThread(QStringLiteral("Sync"), [&](TExThread&) { ExSynchronize([&] { called = true; }); });
    // A wait that serves synchronized calls would run the call here, and the thread would no
    // longer be stuck in it.
    spinUntil([&] { return thread->InSynchronize(); });
    thread->TerminateAndWait(); // returns at once
    EXPECT_TRUE(thread->Terminated());
    EXPECT_FALSE(called);
    EXPECT_FALSE(thread->Finished());
    thread->WaitFor(); // runs the call while waiting
    EXPECT_TRUE(called);
    EXPECT_FALSE(thread->InSynchronize());
}

TEST(ExThread, SynchronizedCallsRunOnTheMainThreadForAnyThread)
{
    std::atomic<int> onMain{0};
    auto thread = startThread(QStringLiteral("Caller"), [&](TExThread&) {
        for (int i = 0; i < 20; ++i)
            ExSynchronize([&] { onMain += IsMainThread() ? 1 : 0; });
    });
    std::thread foreign([&] { ExSynchronize([&] { onMain += IsMainThread() ? 1 : 0; }); });
    // Twenty calls from the loop and one from the foreign thread make 21. This wait must come
    // before foreign.join(), which serves no calls and would block while that thread waits for its
    // own.
    EXPECT_TRUE(WaitForCondition([&] { return onMain == 21; }, 10000));
    foreign.join();
    thread->WaitFor();
    // Made on the main thread, the call runs directly; queued, it would wait for the very thread
    // that is blocked. The total is 21 + 100.
    ExSynchronize([&] { onMain += 100; }); // at once on the main thread
    EXPECT_EQ(onMain, 121);
}

TEST(ExThread, SynchronizedCallsLoseTheirExceptionsToTheHook)
{
    CapturedBackgroundErrors errors;
    std::atomic<bool> returned{false};
    auto thread = startThread(QStringLiteral("Failing"), [&](TExThread&) {
        ExSynchronize([] { throw Exception(QStringLiteral("Volume not found")); });
        ExSynchronize([] { throw EAbort(); }); // silent
        returned = true;
    });
    thread->WaitFor();
    // The exceptions stay on the main thread: ExSynchronize returns normally and the body goes on
    // to its last line.
    EXPECT_TRUE(returned);
    const auto reported = errors.Errors();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].error.source, BackgroundErrorSource::SynchronizedCall);
    EXPECT_EQ(reported[0].error.className, QStringLiteral("Exception"));
    EXPECT_EQ(reported[0].error.message, QStringLiteral("Volume not found"));
    // The error is filed under the thread that ran the call, not under "Failing", which asked for
    // it.
    EXPECT_EQ(reported[0].error.threadName, QStringLiteral("Main"));
}

TEST(ExThread, ExceptionOfTheBodyIsReported)
{
    CapturedBackgroundErrors errors;
    auto thread = startThread(QStringLiteral("Thrower"), [](TExThread&) { throw Exception(QStringLiteral("broken")); });
    thread->WaitFor();
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Errors()[0].error.source, BackgroundErrorSource::ThreadRun);
    EXPECT_EQ(errors.Errors()[0].error.threadName, QStringLiteral("Thrower"));
}

TEST(ExThreadSynchronizeWith, SkipsAnObjectThatIsGone)
{
    auto alive = std::make_shared<int>(1);
    // The only owner is a temporary, so the pointer has expired by the end of this statement. The
    // second call is skipped and the sum stays 1 instead of 3.
    std::weak_ptr<int> gone = std::make_shared<int>(2);
    int sum = 0;
    ExSynchronizeWith<int>(alive, [&](int& value) { sum += value; });
    ExSynchronizeWith<int>(gone, [&](int& value) { sum += value; });
    EXPECT_EQ(sum, 1);
}

// Linux cannot stop a hung thread: an abandoned one keeps running, and its
// object lives until the thread returns by itself.
TEST(ExThread, AbandonedThreadKeepsRunningAndStaysAlive)
{
    std::atomic<bool> release{false}, returned{false};
    std::atomic<int> rounds{0};
    auto thread = startThread(QStringLiteral("Hung"), [&](TExThread& self) {
        while (!release) {
            ++rounds;
            static_cast<void>(self.Name()); // touches its own object
            sleepMs(1);
        }
        returned = true;
    });
    spinUntil([&] { return rounds > 0; });
    // Abandon resets ThreadId() to 0, so the id is saved first for the name check.
    const int id = thread->ThreadId();
    const int before = ExThreadCount();
    EXPECT_TRUE(thread->Abandon());
    EXPECT_FALSE(thread->Abandon());
    EXPECT_EQ(thread->ThreadId(), 0);
    EXPECT_TRUE(thread->Terminated());
    EXPECT_EQ(ExThreadCount(), before - 1);
    EXPECT_EQ(GetThreadName(id), QStringLiteral("[%1]").arg(id));

    std::weak_ptr<TExThread> watch = thread;
    thread.reset(); // the owner lets go at once
    const int seen = rounds;
    // More rounds after the owner let go show that the body still runs and can use its own object.
    spinUntil([&] { return rounds > seen + 5; });
    EXPECT_FALSE(watch.expired());
    release = true;
    spinUntil([&] { return returned.load(); });
    // The body sets returned just before it ends, and the object goes a little later, hence the
    // second wait.
    spinUntil([&] { return watch.expired(); });
}

// The last reference may go on the thread itself, in the middle of its body.
TEST(ExThread, LastReferenceReleasedOnTheThreadItself)
{
    struct Holder {
        std::shared_ptr<TExThread> thread;
    };
    auto holder = std::make_shared<Holder>();
    std::atomic<bool> done{false};
    holder->thread = TExThread::Create<TExThread>(true, QStringLiteral("Self"));
    std::weak_ptr<TExThread> watch = holder->thread;
    // The method holds holder, holder owns the thread and the thread owns the method: a cycle that
    // only the reset inside the body breaks.
    holder->thread->SetRunMethod([holder, &done](TExThread& self) {
        holder->thread.reset(); // the only reference
        // The object must outlive the reset while its body runs, and its release must not wait for
        // the thread it happens on.
        static_cast<void>(self.Terminated());
        done = true;
    });
    holder->thread->Resume();
    spinUntil([&] { return done.load(); });
    spinUntil([&] { return watch.expired(); });
}

TEST(Timeouts, TimeoutExpiredMeasuresAcrossTheWrapAndIgnoresNonPositiveTimeouts)
{
    platform::ticks::TestClock clock(0xFFFFFF00u);
    const auto start = platform::ticks::now();
    clock.advance(0x200); // wraps
    struct Case {
        int timeout;
        bool expired;
    };
    // The counter goes from 0xFFFFFF00 to 0x100, an elapsed time of 0x200. A timeout expires only
    // once more than its length has passed, so 0x1FF has expired and 0x200 has not. Zero and
    // negative timeouts never expire.
    const Case cases[] = {{0, false}, {-1, false}, {0x1FF, true}, {0x200, false}, {0x300, false}};
    for (const Case& c : cases)
        EXPECT_EQ(TimeoutExpired(start, c.timeout), c.expired) << c.timeout;
}
