// Five hundred servers of the simulator put under the real klmon's watch:
// half through kal_monitor_setup (a process of its own), half through the
// client services (class 1536), with the simulator publishing its XML
// files as the demo's does. Every generated server must be watched, and
// the planted ones (a name no server has) must be refused with their
// reason: on kal_monitor_setup's output, and in the monitor's log for an
// add through the client services, whose answer carries no reason.
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "foundation/ServerAddRefusal.h"
#include "netware/client/SimProcess.h"
#include "testsupport/HomeMonitor.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

constexpr int Servers = 500;
constexpr const char* Tree = "DEMO_TREE";
// The generous bound of one program's run; the time goal is the
// benchmark's (bench_monitor_add).
constexpr int RunMs = 20 * 60 * 1000;

QByteArray MonitorLog()
{
    QFile log(MonitorMessageLogPath());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

QString ServerName(int i) { return QStringLiteral("NW%1").arg(i, 4, 10, QLatin1Char('0')); }

class ManyServers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_LT(RunningMonitorPid(), 0) << "a klmon of the test's home runs already";
        ASSERT_TRUE(folder.isValid());
        // The demo with 500 more servers of its tree, beside the demo's seed files.
        const QString share = QFileInfo(QStringLiteral(KAL_NWSIM_SCENARIO)).absolutePath();
        QProcess generate;
        generate.start(QStringLiteral(KAL_NWSIM_PATH), {QStringLiteral("--scenario"), QStringLiteral(KAL_NWSIM_SCENARIO),
                                                        QStringLiteral("--generate"), QString::number(Servers)});
        ASSERT_TRUE(generate.waitForFinished(120000) && generate.exitCode() == 0) << "the scenario was not made";
        QFile scenario(folder.filePath(QStringLiteral("scenario.json")));
        ASSERT_TRUE(scenario.open(QIODevice::WriteOnly) && scenario.write(generate.readAllStandardOutput()) > 0);
        scenario.close();
        for (const QString& seed : QDir(share).entryList({QStringLiteral("demo-*.json")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(share + QLatin1Char('/') + seed, folder.filePath(seed)));
        ASSERT_TRUE(sim.start(QStringLiteral(KAL_NWSIM_PATH), scenario.fileName(), folder.filePath(QStringLiteral("data")),
                              {QStringLiteral("--reset"), QStringLiteral("--portal"), QStringLiteral("--xml-files")},
                              300000))
            << sim.errorText().toStdString();
        savedSim = qgetenv("KALMORA_NWSIM");
        qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
    }
    void TearDown() override
    {
        services.reset();
        client.reset();
        testsupport::StopHomeMonitor();
        sim.stop();
        qputenv("KALMORA_NWSIM", savedSim);
    }

    QTemporaryDir folder;
    nwclient::SimProcess sim;
    QByteArray savedSim;
    std::shared_ptr<IRemoteClientEx> client;
    std::shared_ptr<TRemoteKlClient> services;
};

struct SetupRun {
    int exitCode = -1;
    QString out, err;
};

SetupRun RunSetup(const QStringList& arguments, const QByteArray& password)
{
    SetupRun run;
    QProcess setup;
    setup.start(QStringLiteral(KAL_MONITOR_SETUP_PATH), arguments);
    if (!setup.waitForStarted(10000))
        return run;
    setup.write(password + '\n');
    setup.closeWriteChannel();
    if (!setup.waitForFinished(RunMs)) {
        setup.kill();
        setup.waitForFinished(10000);
        return run;
    }
    run.exitCode = setup.exitCode();
    run.out = QString::fromLocal8Bit(setup.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(setup.readAllStandardError());
    return run;
}

} // namespace

TEST_F(ManyServers, FiveHundredAreWatchedAndEachRefusalNamesItsReason)
{
    const QString programFolder = QFileInfo(QStringLiteral(KAL_KLMON_PATH)).absolutePath();
    ASSERT_TRUE(ConnectMonitorClient(client, services, {}, programFolder));
    ASSERT_GT(testsupport::HomeMonitorPid(), 0);

    // The first half, and a name no server has, through kal_monitor_setup.
    QStringList first;
    for (int i = 1; i <= Servers / 2; ++i)
        first << ServerName(i);
    const SetupRun run = RunSetup(QStringList{Tree, "admin.corp"} + first + QStringList{"NOSUCH1"}, "Kalmora-Admin1");
    ASSERT_NE(run.exitCode, -1) << "kal_monitor_setup did not end";
    EXPECT_EQ(run.exitCode, 1) << "a server was refused";
    for (const QString& name : first)
        EXPECT_TRUE(run.out.contains(QStringLiteral("Monitored: %1 (Logged-in)\n").arg(name))) << name.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("NOSUCH1: not added (NOSUCH1 was not found"))) << run.err.toStdString();
    const QStringList refusals = run.err.split(QLatin1Char('\n')).filter(QStringLiteral(": not added"));
    EXPECT_EQ(refusals.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("%1 of %2 servers monitored").arg(first.size()).arg(first.size() + 1)))
        << run.out.right(200).toStdString();

    // The second half through the client services; the planted name's
    // reason is in the monitor's log.
    for (int i = Servers / 2 + 1; i <= Servers; ++i) {
        IKlMonitorPtr monitor;
        ASSERT_TRUE(services->FindOrAddServer(QLatin1String(Tree), ServerName(i), monitor, true))
            << ServerName(i).toStdString() << ": "
            << FindServerAddRefusal(MonitorLog(), ServerName(i)).toStdString();
        const int state = monitor->GetState();
        EXPECT_TRUE(state == 3 || state == 4) << ServerName(i).toStdString() << " state " << state;
    }
    IKlMonitorPtr none;
    EXPECT_FALSE(services->FindOrAddServer(QLatin1String(Tree), QStringLiteral("NOSUCH2"), none, true));
    EXPECT_TRUE(FindServerAddRefusal(MonitorLog(), QStringLiteral("NOSUCH2"))
                    .startsWith(QLatin1String("NOSUCH2 was not found")));

    // All 500 in the monitor's list, once each, and nothing planted.
    QStringList names;
    services->GetServerNames(names);
    QSet<QString> listed;
    for (const QString& line : names)
        listed.insert(line.section(QLatin1Char('='), 1));
    EXPECT_EQ(names.size(), Servers);
    for (int i = 1; i <= Servers; ++i)
        EXPECT_TRUE(listed.contains(ServerName(i))) << ServerName(i).toStdString();
}
