// The console as a program choosing a server: against the real simulator
// of this test program and the monitor's stand-in, kltools lists the
// monitored servers on its no-connection page, and started for the 4.11
// server without the agent fills its window with the install page, whose
// "Continue..." loads KLAGENT there before the Connections page follows.
#include "console/app/tests/ConsoleProcess.h"
#include "shell/selection/tests/SelectionSim.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace consoletest;

class SelectionConsole : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.Prepare()) << folder.Error().toStdString();
        ASSERT_TRUE(folder.AddConsole(ConsoleKind::Probe));
        QJsonArray servers;
        int id = 0;
        for (const char* name : {"FS411", "FS650"}) {
            const QString server = QString::fromLatin1(name);
            servers.append(QJsonObject{{"id", ++id},
                                       {"name", server},
                                       {"tree", "SEL_TREE"},
                                       {"state", 3},
                                       {"info", id == 1 ? "Novell NetWare 4.11, SP9, Zurich" : "Novell NetWare 6.50"},
                                       {"connRef", int(FindConnRefByServer(server, true))}});
        }
        ASSERT_TRUE(folder.AddMonitor(QString::fromUtf8(QJsonDocument(QJsonObject{{"servers", servers}}).toJson())));
        QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    }
    void TearDown() override { folder.StopMonitor(); }

    std::vector<std::pair<QString, QString>> Environment() const
    {
        // The console works on this program's simulator, whose
        // workstation connections the stand-in's list names.
        return {{QStringLiteral("KALMORA_NWSIM"), qEnvironmentVariable("KALMORA_NWSIM")},
                {QStringLiteral("KLTOOLS_PROBE_NLMS"), seltest::ShareFolder()},
                {QStringLiteral("KLTOOLS_PROBE_SELECTION"), QStringLiteral(KAL_SCREENSHOT_DIR)}};
    }

    seltest::AgentCatalogue catalogue;
    ProgramFolder folder;
};

TEST_F(SelectionConsole, TheNoConnectionPageListsTheMonitoredServers)
{
    QFile::remove(QStringLiteral(KAL_SCREENSHOT_DIR "/noconns.png"));
    ConsoleRun console(folder, {}, Environment());
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("No-connection page: FS411 FS650"), 30000)) << console.Output().toStdString();
    const QImage picture(QStringLiteral(KAL_SCREENSHOT_DIR "/noconns.png"));
    EXPECT_FALSE(picture.isNull());
    console.Close();
    EXPECT_TRUE(console.WaitForEnd(20000));
}

TEST_F(SelectionConsole, TheInstallPageLoadsTheAgentAndTheConnectionsPageFollows)
{
    const ConnRef fs411 = seltest::Connection(QStringLiteral("FS411"));
    ASSERT_FALSE(NlmMgr().IsNlmLoaded(fs411, QStringLiteral("KLAGENT"), true));
    QFile::remove(QStringLiteral(KAL_SCREENSHOT_DIR "/install.png"));
    ConsoleRun console(folder, {QStringLiteral("FS411")}, Environment());
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Install page shown: Server: FS411"), 30000))
        << console.Output().toStdString();
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Page after install: 2 FS411"), 30000)) << console.Output().toStdString();
    EXPECT_TRUE(NlmMgr().IsNlmLoaded(fs411, QStringLiteral("KLAGENT"), true)) << "the agent's services appear";
    EXPECT_TRUE(folder.WaitForCalls(QStringLiteral("34 FS411 0"), 1, 5000)) << "the never-load setting is written";
    EXPECT_FALSE(console.Output().contains(QStringLiteral("MessageBox"))) << console.Output().toStdString();
    EXPECT_FALSE(QImage(QStringLiteral(KAL_SCREENSHOT_DIR "/install.png")).isNull());
    console.Close();
    EXPECT_TRUE(console.WaitForEnd(20000));
}

} // namespace
