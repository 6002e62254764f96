// The road of a client to the real klmon: ConnectMonitorClient starts it
// hidden, a server of the simulator is added and logged in with the tree
// login the client stored, and a counter's value travels from the
// simulator through the monitor to the client; its trend samples reach the
// server's day file (klmon's wall clock runs fast in these tests).
#include "foundation/DataFolder.h"
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/StatsClient.h"
#include "testsupport/FastWallClock.h"
#include "testsupport/HomeMonitor.h"
#include "testsupport/SshTestServer.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

namespace {

constexpr const char* Tree = "DEMO_TREE";

qint64 SetFilesSize(const QString& set)
{
    qint64 size = 0;
    const QString base = qEnvironmentVariable("KALMORA_HOME");
    for (QDirIterator it(base, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/trends/") + set + QLatin1Char('/'), Qt::CaseInsensitive) &&
            path.endsWith(QStringLiteral(".TRD"), Qt::CaseInsensitive))
            size += QFileInfo(path).size();
    }
    return size;
}

class KlmonEndToEnd : public ::testing::Test {
protected:
    void TearDown() override
    {
        services.reset();
        client.reset();
        // The klmon the connect started, in the test's home.
        testsupport::StopHomeMonitor();
    }

    std::shared_ptr<IRemoteClientEx> client;
    std::shared_ptr<TRemoteKlClient> services;
};

} // namespace

TEST_F(KlmonEndToEnd, AClientStartsTheMonitorAndReadsACounterOfTheSimulator)
{
    ASSERT_LT(RunningMonitorPid(), 0) << "a klmon of the test's home runs already";
    const testsupport::FastClockProgramFolder programFolder(QStringLiteral(KAL_KLMON_PATH));
    ASSERT_TRUE(programFolder.IsValid()) << "libfaketime is installed (scripts/install-deps)";
    ASSERT_TRUE(ConnectMonitorClient(client, services, {}, programFolder.Path()));
    ASSERT_GT(testsupport::HomeMonitorPid(), 0);

    ASSERT_TRUE(services->StoreTreeLogin(QLatin1String(Tree), QStringLiteral("admin"), QStringLiteral("corp"),
                                         QStringLiteral("Kalmora-Admin1")));
    IKlMonitorPtr fs1;
    ASSERT_TRUE(services->FindOrAddServer(QLatin1String(Tree), QStringLiteral("FS1"), fs1, true));
    EXPECT_EQ(fs1->GetName(), QStringLiteral("FS1"));
    EXPECT_EQ(fs1->GetState(), 3) << "Logged-in";

    // The simulator's value, pinned so that it does not move.
    ASSERT_EQ(nwclient::SimPinStatistic(QStringLiteral("FS1"), nwclient::Role::FileServerInfo,
                                        QStringLiteral("ServerUtilization"), 42),
              0);
    QStringList counters;
    fs1->GetMonitoredCounters(counters);
    EXPECT_TRUE(counters.contains(QStringLiteral("Server|% Utilization"))) << "one of the default counters";
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return fs1->GetCounterValue(QStringLiteral("Server|% Utilization")) == 42; }, 3000))
        << fs1->GetCounterValue(QStringLiteral("Server|% Utilization"));
    qint64 last = 0;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return fs1->GetCounterLastValue(QStringLiteral("Server|% Utilization"), last) && last == 42; }, 3000));

    // Two minutes of klmon's wall clock pass in half a second here.
    const qint64 before = SetFilesSize(QStringLiteral("FS1"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return SetFilesSize(QStringLiteral("FS1")) > before; }, 15000))
        << "the day file did not grow";

    QStringList names;
    services->GetServerNames(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("%1=FS1").arg(0 + 1)});
}

// A Linux/OES server of the tree whose SSH face is the private sshd: the
// monitor finds it Linux by its NCP face and collects its counters over SSH
// with the login it was given, trusting the host keys of its own home.
TEST_F(KlmonEndToEnd, ALinuxServerIsWatchedOverSsh)
{
    REQUIRE_SSHD();
    ASSERT_LT(RunningMonitorPid(), 0) << "a klmon of the test's home runs already";
    SshTestServer& ssh = SshTestServer::Get();
    const QJsonObject oes{{"name", "OES2"},          {"tree", QLatin1String(Tree)}, {"version", "6.50"},
                          {"oes", true},             {"address", ssh.Host()},       {"directoryName", "OES2.corp"},
                          {"operators", QJsonArray{"admin.corp"}}};
    ASSERT_EQ(nwclient::SimAddServer(QJsonDocument(oes).toJson(QJsonDocument::Compact)), 0);
    // The monitor's SSH folder: the sshd's host key and, for key logins,
    // the test's client key.
    ASSERT_TRUE(ssh.InstallClientFiles(platform::paths::ensureFolder(platform::paths::sshFolder(), true)));

    // Here too klmon's minutes pass in seconds.
    const testsupport::FastClockProgramFolder programFolder(QStringLiteral(KAL_KLMON_PATH));
    ASSERT_TRUE(programFolder.IsValid()) << "libfaketime is installed (scripts/install-deps)";
    ASSERT_TRUE(ConnectMonitorClient(client, services, {}, programFolder.Path()));
    ASSERT_TRUE(services->StoreTreeLogin(QLatin1String(Tree), QStringLiteral("admin"), QStringLiteral("corp"),
                                         QStringLiteral("Kalmora-Admin1")));
    IKlMonitorPtr oes2;
    ASSERT_TRUE(services->FindOrAddServer(QLatin1String(Tree), QStringLiteral("OES2"), oes2, true));
    EXPECT_EQ(oes2->GetState(), 3) << "Logged-in";
    EXPECT_TRUE(oes2->GetIsLinux());
    oes2->SetSSHData(ssh.UserName(), ssh.Password(), ssh.Port());

    const QString counter = QStringLiteral("OES.Memory|% Used");
    EXPECT_TRUE(oes2->AddMonitoredCounter(counter));
    qint64 value = -1;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            value = oes2->GetCounterValue(counter);
            return value >= 0;
        },
        30000))
        << "no value collected: " << value;
    EXPECT_LE(value, 100);
}
