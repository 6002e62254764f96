// The monitor's start-up and the console's life against the real klmon
// (the other tests of this folder use its stand-in): an absent monitor is
// started hidden and waited for, a running one is left alone, the console's
// window comes up connected, and the monitor's end closes the console with
// one ordered shutdown.
#include "console/app/tests/ConsoleProcess.h"
#include "foundation/RemoteClient.h"

#include <QElapsedTimer>

#include <csignal>

using namespace consoletest;

#ifdef KAL_KLMON_PATH

namespace {

// The arguments a running process was started with.
QStringList ProcessArguments(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList parts = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\0'));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts.mid(1);
}

class RealMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Prepare()) << folder_.Error().toStdString();
        ASSERT_TRUE(folder_.AddRealMonitor());
        ASSERT_LT(platform::process::findProcessByName(QStringLiteral("klmon")), 0) << "a monitor runs already";
    }
    void TearDown() override { folder_.StopMonitor(); }

    ProgramFolder folder_;
};

} // namespace

TEST_F(RealMonitorTest, AnAbsentMonitorIsStartedHiddenAndWaitedForUntilReady)
{
    std::shared_ptr<IRemoteClientEx> client;
    std::shared_ptr<TRemoteKlClient> services;
    ASSERT_TRUE(ConnectMonitorClient(client, services, {}, folder_.Path(QString())));
    const qint64 pid = platform::process::findProcessByName(QStringLiteral("klmon"));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ProcessArguments(pid), QStringList{QStringLiteral("-Embedding")});
    EXPECT_TRUE(platform::NamedEvent::createOrOpen(MonitorSyncEventName).isSet());
    ASSERT_TRUE(services);
    EXPECT_TRUE(services->CheckStatus()) << "the monitor holds its list";
}

TEST_F(RealMonitorTest, ARunningMonitorIsLeftAloneAndNotWaitedFor)
{
    ASSERT_TRUE(folder_.StartMonitorOurselves());
    const qint64 pid = platform::process::findProcessByName(QStringLiteral("klmon"));
    QElapsedTimer clock;
    clock.start();
    StartMonitorProgram(folder_.Path(QString()));
    EXPECT_LT(clock.elapsed(), 1000);
    std::shared_ptr<IRemoteClientEx> client;
    std::shared_ptr<TRemoteKlClient> services;
    ASSERT_TRUE(ConnectMonitorClient(client, services, {}, folder_.Path(QString())));
    EXPECT_EQ(platform::process::findProcessByName(QStringLiteral("klmon")), pid) << "no second monitor";
    EXPECT_TRUE(ProcessArguments(pid).isEmpty());
    EXPECT_TRUE(services->CheckStatus());
}

TEST_F(RealMonitorTest, TheConsoleComesUpConnectedAndTheMonitorsEndClosesIt)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ConsoleRun console(folder_, {});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Window shown: visible"), 30000)) << console.Output().toStdString();
    const qint64 pid = platform::process::findProcessByName(QStringLiteral("klmon"));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ProcessArguments(pid), QStringList{QStringLiteral("-Embedding")});

    // The monitor ends in order: its closing event ends the console.
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
    EXPECT_EQ(console.ExitCode(), 0);
    ExpectOneOrderedShutdown(console.Output());
    EXPECT_TRUE(platform::process::waitForExit(pid, 15000));
}

#endif
