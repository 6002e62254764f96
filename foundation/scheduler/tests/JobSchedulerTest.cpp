// The two backends on real folders: job files, the runs the folder
// backend starts, and the systemctl calls of the systemd backend (a
// stand-in systemctl records them; a live user manager where one answers).
#include "foundation/scheduler/JobScheduler.h"
#include "foundation/scheduler/SystemdScheduler.h"
#include "foundation/scheduler/SystemdUnits.h"
#include "foundation/scheduler/tests/SchedulerTestSupport.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scheduler;

namespace {

// One call of the launcher as the fixture records it. The fields stand in the order of the
// launcher's arguments, because the fixture fills them by position.
struct Launch {
    QString program;
    QStringList arguments;
    QString folder;
};

// The common starting point of the tests, which then change the fields they are about. The saved
// time also gives the begin date, so a job saved at 08:00 for 09:30 has its first run that same
// day.
TSchedulerJob DailyJob(const QString& name, const QDateTime& saved, int hour, int minute)
{
    TSchedulerJob job;
    job.Name = name;
    job.Application = "/opt/kalmora/kltsk";
    job.Parameters = "/S FS1 Nightly purge";
    job.WorkingFolder = "/opt/kalmora";
    job.HasTrigger = true;
    job.Trigger.TriggerType = ttDaily;
    job.Trigger.DaysInterval = 1;
    job.Trigger.SetBeginDate(saved.date());
    job.Trigger.StartHour = static_cast<std::uint16_t>(hour);
    job.Trigger.StartMinute = static_cast<std::uint16_t>(minute);
    job.TriggerSaved = saved;
    return job;
}

// Values unlike the defaults are set, so that a field lost in writing or reading breaks the
// comparison with the whole job.
TEST(JobFile, RoundTripsAndRejectsDamage)
{
    TSchedulerJob job = DailyJob("kltsk 3.job", QDateTime(QDate(2027, 1, 10), QTime(8, 0)), 9, 30);
    // Bit 30 is day 31, the highest day the mask can name.
    job.Trigger.DaysMask = 1u << 30;
    job.Trigger.Flags = tfHasEndDate;
    // The backslash has to survive the escaping of the JSON text.
    job.Account = R"(host\user)";
    job.IdleMinutes = 7;
    job.LastRun = QDateTime(QDate(2027, 1, 11), QTime(9, 30));
    EXPECT_EQ(DecodeJobFile(EncodeJobFile(job), job.Name), job);
    // In turn: JSON cut short, an array where an object is expected, bytes that are not UTF-8, and
    // an hour that does not fit the 16-bit field (70000 is above 65535).
    for (const QByteArray& bad : {QByteArray("{\"Application\": "), QByteArray("[1, 2]"), QByteArray("\xff\xfe"),
                                  QByteArray(R"({"Trigger": {"StartHour": 70000}})")})
        EXPECT_THROW(DecodeJobFile(bad, "x.job"), ESchedulerError) << bad.toStdString();
}

TEST(JobFile, ArgumentsAreSlashSTheServerWordAndTheName)
{
    // Two blanks after "/S" mean an empty server word, which must stay as an argument of its own
    // or the name would move into its place. Blanks inside the name are kept, the one at its end
    // is dropped. Without "/S" the first word is still split from the rest.
    const struct {
        QString parameters;
        QStringList arguments;
    } cases[] = {
        {"/S FS1 Nightly purge", {"/S", "FS1", "Nightly purge"}},
        {"/S  Name with  blanks ", {"/S", "", "Name with  blanks"}},
        {"/S FS1,FS2 T", {"/S", "FS1,FS2", "T"}},
        {"FS1 T x", {"FS1", "T x"}},
        {"/S", {"/S"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JobArguments(c.parameters), c.arguments) << c.parameters.toStdString();
}

// A folder scheduler on a temporary folder, whose launcher only notes what it would start. Tests
// pass the time to RunDueJobs themselves, so no test here waits for a clock. Members are destroyed
// in reverse order, so the scheduler goes before its folder.
class FolderScheduler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works without a
        // folder.
        ASSERT_TRUE(dir.isValid());
        scheduler = CreateFolderScheduler(dir.path() + "/Scheduler");
        scheduler->SetLauncher([this](const QString& program, const QStringList& arguments, const QString& folder) {
            launches.append({program, arguments, folder});
        });
        // The variable is read when the scheduler asks, so a test can change the idle state
        // between two calls. An empty value means the user is not idle.
        scheduler->SetIdleSource([this] { return idleSince; });
    }

    QTemporaryDir dir;
    std::unique_ptr<IJobScheduler> scheduler;
    QList<Launch> launches;
    std::optional<QDateTime> idleSince;
};

TEST_F(FolderScheduler, KeepsJobFilesByName)
{
    const QDateTime saved(QDate(2027, 1, 10), QTime(8, 0));
    // Saved in reverse order, so that the list below shows that names come back sorted.
    scheduler->SaveJob(DailyJob("kltsk 2.job", saved, 9, 0));
    scheduler->SaveJob(DailyJob("kltsk 1.job", saved, 9, 0));
    EXPECT_EQ(scheduler->JobNames(), (QStringList{"kltsk 1.job", "kltsk 2.job"}));
    EXPECT_EQ(scheduler->ReadJob("kltsk 1.job")->Parameters, "/S FS1 Nightly purge");
    EXPECT_TRUE(QFile::exists(dir.path() + "/Scheduler/kltsk 1.job"));
    EXPECT_TRUE(scheduler->DeleteJob("kltsk 1.job"));
    EXPECT_FALSE(scheduler->DeleteJob("kltsk 1.job"));
    EXPECT_FALSE(scheduler->ReadJob("kltsk 1.job"));
    // A path leading out of the folder, a name without the suffix, a suffix without a name, and a
    // path into a subfolder.
    for (const QString& bad : {"../x.job", "x", ".job", "a/b.job"})
        EXPECT_THROW(scheduler->SaveJob(DailyJob(bad, saved, 9, 0)), ESchedulerError) << bad.toStdString();
    // A damaged file is no job, and the others still read.
    QFile damaged(dir.path() + "/Scheduler/damaged.job");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ not json");
    damaged.close();
    EXPECT_FALSE(scheduler->ReadJob("damaged.job"));
    // A day later the 09:00 run of 10 January is due; the damaged file beside it must not keep
    // that job from running.
    EXPECT_TRUE(scheduler->RunDueJobs(saved.addDays(1)).contains("kltsk 2.job"));
}

TEST_F(FolderScheduler, RunsADueJobOnceAtItsTime)
{
    const QDateTime saved(QDate(2027, 1, 10), QTime(8, 0));
    scheduler->SaveJob(DailyJob("kltsk 1.job", saved, 9, 30));
    EXPECT_TRUE(scheduler->RunDueJobs(saved.addSecs(60)).isEmpty());
    // One minute early nothing runs; the next call, exactly at 09:30, does run the job, so the run
    // time itself counts as due.
    EXPECT_TRUE(scheduler->RunDueJobs(QDateTime(QDate(2027, 1, 10), QTime(9, 29))).isEmpty());
    EXPECT_EQ(scheduler->RunDueJobs(QDateTime(QDate(2027, 1, 10), QTime(9, 30))), QStringList{"kltsk 1.job"});
    // Fatal, because the lines below index the list.
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].program, "/opt/kalmora/kltsk");
    EXPECT_EQ(launches[0].arguments, (QStringList{"/S", "FS1", "Nightly purge"}));
    EXPECT_EQ(launches[0].folder, "/opt/kalmora");
    EXPECT_TRUE(scheduler->RunDueJobs(QDateTime(QDate(2027, 1, 10), QTime(9, 31))).isEmpty()) << "ran already";
    // Days missed while nothing called: one run, not one per day.
    EXPECT_EQ(scheduler->RunDueJobs(QDateTime(QDate(2027, 1, 14), QTime(12, 0))).size(), 1);
    // The runs of 11 to 14 January were missed and made up by one start. LastRun holds the latest
    // scheduled time, 09:30, not the 12:00 of the call, and so the next run is due on 15 January
    // at 09:30.
    EXPECT_EQ(scheduler->ReadJob("kltsk 1.job")->LastRun, QDateTime(QDate(2027, 1, 14), QTime(9, 30)));
    EXPECT_TRUE(scheduler->RunDueJobs(QDateTime(QDate(2027, 1, 15), QTime(9, 0))).isEmpty());
    EXPECT_EQ(launches.size(), 2);
}

TEST_F(FolderScheduler, StartsTheRealProgramWithItsArguments)
{
    const QString record = dir.path() + "/argv.record";
    // Set before the job starts, because the started program inherits the environment and finds
    // its record file through it.
    qputenv("KAL_ARGV_RECORD", record.toLocal8Bit());
    // A second scheduler without SetLauncher, since the fixture's would only note the call and
    // start nothing.
    auto real = CreateFolderScheduler(dir.path() + "/Real");
    const QDateTime saved(QDate(2027, 1, 10), QTime(8, 0));
    TSchedulerJob job = DailyJob("kltsk 1.job", saved, 9, 0);
    job.Application = testsupport::helperPath("scheduler_argv_recorder");
    // Two blanks give the empty server word; the name holds quotes, a percent sign, a dollar sign
    // and a backslash, which must arrive unchanged.
    job.Parameters = R"(/S  Task "with" 100% $x \y)";
    job.WorkingFolder = dir.path();
    real->SaveJob(job);
    EXPECT_EQ(real->RunDueJobs(saved.addSecs(3600)).size(), 1);
    // The program runs on its own after RunDueJobs returns, so its record may appear later.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !schedulertest::ReadArgvRecords(record).isEmpty(); }));
    const QStringList argv = schedulertest::ReadArgvRecords(record).first();
    // The first entry is the program itself and is left out of the comparison.
    EXPECT_EQ(argv.mid(1), (QStringList{"/S", "", R"(Task "with" 100% $x \y)"}));
    qunsetenv("KAL_ARGV_RECORD");
}

TEST_F(FolderScheduler, StartAndLogonJobsRunOnTheFirstCall)
{
    const QDateTime now(QDate(2027, 1, 10), QTime(8, 0));
    for (const auto& [name, type] : {std::pair{"start.job", ttAtSystemStart}, std::pair{"logon.job", ttAtLogon}}) {
        TSchedulerJob job = DailyJob(name, now, 0, 0);
        job.Trigger.TriggerType = type;
        scheduler->SaveJob(job);
    }
    // Both are due although no time has passed since they were saved. They come in name order, not
    // in the order of saving, and a second call on the same scheduler starts neither again.
    EXPECT_EQ(scheduler->RunDueJobs(now), (QStringList{"logon.job", "start.job"}));
    EXPECT_TRUE(scheduler->RunDueJobs(now.addSecs(60)).isEmpty());
}

// The wait is 10 minutes. Nine minutes of idling are too few, ten are enough, and thirty in the
// same period start nothing more. A later idleSince marks a new period: idle from minute 60 and
// asked at minute 75, the job has waited 15 minutes and runs again.
TEST_F(FolderScheduler, IdleJobsRunOncePerIdlePeriodAfterTheirWait)
{
    const QDateTime now(QDate(2027, 1, 10), QTime(8, 0));
    TSchedulerJob job = DailyJob("idle.job", now, 0, 0);
    job.Trigger.TriggerType = ttOnIdle;
    job.IdleMinutes = 10;
    scheduler->SaveJob(job);
    EXPECT_TRUE(scheduler->RunDueJobs(now).isEmpty()) << "not idle: never";
    idleSince = now;
    EXPECT_TRUE(scheduler->RunDueJobs(now.addSecs(9 * 60)).isEmpty());
    EXPECT_EQ(scheduler->RunDueJobs(now.addSecs(10 * 60)), QStringList{"idle.job"});
    EXPECT_TRUE(scheduler->RunDueJobs(now.addSecs(30 * 60)).isEmpty()) << "same idle period";
    idleSince = now.addSecs(60 * 60);
    EXPECT_EQ(scheduler->RunDueJobs(now.addSecs(75 * 60)), QStringList{"idle.job"});
}

// A systemd scheduler whose systemctl is a recording helper and whose unit folder is temporary, so
// the user's own units stay untouched. The helper is steered through environment variables, which
// it inherits from the test process.
class SystemdBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        record = dir.path() + "/systemctl.record";
        qputenv("KAL_SYSTEMCTL_RECORD", record.toLocal8Bit());
        scheduler = CreateSystemdScheduler(dir.path() + "/Scheduler", dir.path() + "/units",
                                           testsupport::helperPath("scheduler_systemctl_recorder"));
    }
    // Runs after a failed test too, so neither the record path nor a forced failure reaches the
    // next test.
    void TearDown() override
    {
        qunsetenv("KAL_SYSTEMCTL_RECORD");
        qunsetenv("KAL_SYSTEMCTL_FAIL");
    }
    // Returns the calls made since the last time it was asked and removes the record, so that each
    // step of a test compares its own calls only. A missing record means systemctl was not called.
    QStringList Calls()
    {
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList calls = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QFile::remove(record);
        return calls;
    }
    bool UnitExists(const QString& suffix) const
    {
        return QFile::exists(dir.path() + "/units/" + JobUnitName("kltsk 1.job") + suffix);
    }

    QTemporaryDir dir;
    QString record;
    std::unique_ptr<IJobScheduler> scheduler;
};

// One job is saved three times with different triggers, then deleted, and the calls of each step
// are compared in order. A unit is disabled first, while systemd still knows it; the reload comes
// before an enable, so that systemd has read the new files.
TEST_F(SystemdBackend, KeepsATimerPerCalendarJob)
{
    const QString unit = JobUnitName("kltsk 1.job");
    TSchedulerJob job = DailyJob("kltsk 1.job", QDateTime::currentDateTime(), 9, 0);
    scheduler->SaveJob(job);
    EXPECT_EQ(Calls(), (QStringList{"--user daemon-reload", "--user enable --now " + unit + ".timer"}));
    EXPECT_TRUE(UnitExists(".service"));
    EXPECT_TRUE(UnitExists(".timer"));

    job.Trigger.TriggerType = ttAtLogon;
    scheduler->SaveJob(job);
    // The service is enabled without --now: saving a logon job must not run it at once.
    EXPECT_EQ(Calls(), (QStringList{"--user disable --now " + unit + ".timer", "--user daemon-reload",
                                    "--user enable " + unit + ".service"}));
    EXPECT_FALSE(UnitExists(".timer"));

    job.Trigger.TriggerType = ttOnIdle;
    scheduler->SaveJob(job);
    // An idle job has no unit to enable, so only the old one is disabled. For the same reason the
    // deletion below needs no disable.
    EXPECT_EQ(Calls(), (QStringList{"--user disable " + unit + ".service", "--user daemon-reload"}));

    EXPECT_TRUE(scheduler->DeleteJob("kltsk 1.job"));
    EXPECT_EQ(Calls(), (QStringList{"--user daemon-reload"}));
    EXPECT_FALSE(UnitExists(".service"));
    EXPECT_TRUE(scheduler->JobNames().isEmpty());
}

TEST_F(SystemdBackend, AFailingSystemctlIsAnErrorWithItsReason)
{
    // The helper fails the enable command, which comes after the reload.
    qputenv("KAL_SYSTEMCTL_FAIL", "enable");
    try {
        scheduler->SaveJob(DailyJob("kltsk 1.job", QDateTime::currentDateTime(), 9, 0));
        // Reached only when SaveJob did not throw, which would otherwise pass unnoticed.
        FAIL() << "no error";
    } catch (const ESchedulerError& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("Access denied"), -1) << e.what();
    }
}

// The user manager itself, where this machine has one.
TEST(LiveUserManager, RunsAJobStartedThroughItsService)
{
    if (!UserManagerAnswers())
        GTEST_SKIP() << "systemctl --user does not answer here";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A null result means the variable was not set, unlike an empty value; the restore below needs
    // the difference.
    const QByteArray previousHome = qgetenv("KALMORA_HOME");
    qputenv("KALMORA_HOME", dir.path().toLocal8Bit());
    // The user manager reads the user's own unit folder, not the tests' private one.
    auto live = CreateSystemdScheduler(dir.path() + "/Scheduler", QDir::homePath() + "/.config/systemd/user");
    // The process number keeps the name apart from other test runs and from the user's jobs, since
    // this unit goes into the user's real folder.
    TSchedulerJob job = DailyJob("kalmora-test " + QString::number(QCoreApplication::applicationPid()) + ".job",
                                 QDateTime::currentDateTime(), 3, 0);
    job.Application = testsupport::helperPath("scheduler_argv_recorder");
    job.Parameters = R"(/S  Task "q" 100% $x \y)";
    job.WorkingFolder = dir.path();
    live->SaveJob(job);
    QProcess start;
    // Starts the service directly instead of waiting for its 03:00 timer.
    start.start("systemctl", {"--user", "start", JobUnitName(job.Name) + ".service"});
    start.waitForFinished(30000);
    // Not fatal, so that the job is still deleted and the environment restored when no record
    // appears.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return !schedulertest::ReadArgvRecords(dir.path() + "/argv.record").isEmpty(); }, 20000));
    const auto records = schedulertest::ReadArgvRecords(dir.path() + "/argv.record");
    // Has to come before the fatal check below, which would return and leave the units in the
    // user's folder.
    live->DeleteJob(job.Name);
    if (previousHome.isNull())
        qunsetenv("KALMORA_HOME");
    else
        qputenv("KALMORA_HOME", previousHome);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.first().mid(1), (QStringList{"/S", "", R"(Task "q" 100% $x \y)"}));
}

} // namespace
