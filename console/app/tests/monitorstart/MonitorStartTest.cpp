// The monitor's start-up as every client program uses it: a running klmon
// is left alone, a missing one cannot be run, a slow one is waited for, and
// one that never listens ends the connect attempt after 15 s.
#include "console/app/tests/ConsoleProcess.h"
#include "foundation/KlMonClient.h"
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "foundation/ServerPort.h"
#include "testsupport/TestSupport.h"

#include <QElapsedTimer>

using namespace consoletest;

namespace {

class MonitorStartTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Prepare()) << folder_.Error().toStdString(); }
    void TearDown() override { folder_.StopMonitor(); }

    ProgramFolder folder_;
};

} // namespace

TEST_F(MonitorStartTest, WithoutAMonitorProgramNothingRuns)
{
    try {
        StartMonitorProgram(folder_.Path(QString()));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't run Kalmora Monitor"));
    }
}

TEST_F(MonitorStartTest, ARunningMonitorIsLeftAloneAndNotWaitedFor)
{
    ASSERT_TRUE(folder_.AddMonitor(QStringLiteral(R"({"listenDelayMs": 3000})")));
    ASSERT_TRUE(folder_.StartMonitorOurselves(false));
    ASSERT_TRUE(folder_.WaitForMonitorStarts(1));
    QElapsedTimer clock;
    clock.start();
    StartMonitorProgram(folder_.Path(QString()));
    EXPECT_LT(clock.elapsed(), 1000) << "the ready event is not waited for";
    EXPECT_EQ(folder_.MonitorStarts().size(), 1);

    // It is not listening yet: the connection comes after several retries.
    std::shared_ptr<IRemoteClientEx> client;
    std::shared_ptr<TRemoteKlClient> services;
    ASSERT_TRUE(ConnectMonitorClient(client, services, {}, folder_.Path(QString())));
    EXPECT_GE(clock.elapsed(), 2000);
    ASSERT_TRUE(services);
    EXPECT_TRUE(services->CheckStatus());
    EXPECT_EQ(folder_.MonitorStarts().size(), 1);
    services.reset();
    client.reset();
}

TEST_F(MonitorStartTest, AnAbsentMonitorIsStartedHiddenAndWaitedForUntilReady)
{
    ASSERT_TRUE(folder_.AddMonitor(QStringLiteral(R"({"listenDelayMs": 1500})")));
    std::shared_ptr<IRemoteClientEx> client;
    std::shared_ptr<TRemoteKlClient> services;
    ASSERT_TRUE(ConnectMonitorClient(client, services, {}, folder_.Path(QString())));
    EXPECT_EQ(folder_.MonitorStarts(), QStringList{QStringLiteral("-Embedding")});
    EXPECT_TRUE(services->CheckStatus());
    services.reset();
    client.reset();
}

TEST_F(MonitorStartTest, AMonitorThatNeverListensEndsTheAttemptAfterFifteenSeconds)
{
    // A "klmon" that holds the home's lock and serves nothing.
    ASSERT_TRUE(folder_.AddMonitor(QStringLiteral(R"({"listenDelayMs": 60000})")));
    WriteServerPort(KlMonServerPortKey, testsupport::freeLoopbackPort());
    ASSERT_TRUE(folder_.StartMonitorOurselves(false));
    ASSERT_TRUE(folder_.WaitForMonitorStarts(1));

    std::shared_ptr<IRemoteClientEx> client;
    std::shared_ptr<TRemoteKlClient> services;
    QElapsedTimer clock;
    clock.start();
    try {
        ConnectMonitorClient(client, services, {}, folder_.Path(QString()));
        ADD_FAILURE() << "no exception";
    } catch (const EKLClientError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't connect to Server Monitor"));
    }
    EXPECT_GE(clock.elapsed(), MonitorConnectTimeoutMs - 100);
    EXPECT_LT(clock.elapsed(), MonitorConnectTimeoutMs + 5000);
    EXPECT_FALSE(services);
    EXPECT_EQ(folder_.MonitorStarts().size(), 1) << "a running monitor is not started again";
}

#ifdef KAL_KLMON_PATH
// "kltools FS1" with no monitor running (its tree login stored from an
// earlier run): the console starts the monitor hidden and opens FS1 on its
// pages all the same.
TEST_F(MonitorStartTest, TheConsoleOpensTheServerOfItsCommandLineWhenNoMonitorRanAtItsStart)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddRealMonitor());
    qputenv("KALMORA_NWSIM", folder_.SimulatorEndpoint().toUtf8());
    // The demo's set-up stored the tree's login in the monitor's password
    // database and the monitor ended since.
    ASSERT_TRUE(folder_.StartMonitorOurselves());
    {
        std::shared_ptr<IRemoteClientEx> client;
        std::shared_ptr<TRemoteKlClient> services;
        ASSERT_TRUE(ConnectMonitorClient(client, services, {}, folder_.Path(QString())));
        ASSERT_TRUE(services->StoreTreeLogin(QStringLiteral("DEMO_TREE"), QStringLiteral("admin"), QStringLiteral("corp"),
                                             QStringLiteral("Kalmora-Admin1")));
    }
    folder_.StopMonitor();
    ASSERT_LT(testsupport::HomeMonitorPid(0), 0) << "a klmon of the test's home runs still";
    ConsoleRun console(folder_, {QStringLiteral("FS1")}, {{QStringLiteral("KLTOOLS_PROBE_SERVER"), QStringLiteral("FS1")}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return console.Output().contains(QStringLiteral("Server opened: ")) ||
               console.Output().contains(QStringLiteral("Server not opened: "));
    }, 90000)) << console.Output().toStdString();
    EXPECT_TRUE(console.Output().contains(QStringLiteral("Server opened: FS1 page "))) << console.Output().toStdString();
    EXPECT_GT(testsupport::HomeMonitorPid(1000), 0) << "the console started no monitor";
    console.Close();
    console.WaitForEnd(20000);
}
#endif
