// The console's roads against the real programs: the probe console (the
// program body of kltools) and the real klmon against the simulator's
// demo. The monitor tells the Linux/OES server from the NetWare ones (an
// idle one among them) by what each says of itself; the console shows the
// groups of FS1, APPS, OES1 and the bindery server LEGACY chosen in turn,
// every page of them bound to its server, and no row of another server. The pages' pictures go to the build folder
// (screenshots/roads/).
#include "console/app/tests/ConsoleProcess.h"
#include "foundation/RemoteClient.h"
#include "foundation/KlMonitor.h"
#include "foundation/RemoteKlClient.h"

#include <QRegularExpression>
#include <QSet>

#include <csignal>

using namespace consoletest;

#ifdef KAL_KLMON_PATH

namespace {

constexpr const char* Tree = "DEMO_TREE";

class ConsoleRoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Prepare()) << folder_.Error().toStdString();
        ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
        ASSERT_TRUE(folder_.AddRealMonitor());
        // Our own monitor in the test's home, reaching the folder's
        // simulator; it logs in to the tree with the directory's
        // administrator.
        qputenv("KALMORA_NWSIM", folder_.SimulatorEndpoint().toUtf8());
        QFile::remove(platform::NamedEvent::filePathFor(MonitorSyncEventName));
        monitorPid_ = platform::process::startProgram(folder_.Path(QStringLiteral("klmon")), {});
        ASSERT_GT(monitorPid_, 0);
        ASSERT_TRUE(platform::NamedEvent::createOrOpen(MonitorSyncEventName).wait(30000)) << "klmon did not get ready";
        ASSERT_TRUE(ConnectMonitorClient(client_, services_, {}, folder_.Path(QString())));
        ASSERT_TRUE(services_->StoreTreeLogin(QLatin1String(Tree), QStringLiteral("admin"), QStringLiteral("corp"),
                                              QStringLiteral("Kalmora-Admin1")));
        // LEGACY, outside any tree, with its bindery login (SUPERVISOR has
        // no password there), kept under the server's own key.
        ASSERT_TRUE(services_->StoreTreeLogin(QStringLiteral("\\\\LEGACY"), QStringLiteral("SUPERVISOR"), QString(),
                                              QString()));
        // The monitor watches the servers of the walk, as the demo's set-up
        // has it do.
        for (const char* name : {"FS1", "APPS", "OES1"}) {
            IKlMonitorPtr server;
            ASSERT_TRUE(services_->FindOrAddServer(QLatin1String(Tree), QLatin1String(name), server, true)) << name;
        }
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

    ProgramFolder folder_;
    qint64 monitorPid_ = 0;
    std::shared_ptr<IRemoteClientEx> client_;
    std::shared_ptr<TRemoteKlClient> services_;
};

// The lines of the probe that begin with the prefix, without it.
QStringList Lines(const QString& output, const QString& prefix)
{
    QStringList found;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            found << line.mid(prefix.size()).trimmed();
    return found;
}

} // namespace

TEST_F(ConsoleRoads, TheMonitorTellsLinuxServersByTheirOwnDescription)
{
    // APPS runs at no load at all: still NetWare. OES1 says it runs on Linux.
    struct Case {
        const char* server;
        bool linux;
    } cases[] = {{"FS1", false}, {"APPS", false}, {"OES1", true}};
    for (const Case& c : cases) {
        IKlMonitorPtr server;
        ASSERT_TRUE(services_->FindOrAddServer(QLatin1String(Tree), QLatin1String(c.server), server, false));
        ASSERT_TRUE(testsupport::waitUntil([&] { return server->GetState() == 3 || server->GetState() == 4; }, 60000))
            << c.server << " state " << int(server->GetState());
        EXPECT_EQ(server->GetIsLinux(), c.linux) << c.server;
    }
}

TEST_F(ConsoleRoads, EachServerChosenInTurnShowsItsOwnGroupsAndPagesAndNoRowOfAnotherServer)
{
    // The servers are chosen as the user names them in the window, one
    // after the other; each comes up on a page of its own (never the
    // no-connection page) with the groups of its kind.
    struct Case {
        const char* server;
        bool linux;
        QSet<QString> groups;
    };
    const QList<Case> cases = {
        {"FS1", false, {"1", "2", "3", "4", "5", "6"}},
        {"APPS", false, {"1", "2", "3", "4", "5", "6"}},
        // The bindery server, chosen with the tree of the others: the
        // monitor tells it is outside any tree and logs in to its bindery.
        {"LEGACY", false, {"1", "2", "3", "4", "5", "6"}},
        {"OES1", true, {"5", "6", "7", "8"}},
    };
    QStringList names;
    for (const Case& c : cases)
        names << QLatin1String(c.server);
    const QString pictures = QStringLiteral(KAL_SCREENSHOT_DIR "/roads");
    ConsoleRun console(folder_, {},
                       {{QStringLiteral("KLTOOLS_PROBE_ROADS"), pictures},
                        {QStringLiteral("KLTOOLS_PROBE_ROADS_SERVERS"), names.join(QLatin1Char(' '))},
                        {QStringLiteral("KLTOOLS_PROBE_ROADS_TREE"), QLatin1String(Tree)}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Roads done"), 600000)) << console.Output().toStdString();
    const QString output = console.Output();
    EXPECT_TRUE(Lines(output, QStringLiteral("Roads foreign row: ")).isEmpty()) << output.toStdString();
    // Every server came up, each on a page of its own.
    EXPECT_TRUE(Lines(output, QStringLiteral("Roads timeout: server")).isEmpty()) << output.toStdString();
    EXPECT_TRUE(Lines(output, QStringLiteral("Roads no page: ")).isEmpty()) << output.toStdString();
    // FS1 holds the current agent: it asks nothing at its first connection.
    EXPECT_TRUE(Lines(output, QStringLiteral("Roads question: FS1")).isEmpty()) << output.toStdString();

    const QStringList servers = Lines(output, QStringLiteral("Roads server: "));
    ASSERT_EQ(servers.size(), cases.size()) << output.toStdString();
    const QStringList pages = Lines(output, QStringLiteral("Roads page: "));
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QStringList words = servers[i].split(QLatin1Char(' '));
        ASSERT_GE(words.size(), 4) << servers[i].toStdString();
        EXPECT_EQ(words[0], QLatin1String(c.server));
        EXPECT_EQ(words[2], c.linux ? QStringLiteral("1") : QStringLiteral("0")) << c.server;
        const QStringList tagList = words.mid(4);
        const QSet<QString> tags(tagList.begin(), tagList.end());
        EXPECT_EQ(tags, c.groups) << c.server;
        // Every group's page shows, bound to the server chosen.
        for (const QString& tag : tagList) {
            const QString expected = QStringLiteral("%1 %2 server %1 current %2").arg(QLatin1String(c.server), tag);
            EXPECT_TRUE(pages.contains(expected)) << expected.toStdString() << "\n" << pages.join('\n').toStdString();
            EXPECT_TRUE(QFileInfo::exists(QStringLiteral("%1/%2-page%3.png").arg(pictures, QLatin1String(c.server), tag)));
        }
    }
    console.Close();
    console.WaitForEnd(20000);
}

#endif
