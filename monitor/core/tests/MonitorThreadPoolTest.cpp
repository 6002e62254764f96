// The monitoring pool under a test clock: passes are driven by the test
// (no scheduler thread) except where the scheduler itself is tested; the
// runs happen on the pool's real worker threads.
#include "monitor/jobs/MonitorThreadPool.h"

#include "foundation/Exception.h"
#include "foundation/HierarchyNode.h"
#include "foundation/MessageLog.h"
#include "monitor/settings/ConfigStorage.h"

#include <gtest/gtest.h>

#include <QMap>

#include <algorithm>
#include <chrono>
#include <thread>

using platform::ticks::TestClock;
using platform::ticks::Tick;

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits in real time (the test clock stands still meanwhile).
bool waitReal(const std::function<bool()>& done, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MainThreadDispatcher::RunPending(1);
    }
    return true;
}

// Records its runs; a run blocks while asked to, until aborted (unless it
// ignores aborts too).
class TestJob : public IMonitoringJob {
public:
    explicit TestJob(quint8 flags = MonitoringJobFlags::Enabled | MonitoringJobFlags::IgnoreBusy, int interval = 60)
        : flags_(flags), interval_(interval)
    {
    }

    void Execute() override
    {
        ++runs;
        inRun = true;
        if (onRun)
            onRun();
        if (throwInRun)
            throw Exception(QStringLiteral("run failed"));
        while (block && (ignoreAbort || !abortRequested))
            sleepMs(1);
        abortRequested = false;
        inRun = false;
        ++ended;
    }
    void Abort() override
    {
        ++aborts;
        abortRequested = true;
    }
    int IntervalSeconds() override { return interval_; }
    quint8 Flags() override
    {
        if (throwFlags)
            throw Exception(QStringLiteral("flags unreadable"));
        return flags_;
    }
    void Detach() override { ++detaches; }

    std::atomic<quint8> flags_;
    std::atomic<int> interval_;
    std::atomic<int> runs{0}, ended{0}, aborts{0}, detaches{0};
    std::atomic<bool> block{false}, ignoreAbort{false}, inRun{false}, abortRequested{false};
    std::atomic<bool> throwFlags{false}, throwInRun{false};
    std::function<void()> onRun;
};

// Catches what the pool writes to the message log.
class LogCapture {
public:
    LogCapture()
    {
        previous_ = SetMessageSink([this](TMessageLevel level, const QString& source, const QString& text) {
            std::lock_guard lock(mutex_);
            lines_.append(QStringLiteral("%1|%2|%3").arg(int(level)).arg(source, text));
        });
    }
    ~LogCapture() { SetMessageSink(previous_); }
    QStringList Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    QStringList lines_;
    MessageSink previous_;
};

// A storage of plain texts for the settings tests.
class MapStorage : public TConfigStorage {
public:
    QMap<QString, QString> values;
    int opens = 0;

protected:
    void DoOpen() override { ++opens; }
    void DoClose() override {}
    QVariant DoReadValue(const QString& name) override
    {
        return values.contains(name) ? QVariant(values.value(name)) : QVariant();
    }
    void DoWriteValue(const QString& name, const QVariant& value) override { values[name] = value.toString(); }
    QStringList DoGetValueNames(const QString&) override { return values.keys(); }
};

class MonitorThreadPoolTest : public ::testing::Test {
protected:
    // Starts past 1000 ms so that the first pass takes no tuning sample.
    TestClock clock{500};
    std::shared_ptr<TMonitorThreadPool> pool =
        TJobSrv::Create<TMonitorThreadPool>(TMonitorThreadPool::Options{false});

    void SetUp() override { pool->SetMonitoringStarted(true); }
    void TearDown() override
    {
        if (pool)
            pool->StopAll(0);
    }

    // One pass, a quarter second after the last one.
    void Pass()
    {
        clock.advance(TMonitorThreadPool::PassPauseMs);
        pool->Schedule();
    }
    std::shared_ptr<TestJob> Add(const QString& name, quint8 flags = MonitoringJobFlags::Enabled | MonitoringJobFlags::IgnoreBusy,
                                 quint8 kind = 0, int priority = 0)
    {
        auto job = std::make_shared<TestJob>(flags);
        EXPECT_TRUE(pool->AddJob(job, name, kind, priority));
        return job;
    }
    MonitorJobPtr PoolJob(const IMonitoringJob* job)
    {
        for (const MonitorJobPtr& candidate : pool->Jobs())
            if (candidate->Wraps(job))
                return candidate;
        return {};
    }
    bool Idle(const IMonitoringJob* job)
    {
        const MonitorJobPtr poolJob = PoolJob(job);
        return !poolJob || (!pool->IsRunning(*poolJob) && !pool->IsQueued(*poolJob));
    }
    // Blocking jobs that fill count workers, all in their runs.
    std::vector<std::shared_ptr<TestJob>> Blockers(int count)
    {
        std::vector<std::shared_ptr<TestJob>> jobs;
        for (int i = 0; i < count; ++i) {
            jobs.push_back(Add(QStringLiteral("blocker %1").arg(i)));
            jobs.back()->block = true;
        }
        Pass();
        EXPECT_TRUE(waitReal([&] {
            return std::all_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->inRun.load(); });
        }));
        return jobs;
    }
};

} // namespace

// A job whose kind's run flag is clear is passed over, however many passes
// go by; once the flag is set it runs at the next pass. Kind 0 follows the
// monitoring flag, the other kinds SetStarted.
TEST_F(MonitorThreadPoolTest, AJobRunsOnlyWhileTheRunFlagOfItsKindIsSet)
{
    pool->SetMonitoringStarted(false);
    auto monitoring = Add(QStringLiteral("FS1"), MonitoringJobFlags::Enabled | MonitoringJobFlags::IgnoreBusy, 0);
    auto other = Add(QStringLiteral("compressor"), MonitoringJobFlags::Enabled | MonitoringJobFlags::IgnoreBusy, 3);
    for (int i = 0; i < 4; ++i)
        Pass();
    EXPECT_EQ(monitoring->runs, 0);
    EXPECT_EQ(other->runs, 0);

    pool->SetMonitoringStarted(true);
    Pass();
    ASSERT_TRUE(waitReal([&] { return monitoring->ended == 1; }));
    EXPECT_EQ(other->runs, 0);

    pool->SetStarted(true);
    EXPECT_TRUE(pool->GetStarted());
    Pass();
    ASSERT_TRUE(waitReal([&] { return other->ended == 1; }));
    EXPECT_EQ(monitoring->runs, 1); // its interval has not passed

    // A job without its enabled bit never starts, flags or not.
    auto disabled = Add(QStringLiteral("off"), MonitoringJobFlags::IgnoreBusy);
    Pass();
    EXPECT_FALSE(PoolJob(disabled.get())->StartIfDue(*pool));
    EXPECT_EQ(disabled->runs, 0);
}

// A job without IgnoreBusy waits for 5 free slots: with the worker count
// below the limit the free slots are the limit minus the count, at the limit
// the workers that neither run nor are claimed by a queued run.
TEST_F(MonitorThreadPoolTest, AJobThatMindsBusyWorkersStartsOnlyWithFiveFreeSlots)
{
    struct Case {
        const char* name;
        int limit;
        int count;
        int busy;
        int freeSlots;
    };
    const Case cases[] = {
        {"limit 24, 20 workers", 24, 20, 0, 4},
        {"limit 25, 20 workers", 25, 20, 0, 5},
        {"20 workers, 16 busy", 20, 20, 16, 4},
        {"20 workers, 15 busy", 20, 20, 15, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pool = TJobSrv::Create<TMonitorThreadPool>(TMonitorThreadPool::Options{false});
        pool->SetMonitoringStarted(true);
        pool->SetThreadLimit(c.limit);
        pool->SetMaxWorkThreads(c.count);
        const auto blockers = Blockers(c.busy);
        ASSERT_EQ(pool->FreeSlots(), c.freeSlots);

        auto job = Add(QStringLiteral("killable"), MonitoringJobFlags::Enabled | MonitoringJobFlags::Killable);
        const bool started = PoolJob(job.get())->StartIfDue(*pool);
        EXPECT_EQ(started, c.freeSlots >= 5);
        if (started)
            EXPECT_TRUE(waitReal([&] { return job->ended == 1; }));
        else
            EXPECT_FALSE(pool->IsQueued(*PoolJob(job.get())));
        for (const auto& blocker : blockers)
            blocker->block = false;
        pool->StopAll(0);
    }
}

// Three runs queued behind busy workers in the order 0, 2, 1 leave the
// queue as 2, 1, 0 once a worker comes free.
TEST_F(MonitorThreadPoolTest, QueuedRunsStartByPriority)
{
    pool->SetThreadLimit(20);
    const auto blockers = Blockers(20);
    std::mutex mutex;
    QStringList order;
    std::vector<std::shared_ptr<TestJob>> jobs;
    for (int priority : {0, 2, 1}) {
        auto job = Add(QStringLiteral("p%1").arg(priority), MonitoringJobFlags::Enabled | MonitoringJobFlags::IgnoreBusy,
                       0, priority);
        job->onRun = [&, priority] {
            std::lock_guard lock(mutex);
            order.append(QStringLiteral("p%1").arg(priority));
        };
        jobs.push_back(job);
    }
    Pass();
    ASSERT_EQ(pool->Statistics().WaitingJobs, 3);
    THierarchyNode root;
    pool->GetStatistics(root);
    ASSERT_EQ(root.ChildCount(), 1);
    const THierarchyNode* stats = root.GetChild(0);
    EXPECT_EQ(stats->Name(), QStringLiteral("Monitoring.Threads"));
    EXPECT_EQ(stats->Attributes().GetValue(QStringLiteral("Maximum Thread Number")), QStringLiteral("20"));
    EXPECT_EQ(stats->Attributes().GetValue(QStringLiteral("Total Jobs")), QStringLiteral("23"));
    EXPECT_EQ(stats->Attributes().GetValue(QStringLiteral("Pending Jobs")), QStringLiteral("20"));
    EXPECT_EQ(stats->Attributes().GetValue(QStringLiteral("Waiting Jobs")), QStringLiteral("3"));
    EXPECT_EQ(stats->Attributes().GetValue(QStringLiteral("Maximum Job Wait Time (ms)")), QStringLiteral("0"));

    // One worker comes free and takes the queued runs one after the other.
    blockers.front()->block = false;
    ASSERT_TRUE(waitReal([&] {
        std::lock_guard lock(mutex);
        return order.size() == 3;
    }));
    EXPECT_EQ(order, (QStringList{"p2", "p1", "p0"}));
    for (const auto& blocker : blockers)
        blocker->block = false;
}

// The settings: a limit below 20 counts as 20 (20 workers, and jobs that
// need 5 free slots still start); out-of-range values keep the defaults.
TEST_F(MonitorThreadPoolTest, SettingsAreReadAndALowThreadLimitStillRunsJobs)
{
    struct Case {
        const char* name;
        QMap<QString, QString> values;
        int strategy, checkTime, limit;
    };
    const Case cases[] = {
        {"none", {}, 1, 35, 120},
        {"all set",
         {{"Monitoring.ThreadPool.Strategy", "0"}, {"Monitoring.ThreadPool.CheckTime", "7"},
          {"Monitoring.ThreadPool.ThreadLimit", "10"}},
         0, 7, 20},
        {"unusable",
         {{"Monitoring.ThreadPool.Strategy", "2"}, {"Monitoring.ThreadPool.CheckTime", "0"},
          {"Monitoring.ThreadPool.ThreadLimit", "many"}},
         1, 35, 120},
        {"limit raised", {{"Monitoring.ThreadPool.ThreadLimit", "200"}}, 1, 35, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = TJobSrv::Create<TMonitorThreadPool>(TMonitorThreadPool::Options{false});
        MapStorage storage;
        storage.values = c.values;
        fresh->LoadSettings(&storage);
        EXPECT_EQ(storage.opens, 1); // one open for all three reads
        EXPECT_EQ(storage.OpenCount(), 0);
        EXPECT_EQ(fresh->Strategy(), c.strategy);
        EXPECT_EQ(fresh->CheckTime(), c.checkTime);
        EXPECT_EQ(fresh->ThreadLimit(), c.limit);
        EXPECT_EQ(fresh->MaxWorkThreads(), c.limit);
    }

    MapStorage storage;
    storage.values[QStringLiteral("Monitoring.ThreadPool.ThreadLimit")] = QStringLiteral("10");
    pool->LoadSettings(&storage);
    EXPECT_EQ(pool->MaxWorkThreads(), 20);
    EXPECT_EQ(pool->FreeSlots(), 20);
    std::vector<std::shared_ptr<TestJob>> jobs;
    for (int i = 0; i < 3; ++i)
        jobs.push_back(Add(QStringLiteral("server %1").arg(i), MonitoringJobFlags::Enabled | MonitoringJobFlags::Killable));
    Pass();
    EXPECT_TRUE(waitReal([&] {
        return std::all_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->ended == 1; });
    }));
}

// Strategy 0 with a limit of 200 and 30 workers constantly free: every
// adjustment (here every 4 one-second samples) takes 15 - 5 = 10 workers off.
TEST_F(MonitorThreadPoolTest, TuningByFreeSlotsLowersTheCountByTenPerAdjustment)
{
    pool->SetThreadLimit(200);
    pool->SetStrategy(0);
    pool->SetCheckTime(4);
    auto blockers = Blockers(170);
    ASSERT_EQ(pool->BusyThreadCount(), 170);
    int expected = 200;
    for (int adjustment = 0; adjustment < 3; ++adjustment) {
        for (int sample = 0; sample < 4; ++sample) {
            EXPECT_EQ(pool->MaxWorkThreads(), expected);
            clock.advance(1001);
            pool->Schedule();
        }
        expected -= 10;
        ASSERT_EQ(pool->MaxWorkThreads(), expected) << adjustment;
        // Keep 30 free: release 10 of the running jobs.
        for (int i = 0; i < 10; ++i) {
            blockers.back()->block = false;
            blockers.pop_back();
        }
        ASSERT_TRUE(waitReal([&] { return pool->BusyThreadCount() == expected - 30; }));
    }
    for (const auto& blocker : blockers)
        blocker->block = false;
}

// Strategy 1: runs that have waited more than a second behind busy workers
// each add a worker, and raising the count starts them at once.
TEST_F(MonitorThreadPoolTest, TuningByWaitingJobsAddsAWorkerPerLateRun)
{
    pool->SetThreadLimit(30);
    pool->SetMaxWorkThreads(20);
    pool->SetCheckTime(1);
    ASSERT_EQ(pool->Strategy(), 1);
    auto blockers = Blockers(20);
    auto late1 = Add(QStringLiteral("late 1"));
    auto late2 = Add(QStringLiteral("late 2"));
    Pass();
    ASSERT_EQ(pool->QueuedCount(), 2);
    clock.advance(1001);
    const TMonitorPoolStatistics waiting = pool->Statistics();
    EXPECT_EQ(waiting.WaitingJobs, 2);
    EXPECT_EQ(waiting.AverageWaitMs, 1001);
    EXPECT_EQ(waiting.MaximumWaitMs, 1001);
    EXPECT_EQ(waiting.TotalJobs, 22);
    EXPECT_EQ(waiting.Total, 20);
    pool->Schedule();
    EXPECT_EQ(pool->MaxWorkThreads(), 22);
    EXPECT_TRUE(waitReal([&] { return late1->ended == 1 && late2->ended == 1; }));
    for (const auto& blocker : blockers)
        blocker->block = false;
}

// The tuning rules themselves, sample by sample.
TEST(PoolTuner, AdjustsFromTheAverageOfItsSamples)
{
    struct Case {
        const char* name;
        int strategy, checkTime;
        int count, running, queued, late;
        std::optional<int> result; // after checkTime equal samples
    };
    const Case cases[] = {
        {"free slots: 30 free", 0, 35, 200, 170, 0, 0, 190},
        {"free slots: queued runs count as taken", 0, 3, 200, 150, 20, 0, 190},
        {"free slots: 1 free changes nothing", 0, 3, 100, 99, 0, 0, std::nullopt},
        {"free slots: over-committed grows", 0, 3, 20, 20, 10, 0, 30},
        {"waiting jobs: idle workers halve", 1, 3, 120, 20, 0, 0, 70},
        {"waiting jobs: never below 20", 1, 3, 30, 0, 0, 0, 20},
        {"waiting jobs: late runs add workers", 1, 3, 120, 118, 5, 4, 124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPoolTuner tuner;
        tuner.SetStrategy(c.strategy);
        tuner.SetCheckTime(c.checkTime);
        int lateAsked = 0;
        const auto late = [&] {
            ++lateAsked;
            return c.late;
        };
        for (int i = 1; i < c.checkTime; ++i)
            ASSERT_EQ(tuner.AddSample(c.count, c.running, c.queued, late), std::nullopt);
        EXPECT_EQ(tuner.AddSample(c.count, c.running, c.queued, late), c.result);
        EXPECT_EQ(lateAsked, c.strategy == 1 ? 1 : 0);
    }
    TPoolTuner tuner;
    tuner.SetStrategy(7);
    tuner.SetCheckTime(0);
    EXPECT_EQ(tuner.Strategy(), 1);
    EXPECT_EQ(tuner.CheckTime(), 35);
}

// A job's failures stay with it: a Flags that raises is logged and the pass
// goes on to the jobs after it (pass after pass); a run that raises is
// swallowed and the job runs again when due.
TEST_F(MonitorThreadPoolTest, AFailingJobHoldsUpNoOther)
{
    LogCapture log;
    auto broken = Add(QStringLiteral("broken"));
    broken->throwFlags = true;
    broken->interval_ = 0;
    auto failing = Add(QStringLiteral("failing"));
    failing->throwInRun = true;
    failing->interval_ = 0;
    auto healthy = Add(QStringLiteral("healthy"));
    healthy->interval_ = 0;
    for (int pass = 1; pass <= 3; ++pass) {
        Pass();
        ASSERT_TRUE(waitReal([&] { return healthy->ended == pass && Idle(failing.get()); })) << pass;
    }
    EXPECT_EQ(failing->runs, 3);
    EXPECT_EQ(broken->runs, 0);
    EXPECT_EQ(log.Lines().count(QStringLiteral("3|Monitor Thread Pool|flags unreadable")), 3);
}

// A removed job that is still running stays listed (and is asked to abort);
// once its run has ended the next pass deletes it and tells it Detach.
TEST_F(MonitorThreadPoolTest, ARemovedRunningJobIsDeletedAfterItsRun)
{
    auto job = Add(QStringLiteral("FS1"));
    job->block = true;
    job->ignoreAbort = true;
    Pass();
    ASSERT_TRUE(waitReal([&] { return job->inRun.load(); }));
    const MonitorJobHandlePtr handle = pool->FindJob(job.get());
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->GetJobName(), QStringLiteral("FS1"));

    pool->RemoveJob(job.get());
    EXPECT_EQ(job->aborts, 1);
    EXPECT_FALSE(pool->FindJob(job.get()));
    Pass();
    Pass();
    EXPECT_EQ(pool->JobCount(), 1);
    EXPECT_EQ(job->detaches, 0);

    // Added again while the old wrapper waits: the new one is the job's now.
    ASSERT_TRUE(pool->AddJob(job, QStringLiteral("FS1 again"), 0, 0));
    EXPECT_EQ(pool->FindJob(job.get())->GetJobName(), QStringLiteral("FS1 again"));
    pool->RemoveJob(job.get());
    EXPECT_FALSE(pool->FindJob(job.get()));

    job->ignoreAbort = false;
    job->block = false;
    ASSERT_TRUE(waitReal([&] { return Idle(job.get()); }));
    Pass();
    EXPECT_EQ(pool->JobCount(), 0);
    EXPECT_EQ(job->detaches, 2);
    EXPECT_EQ(job->runs, 1);
    handle->RunNow(); // a handle outlives its job harmlessly
    EXPECT_EQ(handle->GetJobName(), QStringLiteral("FS1"));
    EXPECT_EQ(job.use_count(), 1); // the pool holds nothing of it any more
}

// The interval counts from start to start: 0 s makes a job due at every
// pass once its run has ended, 1 s at the first pass more than 1000 ms on;
// RunNow makes it due at once.
TEST_F(MonitorThreadPoolTest, TheIntervalCountsFromTheLastStart)
{
    auto every = Add(QStringLiteral("every pass"));
    every->interval_ = 0;
    auto second = Add(QStringLiteral("every second"));
    second->interval_ = 1;
    const MonitorJobHandlePtr secondHandle = pool->FindJob(second.get());
    QList<int> everyRuns, secondRuns;
    for (int pass = 0; pass < 6; ++pass) {
        Pass();
        ASSERT_TRUE(waitReal([&] { return Idle(every.get()) && Idle(second.get()); }));
        everyRuns.append(every->runs);
        secondRuns.append(second->runs);
    }
    EXPECT_EQ(everyRuns, (QList<int>{1, 2, 3, 4, 5, 6}));
    // Started at the pass of tick 750; due again after 1000 ms: tick 2000.
    EXPECT_EQ(secondRuns, (QList<int>{1, 1, 1, 1, 1, 2}));

    secondHandle->RunNow();
    Pass();
    ASSERT_TRUE(waitReal([&] { return second->ended == 3; }));

    // A run never overlaps the next run of the same job.
    every->block = true;
    Pass();
    ASSERT_TRUE(waitReal([&] { return every->inRun.load(); }));
    const int runs = every->runs;
    Pass();
    Pass();
    EXPECT_EQ(every->runs, runs);
    every->block = false;
}

// Shutdown: every run is broken and its job told to abort. A killable job
// that does not stop is given up once the bound has passed -- its thread
// keeps its own references and finishes later by itself -- while a job that
// may not be killed is waited for, however long it takes.
TEST_F(MonitorThreadPoolTest, StopAllAbandonsAStuckKillableJobWithinTheBound)
{
    LogCapture log;
    auto stuck = Add(QStringLiteral("stuck"),
                     MonitoringJobFlags::Enabled | MonitoringJobFlags::IgnoreBusy | MonitoringJobFlags::Killable);
    stuck->block = true;
    stuck->ignoreAbort = true;
    auto polite = Add(QStringLiteral("polite"));
    polite->block = true; // ends on Abort
    auto slow = Add(QStringLiteral("slow"));
    slow->block = true;
    slow->ignoreAbort = true;
    Pass();
    ASSERT_TRUE(waitReal([&] { return stuck->inRun && polite->inRun && slow->inRun; }));

    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        pool->StopAll(2000);
        stopped = true;
    });
    // The test clock passes the bound; the slow job still holds StopAll.
    ASSERT_TRUE(waitReal([&] { return polite->ended == 1; }));
    sleepMs(100); // StopAll goes round its loop a few times: the bound has not passed
    EXPECT_TRUE(log.Lines().isEmpty());
    EXPECT_TRUE(stuck->inRun);
    for (int i = 0; i < 30; ++i) {
        clock.advance(100);
        sleepMs(5);
    }
    ASSERT_TRUE(waitReal([&] { return log.Lines().size() == 1; }));
    EXPECT_TRUE(log.Lines().first().startsWith(QStringLiteral("3|Monitor Thread Pool|ThreadPool: Thread \"")));
    EXPECT_TRUE(log.Lines().first().endsWith(QStringLiteral("\" abandoned!")));
    EXPECT_EQ(PoolJob(stuck.get())->State(), TMonitorJobState::Removed);
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(slow->inRun);
    slow->block = false;
    stopper.join();
    EXPECT_EQ(slow->ended, 1);
    EXPECT_EQ(stuck->aborts, 1);
    EXPECT_EQ(polite->aborts, 1);
    EXPECT_EQ(slow->aborts, 1);
    EXPECT_TRUE(stuck->inRun);
    EXPECT_FALSE(pool->Enabled());

    // The pool goes while the abandoned run goes on; the run ends later.
    std::weak_ptr<TestJob> watch = stuck;
    stuck.reset();
    pool.reset();
    std::shared_ptr<TestJob> alive = watch.lock();
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->detaches, 1);
    EXPECT_TRUE(alive->inRun);
    alive->block = false;
    alive.reset();
    ASSERT_TRUE(waitReal([&] { return watch.expired(); }));
}

// A killable job removed before shutdown but still in its run is given up
// as well: shutdown does not wait for it for ever.
TEST_F(MonitorThreadPoolTest, StopAllAlsoAbandonsARemovedJobStillRunning)
{
    LogCapture log;
    auto stuck = Add(QStringLiteral("leaving"),
                     MonitoringJobFlags::Enabled | MonitoringJobFlags::IgnoreBusy | MonitoringJobFlags::Killable);
    stuck->block = true;
    stuck->ignoreAbort = true;
    Pass();
    ASSERT_TRUE(waitReal([&] { return stuck->inRun.load(); }));
    pool->RemoveJob(stuck.get());
    std::atomic<bool> stopped{false};
    std::thread advancer([&] {
        while (!stopped) {
            clock.advance(50);
            sleepMs(2);
        }
    });
    pool->StopAll(1000);
    stopped = true;
    advancer.join();
    EXPECT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(stuck->inRun);
    stuck->block = false;
    EXPECT_TRUE(waitReal([&] { return stuck->ended == 1; }));
}

// The real scheduler thread: passes every 250 ms while enabled; StopAll
// ends it and enabling again starts a new one.
TEST(MonitorThreadPoolScheduler, PassesRunWhileThePoolIsEnabled)
{
    auto pool = TJobSrv::Create<TMonitorThreadPool>();
    pool->SetMonitoringStarted(true);
    auto job = std::make_shared<TestJob>();
    job->interval_ = 0;
    pool->AddJob(job, QStringLiteral("FS1"), 0, 0);
    ASSERT_TRUE(waitReal([&] { return job->ended >= 2; }));
    pool->StopAll();
    const int runs = job->ended;
    sleepMs(600);
    EXPECT_EQ(job->ended, runs);
    pool->SetEnabled(true);
    ASSERT_TRUE(waitReal([&] { return job->ended >= runs + 2; }));
}

// A pool made for its owner reads the stored settings; jobs go in and out
// through it and are let go when it goes.
TEST(MadeMonitorThreadPool, ReadsItsSettingsAndLetsItsJobsGoWhenItGoes)
{
    auto job = std::make_shared<TestJob>();
    MapStorage storage;
    storage.values[QStringLiteral("Monitoring.ThreadPool.ThreadLimit")] = QStringLiteral("40");
    std::shared_ptr<TMonitorThreadPool> pool = MakeMonitorThreadPool(&storage);
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->ThreadLimit(), 40);
    EXPECT_EQ(MakeMonitorThreadPool(nullptr)->ThreadLimit(), TMonitorThreadPool::DefaultThreadLimit)
        << "each pool has its own settings";
    EXPECT_TRUE(pool->AddJob(job, QStringLiteral("FS1"), 0, MonitorJobPriority::Normal));
    EXPECT_TRUE(pool->FindJob(job.get()));
    pool->RemoveJob(job.get());
    EXPECT_FALSE(pool->FindJob(job.get()));
    pool.reset();
    EXPECT_EQ(job->detaches, 1);
    EXPECT_EQ(job.use_count(), 1);
}
