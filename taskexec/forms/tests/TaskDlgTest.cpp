// kltsk's window on a stand-in of the workstation's connections: the run
// loop's lines, Abort, closing while running, the questions, the server
// dialog, the silent login and the end of report and WORK runs.
#include "taskexec/ReportKinds.h"
#include "taskexec/forms/TaskDlg.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskObject.h"
#include "tasks/TaskRegistry.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

// SetUp registers TProbeTask under this id, so a task saved with it is loaded as a TProbeTask
// again.
constexpr std::int32_t ProbeKind = 9901;

// A kind that records its servers; it can hold a run until released and
// throw on a server named "BOOM".
class TProbeTask : public TTaskObject {
public:
    std::int32_t TaskTypeId() const override { return ProbeKind; }
    // "BOOM" throws before it is recorded, so Ran holds only servers that got past that point.
    // Recording comes before the wait, which lets a test wait for a non-empty Ran and know that
    // the run is now held inside a server.
    void RunOnServer(const QString& server, TTaskExecutor* executor) override
    {
        TTaskObject::RunOnServer(server, executor);
        if (server == "BOOM")
            throw std::runtime_error("The server went away");
        Ran().push_back(server);
        // Goes on until a test sets Hold to false; a test that holds a run must release it before
        // waiting for the end.
        while (Hold().load())
            QThread::msleep(2);
    }
    // Static because the window runs a task object it loaded itself, not the one the test saved,
    // so the test has no other way to reach the record.
    static std::vector<QString>& Ran()
    {
        static std::vector<QString> ran;
        return ran;
    }
    // Atomic because the test's thread changes it while the run's thread is reading it.
    static std::atomic<bool>& Hold()
    {
        static std::atomic<bool> hold{false};
        return hold;
    }
};

// Answers from lists the test fills in and records what it was asked. Neither Connect nor LoginAs
// adds to attached, so a server logged in to here still does not count as attached.
class FakeConnections : public ITaskConnections {
public:
    QStringList attached;
    QStringList reachable;
    QStringList connects;
    QStringList loginsAs;
    std::int32_t loginCode = 0;
    int logouts = 0;

    QStringList AttachedServers() override { return attached; }
    bool Connect(const QString& server, QString&) override
    {
        // Noted before the answer is known, so failed attempts are in the list too.
        connects << server;
        return reachable.contains(server);
    }
    std::int32_t LoginAs(const QString& server, const QString& tree, const QString& user, const QString& password) override
    {
        // One string per login, so a test can compare server, tree, user and password at once.
        loginsAs << QStringList{server, tree, user, password}.join("|");
        return loginCode;
    }
    void Logout() override { ++logouts; }
};

class TaskWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static makes registration happen once, however many tests use the fixture.
        static bool registered = [] {
            RegisterExecutorReportKinds();
            RegisterTaskClass(ProbeKind, [] { return std::make_unique<TProbeTask>(); });
            return true;
        }();
        (void)registered;
        // Both are static and outlive a fixture. A Hold left true by an earlier test would keep
        // the next run from ending.
        TProbeTask::Ran().clear();
        TProbeTask::Hold() = false;
        services.Connections = connections;
        services.TaskStore = &tasks;
        services.WorkStore = &work;
        services.LogFolder = tasks.Folder();
        services.Confirm = [this](QWidget*, const QString& question) {
            questions << question;
            return answer;
        };
        // An empty chosen stands for Cancel. Appending one list to another joins their entries: an
        // offer of FS1 and LEGACY adds two strings to offered, and an offer of no servers adds
        // none.
        services.SelectServers = [this](QWidget*, QStringList& selected) {
            offered << selected;
            selected = chosen;
            return !chosen.isEmpty();
        };
        services.StoredLogin = [](const QString&, QString& tree, QString& user, QString& password) {
            tree = "CORP_TREE";
            user = "admin.corp";
            password = "Secret-1";
            return true;
        };
        // The empty string means the viewer started.
        services.StartViewer = [this](const QString& file) {
            viewed << file;
            return QString();
        };
        services.ShowError = [this](QWidget*, const QString& text) { errors << text; };
    }
    // Saves a new probe task, for all attached servers when the list is empty and for the given
    // list otherwise. The reference is good until the next Save, which replaces probe. Changes
    // made through it reach the store only after another SaveTask.
    TProbeTask& Save(const QString& name, const QStringList& servers, bool workStore = false)
    {
        probe = std::make_unique<TProbeTask>();
        probe->SetName(name);
        probe->Servers = servers;
        probe->ActiveServerOnly = false;
        probe->ServerSelection = servers.isEmpty() ? TServerSelection::AllAttached : TServerSelection::TaskList;
        (workStore ? work : tasks).SaveTask(*probe);
        return *probe;
    }
    // Loads, shows and begins in the order the window expects. Begin returns while the run is
    // still going, so a test must wait before it looks at the results; a refused run is already
    // finished here.
    std::unique_ptr<TTaskDlg> Open(const QStringList& arguments)
    {
        auto window = std::make_unique<TTaskDlg>(services);
        QString error;
        EXPECT_TRUE(window->Load(ParseTaskCommandLine(arguments), error)) << error.toStdString();
        window->show();
        window->Begin();
        return window;
    }
    // The memo's texts without their time stamps.
    static QStringList Texts(const TTaskDlg& window)
    {
        // Cuts at the first " - " only, so a message with the same characters in it stays whole.
        QStringList texts;
        for (const QString& line : window.MemoLines())
            texts << line.section(" - ", 1, -1);
        return texts;
    }
    static bool WaitFinished(const TTaskDlg& window) { return testsupport::waitUntil([&] { return window.Finished(); }); }

    // Must stay above the two stores: members are built in this order, and both stores take their
    // path from home. It is also destroyed after them.
    QTemporaryDir home;
    TTaskBase tasks{home.path() + "/TASKS"};
    TTaskBase work{home.path() + "/WORK", true};
    std::shared_ptr<FakeConnections> connections = std::make_shared<FakeConnections>();
    TTaskDlg::Services services;
    std::unique_ptr<TProbeTask> probe;
    QStringList questions, offered, chosen, viewed, errors;
    bool answer = true;
};

TEST_F(TaskWindow, TheRunLoopLogsEachServerAsItGoes)
{
    struct Case {
        const char* what;
        QStringList attached, servers;
        QStringList lines;
        QStringList ran;
    };
    // The third case also checks letter case: "fs1" in the list matches the attached "FS1". The
    // last two differ in how a run goes on: an unreachable GONE is skipped and APPS still runs,
    // while the exception at BOOM ends the run, so the second APPS is never started and "Task
    // finished." is not written.
    const Case cases[] = {
        {"nothing attached, no list", {}, {}, {"Task finished."}, {}},
        {"the attached servers", {"FS1", "LEGACY"}, {}, {"Starting task on server FS1", "Starting task on server LEGACY", "Task finished."}, {"FS1", "LEGACY"}},
        {"an attached server of the list needs no login", {"FS1"}, {"fs1"},
         {"Authenticating to server fs1", "Starting task on server fs1", "Task finished."}, {"fs1"}},
        {"a server nobody reaches", {}, {"GONE", "APPS"},
         {"Authenticating to server GONE", "Can't perform task on server GONE. Server is not connected.",
          "Authenticating to server APPS", "Starting task on server APPS", "Task finished."}, {"APPS"}},
        {"an exception ends the thread with its message", {}, {"APPS", "BOOM", "APPS"},
         {"Authenticating to server APPS", "Starting task on server APPS", "Authenticating to server BOOM",
          "Starting task on server BOOM", "The server went away"}, {"APPS"}},
    };
    // The same for every case. GONE is in neither list, which makes it the server nobody reaches.
    connections->reachable = {"APPS", "BOOM"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TProbeTask::Ran().clear();
        connections->attached = c.attached;
        connections->connects.clear();
        Save("Daily", c.servers);
        auto window = Open({"/E", "/name", "Daily"});
        ASSERT_TRUE(WaitFinished(*window));
        EXPECT_EQ(Texts(*window), c.lines);
        EXPECT_EQ(QStringList(TProbeTask::Ran().begin(), TProbeTask::Ran().end()), c.ran);
        // No server that was attached from the start may be connected to again, in whatever case
        // its name was written.
        for (const QString& server : c.attached)
            EXPECT_FALSE(connections->connects.contains(server, Qt::CaseInsensitive));
        EXPECT_EQ(window->CancelBtn->text(), "Close");
        EXPECT_EQ(window->lbStatus->text(), "Status: Terminated.");
        EXPECT_TRUE(window->isVisible()) << "without close-after-run the window stays";
        // Only the case with GONE and APPS has two servers, so one picture is saved.
        if (c.servers.size() == 2 && QDir().mkpath(KAL_SCREENSHOT_DIR))
            window->grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/kltsk-after-run.png"));
    }
    // Every run wrote a log of its own, the lines as the memo shows them.
    EXPECT_TRUE(QFile::exists(tasks.Folder() + "/Daily.tlg"));
    // Five runs of the same task give Daily.tlg and then numbered names up to Daily4.tlg; a
    // Daily5.tlg would mean a run had opened a second log.
    EXPECT_TRUE(QFile::exists(tasks.Folder() + "/Daily4.tlg"));
    EXPECT_FALSE(QFile::exists(tasks.Folder() + "/Daily5.tlg"));
}

// Both ways of walking the servers are tried with FS1 first. The run is held inside FS1, aborted
// there and then released: FS1 is completed, and nothing after it is started.
TEST_F(TaskWindow, AbortStopsBeforeTheNextServerOfEitherLoop)
{
    for (bool overList : {true, false}) {
        SCOPED_TRACE(overList ? "over the task's list" : "over the attached servers");
        TProbeTask::Ran().clear();
        // Set before the window opens, or the run could pass FS1 before Abort is clicked.
        TProbeTask::Hold() = true;
        connections->attached = {"FS1", "APPS", "LEGACY"};
        Save("Stop", overList ? QStringList{"FS1", "APPS"} : QStringList{});
        auto window = Open({"/E", "/name", "Stop"});
        // Abort has to fall inside a server, so the click waits until FS1 is recorded.
        ASSERT_TRUE(testsupport::waitUntil([] { return !TProbeTask::Ran().empty(); }));
        window->CancelBtn->click();
        EXPECT_FALSE(window->CancelBtn->isEnabled());
        EXPECT_EQ(window->lbStatus->text(), "Status: Waiting for termination...");
        TProbeTask::Hold() = false;
        ASSERT_TRUE(WaitFinished(*window));
        EXPECT_EQ(QStringList(TProbeTask::Ran().begin(), TProbeTask::Ran().end()), QStringList{"FS1"});
        EXPECT_FALSE(Texts(*window).contains("Task finished."));
        EXPECT_FALSE(Texts(*window).contains("Starting task on server APPS"));
        EXPECT_TRUE(window->Task()->Aborted());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->CancelBtn->text(), "Close");
        // The same button that aborted the run now closes the window.
        window->CancelBtn->click();
        EXPECT_FALSE(window->isVisible()) << "Close closes a finished window";
    }
}

TEST_F(TaskWindow, ClosingWhileRunningStopsTheRunAndClosesAtItsEnd)
{
    TProbeTask::Hold() = true;
    connections->attached = {"FS1", "APPS"};
    Save("Close", {});
    auto window = Open({"/E", "/name", "Close"});
    ASSERT_TRUE(testsupport::waitUntil([] { return !TProbeTask::Ran().empty(); }));
    window->close();
    EXPECT_TRUE(window->isVisible()) << "the first close only asks the run to stop";
    EXPECT_EQ(window->lbStatus->text(), "Status: Waiting for termination...");
    TProbeTask::Hold() = false;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window->isVisible(); }));
    // The run was asked to stop while FS1 was held, so APPS must not have been started.
    EXPECT_EQ(TProbeTask::Ran().size(), 1u);
    // By the time the window is gone, the run has logged out exactly once.
    EXPECT_EQ(connections->logouts, 1);
}

TEST_F(TaskWindow, TasksThatCannotBeLoadedNameTheReason)
{
    Save("Plain", {});
    QFile damaged(tasks.Folder() + "/Damaged.tsk");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("nonsense");
    damaged.close();
    struct Case {
        QStringList arguments;
        const char* reason;
    };
    // Each case fails for a reason of its own. The path "../TASKS/Plain" leads to a task that does
    // exist, so it is the form of the name that is refused. With /W the task is looked for in the
    // WORK store, while Plain was saved only in TASKS.
    const Case cases[] = {{{"FS1", "Missing"}, "Missing"},
                          {{"FS1", "Damaged"}, "Invalid task file signature"},
                          {{"/E", "/name", "../TASKS/Plain"}, "Invalid task name"},
                          {{"FS1", "/W", "Plain"}, "Plain"},
                          {{"/E", "/servers", "FS1"}, "No task name"}};
    for (const Case& c : cases) {
        TTaskDlg window(services);
        QString error;
        EXPECT_FALSE(window.Load(ParseTaskCommandLine(c.arguments), error));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    }
    EXPECT_EQ(QDir(tasks.Folder()).entryList({"*.tlg"}), QStringList()) << "no log without a run";
}

TEST_F(TaskWindow, QuestionsComeFirstAndARefusalStillEndsTheRun)
{
    TProbeTask& task = Save("Ask", {"FS1"}, true);
    task.ConfirmRun = true;
    // Saved again because ConfirmRun was set after Save had written the file.
    work.SaveTask(task);
    answer = false;
    auto window = Open({"FS1", "/W", "Ask"});
    EXPECT_EQ(questions, QStringList{"Do you want to execute task: Ask ?"});
    // No waiting is needed: the question is asked and refused inside Begin, so the run is over
    // when Open returns.
    EXPECT_EQ(Texts(*window), QStringList{"Execution aborted"});
    EXPECT_TRUE(window->Finished());
    EXPECT_FALSE(QFile::exists(work.Folder() + "/Ask.tsk")) << "a refused WORK task is deleted too";
    EXPECT_EQ(window->windowTitle(), "Distributing task...");

    // A refused report still files an empty date block and shows it.
    TReportOveralSpace report;
    report.SetName("Space");
    report.ConfirmRun = true;
    report.ActiveServerOnly = false;
    tasks.SaveTask(report);
    questions.clear();
    // Set before the report window is opened; it stays set for the rest of the test process.
    qputenv("KALMORA_HOME", home.path().toUtf8());
    auto reportWindow = Open({"FS1", "Space"});
    EXPECT_EQ(questions, QStringList{"Do you want to execute report: Space ?"});
    ASSERT_EQ(viewed.size(), 1);
    EXPECT_EQ(viewed[0], reportWindow->ReportFileName());
    QFile file(viewed[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The start and the end are compared separately because the date between them changes with
    // each run. The end shows that nothing was written inside the date block.
    EXPECT_TRUE(text.startsWith("<diskreport name=\"Space\" type=\"1000\" incremental=\"0\">\r\n<date value=\""));
    EXPECT_TRUE(text.endsWith("\">\r\n</date>\r\n</diskreport>\r\n")) << text.toStdString();
}

TEST_F(TaskWindow, ServersFromTheCommandLineOrTheDialog)
{
    // Save chooses TaskList because a server is given, so the mode is changed and saved again
    // below. OLD is there to show that the task's own list is not used.
    TProbeTask& task = Save("Pick", {"OLD"});
    task.ServerSelection = TServerSelection::GivenAtStart;
    tasks.SaveTask(task);
    connections->attached = {"FS1", "LEGACY"};

    // Mode 2 with servers on the command line: they replace the task's.
    auto window = Open({"/E", "/name", "Pick", "/servers", "LEGACY,FS1(2)"});
    ASSERT_TRUE(WaitFinished(*window));
    // The order is that of the command line, and the "(2)" after FS1 is not part of the name the
    // run gets.
    EXPECT_EQ(QStringList(TProbeTask::Ran().begin(), TProbeTask::Ran().end()), (QStringList{"LEGACY", "FS1"}));
    EXPECT_TRUE(offered.isEmpty());

    // Mode 2 without them: "Select servers", whose choice runs.
    TProbeTask::Ran().clear();
    chosen = {"FS1"};
    window = Open({"/E", "/name", "Pick"});
    ASSERT_TRUE(WaitFinished(*window));
    EXPECT_EQ(offered, QStringList{}) << "it starts with the command line's servers: none";
    // That FS1 alone ran shows the dialog's choice was used, neither OLD nor the attached LEGACY.
    EXPECT_EQ(QStringList(TProbeTask::Ran().begin(), TProbeTask::Ran().end()), QStringList{"FS1"});

    // The confirm-servers flag of a mode-0 task offers the attached servers; Cancel aborts.
    task.ServerSelection = TServerSelection::AllAttached;
    task.Servers.clear();
    task.ConfirmServerList = true;
    tasks.SaveTask(task);
    chosen.clear();
    window = Open({"/E", "/name", "Pick"});
    EXPECT_EQ(offered, (QStringList{"FS1", "LEGACY"}));
    EXPECT_EQ(Texts(*window), QStringList{"Execution aborted"});
}

TEST_F(TaskWindow, SilentRunsLogInWithTheStoredLoginAndEndByThemselves)
{
    Save("Night", {"APPS"});
    connections->reachable = {"APPS"};
    auto window = Open({"/S", "APPS", "Night"});
    // Checked without waiting: the login is made inside Begin, before the run starts.
    EXPECT_EQ(connections->loginsAs, QStringList{"APPS|CORP_TREE|admin.corp|Secret-1"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window->isVisible(); }));
    EXPECT_TRUE(connections->connects.isEmpty()) << "a silent run logs in to nothing else";
    EXPECT_EQ(QStringList(TProbeTask::Ran().begin(), TProbeTask::Ran().end()), QStringList{}) << "APPS is not attached";
    EXPECT_EQ(window->ExitStatus(), 0);

    // A refused login: the line names user, tree and server, never the password.
    connections->loginCode = -669;
    window = Open({"/S", "APPS", "Night"});
    EXPECT_EQ(Texts(*window), QStringList{"Failed to login to NDS. User admin.corp, Tree CORP_TREE, Server APPS"});
    EXPECT_EQ(window->ExitStatus(), 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window->isVisible(); }));
    // The window is hidden but not destroyed, so it can still name its log.
    QFile log(window->LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("Secret-1"));

    // No server named: the login fails the same way.
    window = Open({"/E", "/S", "/name", "Night"});
    // loginCode still refuses here. With no server on the command line the last part of the
    // message is empty, and the line ends with the blank after "Server".
    EXPECT_EQ(Texts(*window), QStringList{"Failed to login to NDS. User admin.corp, Tree CORP_TREE, Server "});
}

} // namespace
