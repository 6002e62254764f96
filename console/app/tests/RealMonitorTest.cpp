// The monitor's start-up and the console's life against the real klmon
// (the other tests of this folder use its stand-in): an absent monitor is
// started hidden and waited for, a running one is left alone, the console's
// window comes up connected, and the monitor's end closes the console with
// one ordered shutdown. The consoles of two homes of one user each reach
// the monitor of their own home.
#include "console/app/tests/ConsoleProcess.h"
#include "foundation/RemoteClient.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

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

// A second home of the test's user, with its own XDG folders.
struct OtherHome {
    QTemporaryDir dir;
    OtherHome()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("xdg-runtime")));
        QFile::setPermissions(dir.filePath(QStringLiteral("xdg-runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Its console's update check asks this machine too: the setting is
        // written into this home's registry, then the test's own comes back.
        std::vector<std::pair<QByteArray, QByteArray>> saved;
        for (const auto& [name, value] : Environment()) {
            saved.emplace_back(name.toUtf8(), qgetenv(name.toUtf8().constData()));
            qputenv(name.toUtf8().constData(), value.toUtf8());
        }
        platform::Registry::reopen();
        KeepUpdateCheckLocal();
        for (const auto& [name, value] : saved)
            qputenv(name.constData(), value);
        platform::Registry::reopen();
    }
    // The monitor the test's console started there ends with the home.
    ~OtherHome() { testsupport::StopProcess(RunningMonitorPid(LockFile())); }
    QString LockFile() const { return dir.filePath(QStringLiteral("run/klmon.lck")); }
    std::vector<std::pair<QString, QString>> Environment() const
    {
        return {{QStringLiteral("KALMORA_HOME"), dir.path()},
                {QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("xdg-config"))},
                {QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("xdg-data"))},
                {QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("xdg-runtime"))}};
    }
    qint64 MonitorPid() const
    {
        qint64 pid = -1;
        testsupport::waitUntil([&] { return (pid = RunningMonitorPid(LockFile())) > 0; });
        return pid;
    }
};

class RealMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Prepare()) << folder_.Error().toStdString();
        ASSERT_TRUE(folder_.AddRealMonitor());
        ASSERT_LT(RunningMonitorPid(), 0) << "a monitor of the test's home runs already";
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
    const qint64 pid = testsupport::HomeMonitorPid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ProcessArguments(pid), QStringList{QStringLiteral("-Embedding")});
    EXPECT_TRUE(platform::NamedEvent::createOrOpen(MonitorSyncEventName).isSet());
    ASSERT_TRUE(services);
    EXPECT_TRUE(services->CheckStatus()) << "the monitor holds its list";
}

TEST_F(RealMonitorTest, ARunningMonitorIsLeftAloneAndNotWaitedFor)
{
    ASSERT_TRUE(folder_.StartMonitorOurselves());
    const qint64 pid = folder_.MonitorPid();
    ASSERT_EQ(testsupport::HomeMonitorPid(), pid);
    QElapsedTimer clock;
    clock.start();
    StartMonitorProgram(folder_.Path(QString()));
    EXPECT_LT(clock.elapsed(), 1000);
    std::shared_ptr<IRemoteClientEx> client;
    std::shared_ptr<TRemoteKlClient> services;
    ASSERT_TRUE(ConnectMonitorClient(client, services, {}, folder_.Path(QString())));
    EXPECT_EQ(testsupport::HomeMonitorPid(), pid) << "no second monitor";
    EXPECT_TRUE(ProcessArguments(pid).isEmpty());
    EXPECT_TRUE(services->CheckStatus());
}

TEST_F(RealMonitorTest, TheConsoleComesUpConnectedAndTheMonitorsEndClosesIt)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ConsoleRun console(folder_, {});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Window shown: visible"), 30000)) << console.Output().toStdString();
    const qint64 pid = testsupport::HomeMonitorPid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ProcessArguments(pid), QStringList{QStringLiteral("-Embedding")});

    // The monitor ends in order: its closing event ends the console.
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
    EXPECT_EQ(console.ExitCode(), 0);
    ExpectOneOrderedShutdown(console.Output());
    EXPECT_TRUE(platform::process::waitForExit(pid, 15000));
}

TEST_F(RealMonitorTest, TheConsolesOfTwoHomesEachReachTheirOwnMonitor)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    OtherHome other;
    ConsoleRun ours(folder_, {});
    ASSERT_TRUE(ours.Start());
    ASSERT_TRUE(ours.WaitForLine(QStringLiteral("Window shown: visible"), 30000)) << ours.Output().toStdString();
    // The other home's monitor finds the port ours may hold taken, and
    // its console finds the port it took.
    ConsoleRun theirs(folder_, {}, other.Environment());
    ASSERT_TRUE(theirs.Start());
    ASSERT_TRUE(theirs.WaitForLine(QStringLiteral("Window shown: visible"), 30000)) << theirs.Output().toStdString();
    const qint64 ourMonitor = testsupport::HomeMonitorPid();
    const qint64 theirMonitor = other.MonitorPid();
    ASSERT_GT(ourMonitor, 0);
    ASSERT_GT(theirMonitor, 0) << "the other home's console started a monitor of its own";
    ASSERT_NE(ourMonitor, theirMonitor);

    // Our monitor's end closes our console only.
    ::kill(pid_t(ourMonitor), SIGTERM);
    ASSERT_TRUE(ours.WaitForEnd(20000)) << ours.Output().toStdString();
    EXPECT_TRUE(platform::process::waitForExit(ourMonitor, 15000));
    EXPECT_FALSE(theirs.WaitForEnd(3000)) << "the other console lost its monitor: " << theirs.Output().toStdString();
    EXPECT_TRUE(platform::process::isRunning(theirMonitor));

    ::kill(pid_t(theirMonitor), SIGTERM);
    EXPECT_TRUE(theirs.WaitForEnd(20000)) << theirs.Output().toStdString();
    EXPECT_TRUE(platform::process::waitForExit(theirMonitor, 15000));
}

#endif
