// The real kltsk against the real simulator, with the test's private data
// folder: loading failures, a Command task on a library-road and an
// agent-road server, and a scheduler job that logs in with the stored
// task login and ends by itself.
#include "platform/Paths.h"
#include "foundation/scheduler/JobScheduler.h"
#include "taskexec/TaskConnections.h"
#include "tasks/NWLoginSecrets.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskCommand.h"
#include "tasks/TaskRegistry.h"
#include "tasks/WinScheduler.h"
#include "testsupport/SimConsole.h"
#include "testsupport/SimEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Registered while globals are initialised, before the tests start. GoogleTest owns the
// environment and deletes it, so nothing here may.
[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

const QString KltskPath = QStringLiteral(KAL_KLTSK_PATH);

// A status of -1 means a run without a normal exit, which no expected status in these tests
// equals.
struct KltskRun {
    int status = -1;
    QString errors;
};

// Blocks until the program ends. After a timeout it kills the program and waits again, so that the
// QProcess is not destroyed with a running child. A program that cannot be started gives the same
// marker, since the wait fails then too.
KltskRun RunKltsk(const QStringList& arguments)
{
    QProcess process;
    process.start(KltskPath, arguments);
    KltskRun run;
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        run.errors = "<did not end>";
        return run;
    }
    // An exit code means something only after a normal exit, so a crash is reported as -1.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QStringList LogTexts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {"<missing " + path + ">"};
    QStringList texts;
    // Drops the text up to the first " - " and keeps later ones: "time - a - b" gives "a - b". A
    // line without the separator gives an empty text.
    for (const QString& line : QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts))
        texts << line.section(" - ", 1, -1);
    return texts;
}

class Kltsk : public ::testing::Test {
protected:
    // Runs before each test, so the registration is repeated when both tests share a process.
    void SetUp() override { RegisterTaskKinds(); }
    QString Tasks() const { return platform::paths::dataFolder() + "/TASKS"; }
};

TEST_F(Kltsk, TasksThatCannotLoadEndWithStatusOneAndTheirReason)
{
    TTaskBase store(Tasks());
    // Opening a file for writing does not create its folder, so the folder has to exist first.
    QDir().mkpath(Tasks());
    QFile damaged(Tasks() + "/Broken.tsk");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x01\x02\x03\x04\x05\x06\x07\x08");
    // Closing writes out the buffered bytes, so that the other process finds them in the file.
    damaged.close();

    // The task named here is the damaged one, yet the run ends with 0 and no message: a lone
    // parameter does not get as far as loading it.
    const KltskRun lone = RunKltsk({"Broken"});
    EXPECT_EQ(lone.status, 0) << "one parameter starts nothing";
    EXPECT_EQ(lone.errors, "");
    // The first word is the server and the rest are joined with blanks into one name, which the
    // message has to quote whole.
    const KltskRun missing = RunKltsk({"FS1", "No", "such", "task"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.errors.contains("\"No such task\"")) << missing.errors.toStdString();
    const KltskRun broken = RunKltsk({"/E", "/name", "Broken", "/servers", "FS1"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_TRUE(broken.errors.contains("Invalid task file signature")) << broken.errors.toStdString();
    EXPECT_EQ(QDir(Tasks()).entryList({"*.tlg"}), QStringList()) << "no run, no log";
}

TEST_F(Kltsk, ACommandTaskRunsOnItsServersAndTheSchedulerRunsItSilently)
{
    TTaskBase store(Tasks());
    TTaskCommand task;
    task.SetName("T");
    task.SetId("{KLTSK-END-TO-END}");
    task.Commands = {"ECHO $Server"};
    // Differs on purpose from the servers on the command line below: the log names FS1 and LEGACY
    // and not APPS, so the servers given at the start replace the stored ones.
    task.Servers = {"APPS"};
    task.ServerSelection = TServerSelection::GivenAtStart;
    task.ActiveServerOnly = false;
    // RunKltsk waits for the process to end, so the interactive run must not leave its window
    // open.
    task.CloseWindowAfterRun = true;
    store.SaveTask(task);

    // Interactive: the command line's servers; FS1 by the library, LEGACY through the agent.
    const std::uint32_t fs1 = testsupport::SimConsoleSize("FS1"), legacy = testsupport::SimConsoleSize("LEGACY");
    const KltskRun run = RunKltsk({"/E", "/name", "T", "/servers", "FS1,LEGACY"});
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    // The sizes taken before the run mark where its output begins, so commands sent to these
    // consoles earlier do not count.
    EXPECT_EQ(testsupport::SimConsoleCommands("FS1", fs1), QStringList{"ECHO FS1"});
    EXPECT_EQ(testsupport::SimConsoleCommands("LEGACY", legacy), QStringList{"ECHO LEGACY"});
    // The servers are worked through one after another in the order given, and the closing line
    // comes once for the whole task.
    EXPECT_EQ(LogTexts(Tasks() + "/T.tlg"),
              (QStringList{"Authenticating to server FS1", "Starting task on server FS1", "Executing: ECHO FS1",
                           "Console command(s) executed", "Authenticating to server LEGACY",
                           "Starting task on server LEGACY", "Executing: ECHO LEGACY",
                           "Console command(s) executed", "Task finished."}))
        << LogTexts(Tasks() + "/T.tlg").join("|").toStdString();

    // A job for T on APPS, which the workstation is not attached to.
    EXPECT_FALSE(TNWTaskConnections().AttachedServers().contains("APPS"));
    // The login is stored under the task's id and not its name, so the started process finds it
    // through the id saved with the task.
    TNWLoginSecrets secrets;
    secrets.SetTaskId(task.Id());
    secrets.Tree = "CORP_TREE";
    secrets.User = "admin.corp";
    secrets.Password = "Kalmora-Admin1";
    ASSERT_TRUE(secrets.Save());
    // Shared with the TWinScheduler below: jobs are created through that one, while the test makes
    // them due through this one.
    std::shared_ptr<scheduler::IJobScheduler> backend =
        scheduler::CreateFolderScheduler(platform::paths::dataFolder() + "/Scheduler");
    // Keeps the processes alive after the launcher returns; destroying a QProcess would kill its
    // program.
    std::vector<std::unique_ptr<QProcess>> started;
    backend->SetLauncher([&](const QString& program, const QStringList& arguments, const QString& folder) {
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(folder);
        // As a timer starts it: no session to draw on.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(name);
        // The folder and the environment have to be set before start, as a running process no
        // longer takes them over.
        process->setProcessEnvironment(environment);
        process->start(program, arguments);
        started.push_back(std::move(process));
    });
    TWinScheduler jobs(backend);
    ASSERT_GE(jobs.NewTaskJob(KltskPath, "APPS", "T"), 0);
    const std::uint32_t apps = testsupport::SimConsoleSize("APPS");
    // Hands the scheduler a time one day and two minutes ahead, so the job is due at once: at
    // 10:00 today it is asked about 10:02 tomorrow.
    EXPECT_EQ(backend->RunDueJobs(QDateTime::currentDateTime().addDays(1).addSecs(120)).size(), 1);
    ASSERT_EQ(started.size(), 1u);
    ASSERT_TRUE(started[0]->waitForFinished(90000)) << "the silent run ends by itself";
    EXPECT_EQ(started[0]->exitCode(), 0) << started[0]->readAllStandardError().toStdString();
    EXPECT_EQ(testsupport::SimConsoleCommands("APPS", apps), QStringList{"ECHO APPS"});
    // T.tlg was taken by the interactive run, so this run writes T1.tlg and the next one T2.tlg.
    EXPECT_EQ(LogTexts(Tasks() + "/T1.tlg"),
              (QStringList{"Authenticating to server APPS", "Starting task on server APPS", "Executing: ECHO APPS",
                           "Console command(s) executed", "Task finished."}))
        << LogTexts(Tasks() + "/T1.tlg").join("|").toStdString();

    // A wrong stored password: the line, and no password anywhere.
    secrets.Password = "Wrong-Password-9";
    ASSERT_TRUE(secrets.Save());
    // DeleteJob takes a position, so the list is refreshed first. The old job goes before the new
    // one is made, so that again exactly one is due.
    jobs.Refresh();
    jobs.DeleteJob(0);
    ASSERT_GE(jobs.NewTaskJob(KltskPath, "APPS", "T"), 0);
    EXPECT_EQ(backend->RunDueJobs(QDateTime::currentDateTime().addDays(1).addSecs(120)).size(), 1);
    ASSERT_EQ(started.size(), 2u);
    ASSERT_TRUE(started[1]->waitForFinished(90000));
    EXPECT_EQ(started[1]->exitCode(), 2) << "a failed login is no success";
    // The login fails before any server is tried, so the log has neither an authenticating line
    // nor a closing one.
    EXPECT_EQ(LogTexts(Tasks() + "/T2.tlg"),
              QStringList{"Failed to login to NDS. User admin.corp, Tree CORP_TREE, Server APPS"});
    for (const QString& name : QDir(Tasks()).entryList({"*.tlg"})) {
        QFile file(Tasks() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("Wrong-Password-9")) << name.toStdString();
    }
    // The error output of this run has not been read before, so the search covers all of it.
    EXPECT_FALSE(started[1]->readAllStandardError().contains("Wrong-Password-9"));
}

} // namespace
