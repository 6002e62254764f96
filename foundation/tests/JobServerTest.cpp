/*
 * Runs jobs on a server's work threads and checks their order, the thread limit, cancelling,
 * events and shutdown. Most job bodies wait at a gate or poll MustStop, so a test can look at the
 * server while a run is in progress and then let it end. Job bodies run on work threads while
 * OnTerminated is expected on the main thread, so results pass through atomics or lists under a
 * mutex. The tests wait for a condition before they check, since a started job ends at no fixed
 * time.
 */
#include "foundation/JobServer.h"

#include "Capture.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <thread>

using platform::ticks::TestClock;

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool waitFor(const std::function<bool()>& condition) { return WaitForCondition(condition, 10000); }

// Records the jobs' runs; a job's run waits for the gate.
struct Recorder {
    // Guards the three lists; tests that touch a list directly take it too.
    std::mutex mutex;
    QStringList started;
    QStringList terminated;
    QStringList finished;
    std::atomic<int> running{0};
    // The highest value running has reached, which shows whether jobs overlapped.
    std::atomic<int> mostRunning{0};
    // The gate: once it is true, waiting runs end and later ones pass straight through.
    std::atomic<bool> open{false};
    std::atomic<bool> offMain{false};

    // The handlers keep a pointer to this recorder, so it must outlive the runs of its jobs. The
    // tests declare it before the server, which is therefore destroyed first.
    std::shared_ptr<TJob> MakeJob(const QString& name)
    {
        auto job = TJob::Create(name);
        job->SetOnExecute([this](TJob& j) {
            const int now = ++running;
            int most = mostRunning;
            // A failed exchange loads the current maximum into most, so the loop ends as soon as
            // another thread has stored as much. With now = 2 and most = 1, if another thread
            // stores 3 first, most becomes 3 and 2 is not written over it.
            while (now > most && !mostRunning.compare_exchange_weak(most, now)) {
            }
            {
                std::lock_guard lock(mutex);
                started.append(j.GetJobName());
            }
            // MustStop is polled too, so cancelling a job or releasing the server ends a run while
            // the gate is still closed.
            while (!open && !j.MustStop())
                sleepMs(1);
            --running;
        });
        job->SetOnTerminated([this](TJob& j) {
            // Once set it stays set, so a single call off the main thread is enough to fail the
            // test.
            offMain = offMain || !IsMainThread();
            std::lock_guard lock(mutex);
            terminated.append(j.GetJobName());
        });
        return job;
    }
    // The copy is made under the lock, so the caller can compare it while jobs go on appending.
    QStringList Started()
    {
        std::lock_guard lock(mutex);
        return started;
    }
    QStringList Terminated()
    {
        std::lock_guard lock(mutex);
        return terminated;
    }
};

} // namespace

TEST(JobServer, OneWorkThreadRunsJobsOneAfterTheOtherInOrder)
{
    Recorder recorder;
    auto server = TJobSrv::Create(QStringLiteral("Page Jobs"));
    server->SetOnJobFinished([&](TJobSrv&, TJob& job) {
        std::lock_guard lock(recorder.mutex);
        recorder.finished.append(job.GetJobName());
    });
    auto first = recorder.MakeJob(QStringLiteral("first"));
    auto second = recorder.MakeJob(QStringLiteral("second"));
    auto third = recorder.MakeJob(QStringLiteral("third"));
    EXPECT_TRUE(server->StartJob(first));
    EXPECT_TRUE(server->StartJob(second));
    EXPECT_TRUE(first->Start(server) == false); // already running
    EXPECT_TRUE(third->Start(server));
    // GetProcessing tells that the first job has really begun; the gate keeps it there while the
    // slots and the queue are checked.
    ASSERT_TRUE(waitFor([&] { return first->GetProcessing(); }));
    EXPECT_EQ(server->FreeSlots(), 0);
    // The second and third job wait. Starting the second again returns false and must not add
    // another entry, or the lists below would hold more than three names.
    EXPECT_EQ(server->QueuedCount(), 2);
    EXPECT_FALSE(server->StartJob(second)); // waiting already
    EXPECT_TRUE(server->IsQueued(*second));

    recorder.open = true;
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(recorder.mutex);
        return recorder.finished.size() == 3 && recorder.terminated.size() == 3;
    }));
    // The last handler may have run before the thread is idle again, and FreeSlots is 1 only after
    // that.
    ASSERT_TRUE(waitFor([&] { return server->BusyThreadCount() == 0; }));
    EXPECT_EQ(recorder.Started(), (QStringList{"first", "second", "third"}));
    EXPECT_EQ(recorder.Terminated(), (QStringList{"first", "second", "third"}));
    EXPECT_EQ(recorder.finished, (QStringList{"first", "second", "third"}));
    EXPECT_EQ(recorder.mostRunning, 1);
    EXPECT_FALSE(recorder.offMain);
    EXPECT_EQ(server->PoolSize(), 1);
    EXPECT_EQ(server->FreeSlots(), 1);
}

TEST(JobServer, RaisingMaxWorkThreadsStartsTheWaitingJobsAtOnce)
{
    Recorder recorder;
    auto server = TJobSrv::Create();
    std::vector<std::shared_ptr<TJob>> jobs;
    for (const char* name : {"a", "b", "c"}) {
        jobs.push_back(recorder.MakeJob(QString::fromLatin1(name)));
        server->StartJob(jobs.back());
    }
    // One job runs and two wait, because a new server allows one work thread.
    ASSERT_TRUE(waitFor([&] { return recorder.running == 1; }));
    EXPECT_EQ(server->QueuedCount(), 2);
    server->SetMaxWorkThreads(3);
    // All three run at the same time only if both waiting jobs started.
    EXPECT_TRUE(waitFor([&] { return recorder.running == 3; }));
    EXPECT_EQ(server->QueuedCount(), 0);
    EXPECT_EQ(server->FreeSlots(), 0);
    recorder.open = true;
    // Only idle threads go when the maximum is lowered, so the test waits until no thread is busy;
    // otherwise the pool might not be down to 1 at once.
    ASSERT_TRUE(waitFor([&] { return recorder.Terminated().size() == 3 && server->BusyThreadCount() == 0; }));

    server->SetMaxWorkThreads(1); // idle threads above the maximum go
    EXPECT_EQ(server->PoolSize(), 1);
}

TEST(JobServer, CancellingAQueuedJobRemovesItUnrun)
{
    Recorder recorder;
    auto server = TJobSrv::Create();
    auto running = recorder.MakeJob(QStringLiteral("running"));
    auto waiting = recorder.MakeJob(QStringLiteral("waiting"));
    waiting->SetParams(QStringLiteral("FS1"));
    server->StartJob(running);
    server->StartJob(waiting);
    ASSERT_TRUE(waitFor([&] { return running->GetProcessing(); }));
    // The lookup goes by the parameters and ignores case: "fs1" finds the job set to "FS1". No
    // match gives a null pointer.
    EXPECT_EQ(server->FindQueuedJob(QStringLiteral("fs1")), waiting);
    EXPECT_EQ(server->FindQueuedJob(QStringLiteral("FS2")), nullptr);

    // The gate is still closed, so this wait must not extend to the running job, or the test would
    // hang here.
    waiting->Cancel(true);
    EXPECT_FALSE(server->IsQueued(*waiting));
    recorder.open = true;
    // Only the running job gets OnTerminated; one taken out of the queue does not.
    ASSERT_TRUE(waitFor([&] { return recorder.Terminated().size() == 1; }));
    EXPECT_EQ(recorder.Started(), QStringList{"running"});
}

// The running job polls MustStop; Cancel with wait returns after it ended,
// its OnTerminated included.
TEST(JobServer, CancelWithWaitReturnsAfterTheRunningJobHasEnded)
{
    auto server = TJobSrv::Create();
    std::atomic<bool> inRun{false}, ended{false}, terminated{false};
    auto job = TJob::Create();
    job->SetOnExecute([&](TJob& j) {
        inRun = true;
        while (!j.MustStop())
            sleepMs(1);
        // The run goes on for a while after it has seen the request, so a Cancel that did not wait
        // would return with ended still false.
        sleepMs(20);
        ended = true;
    });
    job->SetOnTerminated([&](TJob&) { terminated = true; });
    ASSERT_TRUE(job->Start(server));
    ASSERT_TRUE(waitFor([&] { return inRun.load(); }));
    EXPECT_TRUE(server->IsRunning(*job));
    EXPECT_FALSE(server->JobMustStop(*job));

    job->Cancel(true);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(job->GetProcessing());
    EXPECT_FALSE(job->IsAttached());
    EXPECT_TRUE(job->Start(server)); // usable again
    // The second run writes to the locals of this test, so it has to be over before they go out of
    // scope.
    job->Cancel(true);
}

TEST(JobServer, JobNamesLogMessagesAndStartEvents)
{
    auto server = TJobSrv::Create();
    auto unnamed = TJob::Create();
    auto next = TJob::Create();
    EXPECT_EQ(unnamed->GetJobName(), QStringLiteral("Job: %1").arg(unnamed->JobNumber()));
    // Numbers are given out in order of creation, so no other job may be created between the two.
    EXPECT_EQ(next->JobNumber(), unnamed->JobNumber() + 1);

    // These lists need no lock because their handlers run on the main thread, which the handlers
    // check themselves.
    QStringList log;
    QStringList startedJobs;
    server->SetOnLogMessage([&](TJobSrv&, TJob& job, const QString& message) {
        EXPECT_TRUE(IsMainThread());
        log.append(job.GetJobName() + QStringLiteral(": ") + message);
        return 0;
    });
    server->SetOnJobStarted([&](TJobSrv&, TJob& job) {
        EXPECT_TRUE(IsMainThread());
        startedJobs.append(job.GetJobName());
    });
    auto job = TJob::Create(QStringLiteral("Disk Usage"));
    std::atomic<bool> done{false};
    // The message is sent from the work thread but handled on the main thread, and before
    // OnTerminated: the log is complete as soon as done is set.
    job->SetOnExecute([](TJob& j) { j.LogMessage(QStringLiteral("scanning SYS:")); });
    job->SetOnTerminated([&](TJob&) { done = true; });
    server->StartJob(job);
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    EXPECT_EQ(log, QStringList{"Disk Usage: scanning SYS:"});
    EXPECT_EQ(startedJobs, QStringList{"Disk Usage"});
}

TEST(JobServer, DisabledServerRefusesJobsAndFailingJobsStillTerminate)
{
    // Collects the exceptions that leave the job bodies, one for each of the five rounds.
    CapturedBackgroundErrors errors;
    auto server = TJobSrv::Create();
    server->SetEnabled(false);
    auto job = TJob::Create();
    std::atomic<int> terminated{0};
    job->SetOnExecute([](TJob&) { throw Exception(QStringLiteral("access denied")); });
    job->SetOnTerminated([&](TJob&) { ++terminated; });
    // A refused job is not queued for later either: the first round below must start it anew, and
    // a waiting job would be refused.
    EXPECT_FALSE(server->StartJob(job));
    server->SetEnabled(true);
    for (int round = 1; round <= 5; ++round) { // more failures than a thread's retries
        ASSERT_TRUE(server->StartJob(job));
        // OnTerminated alone does not show that the server is done with the job. StartJob returns
        // false for a job that still runs, so the next round has to wait for both.
        ASSERT_TRUE(waitFor([&] { return terminated == round && !server->IsRunning(*job); })) << round;
    }
    EXPECT_EQ(errors.Count(), 5);
    EXPECT_EQ(server->PoolSize(), 1);
}

// A job that ignores every request to stop: the hard shutdown gives its
// thread up after 5 s (of the test clock) and returns; the job runs on.
TEST(JobServer, HardShutdownAbandonsAThreadThatDoesNotStop)
{
    TestClock clock(0);
    auto server = TJobSrv::Create();
    std::atomic<bool> inRun{false}, release{false}, ended{false}, terminated{false};
    auto job = TJob::Create(QStringLiteral("Stubborn"));
    job->SetOnExecute([&](TJob&) {
        inRun = true;
        while (!release)
            sleepMs(1);
        ended = true;
    });
    job->SetOnTerminated([&](TJob&) { terminated = true; });
    server->StartJob(job);
    ASSERT_TRUE(WaitForCondition([&] { return inRun.load(); }, -1));
    {
        // Shutdown blocks this thread, so something else has to move the test clock on; the
        // advancer does it for just this call.
        ClockAdvancer advancer(clock, 100);
        server->Shutdown(true);
    }
    EXPECT_EQ(server->PoolSize(), 0);
    // The gate is still closed, so the run cannot have ended: Shutdown returned without it.
    EXPECT_FALSE(ended);
    EXPECT_TRUE(job->MustStop()); // detached from the server
    // With job and server released, the abandoned run keeps the job alive. Its body uses locals of
    // this test by reference, so the test must not return before the weak pointer has expired.
    std::weak_ptr<TJob> watch = job;
    job.reset();
    server.reset();
    release = true;
    ASSERT_TRUE(WaitForCondition([&] { return watch.expired(); }, -1));
    EXPECT_TRUE(ended);
    // A job given up by the server ends without its OnTerminated.
    EXPECT_FALSE(terminated);
}

TEST(JobServer, ReleasingTheServerStopsItsThreads)
{
    Recorder recorder;
    auto server = TJobSrv::Create();
    server->SetMaxWorkThreads(2);
    auto a = recorder.MakeJob(QStringLiteral("a"));
    auto b = recorder.MakeJob(QStringLiteral("b"));
    server->StartJob(a);
    server->StartJob(b);
    ASSERT_TRUE(waitFor([&] { return recorder.running == 2; }));
    // Taken while both jobs run, and compared as a difference, so threads that do not belong to
    // this server do not matter.
    const int threads = ExThreadCount();
    server.reset(); // breaks both runs (they poll MustStop) and frees the threads
    // The gate was not opened, so the runs ended through MustStop, and the release waited for
    // them.
    EXPECT_EQ(recorder.running, 0);
    EXPECT_EQ(ExThreadCount(), threads - 2);
    EXPECT_FALSE(a->GetProcessing());
}

// The server's handlers run with its start lock free: handlers that ask the
// server and start the next job return at once, both when the main thread
// starts a job and when a work thread starts the next one.
TEST(JobServer, HandlersMayAskTheServerAndStartTheNextJob)
{
    auto server = TJobSrv::Create(QStringLiteral("Page Jobs"));
    std::mutex mutex;
    QStringList events; // "<event> <job> q<queued> f<free slots>"
    QStringList failures;
    // The server is asked before the mutex is taken, so the test does not hold its own lock while
    // it waits for one of the server's. Exceptions are collected instead of leaving the handler,
    // and shown at the end.
    auto note = [&](const QString& what, TJob& job) {
        try {
            const QString line = QStringLiteral("%1 %2 q%3 f%4")
                                     .arg(what, job.GetJobName())
                                     .arg(server->QueuedCount())
                                     .arg(server->FreeSlots());
            std::lock_guard lock(mutex);
            events.append(line);
        } catch (const std::exception& e) {
            std::lock_guard lock(mutex);
            failures.append(QString::fromUtf8(e.what()));
        }
    };
    // The gate stays closed until both jobs are handed over, so the second is certain to be
    // waiting when the first ends.
    std::atomic<bool> open{false};
    auto makeJob = [&](const QString& name) {
        auto job = TJob::Create(name);
        job->SetOnExecute([&](TJob&) {
            while (!open)
                sleepMs(1);
        });
        return job;
    };
    auto first = makeJob(QStringLiteral("first"));
    auto second = makeJob(QStringLiteral("second"));
    auto third = makeJob(QStringLiteral("third"));
    std::atomic<bool> thirdStarted{false};
    std::atomic<bool> secondWasQueued{false};
    server->SetOnJobStarted([&](TJobSrv&, TJob& job) { note(QStringLiteral("started"), job); });
    server->SetOnJobFinished([&](TJobSrv& s, TJob& job) {
        note(QStringLiteral("finished"), job);
        // Only the end of the first job starts the third. The second still waits then and has to
        // go ahead of it: the q1 of "started second" is the third job, queued behind.
        if (&job == first.get()) {
            secondWasQueued = s.IsQueued(*second);
            thirdStarted = s.StartJob(third);
        }
    });

    ASSERT_TRUE(server->StartJob(first));
    ASSERT_TRUE(server->StartJob(second));
    open = true;
    // Six events are a start and an end for each of three jobs. Handlers run on the main thread
    // and on the work thread, hence the lock.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(mutex);
        return events.size() == 6;
    }));
    ASSERT_TRUE(waitFor([&] { return server->BusyThreadCount() == 0; }));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(secondWasQueued);
    EXPECT_TRUE(thirdStarted);
    // "started second" comes from the handler's own StartJob on the main
    // thread; "started third" from the work thread after "finished second".
    EXPECT_EQ(events, (QStringList{"started first q0 f1", "finished first q1 f0", "started second q1 f0",
                                   "finished second q1 f0", "started third q0 f1", "finished third q0 f1"}));
}

// A start handler that cancels its job: the job never runs and the thread
// takes the next one.
TEST(JobServer, AJobCancelledByItsStartHandlerNeverRuns)
{
    auto server = TJobSrv::Create();
    auto doomed = TJob::Create(QStringLiteral("doomed"));
    auto next = TJob::Create(QStringLiteral("next"));
    std::atomic<int> doomedRuns{0};
    std::atomic<bool> nextRan{false};
    doomed->SetOnExecute([&](TJob&) { ++doomedRuns; });
    next->SetOnExecute([&](TJob&) { nextRan = true; });
    server->SetOnJobStarted([&](TJobSrv& s, TJob& job) {
        if (&job == doomed.get()) {
            EXPECT_FALSE(s.CancelJob(job)); // no thread had begun to run it
        }
    });
    // The start handler runs within this call, so the job is cancelled before it returns, and yet
    // the result is true. That is why the two checks below need no wait.
    ASSERT_TRUE(server->StartJob(doomed));
    EXPECT_FALSE(server->IsRunning(*doomed));
    EXPECT_FALSE(server->IsQueued(*doomed));
    ASSERT_TRUE(server->StartJob(next));
    // Once the next job has run, the thread is past the cancelled one, so a count of 0 is final
    // and not just early.
    ASSERT_TRUE(waitFor([&] { return nextRan && server->BusyThreadCount() == 0; }));
    EXPECT_EQ(doomedRuns, 0);
    EXPECT_EQ(server->PoolSize(), 1);
}

namespace {

// The owner lets an ended job go while the work thread still holds it; the
// thread then drops the last reference itself when it takes the next job.
TEST(JobServer, AnEndedJobLetGoBeforeItsThreadMovesOnIsClosedWithoutAWait)
{
    Recorder recorder;
    // The gate is open from the start, so each run ends right away.
    recorder.open = true;
    auto server = TJobSrv::Create();
    server->SetMaxWorkThreads(1);
    auto first = recorder.MakeJob(QStringLiteral("first"));
    // A weak pointer shows when the job is destroyed without keeping it alive.
    std::weak_ptr<TJob> watch = first;
    server->StartJob(first);
    ASSERT_TRUE(waitFor([&] { return recorder.Terminated().size() == 1; }));
    first.reset();
    auto second = recorder.MakeJob(QStringLiteral("second"));
    // The idle thread may still hold the first job; taking this one makes it let go, which the
    // wait for the expired pointer confirms.
    server->StartJob(second);
    ASSERT_TRUE(waitFor([&] { return recorder.Terminated().size() == 2; }));
    EXPECT_TRUE(waitFor([&] { return watch.expired(); }));
    server.reset();
}

} // namespace
