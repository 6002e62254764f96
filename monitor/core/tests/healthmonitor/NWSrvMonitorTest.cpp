// The server health monitor against the real simulator (statistics, web
// portal) and, for a Linux server, the private sshd, with a monitored
// server double for the settings it reads.
#include "counters/HTMLPageImporter.h"
#include "foundation/AutoSshClient.h"
#include "monitor/linux/LinuxPerfMon.h"
#include "monitor/health/NWCounterObject.h"
#include "monitor/health/NWSrvMonitor.h"
#include "monitor/health/NWXMLCounters.h"
#include "counters/NWXMLCounterDefs.h"
#include "monitor/core/tests/FakeKlMonitor.h"
#include "netware/Connections.h"
#include "netware/client/NWClient.h"
#include "netware/client/SimProcess.h"
#include "testsupport/SshTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <pwd.h>
#include <unistd.h>

namespace {

using nwclient::Role;
using platform::ticks::Tick;

// The same login attaches the NCP connection in connectionTo and is given to the monitor as the
// portal logon in HealthMonitor::SetUp.
const QString AdminUser = QStringLiteral("admin.corp");
const QString AdminPassword = QStringLiteral("Kalmora-Admin1");

// A folder of the server as this machine sees it ("~" is the SSH user's home).
QString localPath(const QString& remote)
{
    // Only a leading "~" needs translating, since the test sshd runs on this machine and other
    // paths mean the same on both sides.
    if (!remote.startsWith(QLatin1Char('~')))
        return remote;
    // An unknown user leaves the path as it is, tilde included.
    const passwd* user = ::getpwnam(SshTestServer::Get().UserName().toLocal8Bit().constData());
    return user ? QString::fromLocal8Bit(user->pw_dir) + remote.mid(1) : remote;
}

// One simulator process serves the whole run: googletest calls SetUp before the first test and
// TearDown after the last, so tests share its state and have to undo what they change in it.
class PortalSimulator : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, KAL_NWSIM_SCENARIO, dir.filePath("data"), {"--reset", "--portal"}))
            << sim.errorText().toStdString();
        // Reached only when the start succeeded, because a failed ASSERT above returns from SetUp.
        qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
    }
    void TearDown() override { sim.stop(); }

    // Declared before sim so that it is destroyed after it: the data folder must outlive the
    // process that works in it.
    QTemporaryDir dir;
    nwclient::SimProcess sim;
};

// googletest owns the environment and deletes it; this pointer only lets portalOf reach the
// running simulator.
PortalSimulator* simulator = nullptr;
// The initializer runs before main, which is early enough for RUN_ALL_TESTS to see the
// environment.
[[maybe_unused]] auto* registered = ::testing::AddGlobalTestEnvironment(simulator = new PortalSimulator);

// Reuses a connection that an earlier test left open and attaches only if there is none. The
// result of the attach is not looked at here, so callers test the returned reference for 0.
ConnRef connectionTo(const QString& server)
{
    ConnRef ref = FindConnRefByServer(server, true);
    if (ref == 0)
        nwclient::AttachToServer(server, AdminUser, ref);
    return ref;
}

// Usable only after PortalSimulator::SetUp, as the port is asked of the started simulator.
QString portalOf(const QString& server)
{
    return QStringLiteral("http://127.0.0.1:%1").arg(simulator->sim.portalPort(server, false));
}

// The module page as a test sets it.
class FixedNlmPage : public TNlmPageReader {
public:
    // Each row is a module name and its load as text, in page order.
    explicit FixedNlmPage(std::vector<std::pair<QString, QString>> rows) : rows_(std::move(rows)) {}
    // Reports success without looking at its arguments, so the rows given to the constructor stand
    // in for whatever page was asked for.
    bool Read(const QString&, const QString&, const QString&, int) override { return true; }
    int RowCount() const override { return int(rows_.size()); }
    int ColumnCount() const override { return 3; }
    QString Cell(int row, int column) const override
    {
        // Column 0 is the name and column 2 the load; column 1 is filler. Row {"SERVER.NLM",
        // "1.2"} reads as "SERVER.NLM", "x", "1.2".
        return column == 0 ? rows_[size_t(row)].first : column == 2 ? rows_[size_t(row)].second : QString("x");
    }
    void Abort() override {}

private:
    std::vector<std::pair<QString, QString>> rows_;
};

// A tick clock the test moves.
struct TestTicks {
    // Milliseconds. Atomic because a test may move the clock while another thread is calling the
    // monitor, as ClientsReadWhileACollectionRuns does.
    std::atomic<Tick> now{100000};
    std::function<Tick()> Clock()
    {
        // The function keeps a pointer to this object, so the ticks must outlive the monitor. As a
        // fixture member they do, since each monitor is a local of a test body.
        return [this] { return now.load(); };
    }
};

// Built anew for each monitor: nlmReader is a unique_ptr, so the options can be moved into a
// monitor but not copied.
TNWSrvMonitor::TOptions portalOptions()
{
    TNWSrvMonitor::TOptions options;
    // portalOf gives a plain http address, and the importer has to be told that it may log in over
    // one.
    options.configureImporter = [](THTMLPageImporter& importer) { importer.SetAllowPlainLogin(true); };
    return options;
}

// Gives each test a connection to FS1 and a server double with matching settings. The monitor is
// made by the test itself, which passes the double to every Collect call.
class HealthMonitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs1 = connectionTo("FS1");
        ASSERT_NE(fs1, 0u);
        server.Change([&](FakeKlMonitor::Settings& s) {
            s.name = "FS1";
            s.portalURL = portalOf("FS1");
            s.logonUser = AdminUser;
            s.logonPassword = AdminPassword;
        });
    }
    // The simulator outlives the test, so a delay or error code left set would hit the tests after
    // it.
    void TearDown() override { nwclient::SimClearFaults(); }

    ConnRef fs1 = 0;
    FakeKlMonitor server;
    TestTicks ticks;
};

} // namespace

TEST_F(HealthMonitor, AFirstAskRegistersAndTheNextPassAnswers)
{
    TNWSrvMonitor::TOptions options = portalOptions();
    options.clock = ticks.Clock();
    TNWSrvMonitor monitor(fs1, std::move(options));
    qint64 value = 0;
    QDateTime time;
    // Asking for a path that is not yet collected fails with -1 but registers it, so the Collect
    // below knows what to fetch.
    EXPECT_FALSE(monitor.GetValue("Server|% Utilization", value, time));
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(monitor.GetValue("Connections|Total", value, time));
    EXPECT_FALSE(monitor.GetValue("Nothing|At all", value, time));

    monitor.Collect(server);
    // The path differs in case from the registered one and still finds it.
    ASSERT_TRUE(monitor.GetValue("server|% utilization", value, time));
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 100);
    EXPECT_TRUE(time.isValid());
    ASSERT_TRUE(monitor.GetValue("Connections|Total", value, time));
    EXPECT_GT(value, 0);
    EXPECT_FALSE(monitor.GetValue("Server|No such counter", value, time));
    EXPECT_FALSE(monitor.GetValue("Nothing|At all", value, time)); // no such group, ever
    EXPECT_EQ(monitor.StatisticsObjectCount(), 3);

    // Read within 10 s: kept. Unread for longer: dropped, with its object.
    ticks.now += 9000;
    // At tick 109000 only this counter is read. At 111000 it is 2000 ms old, while
    // "Connections|Total" was last asked for at 100000 and is 11000 ms old, past the limit, so the
    // next Collect drops it.
    monitor.GetValue("Server|% Utilization", value, time);
    ticks.now += 2000;
    monitor.Collect(server);
    EXPECT_EQ(monitor.StatisticsObjectCount(), 1);
    EXPECT_TRUE(monitor.GetValue("Server|% Utilization", value, time));
    EXPECT_FALSE(monitor.GetValue("Connections|Total", value, time)); // asked again
    // One millisecond past the limit for everything asked for at 111000. Purge drops it without a
    // collection.
    ticks.now += 10001;
    monitor.Purge();
    EXPECT_EQ(monitor.StatisticsObjectCount(), 0);
}

TEST_F(HealthMonitor, HealthPageProblemsAndPortalPages)
{
    TNWSrvMonitor monitor(fs1, portalOptions());
    QString text;
    monitor.Collect(server); // health monitoring off
    // -1 means that there is no count, which differs from 0, a page without problems.
    EXPECT_EQ(monitor.HealthProblems(), -1);
    EXPECT_FALSE(monitor.GetPortalPage("/NWHealth", text));
    EXPECT_TRUE(text.isEmpty());

    server.SetHealthMonitoring(true);
    monitor.Collect(server);
    // Two green rows, one blue, one red, one lost, one of no known state.
    EXPECT_EQ(monitor.HealthProblems(), 3);
    // Page paths are matched without regard to case, too.
    ASSERT_TRUE(monitor.GetPortalPage("/nwhealth", text));
    EXPECT_TRUE(text.contains("red.gif", Qt::CaseInsensitive));
    EXPECT_TRUE(monitor.GetPortalPage("/DebugInfo/N", text));
    EXPECT_FALSE(text.isEmpty());
    // Only paths of this server's portal.
    for (const QString& path : {"@127.0.0.1/NWHealth", "//127.0.0.1/NWHealth", "http://127.0.0.1/NWHealth",
                                "NWHealth", "", "/a b"}) {
        EXPECT_FALSE(monitor.GetPortalPage(path, text)) << path.toStdString();
        // text still held the page read above, so this also shows that a refused path empties the
        // output.
        EXPECT_TRUE(text.isEmpty()) << path.toStdString();
    }

    // The server's health count reaches the statistics group.
    qint64 value = 0;
    QDateTime time;
    // The first ask only registers the counter; the Collect after it fetches the value.
    monitor.GetValue("Server|Health Problems", value, time);
    monitor.Collect(server);
    ASSERT_TRUE(monitor.GetValue("Server|Health Problems", value, time));
    EXPECT_EQ(value, 3);

    server.SetHealthMonitoring(false);
    monitor.Collect(server);
    // Switching monitoring off discards the old result: the count returns to -1, and pages that
    // were served before are refused.
    EXPECT_EQ(monitor.HealthProblems(), -1);
    EXPECT_FALSE(monitor.GetPortalPage("/NWHealth", text));
    EXPECT_FALSE(monitor.GetPortalPage("/DebugInfo/N", text));
}

TEST_F(HealthMonitor, BusyModulesAboveOnePercent)
{
    TNWSrvMonitor::TOptions options = portalOptions();
    // The values lie around the limit: 1.0 is not above one percent and is left out, 1.2 is
    // listed.
    options.nlmReader = std::make_unique<FixedNlmPage>(std::vector<std::pair<QString, QString>>{
        {"DS.NLM", "1.0"}, {"SERVER.NLM", "1.2"}, {"BIG.NLM", "12.0"}, {"IDLE.NLM", "0.4"}, {"ODD.NLM", "99.9"}});
    TNWSrvMonitor monitor(fs1, std::move(options));
    // The old entry shows that GetNlmLoadList replaces the list and does not append to it.
    QStringList busy{"stale"};
    monitor.Collect(server); // health monitoring off: no profile
    // Having no profile is not a failure: the call succeeds with an empty list.
    EXPECT_TRUE(monitor.GetNlmLoadList(busy));
    EXPECT_TRUE(busy.isEmpty());

    server.SetHealthMonitoring(true);
    monitor.Collect(server);
    EXPECT_TRUE(monitor.GetNlmLoadList(busy));
    // Modules keep the order of the page and are not sorted by load. The load is formatted anew,
    // so "12.0" comes out as "12%".
    EXPECT_EQ(busy, QStringList({"SERVER.NLM,1.2%", "BIG.NLM,12%", "ODD.NLM,99.9%"}));
}

TEST_F(HealthMonitor, ASlowServerDoesNotHoldUpReaders)
{
    TNWSrvMonitor monitor(fs1, portalOptions());
    qint64 value = 0;
    QDateTime time;
    monitor.GetValue("Server|% Utilization", value, time);
    // This pass runs before the delay is set, so that there is a value to serve while the next one
    // waits.
    monitor.Collect(server);
    ASSERT_TRUE(monitor.GetValue("Server|% Utilization", value, time));

    // Every cache request of FS1 now waits 3 s.
    ASSERT_EQ(nwclient::SimSetFault(Role::CacheInfo, 0, 3000, false, 0, "FS1"), 0);
    std::atomic<bool> collecting{true};
    // The thread uses locals of this test by reference. No ASSERT may stand between here and the
    // join, because returning with a joinable std::thread ends the process.
    std::thread worker([&] {
        monitor.Collect(server);
        collecting = false;
    });
    QElapsedTimer started;
    started.start();
    int reads = 0;
    bool answeredWhileBusy = false;
    // The time limit only ends the reading; the join below still waits until the pass is over.
    while (collecting.load() && started.elapsed() < 20000) {
        QDateTime readTime;
        qint64 read = -1;
        const bool ok = monitor.GetValue("Server|% Utilization", read, readTime);
        // A read counts only if it succeeded, the pass was still running after it, and more than
        // 500 ms had gone by, so that reads from before the worker reached its wait prove nothing.
        answeredWhileBusy = answeredWhileBusy || (ok && collecting.load() && started.elapsed() > 500);
        QString text;
        // The result does not matter here; the call is made because it must not block during a
        // pass either.
        monitor.GetPortalPage("/NWHealth", text);
        ++reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
    // One delayed request takes 3000 ms, and the lower limit leaves room for timer inaccuracy.
    // Without this check a pass that never met the delay could satisfy the test.
    EXPECT_GT(started.elapsed(), 2500); // the pass did wait for the server
    EXPECT_TRUE(answeredWhileBusy) << reads << " reads";
}

TEST_F(HealthMonitor, DefinedXmlCountersGoToTheXmlCollection)
{
    TNWSrvMonitor::TOptions options = portalOptions();
    const auto defs = TNWXMLCounterDefs::LoadFromFile(QStringLiteral(KAL_SOURCE_DIR "/share/NWXMLCntDefs.xml"));
    ASSERT_TRUE(defs);
    options.xmlCounters = std::make_shared<TNWXMLCounters>(defs);
    TNWSrvMonitor monitor(fs1, std::move(options));
    EXPECT_FALSE(monitor.XMLCounters().Enabled());
    // No pass has run yet, so the name cannot come from the settings of the server double; the
    // monitor was given only the connection.
    EXPECT_EQ(monitor.XMLCounters().ServerName(), "FS1");

    qint64 value = 0;
    QDateTime time;
    const QString path = "Server XML Statistics|Open Files";
    EXPECT_FALSE(monitor.GetValue(path, value, time)); // registered
    EXPECT_TRUE(monitor.XMLCounters().IsCollected("Server XML Statistics", "Open Files", ""));
    // The path is registered, but a pass with XML monitoring off neither enables the collection
    // nor fills in a value.
    monitor.Collect(server); // XML monitoring off
    EXPECT_FALSE(monitor.XMLCounters().Enabled());
    EXPECT_FALSE(monitor.GetValue(path, value, time));
    server.SetXMLMonitoring(true);
    monitor.Collect(server);
    EXPECT_TRUE(monitor.XMLCounters().Enabled());
    EXPECT_TRUE(monitor.GetValue(path, value, time));
    // Never the statistics groups.
    EXPECT_EQ(monitor.StatisticsObjectCount(), 0);

    // Linux servers read no XML files.
    server.Change([](FakeKlMonitor::Settings& s) { s.isLinux = true; });
    // XML monitoring is still switched on here, so it is the Linux setting alone that disables the
    // collection.
    monitor.Collect(server);
    EXPECT_FALSE(monitor.XMLCounters().Enabled());
}

TEST_F(HealthMonitor, GroupFailuresReachTheErrorCallback)
{
    TNWSrvMonitor monitor(fs1, portalOptions());
    QStringList errors;
    monitor.SetErrorCallback([&](TNWCustomCounterObject& object, const QString& text, std::int32_t code) {
        // The code is written in hexadecimal, so 0x8801 appears as "8801".
        errors << QStringLiteral("%1: %2 (%3)").arg(object.GroupName(), text).arg(code, 0, 16);
    });
    qint64 value = 0;
    QDateTime time;
    monitor.GetValue("Server|% Utilization", value, time);
    monitor.Collect(server);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();

    // Set after a pass that reported nothing, so the single entry expected below comes from this
    // fault.
    ASSERT_EQ(nwclient::SimSetFault(Role::FileServerInfo, 0x8801, 0, false, 1, "FS1"), 0);
    monitor.Collect(server);
    ASSERT_EQ(errors.size(), 1);
    // The group name and the code in brackets are added by the callback above; the text between
    // them, with its own 8801, is the object's.
    EXPECT_EQ(errors[0], "Server: NWGetFileServerInfo Failed: 8801 (8801)");
}

TEST_F(HealthMonitor, WithoutAConnectionNothingIsCollected)
{
    TNWSrvMonitor monitor(0, portalOptions());
    qint64 value = 0;
    QDateTime time;
    // Registered although there is no connection; the request is kept until SetConnection supplies
    // one.
    monitor.GetValue("Server|% Utilization", value, time);
    server.SetHealthMonitoring(true);
    monitor.Collect(server);
    EXPECT_FALSE(monitor.GetValue("Server|% Utilization", value, time));
    EXPECT_EQ(monitor.HealthProblems(), -1);
    EXPECT_EQ(monitor.CollectorStatusText(), "Disconnected");
    // Ready although disconnected: there is no collector to wait for. After a failed login it is
    // false, as AFailedLoginWaitsAMinuteUnlessTheLoginChanges shows.
    EXPECT_TRUE(monitor.CollectorReady());
    EXPECT_FALSE(monitor.GetValue("OES.Memory|% Used", value, time));

    // A new connection: what was asked for is collected again.
    monitor.SetConnection(fs1);
    monitor.Collect(server);
    EXPECT_TRUE(monitor.GetValue("Server|% Utilization", value, time));
}

namespace {

// A Linux server: OES1's NCP face and the private sshd as its SSH side.
class LinuxHealthMonitor : public HealthMonitor {
protected:
    void SetUp() override
    {
        // Runs first because it fills in the portal and logon settings; the name set there is
        // replaced below.
        HealthMonitor::SetUp();
        REQUIRE_SSHD();
        oes1 = connectionTo("OES1");
        ASSERT_NE(oes1, 0u);
        SshTestServer& ssh = SshTestServer::Get();
        // The process id keeps runs at the same time apart. The trailing slash is needed because
        // file names are appended to the folder directly.
        folder = QDir(ssh.WorkFolder()).filePath(QStringLiteral("monitor-%1/").arg(::getpid()));
        server.Change([&](FakeKlMonitor::Settings& s) {
            s.name = "OES1";
            s.isLinux = true;
            s.ipAddress = ssh.Host();
            s.sshUser = ssh.UserName();
            s.sshPort = ssh.Port();
        });
        saved = SshDefaults();
    }
    void TearDown() override
    {
        // The SSH defaults are not part of a monitor, so the change made by PasswordsOnly would
        // otherwise carry over into later tests.
        SetSshDefaults(saved);
        // The folder is still empty if SetUp ended early. An empty QDir path means the current
        // directory, which must not be removed.
        if (!folder.isEmpty())
            QDir(localPath(folder)).removeRecursively();
        HealthMonitor::TearDown();
    }
    TNWSrvMonitor::TOptions options()
    {
        TNWSrvMonitor::TOptions o = portalOptions();
        o.scriptPath = QStringLiteral(KAL_SOURCE_DIR "/share/linuxcollect.sh");
        o.serverFolder = folder;
        o.clock = ticks.Clock();
        return o;
    }
    // Logins by password only from now on.
    void PasswordsOnly()
    {
        TSshDefaults defaults = saved;
        // With a key file that does not exist no key login can succeed, so the password in the
        // settings decides the outcome.
        defaults.PrivateKeyFile = "/nonexistent/key";
        SetSshDefaults(defaults);
    }

    ConnRef oes1 = 0;
    QString folder;
    TSshDefaults saved;
};

} // namespace

TEST_F(LinuxHealthMonitor, CollectsOesCountersOverSsh)
{
    TNWSrvMonitor monitor(oes1, options());
    qint64 value = 0;
    QDateTime time;
    EXPECT_FALSE(monitor.GetValue("OES.Memory|% Used", value, time)); // no collector yet
    EXPECT_EQ(monitor.CollectorStatusText(), "Disconnected");
    monitor.Collect(server);
    ASSERT_EQ(monitor.CollectorStatusText(), "Connected");
    EXPECT_TRUE(monitor.CollectorReady());
    ASSERT_TRUE(monitor.GetValue("OES.Memory|% Used", value, time));
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 100);
    EXPECT_TRUE(time.isValid());
    ASSERT_TRUE(monitor.GetValue("OES.Processor|% Utilization|_Total", value, time));
    EXPECT_GE(value, 0);
    // A connected collector answers for unknown OES paths as well: the call succeeds and the value
    // -1 says that there is none. Callers have to look at both.
    ASSERT_TRUE(monitor.GetValue("OES.Disk|Reads", value, time));
    EXPECT_EQ(value, -1);
    QStringList names;
    monitor.GetLinuxInstances("OES.Processor", names);
    EXPECT_TRUE(names.contains("_Total"));
    // A full counter path is accepted as well as a bare group name.
    monitor.GetLinuxInstances("OES.Network Interface|Bytes Received|lo", names);
    EXPECT_TRUE(names.contains("lo"));
    EXPECT_TRUE(QFile::exists(localPath(folder) + monitor.LinuxCollector()->ScriptNameOnServer()));
    EXPECT_EQ(monitor.CollectorAttempts(), 1);

    // The session stays open; within 5 s no new collection runs.
    const QDateTime first = monitor.LinuxCollector()->LastCollectTime();
    // 3 s after the collection is within the interval and keeps the old time. The next step makes
    // it 6 s, and a new collection runs.
    ticks.now += 3000;
    monitor.Collect(server);
    EXPECT_EQ(monitor.LinuxCollector()->LastCollectTime(), first);
    ticks.now += 3000;
    monitor.Collect(server);
    EXPECT_GT(monitor.LinuxCollector()->LastCollectTime(), first);
    // The second collection used the open session, so no further connection attempt was counted.
    EXPECT_EQ(monitor.CollectorAttempts(), 1);
}

TEST_F(LinuxHealthMonitor, AFailedLoginWaitsAMinuteUnlessTheLoginChanges)
{
    REQUIRE_PASSWORD_LOGIN();
    PasswordsOnly();
    const QString right = SshTestServer::Get().Password();
    server.Change([&](FakeKlMonitor::Settings& s) { s.sshPassword = "wrong-1"; });
    TNWSrvMonitor monitor(oes1, options());
    monitor.Collect(server);
    EXPECT_TRUE(monitor.CollectorStatusText().startsWith("Authentication failed"))
        << monitor.CollectorStatusText().toStdString();
    EXPECT_FALSE(monitor.CollectorReady());
    qint64 value = 0;
    QDateTime time;
    // After a failed login the call succeeds with -1, whereas before the first pass, with no
    // collector, it returns false.
    EXPECT_TRUE(monitor.GetValue("OES.Memory|% Used", value, time));
    EXPECT_EQ(value, -1);
    EXPECT_EQ(monitor.CollectorAttempts(), 1);

    // 30 s after the attempt the pass leaves the login alone. The second step reaches exactly 60
    // s, which is enough for the next try.
    ticks.now += 30000;
    monitor.Collect(server);
    EXPECT_EQ(monitor.CollectorAttempts(), 1);
    ticks.now += 30000; // a minute since the attempt
    monitor.Collect(server);
    EXPECT_EQ(monitor.CollectorAttempts(), 2);

    // The clock stands still from here until the server is connected, so attempts 3 and 4 are due
    // to the changed password alone.
    server.Change([&](FakeKlMonitor::Settings& s) { s.sshPassword = "wrong-2"; });
    monitor.Collect(server); // a new login is tried at once
    EXPECT_EQ(monitor.CollectorAttempts(), 3);
    server.Change([&](FakeKlMonitor::Settings& s) { s.sshPassword = right; });
    monitor.Collect(server);
    EXPECT_EQ(monitor.CollectorAttempts(), 4);
    EXPECT_EQ(monitor.CollectorStatusText(), "Connected");
    ASSERT_TRUE(monitor.GetValue("OES.Memory|% Used", value, time));
    EXPECT_GE(value, 0);

    // A changed password of a connected server reconnects in the next pass.
    server.Change([&](FakeKlMonitor::Settings& s) { s.sshPassword = "wrong-3"; });
    // Moves past the 5 s collection interval, so that the pass has a collection due.
    ticks.now += 6000;
    monitor.Collect(server);
    EXPECT_TRUE(monitor.CollectorStatusText().startsWith("Authentication failed"))
        << monitor.CollectorStatusText().toStdString();
    EXPECT_TRUE(monitor.GetValue("OES.Memory|% Used", value, time));
    EXPECT_EQ(value, -1);
    server.Change([&](FakeKlMonitor::Settings& s) { s.sshPassword = right; });
    // The clock has not moved since the failed login, so again it is the changed password that
    // ends the wait.
    monitor.Collect(server);
    EXPECT_EQ(monitor.CollectorStatusText(), "Connected");
}

TEST_F(LinuxHealthMonitor, ClientsReadWhileACollectionRuns)
{
    TNWSrvMonitor monitor(oes1, options());
    monitor.Collect(server);
    ASSERT_EQ(monitor.CollectorStatusText(), "Connected");
    std::atomic<bool> done{false};
    // Started only after the ASSERT above, since a return with the thread running would end the
    // process. What it reads is not checked; the calls just have to be able to run alongside
    // Collect.
    std::thread reader([&] {
        while (!done.load()) {
            qint64 value = 0;
            QDateTime time;
            QStringList names;
            monitor.GetValue("OES.Memory|% Used", value, time);
            monitor.GetValue("OES.Network Interface|Bytes Received|lo/sec", value, time);
            monitor.GetLinuxInstances("OES.Volume", names);
            monitor.CollectorStatusText();
            monitor.CollectorReady();
        }
    });
    for (int i = 0; i < 2; ++i) {
        // 6 s is past the collection interval, so each of the two passes collects, and the rate
        // read at the end has earlier samples to compare with.
        ticks.now += 6000;
        monitor.Collect(server);
    }
    done = true;
    reader.join();
    qint64 value = 0;
    QDateTime time;
    ASSERT_TRUE(monitor.GetValue("OES.Network Interface|Bytes Received|lo/sec", value, time));
    EXPECT_GE(value, 0);
}
