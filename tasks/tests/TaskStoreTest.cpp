// The task store's names and operations, the variables a task expands, and
// the executor program started with its arguments (a stand-in records them).
#include "platform/Paths.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskClearConn.h"
#include "tasks/TaskCommand.h"
#include "tasks/TaskExecutor.h"
#include "tasks/TaskRegistry.h"
#include "testsupport/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

class TaskStores : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTaskKinds();
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(store.Folder());
    }
    void Touch(const QString& file)
    {
        QFile f(store.Folder() + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir dir;
    TTaskBase store{dir.filePath("TASKS")};
};

TEST_F(TaskStores, NamesListedFreeNamesAndHiddenTasks)
{
    EXPECT_EQ(store.GetFreeTaskName(), "WorkTask");
    Touch("WorkTask.tsk");
    Touch("WorkTask1.tsk");
    EXPECT_EQ(store.GetFreeTaskName(), "WorkTask2");
    Touch("a.b.tsk");
    Touch(".hidden.tsk");
    Touch(".tsk");
    Touch("notes.txt");
    Touch("UPPER.TSK");
    QDir(store.Folder()).mkdir("folder.tsk");
    // Only regular files ending in lower-case .tsk with something before it are listed, and a
    // leading dot hides them. Just the last suffix is cut, which leaves a.b. The order ignores
    // letter case: by character code, W would come before a.
    EXPECT_EQ(store.GetTaskNames(), (QStringList{"a.b", "WorkTask", "WorkTask1"}));

    // A hidden task is stored and loaded like any other, only not listed.
    TTaskCommand hidden;
    hidden.SetName(".quiet");
    store.SaveTask(hidden);
    EXPECT_FALSE(store.GetTaskNames().contains(".quiet"));
    EXPECT_EQ(store.LoadTask(".quiet")->Id(), hidden.Id());

    // Rename and delete; a rename never replaces another task.
    EXPECT_TRUE(store.RenameTask(".quiet", "Loud"));
    // A taken target or an absent task gives false, while an invalid name raises, as the next test
    // shows.
    EXPECT_FALSE(store.RenameTask("Loud", "WorkTask"));
    EXPECT_TRUE(store.DeleteTask("Loud"));
    EXPECT_FALSE(store.DeleteTask("Loud"));
    EXPECT_EQ(store.GetTaskNames(), (QStringList{"a.b", "WorkTask", "WorkTask1"}));

    // The process-wide stores live under the data folder.
    EXPECT_EQ(TaskStore().Folder(), platform::paths::dataFolder() + "/TASKS");
    EXPECT_EQ(WorkStore().Folder(), platform::paths::dataFolder() + "/WORK");
    EXPECT_TRUE(WorkStore().IsWorkStore());
    EXPECT_EQ(TaskStore().ExecutorProgram(), platform::paths::programFolder() + "/kltsk");
}

TEST_F(TaskStores, NamesThatLeaveTheStoreAreRefusedEverywhere)
{
    // A file outside the store that a bad name would reach.
    QFile outside(dir.filePath("x.tsk"));
    // The store is the TASKS folder beside this file, so ../x would lead to it.
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    TTaskCommand task;
    const QString names[] = {"", ".", "..", "../x", "a/b", "a\\b", "line\nbreak", QString("tab\there"), QString(QChar(0x7F))};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        task.SetName(name);
        // True only for an Exception with exactly this message. A call that returns normally gives
        // false, and another type of exception leaves the test.
        auto refused = [](const std::function<void()>& call) {
            try {
                call();
            } catch (const Exception& e) {
                return e.message() == "Invalid task name";
            }
            return false;
        };
        EXPECT_FALSE(TTaskBase::IsValidTaskName(name));
        EXPECT_TRUE(refused([&] { store.SaveTask(task); }));
        EXPECT_TRUE(refused([&] { store.LoadTask(name); }));
        EXPECT_TRUE(refused([&] { store.DeleteTask(name); }));
        EXPECT_TRUE(refused([&] { store.RenameTask(name, "ok"); }));
        // No task ok exists, so the refusal has to come from checking the new name and not from
        // looking for the file.
        EXPECT_TRUE(refused([&] { store.RenameTask("ok", name); }));
        EXPECT_TRUE(refused([&] { store.RunTask(name, {}); }));
        EXPECT_TRUE(refused([&] { store.RunTaskOn("FS1", name); }));
    }
    EXPECT_TRUE(outside.exists());
    EXPECT_TRUE(QDir(store.Folder()).entryList(QDir::Files).isEmpty());
    for (const char* good : {"a.b", ".hidden", "Nightly \"backup\"", "T\u00e4sk"})
        EXPECT_TRUE(TTaskBase::IsValidTaskName(QString::fromUtf8(good))) << good;
}

TEST_F(TaskStores, SavingReplacesTheFileWhole)
{
    TTaskClearConn task;
    task.SetName("Clear");
    task.Patterns = {"J*"};
    store.SaveTask(task);
    task.Patterns = {"A*", "B*"};
    store.SaveTask(task);
    EXPECT_EQ(static_cast<TTaskClearConn&>(*store.LoadTask("Clear")).Patterns, (QStringList{"A*", "B*"}));
    // Hidden files are included so that a leftover temporary file with a leading dot would show
    // too.
    EXPECT_EQ(QDir(store.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Clear.tsk"}) << "no temporary file left";

    // A store whose folder cannot be made raises and writes nothing.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TTaskBase blocked(dir.filePath("blocked/TASKS"));
    EXPECT_ANY_THROW(blocked.SaveTask(task));
}

TEST_F(TaskStores, TheExecutorStartsWithEachSwitchAndValueAsOneArgument)
{
    const QString record = dir.filePath("argv.txt");
    qputenv("KAL_TASK_RECORD", QFile::encodeName(record));
    auto recorded = [&] {
        QFile file(record);
        // The record may appear after the start has returned, so it is polled for up to 5000 ms.
        // On a timeout the marker below makes the comparison fail.
        if (!testsupport::waitUntil([&] { return file.exists() && file.size() > 0; }, 5000))
            return QStringList{"<nothing>"};
        testsupport::waitUntil([] { return false; }, 100);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        // Drops the empty piece after the last line break; an empty argument would vanish with it.
        lines.removeAll(QString());
        file.close();
        // Removed so that the next case waits for its own record.
        file.remove();
        return lines;
    };
    const QString standin = testsupport::helperPath("task_executor_standin");
    TTaskBase tasks(dir.filePath("TASKS"), false, standin);
    TTaskBase work(dir.filePath("WORK"), true, standin);
    struct Case {
        std::function<bool()> run;
        QStringList expected;
    };
    // /servers is left out when the list is empty, and names are joined by commas. /W marks the
    // work store. RunTaskOn uses another form: the servers first, no /E and no /name.
    // RunTaskExecutor passes its list on unchanged.
    const Case cases[] = {
        {[&] { return tasks.RunTask("Backup", {"SRV1", "SRV2"}); }, {"/E", "/name", "Backup", "/servers", "SRV1,SRV2"}},
        {[&] { return tasks.RunTask("Nightly \"backup\" check", {}); }, {"/E", "/name", "Nightly \"backup\" check"}},
        {[&] { return work.RunTask("WorkTask3", {"FS1"}); }, {"/E", "/W", "/name", "WorkTask3", "/servers", "FS1"}},
        {[&] { return work.RunTaskOn("SRV1", "WorkTask3"); }, {"SRV1", "/W", "WorkTask3"}},
        {[&] { return tasks.RunTaskOn("SRV1,SRV2", "Two words"); }, {"SRV1,SRV2", "Two words"}},
        {[&] { return tasks.RunTaskExecutor({"-x", "a b"}); }, {"-x", "a b"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.run());
        EXPECT_EQ(recorded(), c.expected);
    }
    TTaskBase missing(dir.filePath("TASKS"), false, dir.filePath("no-such-program"));
    EXPECT_FALSE(missing.RunTask("Backup", {}));
}

// A kind that only reports, so the variables and the status lines are seen
// without a server.
class TReportingTask : public TTaskObject {
public:
    std::int32_t TaskTypeId() const override { return 999; }
    void RunOnServer(const QString& serverName, TTaskExecutor* executor) override
    {
        // This call ties the task to the executor; without it $Server would not resolve and the
        // report would go nowhere.
        TTaskObject::RunOnServer(serverName, executor);
        ReportStatus(ExpandText("first on $Server"));
    }
};

TEST(TaskVariables, TextsExpandAsTheExecutorAnswers)
{
    auto executor = TExThread::Create<TTaskExecutor>();
    executor->SetCurrentServer("SRV1");
    const QString runPath = platform::paths::programFolder() + "/";
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    TReportingTask task;
    struct Case {
        QString text;
        QString expected;
    };
    // A name is matched without regard to case; an unknown one loses its $. A $ right after a
    // variable stays as text, so in $Server$Date only the server is replaced. $$ gives one $, and
    // a $ at the end is kept. Space around the whole text is trimmed, while line breaks inside
    // stay.
    const Case cases[] = {
        {"Copy $RunPath\\x.nlm to $Server", "Copy " + runPath + "\\x.nlm to SRV1"},
        {"$Path", "Path"},
        {"$$5", "$5"},
        {"100$", "100$"},
        {"$Server$Date", "SRV1$Date"},
        {"${Server}", "{Server}"},
        {"$server.$SERVER", "SRV1.SRV1"},
        {"on $Date", "on " + today},
        {"$Unknown-x", "Unknown-x"},
        {"  $Server \r\n", "SRV1"},
        {"$Server\r\n$Server", "SRV1\r\nSRV1"},
    };
    // Outside a run nothing resolves.
    EXPECT_EQ(task.ExpandText("$Server"), "Server");
    // The task stays tied to the executor after the run, which is why the cases can be expanded
    // afterwards.
    task.RunOnServer("SRV1", executor.get());
    for (const Case& c : cases)
        EXPECT_EQ(task.ExpandText(c.text), c.expected) << c.text.toStdString();
    QStringList lines{"$Server", "$Date$"};
    task.ExpandLines(lines);
    EXPECT_EQ(lines, (QStringList{"SRV1", today + "$"}));
}

TEST(TaskVariables, StatusLinesReachTheMainThreadInOrder)
{
    auto executor = TExThread::Create<TTaskExecutor>();
    QStringList seen;
    bool onMain = true;
    const auto mainId = std::this_thread::get_id();
    // Plain variables are enough here as long as the call comes on the main thread; onMain stays
    // false once a call comes from elsewhere.
    executor->OnStatus = [&](const QString& text) {
        onMain = onMain && std::this_thread::get_id() == mainId;
        seen << text;
    };
    TReportingTask task;
    std::atomic<bool> done{false};
    executor->SetCurrentServer("SRV2");
    std::thread worker([&] {
        task.RunOnServer("SRV2", executor.get());
        task.ReportStatus("last");
        done = true;
    });
    // The main thread has to take the status calls during this wait, because join blocks it.
    testsupport::waitUntil([&] { return done.load(); }, 10000);
    worker.join();
    EXPECT_EQ(seen, (QStringList{"first on SRV2", "last"}));
    EXPECT_EQ(executor->StatusText(), "last");
    EXPECT_TRUE(onMain);
    // Without an executor a report goes nowhere.
    TReportingTask alone;
    alone.ReportStatus("nowhere");
}

} // namespace
