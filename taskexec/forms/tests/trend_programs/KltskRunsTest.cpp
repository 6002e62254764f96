// The real kltsk as a user meets it against the simulator: a scheduled
// (silent) run that ends without a complaint about its thread, the
// console's answers in the task log, and an interactive run whose list
// names a server nobody knows.
#include "platform/Paths.h"
#include "netware/client/ServerMgmtClient.h"
#include "tasks/NWLoginSecrets.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskCommand.h"
#include "tasks/TaskRegistry.h"
#include "testsupport/SimConsole.h"
#include "testsupport/SimEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

struct KltskRun {
    int status = -1;
    QString errors;
};

KltskRun RunKltsk(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(KAL_KLTSK_PATH), arguments);
    KltskRun run;
    // A window left waiting for an answer (a login box) never ends the run.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.errors = "<did not end>";
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The texts of the log's lines, each stamped "<date time> - ".
QStringList LogTexts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {"<missing " + path + ">"};
    QStringList texts;
    for (const QString& line : QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.contains(" - ")) << "unstamped: " << line.toStdString();
        texts << line.section(" - ", 1, -1);
    }
    return texts;
}

class KltskAsAUserMeetsIt : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTaskKinds();
        QDir().mkpath(Tasks());
    }
    QString Tasks() const { return platform::paths::dataFolder() + "/TASKS"; }

    void SaveCommandTask(const QString& name, const QStringList& servers,
                         const QStringList& commands = {"ECHO $Server"})
    {
        TTaskBase store(Tasks());
        TTaskCommand task;
        task.SetName(name);
        task.SetId("{KLTSK-" + name.toUpper() + "}");
        task.Commands = commands;
        task.Servers = servers;
        task.ServerSelection = TServerSelection::GivenAtStart;
        task.ActiveServerOnly = false;
        task.CloseWindowAfterRun = true;
        store.SaveTask(task);
        taskId = task.Id();
    }

    QString taskId;
};

TEST_F(KltskAsAUserMeetsIt, ASilentRunEndsItsThreadCleanly)
{
    SaveCommandTask("Nightly", {"FS1"});
    TNWLoginSecrets secrets;
    secrets.SetTaskId(taskId);
    secrets.Tree = "CORP_TREE";
    secrets.User = "admin.corp";
    secrets.Password = "Kalmora-Admin1";
    ASSERT_TRUE(secrets.Save());

    // The thread leaves its last call to the window while the window goes;
    // before that was waited for, about one run in twenty complained.
    for (int run = 0; run < 40; ++run) {
        const std::uint32_t fs1 = testsupport::SimConsoleSize("FS1");
        const KltskRun silent = RunKltsk({"/S", "FS1", "Nightly"});
        EXPECT_EQ(silent.status, 0) << silent.errors.toStdString();
        EXPECT_FALSE(silent.errors.contains("Destroying thread being synchronized")) << silent.errors.toStdString();
        EXPECT_FALSE(silent.errors.contains("TTaskExecutor")) << silent.errors.toStdString();
        EXPECT_EQ(testsupport::SimConsoleCommands("FS1", fs1), QStringList{"ECHO FS1"});
        const QString log = Tasks() + (run == 0 ? QString("/Nightly.tlg") : QString("/Nightly%1.tlg").arg(run));
        EXPECT_EQ(LogTexts(log), (QStringList{"Authenticating to server FS1", "Starting task on server FS1",
                                              "Executing: ECHO FS1", "Console command(s) executed", "Task finished."}))
            << LogTexts(log).join("|").toStdString();
    }
}

TEST_F(KltskAsAUserMeetsIt, TheConsolesAnswersGoIntoTheTaskLog)
{
    // The search paths as FS1's console lists them now: one line each.
    QString listed;
    ASSERT_EQ(nwclient::SimRunConsoleCommand("FS1", "SEARCH", listed), 0);
    const QStringList paths = listed.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(paths.isEmpty());

    SaveCommandTask("Answers", {"FS1"}, {"ECHO $Server", "LOAD NOSUCHMOD", "SEARCH"});
    const std::uint32_t fs1 = testsupport::SimConsoleSize("FS1");
    const KltskRun run = RunKltsk({"/E", "/name", "Answers", "/servers", "FS1"});
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_EQ(testsupport::SimConsoleCommands("FS1", fs1), (QStringList{"ECHO FS1", "LOAD NOSUCHMOD", "SEARCH"}));
    const QStringList expected = QStringList{"Authenticating to server FS1", "Starting task on server FS1",
                                             "Executing: ECHO FS1", "LOAD NOSUCHMOD", "SEARCH",
                                             "Unable to find load file NOSUCHMOD.NLM"}
                                 + paths + QStringList{"Console command(s) executed", "Task finished."};
    EXPECT_EQ(LogTexts(Tasks() + "/Answers.tlg"), expected) << LogTexts(Tasks() + "/Answers.tlg").join("|").toStdString();
}

TEST_F(KltskAsAUserMeetsIt, AnUnknownServerIsLoggedWithoutALoginWindow)
{
    SaveCommandTask("Unknown", {});
    const std::uint32_t fs1 = testsupport::SimConsoleSize("FS1");
    // A login window would wait for an answer: the run would not end.
    const KltskRun run = RunKltsk({"/E", "/name", "Unknown", "/servers", "FS1,NOSUCH(3)"});
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_EQ(testsupport::SimConsoleCommands("FS1", fs1), QStringList{"ECHO FS1"}) << "the known server still runs";
    EXPECT_EQ(LogTexts(Tasks() + "/Unknown.tlg"),
              (QStringList{"Authenticating to server FS1", "Starting task on server FS1", "Executing: ECHO FS1",
                           "Console command(s) executed", "Authenticating to server NOSUCH",
                           "Can't connect to server: NOSUCH", "NO_SERVER_ERROR (8847)",
                           "Can't perform task on server NOSUCH. Server is not connected.", "Task finished."}))
        << LogTexts(Tasks() + "/Unknown.tlg").join("|").toStdString();
}

} // namespace
