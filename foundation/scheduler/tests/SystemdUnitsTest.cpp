// The unit files of a job: ExecStart quoting, unit names, and the files
// as systemd-analyze verify reads them.
#include "foundation/scheduler/SystemdUnits.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scheduler;

namespace {

TEST(SystemdUnits, ExecStartQuotesEveryArgument)
{
    // An empty argument must stay as a pair of quotes, or it would vanish from the command line
    // and the arguments after it would move up. Percent and dollar signs are doubled, while quotes
    // and backslashes get a backslash before them.
    const struct {
        QString argument;
        QString quoted;
    } cases[] = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {"two words", R"("two words")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {"50% done", R"("50%% done")"},
        {"$HOME and ${X}", R"("$$HOME and $${X}")"},
        {R"(C:\dir\)", R"("C:\\dir\\")"},
        {"tab\there", R"("tab\there")"},
        {"bell\x07", R"("bell\x07")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        EXPECT_EQ(QuoteExecArgument(c.argument), c.quoted);
    }
    // Unlike in an argument, the dollar sign stays single in the program path; the percent sign is
    // doubled in both.
    EXPECT_EQ(QuoteExecProgram("/opt/k 100% $x/kltsk"), R"("/opt/k 100%% $x/kltsk")");
    // A double quote, a backslash, a single quote and a line break, each in an otherwise plain
    // path.
    for (const QString& refused : {R"(/opt/"k"/kltsk)", R"(/opt/k\kltsk)", "/opt/k'/kltsk", "/opt/k\n/kltsk"})
        EXPECT_THROW(QuoteExecProgram(refused), ESchedulerError) << refused.toStdString();
    // The dollar sign stays single here too, since Environment= does not expand variables.
    EXPECT_EQ(QuoteEnvironmentAssignment("KALMORA_HOME", R"(/tmp/a "b" 100%$)"), R"("KALMORA_HOME=/tmp/a \"b\" 100%%$")");
}

TEST(SystemdUnits, UnitNamesAreEscapedAsSystemdDoes)
{
    // The blank becomes \x20 and the digit 1 follows it directly, hence \x201.
    EXPECT_EQ(JobUnitName("kltsk 1.job"), R"(kalmora-job-kltsk\x201)");
    // A slash turns into "-", so a real "-" has to be escaped to stay distinct.
    EXPECT_EQ(JobUnitName("a-b/c.job"), R"(kalmora-job-a\x2db-c)");
    EXPECT_EQ(JobUnitName(".x.job"), R"(kalmora-job-\x2ex)");
    QProcess escape;
    escape.start("systemd-escape", {"kltsk 1"});
    ASSERT_TRUE(escape.waitForFinished(10000));
    // Compares with systemd's own tool, whose output ends in a line break that is trimmed off.
    EXPECT_EQ("kalmora-job-" + QString::fromUtf8(escape.readAllStandardOutput()).trimmed(), JobUnitName("kltsk 1.job"));
}

// The working folder is taken from the program's path: "/opt/k 1/kltsk" gives "/opt/k 1". The path
// is only computed, so the program need not exist.
TSchedulerJob JobOf(const QString& application, const QString& parameters, const TTaskTrigger& trigger)
{
    TSchedulerJob job;
    job.Name = "kltsk 1.job";
    job.Application = application;
    job.Parameters = parameters;
    job.WorkingFolder = QFileInfo(application).absolutePath();
    job.HasTrigger = true;
    job.Trigger = trigger;
    return job;
}

TEST(SystemdUnits, ServiceRunsTheTaskWithItsServerAndName)
{
    TTaskTrigger trigger;
    trigger.TriggerType = ttAtLogon;
    const QString text = ServiceUnitText(JobOf("/opt/k 1/kltsk", R"(/S  My "100%" $task)", trigger), "/home/u/kh");
    EXPECT_TRUE(text.contains(R"(ExecStart="/opt/k 1/kltsk" "/S" "" "My \"100%%\" $$task")" "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("WorkingDirectory=/opt/k 1\n"));
    EXPECT_TRUE(text.contains(R"(Environment="KALMORA_HOME=/home/u/kh")"));
    // Enabling a service needs an [Install] section. A daily job, checked below, has none, because
    // its timer starts the service.
    EXPECT_TRUE(text.contains("\n[Install]\nWantedBy=default.target\n")) << "at logon: started with the user manager";
    trigger.TriggerType = ttDaily;
    EXPECT_FALSE(ServiceUnitText(JobOf("/k/kltsk", "/S FS1 T", trigger), {}).contains("Environment="));
    EXPECT_FALSE(ServiceUnitText(JobOf("/k/kltsk", "/S FS1 T", trigger), {}).contains("[Install]"));
}

TEST(SystemdUnits, TimerOnlyForCalendarTriggers)
{
    // The type stays at its default, ttOnce, so the timer names the one date itself.
    TTaskTrigger trigger;
    trigger.SetBeginDate(QDate(2027, 1, 12));
    trigger.StartHour = 9;
    const QDateTime now(QDate(2027, 1, 10), QTime(8, 0));
    const QString timer = TimerUnitText(JobOf("/k/kltsk", "/S FS1 T", trigger), now);
    EXPECT_TRUE(timer.contains("OnCalendar=2027-01-12 09:00:00\n")) << timer.toStdString();
    EXPECT_TRUE(timer.contains(R"(Unit=kalmora-job-kltsk\x201.service)"));
    for (int type : {ttOnIdle, ttAtSystemStart, ttAtLogon}) {
        trigger.TriggerType = static_cast<std::uint16_t>(type);
        EXPECT_TRUE(TimerUnitText(JobOf("/k/kltsk", "/S FS1 T", trigger), now).isEmpty()) << type;
    }
    // Back to a type that does fire from a timer, so that only the disabled flag can explain the
    // empty text.
    trigger.TriggerType = ttOnce;
    trigger.Flags = tfDisabled;
    EXPECT_TRUE(TimerUnitText(JobOf("/k/kltsk", "/S FS1 T", trigger), now).isEmpty());
}

// systemd-analyze verify finds nothing to say about the files, for
// programs and arguments with every character that needs quoting.
TEST(SystemdUnits, VerifyFindsTheUnitsClean)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programFolder = dir.path() + R"(/prog 100% $x)";
    ASSERT_TRUE(QDir().mkpath(programFolder));
    const QString program = programFolder + "/kltsk";
    // A real executable is copied there because verify also checks that the program exists and can
    // be run.
    ASSERT_TRUE(QFile::copy(testsupport::helperPath("scheduler_argv_recorder"), program));
    const QString units = dir.path() + "/units";
    ASSERT_TRUE(QDir().mkpath(units));

    TTaskTrigger weekly;
    weekly.TriggerType = ttWeekly;
    weekly.SetBeginDate(QDate::currentDate().addDays(1));
    weekly.StartHour = 21;
    // Monday and Wednesday. With the repetition below the runs go from 21:00 to 21:50 and stay
    // within the day.
    weekly.DaysOfTheWeek = 2 | 8;
    weekly.MinutesInterval = 10;
    weekly.MinutesDuration = 60;
    const TSchedulerJob job = JobOf(program, R"(/S FS1 Task "quoted" 50% $HOME \x)", weekly);
    const QString base = units + "/" + JobUnitName(job.Name);
    // The file is closed when the lambda ends, so the text is on disk before verify reads it. A
    // failed check leaves only the lambda, not the test.
    const auto write = [](const QString& path, const QString& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    write(base + ".service", ServiceUnitText(job, dir.path() + "/home 100%"));
    write(base + ".timer", TimerUnitText(job, QDateTime::currentDateTime()));

    // A job that starts with the user manager: a service alone.
    TSchedulerJob atLogon = job;
    // A name of its own, or this service would overwrite the first one.
    atLogon.Name = "kltsk 2.job";
    atLogon.Trigger.TriggerType = ttAtLogon;
    const QString logonBase = units + "/" + JobUnitName(atLogon.Name);
    write(logonBase + ".service", ServiceUnitText(atLogon, {}));

    QProcess verify;
    // Warnings come on the error stream, and the check below has to see them.
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start("systemd-analyze", {"verify", "--man=no", base + ".service", base + ".timer", logonBase + ".service"});
    ASSERT_TRUE(verify.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(verify.readAll());
    EXPECT_EQ(verify.exitCode(), 0) << output.toStdString();
    // Looks for the first job's unit name, so messages about other units on the machine do not
    // count.
    EXPECT_FALSE(output.contains(JobUnitName(job.Name))) << output.toStdString();
}

} // namespace
