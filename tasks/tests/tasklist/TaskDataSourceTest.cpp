// The rows of the task list over a real TASKS folder: what they show, how
// they follow another program's changes to the folder, and rename, delete
// and schedule removal through the schedule seam.
#include "tasks/QuickTasks.h"
#include "tasks/ReportFilesAnalyze.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskCommand.h"
#include "tasks/TaskDataSource.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskSchedules.h"
#include "tasks/WinScheduler.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Jobs by task name, as a scheduler would keep them.
class RecordedSchedules : public ITaskSchedules {
public:
    // Names are looked up in lower case, like the keys, and triggerText is left untouched when
    // there is no job.
    bool FindJob(const QString& taskName, QString& triggerText) override
    {
        auto it = jobs.find(taskName.toLower());
        if (it == jobs.end())
            return false;
        triggerText = it->second;
        return true;
    }
    void DeleteJob(const QString& taskName) override
    {
        // Throws before the erase, so the job is still there after a failed delete.
        if (failDelete)
            throw Exception(QStringLiteral("The job cannot be deleted"));
        jobs.erase(taskName.toLower());
    }
    void RenameJob(const QString& oldName, const QString& newName) override
    {
        auto it = jobs.find(oldName.toLower());
        // A task without a job is not an error, so a rename can be passed on without asking first.
        if (it == jobs.end())
            return;
        // Adding to a std::map leaves existing iterators valid, so the old entry can still be read
        // and erased through the same iterator.
        jobs[newName.toLower()] = it->second;
        jobs.erase(it);
    }
    // Keys are lower case. Tests that fill the map directly must write them that way, or FindJob
    // will not find the job.
    std::map<QString, QString> jobs;
    bool failDelete = false;
};

class TaskRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTaskKinds();
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(store.Folder());
    }
    // The defaults give a command task with no servers of its own that is limited to the active
    // server, which the list shows as "<active>".
    void Save(const QString& name, const QStringList& servers = {}, bool active = true)
    {
        TTaskCommand task;
        task.SetName(name);
        task.Servers = servers;
        task.ActiveServerOnly = active;
        task.Commands = {"MODULES"};
        store.SaveTask(task);
    }
    // Comes before the store, which takes its folder from it when it is constructed.
    QTemporaryDir dir;
    TTaskBase store{dir.filePath("TASKS")};
    RecordedSchedules schedules;
};

TEST_F(TaskRows, RowsShowKindServersAndSchedule)
{
    // Ten names of 8 characters and nine commas make 89 characters, above the 80 that a row shows.
    // The cut falls right after SERVER09, since nine names and eight commas are exactly 80.
    const QString longList = "SERVER01,SERVER02,SERVER03,SERVER04,SERVER05,SERVER06,SERVER07,SERVER08,SERVER09,SERVER10";
    Save("Active");
    Save("All", {}, false);
    Save("Listed", {"FS1", "FS2"});
    Save("Long", longList.split(','));
    TReportFilesAnalyze report;
    report.SetName("Report");
    store.SaveTask(report);
    schedules.jobs["listed"] = "At 09:00 every day";

    TTaskDataSource source(store, TTaskDataSource::TaskMode, &schedules);
    int told = 0;
    // Set before the first Reload, which must tell its listener once for the whole load and not
    // once for each row.
    source.OnDataChanged = [&] { ++told; };
    source.Reload();
    EXPECT_EQ(told, 1);
    ASSERT_EQ(source.Count(), 5);
    struct Case {
        const char* name;
        const char* operation;
        QString servers;
        int image;
        const char* schedule;
    };
    // A task without servers shows one of the two bracketed words, chosen by ActiveServerOnly.
    // Image 3 goes with a scheduled task and -1 with the others, so the loop can derive the
    // Scheduled flag from the image.
    const Case cases[] = {
        {"Active", "Command", "<active>", -1, ""},
        {"All", "Command", "<all connected>", -1, ""},
        {"Listed", "Command", "FS1,FS2", 3, "At 09:00 every day"},
        {"Long", "Command", longList.left(80) + "...", -1, ""},
        {"Report", "Files analyze report", "<active>", -1, ""},
    };
    for (const Case& c : cases) {
        // Rows are looked up by name, so the test does not depend on their order in the list.
        const int i = source.FindByName(c.name);
        ASSERT_GE(i, 0) << c.name;
        const TTaskViewInfo& row = source.Row(i);
        EXPECT_EQ(row.Operation, c.operation) << c.name;
        EXPECT_EQ(row.Servers, c.servers) << c.name;
        EXPECT_EQ(row.ImageIndex, c.image) << c.name;
        EXPECT_EQ(row.Scheduled, c.image == 3) << c.name;
        EXPECT_EQ(row.ScheduleText, c.schedule) << c.name;
        EXPECT_EQ(source.FindById(row.Id), i) << c.name;
    }
    // Report mode lists the report tasks alone.
    source.SetMode(TTaskDataSource::ReportMode);
    // The report task alone is left of the five rows once the list is read again in the new mode.
    source.Reload();
    ASSERT_EQ(source.Count(), 1);
    EXPECT_EQ(source.Row(0).TypeId, 1001);
}

TEST_F(TaskRows, ChangesMadeOutsideShowWithoutReloading)
{
    Save("Kept");
    Save("Gone");
    TTaskDataSource source(store, TTaskDataSource::TaskMode, &schedules);
    std::vector<std::pair<QString, int>> events;
    // The name is read from the row during the call. For a deletion to be recorded as "Gone", the
    // source must announce it while the row is still in place.
    source.OnTaskChanged = [&](int row, TTaskDataSource::ChangeKind kind) {
        events.emplace_back(source.Row(row).Name, int(kind));
    };
    // The rows of this first load raise no change events, as the exact list of expected events
    // below shows.
    source.Reload();
    ASSERT_EQ(source.Count(), 2);

    // Another program: a new task, a changed one, a deleted one.
    TTaskBase other(store.Folder());
    TTaskCommand added;
    added.SetName("Added");
    other.SaveTask(added);
    // Each change is awaited before the next is made. Otherwise several could be noticed together
    // and the order of the events would not be fixed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.FindByName("Added") >= 0; }));
    auto kept = other.LoadTask("Kept");
    kept->Servers = {"FS9"};
    other.SaveTask(*kept);
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.Row(source.FindByName("Kept")).Servers == "FS9"; }));
    ASSERT_TRUE(other.DeleteTask("Gone"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.FindByName("Gone") < 0; }));

    // The second number is the kind of change: 2 for an added row, 1 for a changed one and 0 for a
    // deleted one. The lists must be equal, so a repeated event for one change would fail as well.
    const std::vector<std::pair<QString, int>> expected{{"Added", 2}, {"Kept", 1}, {"Gone", 0}};
    EXPECT_EQ(events, expected);

    // A file that cannot be read leaves the rows as they were.
    QStringList errors;
    source.OnError = [&](const QString& message) { errors << message; };
    QFile bad(TTaskBase::MakeTaskFileName(store.Folder(), "Bad"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a task");
    bad.close();
    // The same unreadable file is reported in two ways: a change noticed in the folder goes to
    // OnError, while a direct call of Refresh throws to its caller.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors.first(), "Invalid task file signature");
    EXPECT_EQ(source.Count(), 2);
    EXPECT_THROW(source.Refresh(), Exception);
}

TEST_F(TaskRows, RenameDeleteAndDeleteSchedule)
{
    Save("Nightly", {"FS1"});
    Save("Other");
    schedules.jobs["nightly"] = "At 02:00 every day";
    schedules.jobs["other"] = "Once";
    TTaskDataSource source(store, TTaskDataSource::TaskMode, &schedules);
    // With watching off, the row changes checked below must come from the source's own methods and
    // not from a folder notification.
    source.SetWatching(false);
    QStringList errors, logins;
    source.OnError = [&](const QString& message) { errors << message; };
    source.DeleteLogin = [&](const QString& id) { logins << id; };
    source.Reload();
    // This index is used through the whole test, so a rename has to change the row in place and
    // not move it.
    int nightly = source.FindByName("Nightly");

    // Another letter case is the same name: nothing happens.
    EXPECT_TRUE(source.RenameTask(nightly, "NIGHTLY"));
    EXPECT_EQ(source.Row(nightly).Name, "Nightly");
    EXPECT_TRUE(QFileInfo::exists(TTaskBase::MakeTaskFileName(store.Folder(), "Nightly")));

    struct Refused {
        const char* name;
        const char* message;
    };
    // A path, an empty name and a name in use each give false, exactly one message and an
    // unchanged row. The list of errors is cleared on each pass so that the messages do not add
    // up.
    for (const Refused& r : {Refused{"../x", "Can't rename task. Invalid task name"},
                             Refused{"", "Can't rename task. Invalid task name"},
                             Refused{"Other", "Can't rename task. A task named \"Other\" exists."}}) {
        errors.clear();
        EXPECT_FALSE(source.RenameTask(nightly, r.name)) << r.name;
        EXPECT_EQ(errors, QStringList{r.message}) << r.name;
        EXPECT_EQ(source.Row(nightly).Name, "Nightly");
    }

    // A scheduled task's job follows the rename.
    EXPECT_TRUE(source.RenameTask(nightly, "Weekly"));
    EXPECT_EQ(source.Row(nightly).Name, "Weekly");
    EXPECT_TRUE(QFileInfo::exists(TTaskBase::MakeTaskFileName(store.Folder(), "Weekly")));
    // The job moved from the old key to the new one. Checking both shows that no copy was left
    // under the old name.
    EXPECT_EQ(schedules.jobs.count("weekly"), 1u);
    EXPECT_EQ(schedules.jobs.count("nightly"), 0u);

    // Delete schedule: the job and the stored login go, the task stays.
    const QString weeklyId = source.Row(nightly).Id;
    // The schedule is deleted by task name, but the login is dropped by the row's Id. The row
    // loses its flag and image at once, without a Reload.
    source.DeleteSchedule("Weekly");
    EXPECT_EQ(schedules.jobs.count("weekly"), 0u);
    EXPECT_EQ(logins, QStringList{weeklyId});
    EXPECT_FALSE(source.Row(nightly).Scheduled);
    EXPECT_EQ(source.Row(nightly).ImageIndex, -1);

    // Delete task: its job and its file go, its login stays; a job that
    // cannot be deleted is reported and the task goes anyway.
    logins.clear();
    // From here on each delete of a job throws. The source must catch that and pass the text to
    // OnError, or the task's file would stay behind.
    schedules.failDelete = true;
    errors.clear();
    source.DeleteTask(source.FindByName("Other"));
    EXPECT_EQ(errors, QStringList{"The job cannot be deleted"});
    EXPECT_FALSE(QFileInfo::exists(TTaskBase::MakeTaskFileName(store.Folder(), "Other")));
    EXPECT_EQ(source.FindByName("Other"), -1);
    EXPECT_TRUE(logins.isEmpty());

    // Without a scheduler there are no jobs and Delete schedule does nothing.
    TTaskDataSource bare(store, TTaskDataSource::TaskMode, nullptr);
    bare.SetWatching(false);
    bare.Reload();
    // Only "Weekly" is left, as "Other" was deleted above. Passing null for the schedules is
    // allowed and makes each row unscheduled.
    ASSERT_EQ(bare.Count(), 1);
    EXPECT_FALSE(bare.Row(0).Scheduled);
    bare.DeleteSchedule("Weekly");
}

TEST_F(TaskRows, OnTheFolderSchedulerARenamedTaskKeepsItsJobAndServerWord)
{
    Save("Nightly", {"FS1"});
    Save("No server");
    // This scheduler keeps its jobs in a folder below the test's own, so the real adapter can be
    // tested without touching the jobs of the system.
    TWinScheduler scheduler(std::shared_ptr<scheduler::IJobScheduler>(
        scheduler::CreateFolderScheduler(dir.filePath("Scheduler"))));
    const QString executor = TaskExecutorPath();
    ASSERT_GE(scheduler.NewTaskJob(executor, "FS1", "Nightly"), 0);
    ASSERT_GE(scheduler.NewTaskJob(executor, "", "No server"), 0);
    // Has the same form of arguments but another executable, so it shows whether jobs are
    // recognised by the program they start and not by their parameters alone.
    ASSERT_GE(scheduler.NewTaskJob("/usr/bin/other", "FS1", "Other program"), 0);
    // Hides the fixture's recorded schedules, so this test works on the real jobs.
    TWinTaskSchedules schedules(scheduler);
    TTaskDataSource source(store, TTaskDataSource::TaskMode, &schedules);
    source.SetWatching(false);
    source.Reload();
    EXPECT_TRUE(source.Row(source.FindByName("Nightly")).Scheduled);
    EXPECT_TRUE(source.Row(source.FindByName("No server")).Scheduled) << "an empty server word and a blank in the name";
    EXPECT_FALSE(source.Row(source.FindByName("Nightly")).ScheduleText.isEmpty());

    ASSERT_TRUE(source.RenameTask(source.FindByName("Nightly"), "Every night"));
    ASSERT_TRUE(source.RenameTask(source.FindByName("No server"), "Still none"));
    // The renames went through the adapter, so the job list is read again before its parameters
    // are compared.
    scheduler.Refresh();
    QStringList parameters;
    for (int i = 0; i < scheduler.Count(); ++i)
        parameters << scheduler.GetParameters(i);
    parameters.sort();
    // The parameters are "/S", a blank, the server word, a blank and the rest as task name. An
    // empty server word therefore leaves two blanks in a row, and the rename must keep both, or
    // "Still" would be read as the server. The other program's job is unchanged.
    EXPECT_EQ(parameters, (QStringList{"/S  Still none", "/S FS1 Every night", "/S FS1 Other program"}));

    // The quick-task lookup compares exactly; another program's job is none.
    EXPECT_GE(FindQuickTaskJob(scheduler, "Every night"), 0);
    // Unlike the recorded schedules above, this lookup respects letter case.
    EXPECT_EQ(FindQuickTaskJob(scheduler, "every night"), -1);
    EXPECT_EQ(FindQuickTaskJob(scheduler, "Other program"), -1);

    source.DeleteTask(source.FindByName("Every night"));
    scheduler.Refresh();
    // Three jobs were made and one went with its task, which leaves the renamed one and the other
    // program's.
    EXPECT_EQ(scheduler.Count(), 2);
    EXPECT_EQ(RenamedJobParameters("/S SRV Old", "New"), "/S SRV New");
    // When the old parameters end after the server word, the new name is added behind it.
    EXPECT_EQ(RenamedJobParameters("/S SRV", "New"), "/S SRV New");
}

// Waits for the stand-in executor's record of its arguments.
QStringList Recorded(const QString& record)
{
    QFile file(record);
    // On a timeout the marker is returned in place of arguments, so the caller's comparison fails
    // with a readable value.
    if (!testsupport::waitUntil([&] { return file.exists() && file.size() > 0; }, 5000))
        return QStringList{"<nothing>"};
    // The condition is never true, so this is a plain pause. The file may have been seen after its
    // first bytes, and the pause gives the writer time to finish.
    testsupport::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    file.close();
    // Removed so that the next call waits for a new record and does not read this one again.
    file.remove();
    // The final line break leaves one empty piece after the split, and only that one is dropped. A
    // record of an empty line, "/W" and "WorkTask1" keeps its first piece, which is the empty
    // server argument.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TEST_F(TaskRows, AQuickTaskIsSavedScheduledListedAndRunAOneTimeTaskGoesToWork)
{
    const QString record = dir.filePath("argv.txt");
    // Set before a task is run, because the executor receives the environment as it is when it
    // starts.
    qputenv("KAL_TASK_RECORD", QFile::encodeName(record));
    const QString standin = testsupport::helperPath("task_executor_standin");
    TTaskBase tasks(store.Folder(), false, standin);
    TTaskBase work(dir.filePath("WORK"), true, standin);
    QStringList calls;
    TQuickTaskHooks hooks;
    hooks.Schedule = [&](const QString& name) { calls << "schedule " + name; };
    hooks.OnAdded = [&](TTaskObject& task) { calls << "added " + task.Name(); };
    hooks.PrimaryServer = [] { return QStringLiteral("FS1"); };

    TTaskCommand quick;
    quick.SetName("Check modules");
    quick.ConfirmRun = true;
    EXPECT_EQ(StoreQuickTask(quick, {true, true, true}, tasks, work, hooks), "Check modules");
    // The schedule hook runs before the added hook, so whoever hears of the new task can already
    // find its job.
    EXPECT_EQ(calls, (QStringList{"schedule Check modules", "added Check modules"}));
    EXPECT_EQ(Recorded(record), (QStringList{"FS1", "Check modules"}));
    auto saved = tasks.LoadTask("Check modules");
    EXPECT_FALSE(saved->OneTime);
    EXPECT_TRUE(saved->ConfirmRun);

    // One-time tasks take the first free WORK name, lose the confirmation
    // and run from WORK; without a primary connection the server word is
    // an empty argument.
    hooks.PrimaryServer = [] { return QString(); };
    QDir().mkpath(work.Folder());
    // Occupies the first WORK name, so the next task must move on to "WorkTask1".
    TTaskCommand taken;
    taken.SetName("WorkTask");
    work.SaveTask(taken);
    calls.clear();
    TTaskCommand once;
    once.SetName("Once");
    once.ConfirmRun = true;
    // The returned name is the one the task was stored under, not the "Once" it came with. Neither
    // hook is called for it, though it is still run.
    EXPECT_EQ(StoreQuickTask(once, {false, false, true}, tasks, work, hooks), "WorkTask1");
    EXPECT_TRUE(calls.isEmpty());
    // The extra "/W" stands between the server word and the name and is absent from the run out of
    // TASKS above.
    EXPECT_EQ(Recorded(record), (QStringList{"", "/W", "WorkTask1"}));
    auto oneTime = work.LoadTask("WorkTask1");
    EXPECT_TRUE(oneTime->OneTime);
    EXPECT_FALSE(oneTime->ConfirmRun);
    EXPECT_FALSE(QFileInfo::exists(TTaskBase::MakeTaskFileName(tasks.Folder(), "Once")));
}

} // namespace
