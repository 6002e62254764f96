// The console's scheduler: task jobs by number, finding a task's job, and
// the account a job runs as.
#include "tasks/WinScheduler.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scheduler;

namespace {

// Drives the task scheduler over a backend that keeps its jobs in a temporary folder, so no job of
// the machine is touched. Calls address a job by its index in Jobs(), not by the number in its
// name, and the tests look the index up by name where the list has changed. Backend() goes past
// the wrapper: the tests use it to read stored fields the wrapper does not return and to play an
// edit made outside.
class TaskJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        winScheduler = std::make_unique<TWinScheduler>(
            std::shared_ptr<IJobScheduler>(CreateFolderScheduler(dir.path() + "/Scheduler")));
    }
    // Declared before the scheduler so that it is destroyed after it; the folder outlives its
    // user.
    QTemporaryDir dir;
    // The base name, kltsk, becomes the first part of each job's name.
    const QString executor = "/opt/kalmora/bin/kltsk";
    std::unique_ptr<TWinScheduler> winScheduler;
};

TEST_F(TaskJobs, NewJobsTakeTheFirstFreeNumber)
{
    const int first = winScheduler->NewTaskJob(executor, "FS1", "Purge");
    const int second = winScheduler->NewTaskJob(executor, "FS2", "Copy");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(winScheduler->Jobs(), (QStringList{"kltsk 1.job", "kltsk 2.job"}));
    // With "kltsk 2.job" still there, the next number is 1 and not 3: the lowest gap is filled
    // before the count goes on.
    winScheduler->DeleteJob(winScheduler->Jobs().indexOf("kltsk 1.job"));
    winScheduler->Refresh();
    const int third = winScheduler->NewTaskJob(executor, "FS3", "Third");
    EXPECT_EQ(winScheduler->Jobs().at(third), "kltsk 1.job") << "the freed number is taken again";
    // The parameters carry the server after /S and then the task name.
    EXPECT_EQ(winScheduler->GetParameters(third), "/S FS3 Third");
    EXPECT_EQ(winScheduler->GetApplication(third), executor);
    EXPECT_TRUE(winScheduler->GetAccount(third).isEmpty());
}

TEST_F(TaskJobs, ANewJobRunsOnceTomorrowAtThisTime)
{
    const QDateTime before = QDateTime::currentDateTime().addDays(1);
    const int index = winScheduler->NewJob(executor);
    const QDateTime after = QDateTime::currentDateTime().addDays(1);
    TTaskTrigger trigger;
    // Cleared so that the 48 checked below can only come from GetTrigger.
    trigger.TriggerSize = 0;
    winScheduler->GetTrigger(index, trigger);
    EXPECT_EQ(trigger.TriggerSize, 48);
    EXPECT_EQ(trigger.TriggerType, ttOnce);
    const QDateTime start(trigger.BeginDate(), QTime(trigger.StartHour, trigger.StartMinute));
    // The trigger keeps hours and minutes only, so the lower bound is cut to the minute. A job
    // made at 10:15:40 starts at 10:15, which is earlier than 10:15:40 but not than 10:15. The
    // upper bound needs no cut, since dropping seconds only moves the start back.
    EXPECT_GE(start, QDateTime(before.date(), QTime(before.time().hour(), before.time().minute())));
    EXPECT_LE(start, after);
    EXPECT_EQ(trigger.MinutesInterval, 0u);
    EXPECT_EQ(trigger.DaysMask, 0u);
    EXPECT_TRUE(winScheduler->GetParameters(index).isEmpty());
    // The working folder is derived from the program's path; NewJob is given nothing else.
    EXPECT_EQ(winScheduler->Backend().ReadJob(winScheduler->Jobs().at(index))->WorkingFolder, "/opt/kalmora/bin");
    // A job that is not there reads as nothing and changes nothing.
    TTaskTrigger untouched;
    untouched.StartHour = 5;
    winScheduler->GetTrigger(99, untouched);
    EXPECT_EQ(untouched.StartHour, 5);
    EXPECT_TRUE(winScheduler->GetApplication(-1).isEmpty());
    EXPECT_EQ(winScheduler->GetIdleMinutes(99), 0);
    winScheduler->SetParameters(99, "x");
}

TEST_F(TaskJobs, FindsTheJobOfATask)
{
    winScheduler->NewTaskJob(executor, "FS1", "Purge");
    winScheduler->NewTaskJob(executor, "", "Name with  blanks");
    // 304 characters, so the lookup must work on the full name and not on a shortened one.
    const QString longName = QString(300, 'L') + " end";
    winScheduler->NewTaskJob(executor, "FS2", longName);
    const int other = winScheduler->NewTaskJob(executor, "FS1", "Moved");
    // Edited outside to another program: no longer the task's.
    TSchedulerJob moved = *winScheduler->Backend().ReadJob(winScheduler->Jobs().at(other));
    // The parameters still name the task, so only the program path can rule this job out.
    moved.Application = "/usr/bin/other";
    winScheduler->Backend().SaveJob(moved);

    const struct {
        QString task;
        QString job;
    } cases[] = {
        {"purge", "kltsk 1.job"},
        {"Name with  blanks", "kltsk 2.job"},
        {longName, "kltsk 3.job"},
        {"Moved", ""},
        {"Unknown", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task.left(40).toStdString());
        // The path is passed in upper case and "purge" in lower case: neither comparison depends
        // on case. The two blanks inside the second name do have to match.
        const int index = FindTaskJob(winScheduler.get(), c.task, nullptr, executor.toUpper());
        // A negative index means no job, which the table writes as an empty name.
        EXPECT_EQ(index < 0 ? QString() : winScheduler->Jobs().at(index), c.job);
    }
    EXPECT_EQ(FindTaskJob(nullptr, "Purge", nullptr, executor), -1);
}

TEST_F(TaskJobs, TheAccountIsTheCurrentUserOnly)
{
    const int index = winScheduler->NewTaskJob(executor, "FS1", "Purge");
    const QString me = CurrentUserAccount();
    ASSERT_TRUE(me.contains('\\'));
    EXPECT_TRUE(me.startsWith(GetComputerDisplayName() + "\\"));
    winScheduler->SetAccount(index, R"(OTHERHOST\somebody)");
    // SetAccount reports no failure here; a refusal shows only when the account is read back.
    EXPECT_TRUE(winScheduler->GetAccount(index).isEmpty());
    winScheduler->SetAccount(index, me);
    EXPECT_EQ(winScheduler->GetAccount(index), me);
    winScheduler->SetAccount(index, R"(OTHERHOST\somebody)");
    EXPECT_EQ(winScheduler->GetAccount(index), me) << "a refused account leaves the one there";
}

TEST_F(TaskJobs, IdleWaitAndTriggerAreStored)
{
    const int index = winScheduler->NewTaskJob(executor, "FS1", "Purge");
    winScheduler->SetIdleWait(index, 15);
    EXPECT_EQ(winScheduler->GetIdleMinutes(index), 15);
    // The caller gives only the wait; a deadline of 30 minutes is stored along with the 15.
    EXPECT_EQ(winScheduler->Backend().ReadJob(winScheduler->Jobs().at(index))->IdleDeadlineMinutes, 30);
    TTaskTrigger trigger;
    trigger.TriggerType = ttMonthlyDate;
    trigger.SetBeginDate(QDate(2027, 3, 1));
    trigger.DaysMask = DayToMonthDayMask(31);
    // Twelve bits, one for each month.
    trigger.MonthsMask = 0xFFF;
    trigger.TriggerSize = 12;
    winScheduler->SetTrigger(index, trigger);
    TTaskTrigger read;
    winScheduler->GetTrigger(index, read);
    // The 12 set above does not survive: a trigger reads back with size 48, so the expected one is
    // adjusted before comparing.
    trigger.TriggerSize = 48;
    EXPECT_EQ(read, trigger);
    EXPECT_TRUE(winScheduler->GetTriggerText(index).startsWith("At 00:00 on day 31 of Jan"));
}

TEST(SchedulerService, StartsWhenABackendWorks)
{
    QString reason;
    EXPECT_EQ(StartTaskSchedulerService(&reason), 0) << reason.toStdString();
    // A data folder that cannot hold the scheduler's folder.
    QTemporaryDir dir;
    // A plain file as the data folder: nothing can be created below it, whatever rights the user
    // has.
    const QString blocker = dir.path() + "/file";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray saved = qgetenv("KALMORA_HOME");
    qputenv("KALMORA_HOME", blocker.toLocal8Bit());
    const int code = StartTaskSchedulerService(&reason);
    // Restored before the results are checked, so the tests that follow see the old folder again.
    qputenv("KALMORA_HOME", saved);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(reason.contains("Scheduler")) << reason.toStdString();
}

} // namespace
