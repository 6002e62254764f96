// The monitor's start-up as every client program uses it: a running klmon
// is left alone, a missing one cannot be run, a slow one is waited for, and
// one that never listens ends the connect attempt after 15 s.
#include "console/app/tests/ConsoleProcess.h"
#include "foundation/KlMonClient.h"
#include "foundation/RemoteClient.h"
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
