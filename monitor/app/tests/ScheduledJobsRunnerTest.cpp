// klmon's minute pass over the scheduler's jobs starts a due job's program.
#include "monitor/app/ScheduledJobsRunner.h"

#include "foundation/scheduler/JobScheduler.h"
#include "foundation/scheduler/SystemdScheduler.h"
#include "testsupport/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Saves an overdue one-time job through the folder backend, then constructs the runner, whose work
// shows in two places: the started program writes its arguments to a record file, and the stored
// job gains a valid LastRun.
TEST(ScheduledJobsRunner, StartsADueJobOfTheFolderBackend)
{
    if (scheduler::UserManagerAnswers())
        GTEST_SKIP() << "a user manager answers: its timers run the jobs";
    const QString record = scheduler::SchedulerFolder() + "/../argv.record";
    qputenv("KAL_ARGV_RECORD", record.toLocal8Bit());
    auto jobs = scheduler::CreateFolderScheduler();
    scheduler::TSchedulerJob job;
    job.Name = "kltsk 1.job";
    job.Application = testsupport::helperPath("scheduler_argv_recorder");
    job.Parameters = "/S FS1 Nightly purge";
    job.HasTrigger = true;
    // Only the hour and minute go into the trigger, which drops up to 59 seconds: at 10:05:59 the
    // trigger is 10:03:00 and TriggerSaved 10:02:59, still before it.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-120);
    job.Trigger.TriggerType = scheduler::ttOnce;
    job.Trigger.SetBeginDate(past.date());
    job.Trigger.StartHour = static_cast<std::uint16_t>(past.time().hour());
    job.Trigger.StartMinute = static_cast<std::uint16_t>(past.time().minute());
    job.TriggerSaved = past.addSecs(-60);
    jobs->SaveJob(job);

    TScheduledJobsRunner runner;
    // The length is given because the text holds NULs: 2+1+3+1+13+1+1 = 22.
    const QByteArray arguments("/S\0FS1\0Nightly purge\0\n", 22);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            QFile file(record);
            return file.open(QIODevice::ReadOnly) && file.readAll().endsWith(arguments);
        },
        10000));
    EXPECT_TRUE(jobs->ReadJob("kltsk 1.job")->LastRun.isValid());
    qunsetenv("KAL_ARGV_RECORD");
}

} // namespace
