// The demo never leaves the machine: the simulator, klmon, kltools and the
// demo's set-up run on the demo with the tests' connect check preloaded (it
// refuses and records any connection, datagram or name lookup outside
// loopback), every demo server -- the servers of both trees and the bindery
// servers -- is watched for two minutes (portal polling, health, counters,
// the Linux collector) and not one attempt is recorded. A server planted at
// an outside address shows the check refusing what the monitor dials. The
// simulator serves the demo on a loopback net of its own, so that the
// portals on the servers' own addresses are this test's, whatever else runs
// on the machine.
#include "counters/HTMLPageImporter.h"
#include "foundation/MonitorConnection.h"
#include "foundation/MonitorInstance.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "platform/Process.h"
#include "netware/client/SimProcess.h"
#include "netware/client/ConnectionServices.h"
#include "testsupport/LoopbackNet.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>

namespace {

constexpr const char* Tree = "DEMO_TREE";
// The demo servers of the tree.
const QStringList Watched{"FS1", "FS2", "OES1", "APPS"};
// The second tree's server, watched with that tree's login.
constexpr const char* BranchTree = "BRANCH_TREE";
constexpr const char* Branch = "BR1";
// The servers watched with a bindery login of their own: the bindery
// servers and FAR1, whose tree holds no objects to log in to.
const QStringList Bindery{"LEGACY", "NW5", "OLD4", "FAR1"};

// The demo servers' own addresses on the test's net, for the portals'
// certificate.
QStringList DemoAddresses(const testsupport::LoopbackNet& net)
{
    QFile file(QStringLiteral(KAL_NWSIM_SCENARIO));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList addresses;
    for (const QJsonValue server : QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("servers")).toArray())
        addresses << net.address(server.toObject().value(QLatin1String("address")).toString());
    return addresses;
}

class DemoOnLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_LT(RunningMonitorPid(), 0) << "a klmon of this test's home runs already";
        ASSERT_TRUE(folder.isValid());
        ASSERT_NE(net.net(), 0) << "no loopback net free";
        ASSERT_TRUE(testsupport::MakeTestCertificates(folder.path(), DemoAddresses(net)));
        // Every program started from here on goes through the check, with a
        // record of this test's own.
        savedPreload = qgetenv("LD_PRELOAD");
        savedLog = qgetenv("KAL_LOOPBACK_GUARD_LOG");
        qputenv("LD_PRELOAD", KAL_LOOPBACK_GUARD_PATH);
        qputenv("KAL_LOOPBACK_GUARD_LOG", guardLog().toLocal8Bit());
        ASSERT_TRUE(sim.start(QStringLiteral(KAL_NWSIM_PATH), QStringLiteral(KAL_NWSIM_SCENARIO), file("data"),
                              QStringList{"--reset", "--portal", "--xml-files", "--portal-cert", file("server.pem"),
                                          "--portal-key", file("server.key"), "--address-portals"}
                                  + net.arguments()))
            << sim.errorText().toStdString();
        qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
    }
    void TearDown() override
    {
        if (console.state() != QProcess::NotRunning) {
            console.terminate();
            if (!console.waitForFinished(15000))
                console.kill();
        }
        services.reset();
        client.reset();
        // The klmon the console started: the monitor of this test's home.
        const qint64 pid = RunningMonitorPid();
        if (pid > 0) {
            ::kill(pid_t(pid), SIGTERM);
            if (!platform::process::waitForExit(pid, 15000))
                ::kill(pid_t(pid), SIGKILL);
        }
        sim.stop();
        qputenv("LD_PRELOAD", savedPreload);
        qputenv("KAL_LOOPBACK_GUARD_LOG", savedLog);
    }

    QString file(const QString& name) const { return folder.filePath(name); }
    QString guardLog() const { return file(QStringLiteral("loopback-guard.log")); }
    QStringList attempts() const
    {
        QFile log(guardLog());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The real klmon, started by this client, with the demo tree's login.
    void StartMonitor()
    {
        const QString programFolder = QFileInfo(QStringLiteral(KAL_KLMON_PATH)).absolutePath();
        ASSERT_TRUE(ConnectMonitorClient(client, services, {}, programFolder));
        ASSERT_TRUE(services->StoreTreeLogin(QLatin1String(Tree), QStringLiteral("admin"), QStringLiteral("corp"),
                                             QStringLiteral("Kalmora-Admin1")));
    }
    IKlMonitorPtr Watch(const QString& server, const QString& tree = QLatin1String(Tree))
    {
        IKlMonitorPtr monitor;
        EXPECT_TRUE(services->FindOrAddServer(tree, server, monitor, true)) << server.toStdString();
        return monitor;
    }
    // kal_monitor_setup with the password on its standard input; its exit
    // status.
    int RunSetup(const QStringList& arguments, const QByteArray& password)
    {
        QProcess setup;
        setup.setProcessChannelMode(QProcess::ForwardedChannels);
        setup.start(QStringLiteral(KAL_MONITOR_SETUP_PATH), arguments);
        if (!setup.waitForStarted(10000))
            return -1;
        setup.write(password + '\n');
        setup.closeWriteChannel();
        if (!setup.waitForFinished(120000))
            return -1;
        return setup.exitCode();
    }

    testsupport::LoopbackNet net;
    QTemporaryDir folder;
    QByteArray savedPreload, savedLog;
    nwclient::SimProcess sim;
    QProcess console;
    std::shared_ptr<IRemoteClientEx> client;
    std::shared_ptr<TRemoteKlClient> services;
};

// The portal a client found for a server answers there, over HTTPS checked
// against the demo's CA for that address (or plain HTTP with the login
// allowed), through the suite's own page client.
void ExpectPortalAnswers(const QString& server, const QString& portalUrl, const QString& caFile)
{
    const QUrl url(portalUrl);
    ASSERT_TRUE(url.isValid() && url.host().startsWith(QLatin1String("127.")))
        << server.toStdString() << ": " << portalUrl.toStdString();
    const bool branch = server == QLatin1String(Branch);
    THTMLPageImporter importer(portalUrl, 0, branch ? QStringLiteral("admin.branch") : QStringLiteral("admin.corp"),
                               branch ? QStringLiteral("Branch-Admin1") : QStringLiteral("Kalmora-Admin1"),
                               url.scheme() == QLatin1String("https"));
    importer.SetCAFile(caFile);
    importer.SetAllowPlainLogin(true);
    // A NetWare server without its portal module answers 503: the portal
    // is there all the same.
    EXPECT_TRUE(importer.GetPage(QStringLiteral("/NWHealth")) || importer.GetLastError().contains(QLatin1String("503")))
        << server.toStdString() << " at " << portalUrl.toStdString() << ": " << importer.GetLastError().toStdString();
}

} // namespace

TEST_F(DemoOnLoopback, TheDemoServersWatchedForTwoMinutesStayOnTheMachine)
{
    ASSERT_NO_FATAL_FAILURE(StartMonitor());
    // The demo's set-up as scripts/run does it: the tree's servers, the
    // second tree's with its login, then the bindery servers with theirs
    // (no window asks).
    EXPECT_EQ(RunSetup(QStringList{"--update-folder",
                                   QStringLiteral("https://%1:8009/kalmora/updates/").arg(net.address("127.0.0.5")),
                                   Tree, "admin.corp"}
                           + Watched,
                       "Kalmora-Admin1"),
              0)
        << "a demo server was not added";
    EXPECT_EQ(RunSetup({BranchTree, "admin.branch", Branch}, "Branch-Admin1"), 0) << "BR1 was not added";
    EXPECT_EQ(RunSetup(QStringList{"-", "SUPERVISOR"} + Bindery, ""), 0) << "a bindery server was not added";
    QList<IKlMonitorPtr> monitors;
    QStringList names = Watched;
    names << QLatin1String(Branch) << Bindery;
    for (const QString& name : names) {
        const QString tree = Bindery.contains(name)          ? QString()
                             : name == QLatin1String(Branch) ? QLatin1String(BranchTree)
                                                             : QLatin1String(Tree);
        IKlMonitorPtr monitor = Watch(name, tree);
        ASSERT_TRUE(monitor) << name.toStdString();
        monitor->SetHealthMonitoring(true);
        monitor->SetMonitoring(true);
        monitor->SetHealthMonitoringTime(5);
        monitor->SetStatusCheckTime(5);
        monitors << monitor;
    }
    IKlMonitorPtr oes1 = monitors.at(Watched.indexOf(QStringLiteral("OES1")));
    // The Linux collector dials SSH at the server's address (a port where
    // nothing answers: no SSH server plays OES1).
    oes1->SetSSHData(QStringLiteral("admin"), QStringLiteral("Kalmora-Admin1"), testsupport::freeLoopbackPort());
    const QString counter = QStringLiteral("Server|% Utilization");
    for (const IKlMonitorPtr& monitor : monitors)
        if (monitor != oes1)
            monitor->AddMonitoredCounter(counter); // false when the defaults hold it already

    // The console against the same monitor, on FS1.
    console.setProcessChannelMode(QProcess::ForwardedChannels);
    console.start(QStringLiteral(KAL_KLTOOLS_PATH), {QStringLiteral("FS1")});
    ASSERT_TRUE(console.waitForStarted(10000));

    QDeadlineTimer twoMinutes(120000);
    while (!twoMinutes.hasExpired())
        testsupport::waitUntil([] { return false; }, 1000);
    EXPECT_EQ(console.state(), QProcess::Running) << "the console ended early";

    EXPECT_TRUE(oes1->GetIsLinux());
    // Attached, logged in or logged in with a health warning.
    for (int i = 0; i < monitors.size(); ++i)
        EXPECT_TRUE(QList<qint32>({2, 3, 4}).contains(monitors.at(i)->GetState()))
            << names.at(i).toStdString() << " state " << monitors.at(i)->GetState();
    // Every server logged in (the bindery ones with their stored bindery
    // login), its counters collected.
    for (int i = 0; i < monitors.size(); ++i) {
        if (names.at(i) == QLatin1String("OES1"))
            continue; // its counters come from the Linux collector, which has no SSH server here
        EXPECT_TRUE(QList<qint32>({3, 4}).contains(monitors.at(i)->GetState()))
            << names.at(i).toStdString() << " state " << monitors.at(i)->GetState();
        EXPECT_GE(monitors.at(i)->GetCounterValue(counter), 0) << names.at(i).toStdString() << "'s counters were not collected";
    }
    // Where the monitor looks for the portals of the servers in the tree:
    // on this machine, and the simulator answers there.
    for (const QString& name : {QStringLiteral("FS1"), QStringLiteral("FS2"), QStringLiteral("OES1"), QStringLiteral("APPS"),
                                QStringLiteral("BR1")}) {
        const QString url = monitors.at(names.indexOf(name))->GetPortalURL();
        ExpectPortalAnswers(name, url, file(QStringLiteral("test-ca.pem")));
    }
    EXPECT_TRUE(oes1->GetPortalURL().startsWith(QStringLiteral("https://%1:8009").arg(net.address("127.0.0.7"))))
        << oes1->GetPortalURL().toStdString();

    EXPECT_TRUE(attempts().isEmpty()) << "attempts outside loopback:\n" << attempts().join('\n').toStdString();
}

TEST_F(DemoOnLoopback, TheCheckRefusesAServerPlantedOutside)
{
    // A Linux server at a documentation address (never routed): the
    // monitor dials its portal and its SSH face there.
    const QJsonObject planted{{"name", "PLANTED"},  {"tree", QLatin1String(Tree)}, {"version", "6.50"},
                              {"oes", true},        {"address", "192.0.2.7"},      {"directoryName", "PLANTED.corp"},
                              {"operators", QJsonArray{"admin.corp"}}};
    ASSERT_EQ(nwclient::SimAddServer(QJsonDocument(planted).toJson(QJsonDocument::Compact)), 0);
    ASSERT_NO_FATAL_FAILURE(StartMonitor());
    IKlMonitorPtr monitor = Watch(QStringLiteral("PLANTED"));
    ASSERT_TRUE(monitor);
    monitor->SetHealthMonitoring(true);
    monitor->SetHealthMonitoringTime(1);
    monitor->SetSSHData(QStringLiteral("admin"), QStringLiteral("Kalmora-Admin1"), testsupport::freeLoopbackPort());
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            for (const QString& line : attempts())
                if (line.contains(QLatin1String(" klmon ")) && line.contains(QLatin1String("192.0.2.7")))
                    return true;
            return false;
        },
        60000))
        << "no refused attempt of klmon recorded: " << attempts().join('\n').toStdString();
    // Nothing but the planted server's address was tried.
    for (const QString& line : attempts())
        EXPECT_TRUE(line.contains(QLatin1String("192.0.2.7"))) << line.toStdString();
}
