// The demo's portal trust end to end, as scripts/run sets it up: the
// simulator's HTTPS portal with a CA made here, the real klmon watching
// FS1 in the background, the real kltsk making the CA the user's portal CA
// file, and the real kltools showing FS1. The programs run on a private X
// server; pictures of their windows, taken from outside, go to the build
// folder (screenshots/portal_trust/).
#include "console/app/tests/LocalUpdateCheck.h"
#include "counters/PortalTrust.h"
#include "foundation/MonitorConnection.h"
#include "foundation/MonitorInstance.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/SimProcess.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>


namespace {

const QString Shots = QStringLiteral(KAL_SCREENSHOT_DIR);

class PortalTrustEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(screen.Start()) << "no private X server (Xvfb)";
        ASSERT_TRUE(testsupport::MakeTestCertificates(dir.path()));
        ASSERT_TRUE(sim.start(QStringLiteral(KAL_NWSIM_PATH), QStringLiteral(KAL_NWSIM_SCENARIO),
                              dir.filePath("data"),
                              {"--reset", "--portal", "--portal-cert", dir.filePath("server.pem"), "--portal-key",
                               dir.filePath("server.key")}))
            << sim.errorText().toStdString();
        qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
    }
    void TearDown() override
    {
        services.reset();
        client.reset();
        for (QProcess* p : {&console, &monitor})
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(15000))
                    p->kill();
                p->waitForFinished(5000);
            }
        sim.stop();
        screen.Stop();
    }
    // kltsk's portal-trust command line, as scripts/run runs it.
    QString Kltsk(const QStringList& arguments, int expectedStatus = 0)
    {
        QProcess kltsk;
        kltsk.start(QStringLiteral(KAL_KLTSK_PATH), arguments);
        EXPECT_TRUE(kltsk.waitForFinished(60000));
        EXPECT_EQ(kltsk.exitCode(), expectedStatus) << kltsk.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(kltsk.readAllStandardOutput() + kltsk.readAllStandardError());
    }
    void StartProgram(QProcess& process, const QString& path, const QStringList& arguments)
    {
        process.setProcessEnvironment(screen.Environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(path, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    bool HealthPage(QString& text) { return fs1 && fs1->GetPortalPage(QStringLiteral("/NWHealth"), text); }
    bool Untrusted()
    {
        TPortalCertificate certificate;
        QString reason;
        return TPortalTrustStore::Untrusted(QStringLiteral("FS1"), certificate, reason);
    }
    // A picture of the program's window as the X server shows it.
    void KeepShot(const QString& windowTitle, const QString& name)
    {
        const QString window = screen.FindWindow(windowTitle);
        EXPECT_FALSE(window.isEmpty()) << "no window \"" << windowTitle.toStdString() << "\" on the screen";
        const QString file = QDir(Shots).filePath(name);
        QFile::remove(file);
        EXPECT_TRUE(screen.Picture(QStringLiteral(KAL_SCREEN_PICTURE_PATH), file, window)) << name.toStdString();
        EXPECT_FALSE(QImage(file).isNull()) << name.toStdString();
    }

    QTemporaryDir dir;
    testsupport::PrivateXServer screen;
    nwclient::SimProcess sim;
    QProcess monitor, console;
    std::shared_ptr<IRemoteClientEx> client;
    std::shared_ptr<TRemoteKlClient> services;
    IKlMonitorPtr fs1;
};

} // namespace

TEST_F(PortalTrustEndToEnd, TheDemoCAMakesThePortalsTrustedInTheMonitorAndTheConsole)
{
    ASSERT_LT(RunningMonitorPid(), 0) << "a klmon of the test's home runs already";
    QDir().mkpath(Shots);
    // The monitor in the background: FS1's portal certificate is not
    // trusted, so it asks nobody and notes it for the user.
    StartProgram(monitor, QStringLiteral(KAL_KLMON_PATH), {});
    // Connect once it holds the home's lock, so that the connect starts no
    // second monitor.
    ASSERT_TRUE(testsupport::waitUntil([&] { return RunningMonitorPid() == monitor.processId(); }, 30000))
        << "the monitor took no lock of the test's home";
    ASSERT_TRUE(ConnectMonitorClient(client, services, {}, QFileInfo(QStringLiteral(KAL_KLMON_PATH)).absolutePath()));
    ASSERT_TRUE(services->StoreTreeLogin(QStringLiteral("DEMO_TREE"), QStringLiteral("admin"), QStringLiteral("corp"),
                                         QStringLiteral("Kalmora-Admin1")));
    ASSERT_TRUE(services->FindOrAddServer(QStringLiteral("DEMO_TREE"), QStringLiteral("FS1"), fs1, true));
    fs1->SetHealthMonitoring(true);
    fs1->SetHealthMonitoringTime(2);
    // The user's "never load the agent" choice: the console opens FS1
    // without asking to update the demo's older agent NLM first.
    fs1->SetNoAgent(true);
    EXPECT_TRUE(testsupport::waitUntil([&] { return Untrusted(); }, 30000)) << "the monitor noted no certificate";
    QString page;
    EXPECT_FALSE(HealthPage(page));
    // The list says so.
    const QString monitorTitle = QStringLiteral("Tovik Kalmora Monitor");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.FindWindow(monitorTitle).isEmpty(); }, 30000))
        << "the monitor showed no window";
    QThread::msleep(2500);
    KeepShot(monitorTitle, QStringLiteral("klmon-not-trusted.png"));

    // scripts/run's set-up: the demo's CA becomes the user's portal CA file.
    const QString ca = dir.filePath("test-ca.pem");
    EXPECT_TRUE(Kltsk({"/PortalCAFile", ca}).contains("Portal CA file: " + ca));
    EXPECT_TRUE(testsupport::waitUntil([&] { return HealthPage(page); }, 30000)) << "no health page in the monitor";
    EXPECT_TRUE(page.contains("Available Memory"));
    // The busy NLMs the Status panel's "NLM Usage" lists come from the
    // portal's profile page.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        QStringList busy;
        fs1->GetHealthItems(busy);
        return !busy.isEmpty();
    }, 30000)) << "no busy NLMs from the portal";
    EXPECT_TRUE(testsupport::waitUntil([&] { return !Untrusted(); }, 10000));

    // The console shows FS1 with its Status panel (its update check asks
    // this machine).
    consoletest::KeepUpdateCheckLocal();
    StartProgram(console, QStringLiteral(KAL_KLTOOLS_PATH), {QStringLiteral("FS1")});
    // Its window names the server once it shows FS1.
    const QString consoleTitle = QStringLiteral("Tovik Kalmora Tools - FS1");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.FindWindow(consoleTitle).isEmpty(); }, 120000))
        << "the console showed no window of FS1";
    // The Status panel reads the monitor every few seconds.
    QThread::msleep(15000);
    EXPECT_EQ(console.state(), QProcess::Running);
    KeepShot(consoleTitle, QStringLiteral("kltools-status-panel.png"));
    KeepShot(monitorTitle, QStringLiteral("klmon-health.png"));

    // Without the CA file the monitor notes the certificate again; a trust
    // from the server properties (which pins what the monitor noted) ends it.
    EXPECT_TRUE(Kltsk({"/PortalCAFile", ""}).contains("Portal CA file: (none)"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return Untrusted(); }, 60000))
        << "health page still served: " << HealthPage(page);
    TPortalCertificate noted;
    QString reason;
    ASSERT_TRUE(TPortalTrustStore::Untrusted(QStringLiteral("FS1"), noted, reason));
    EXPECT_TRUE(reason.startsWith("SSL certificate problem")) << reason.toStdString();
    TPortalTrustStore::Accept(QStringLiteral("FS1"), noted);
    EXPECT_TRUE(testsupport::waitUntil([&] { return HealthPage(page); }, 30000));
    EXPECT_FALSE(Untrusted());
    // The three programs read the one store: kltsk shows the pin klmon uses.
    EXPECT_TRUE(Kltsk({"/PortalTrust"}).contains("FS1: certificate " + noted.fingerprint));
}

TEST_F(PortalTrustEndToEnd, TheDemoSetUpHasTheMonitorRunFS1sVolumeInventoriesThroughTheTrustedPortal)
{
    ASSERT_LT(RunningMonitorPid(), 0) << "a klmon of the test's home runs already";
    // The test looks at FS1's DATA volume through a connection of its own.
    nwclient::ConnRef ref = 0;
    ASSERT_EQ(nwclient::AttachToServer(QStringLiteral("FS1"), QStringLiteral("admin.corp"), ref), 0);
    const QString inventory = QStringLiteral("\\\\FS1\\DATA\\Volume_Inventory.xml");
    nwclient::DeleteServerFile(inventory, ref);
    nwclient::ServerEntry entry;
    ASSERT_NE(nwclient::StatServerEntry(inventory, entry, ref), 0) << "an inventory of DATA is there already";
    StartProgram(monitor, QStringLiteral(KAL_KLMON_PATH), {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return RunningMonitorPid() == monitor.processId(); }, 30000))
        << "the monitor took no lock of the test's home";
    // scripts/run's set-up, in its order: the CA file, then the servers
    // with FS1's inventory counters, the login on standard input.
    Kltsk({"/PortalCAFile", dir.filePath("test-ca.pem")});
    QProcess setup;
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.start(QStringLiteral(KAL_MONITOR_SETUP_PATH),
                {"--counter", "FS1", "Volume Inventory|Files|DATA", "DEMO_TREE", "admin.corp", "FS1"});
    ASSERT_TRUE(setup.waitForStarted(10000));
    setup.write("Kalmora-Admin1\n");
    setup.closeWriteChannel();
    ASSERT_TRUE(setup.waitForFinished(120000));
    const QString said = QString::fromLocal8Bit(setup.readAll());
    ASSERT_EQ(setup.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Counter of FS1: Volume Inventory|Files|DATA")) << said.toStdString();

    // No inventory was ever run: the schedule finds it due at once, and the
    // portal writes the volume's inventory file.
    EXPECT_TRUE(testsupport::waitUntil([&] { return nwclient::StatServerEntry(inventory, entry, ref) == 0; }, 90000))
        << "the monitor had no inventory of FS1's DATA run";
    ASSERT_TRUE(ConnectMonitorClient(client, services, {}, QFileInfo(QStringLiteral(KAL_KLMON_PATH)).absolutePath()));
    ASSERT_TRUE(services->FindOrAddServer(QStringLiteral("DEMO_TREE"), QStringLiteral("FS1"), fs1, false));
    QStringList watched;
    fs1->GetMonitoredCounters(watched);
    EXPECT_TRUE(watched.contains(QStringLiteral("Volume Inventory|Files|DATA"))) << watched.join(", ").toStdString();
    // The monitor reads the new inventory: DATA's file count.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return fs1->GetCounterValue(QStringLiteral("Volume Inventory|Files|DATA")) > 0; }, 60000))
        << "the monitor read no file count from the inventory";
    EXPECT_FALSE(Untrusted());
    // The next run waits for the schedule (DATA: every 60 minutes), so the
    // inventory, once removed, stays away.
    nwclient::DeleteServerFile(inventory, ref);
    QThread::msleep(10000);
    EXPECT_NE(nwclient::StatServerEntry(inventory, entry, ref), 0) << "an inventory ran again before its time";
}

TEST_F(PortalTrustEndToEnd, KltskRefusesAFileThatIsNoCertificate)
{
    const QString ca = dir.filePath("test-ca.pem");
    Kltsk({"/PortalCAFile", ca});
    EXPECT_TRUE(Kltsk({"-portalcafile", dir.filePath("test-ca.key")}, 2).contains("holds no PEM certificate"));
    EXPECT_TRUE(Kltsk({"/PortalCAFile"}, 2).contains("takes one file name"));
    EXPECT_EQ(TPortalTrustStore::CAFile(), ca);
}
