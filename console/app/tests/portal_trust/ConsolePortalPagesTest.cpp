// The console's page that reads its modules' processor shares from a
// server's web portal, after the demo's
// set-up alone: the simulator's HTTPS portal with a CA made here, the real
// klmon watching FS1, the real kltsk making the CA the user's portal CA
// file (as scripts/run does), and the probe console (the program body of
// kltools) on FS1. The Running NLM List page fills "NLM Utilization" from
// the portal, and the Opened Files page closes a file another connection
// holds through the portal, the user answering its windows. Pictures go to
// the build folder (screenshots/portal_trust/).
#include "console/app/tests/ConsoleProcess.h"
#include "foundation/KlMonitor.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "testsupport/TestCertificates.h"

#include <csignal>

using namespace consoletest;

#ifdef KAL_KLMON_PATH

namespace {

class ConsolePortalPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates_.isValid());
        ASSERT_TRUE(testsupport::MakeTestCertificates(certificates_.path()));
        ASSERT_TRUE(folder_.Prepare({"--portal", "--portal-cert", certificates_.filePath("server.pem"), "--portal-key",
                                     certificates_.filePath("server.key")}))
            << folder_.Error().toStdString();
        ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
        ASSERT_TRUE(folder_.AddRealMonitor());
        qputenv("KALMORA_NWSIM", folder_.SimulatorEndpoint().toUtf8());
        QFile::remove(platform::NamedEvent::filePathFor(MonitorSyncEventName));
        monitorPid_ = platform::process::startProgram(folder_.Path(QStringLiteral("klmon")), {});
        ASSERT_GT(monitorPid_, 0);
        ASSERT_TRUE(platform::NamedEvent::createOrOpen(MonitorSyncEventName).wait(30000)) << "klmon did not get ready";
        // scripts/run's set-up: the demo's CA is the user's portal CA file,
        // and the monitor watches FS1 with the tree's login.
        QProcess kltsk;
        kltsk.start(QStringLiteral(KAL_KLTSK_PATH), {"/PortalCAFile", certificates_.filePath("test-ca.pem")});
        ASSERT_TRUE(kltsk.waitForFinished(60000));
        ASSERT_EQ(kltsk.exitCode(), 0) << kltsk.readAllStandardError().toStdString();
        ASSERT_TRUE(ConnectMonitorClient(client_, services_, {}, folder_.Path(QString())));
        ASSERT_TRUE(services_->StoreTreeLogin(QStringLiteral("DEMO_TREE"), QStringLiteral("admin"), QStringLiteral("corp"),
                                              QStringLiteral("Kalmora-Admin1")));
        IKlMonitorPtr server;
        ASSERT_TRUE(services_->FindOrAddServer(QStringLiteral("DEMO_TREE"), QStringLiteral("FS1"), server, true));
    }
    void TearDown() override
    {
        services_.reset();
        client_.reset();
        // Only the monitor this test started.
        if (monitorPid_ > 0) {
            ::kill(pid_t(monitorPid_), SIGTERM);
            if (!platform::process::waitForExit(monitorPid_, 15000))
                ::kill(pid_t(monitorPid_), SIGKILL);
            platform::process::waitForExit(monitorPid_, 5000);
        }
    }

    QTemporaryDir certificates_;
    ProgramFolder folder_;
    qint64 monitorPid_ = 0;
    std::shared_ptr<IRemoteClientEx> client_;
    std::shared_ptr<TRemoteKlClient> services_;
};

// The text after the first line that begins with the prefix.
QString After(const QString& output, const QString& prefix)
{
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    return {};
}

} // namespace

TEST_F(ConsolePortalPages, NlmUtilizationAndAForcedCloseWorkThroughTheTrustedPortal)
{
    const QString pictures = QStringLiteral(KAL_SCREENSHOT_DIR "/portal_trust");
    ConsoleRun console(folder_, {QStringLiteral("FS1")}, {{QStringLiteral("KLTOOLS_PROBE_PORTAL"), pictures}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Portal done"), 300000)) << console.Output().toStdString();
    const QString output = console.Output();
    EXPECT_FALSE(output.contains(QStringLiteral("Portal timeout"))) << output.toStdString();

    // A module's processor share, in tenths of a percent, from the portal.
    const QStringList utilization = After(output, QStringLiteral("Portal NLM utilization: ")).split(QLatin1Char(' '));
    ASSERT_EQ(utilization.size(), 2) << output.toStdString();
    EXPECT_TRUE(utilization[0].contains(QLatin1Char('.'))) << utilization[0].toStdString();
    EXPECT_GT(utilization[1].toInt(), 0) << output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pictures + "/nlm-utilization.png"));
    EXPECT_FALSE(output.contains(QStringLiteral("SSL certificate problem"))) << output.toStdString();

    // The forced close: the monitor's portal address and login for FS1,
    // the certificate checked against the user's CA file.
    EXPECT_EQ(After(output, QStringLiteral("Portal forced close: ")), QStringLiteral("closed")) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Portal forced close error"))) << output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pictures + "/forced-close.png"));

    console.Close();
    console.WaitForEnd(20000);
}

#endif
