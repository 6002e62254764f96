// The console's roads against the real programs: the probe console (the
// program body of kltools) and the real klmon against the simulator's
// demo. The monitor tells the Linux/OES server from the NetWare ones (an
// idle one among them) by what each says of itself; the console shows the
// groups of FS1, APPS, OES1 and the bindery server LEGACY chosen in turn,
// every page of them bound to its server, and no row of another server. The pages' pictures go to the build folder
// (screenshots/roads/). Bad input typed into the console's dialogs on FS1
// is refused with its reason and range, and nothing goes out or changes.
// OES1's SSH face is this machine, through the demo's private sshd
// (scripts/demo-sshd): its Linux pages show a process of this test and the
// file it holds open.
#include "console/app/tests/ConsoleProcess.h"
#include "foundation/RemoteClient.h"
#include "foundation/KlMonitor.h"
#include "foundation/RemoteKlClient.h"
#include "netware/client/ConnectionServices.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

using namespace consoletest;

#ifdef KAL_KLMON_PATH

namespace {

constexpr const char* Tree = "DEMO_TREE";

// The demo's Linux host, as scripts/run starts it; its lines ("port <n>",
// "user <name>", "agent <socket>") by their first word.
QMap<QString, QString> StartDemoSshd(const QString& folder, QString& error)
{
    QProcess script;
    script.start(QStringLiteral(KAL_SOURCE_DIR "/scripts/demo-sshd"),
                 {QStringLiteral("start"), folder, QStringLiteral("127.0.0.7")});
    QMap<QString, QString> lines;
    if (!script.waitForFinished(60000) || script.exitCode() != 0) {
        error = QString::fromLocal8Bit(script.readAllStandardError());
        return lines;
    }
    for (const QString& line : QString::fromLocal8Bit(script.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (const qsizetype space = line.indexOf(QLatin1Char(' ')); space > 0)
            lines.insert(line.left(space), line.mid(space + 1).trimmed());
    return lines;
}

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
        // OES1's SSH face; the monitor gets the agent holding its key.
        sshFolder_ = folder_.Path(QStringLiteral("demo-sshd"));
        QString sshError;
        ssh_ = StartDemoSshd(sshFolder_, sshError);
        ASSERT_TRUE(ssh_.contains(QStringLiteral("port"))) << sshError.toStdString();
        qputenv("SSH_AUTH_SOCK", ssh_.value(QStringLiteral("agent")).toUtf8());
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
            if (QLatin1String(name) == QLatin1String("OES1"))
                server->SetSSHData(ssh_.value(QStringLiteral("user")), QString(),
                                   ssh_.value(QStringLiteral("port")).toInt());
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
        if (!sshFolder_.isEmpty())
            QProcess::execute(QStringLiteral(KAL_SOURCE_DIR "/scripts/demo-sshd"), {QStringLiteral("stop"), sshFolder_});
        qunsetenv("SSH_AUTH_SOCK");
    }

    ProgramFolder folder_;
    QString sshFolder_;
    QMap<QString, QString> ssh_;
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
    // A file this test holds open: OES1's Opened Files page shows it
    // beside this process, as its Processes page shows the process.
    // (A plain file: a temporary one is opened nameless and keeps no
    // name in the process's table.)
    QTemporaryDir heldFolder;
    ASSERT_TRUE(heldFolder.isValid());
    QFile held(heldFolder.filePath(QStringLiteral("kalmora-roads-held.txt")));
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    const QString mark = QStringLiteral("%1 %2").arg(::getpid()).arg(QFileInfo(held.fileName()).canonicalFilePath());
    ConsoleRun console(folder_, {},
                       {{QStringLiteral("KLTOOLS_PROBE_ROADS"), pictures},
                        {QStringLiteral("KLTOOLS_PROBE_ROADS_LINUX_MARK"), mark},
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
    // OES1's Linux pages reached this machine over SSH.
    QStringList linux = Lines(output, QStringLiteral("Roads linux: "));
    linux.sort();
    EXPECT_EQ(linux, (QStringList{QStringLiteral("OES1 7 shown"), QStringLiteral("OES1 8 shown")}))
        << output.toStdString();
    // F1 on FS1's Performance page started the help viewer on that page's topic.
    const QStringList help = Lines(output, QStringLiteral("Roads help: "));
    ASSERT_EQ(help.size(), 1) << output.toStdString();
    EXPECT_TRUE(help[0].endsWith(QStringLiteral("performance.htm"))) << help[0].toStdString();
    console.Close();
    console.WaitForEnd(20000);
}

TEST_F(ConsoleRoads, BadInputIsRefusedWithItsReasonAndNothingChanges)
{
    ConsoleRun console(folder_, {},
                       {{QStringLiteral("KLTOOLS_PROBE_REFUSALS"), QStringLiteral("FS1")},
                        {QStringLiteral("KLTOOLS_PROBE_REFUSALS_USER"), QStringLiteral("jsmith")},
                        {QStringLiteral("KLTOOLS_PROBE_ROADS_TREE"), QLatin1String(Tree)}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Refusals done"), 300000)) << console.Output().toStdString();
    const QString output = console.Output();
    EXPECT_TRUE(Lines(output, QStringLiteral("Refusals timeout: ")).isEmpty()) << output.toStdString();
    const QStringList boxes = Lines(output, QStringLiteral("MessageBox "));
    auto boxMatching = [&](const QString& pattern) {
        const QRegularExpression expression(pattern);
        QRegularExpressionMatch found;
        for (const QString& box : boxes)
            if (const QRegularExpressionMatch m = expression.match(box); m.hasMatch())
                found = m;
        return found;
    };

    // 400 characters: refused with the room left after the sender's name,
    // the dialog stays open; a text that fits goes out whole.
    const QRegularExpressionMatch tooLong =
        boxMatching(QStringLiteral("^Send message: The message has 400 characters; after \"(.+: )\" at most (\\d+) can be sent\\.$"));
    ASSERT_TRUE(tooLong.hasMatch()) << boxes.join('\n').toStdString();
    const QString sender = tooLong.captured(1);
    EXPECT_EQ(tooLong.captured(2).toInt(), 300 - sender.size());
    EXPECT_EQ(Lines(output, QStringLiteral("Refusals send dialog: open ")), (QStringList{"1", "0"}));
    QStringList sent, cut;
    for (std::uint32_t number = 1; number <= 100; ++number) {
        QStringList inbox;
        if (nwclient::SimReadInbox("FS1", number, inbox) == 0) {
            sent << inbox.filter(QStringLiteral("Refusal road: sent"));
            cut << inbox.filter(QStringLiteral("rrrrrrrrrr"));
        }
    }
    EXPECT_EQ(sent, QStringList{sender + QStringLiteral("Refusal road: sent")});
    EXPECT_TRUE(cut.isEmpty()) << "no part of the refused message went out";

    // A server name no server can carry: refused with the range; the
    // window stays on FS1 and its combo names FS1 again.
    EXPECT_TRUE(boxMatching(QStringLiteral(": The server name has 300 characters: a server name or address takes 1 to 48 "
                                           "characters$"))
                    .hasMatch())
        << boxes.join('\n').toStdString();
    EXPECT_EQ(Lines(output, QStringLiteral("Refusals server: ")), QStringList{"current FS1 combo FS1"});

    // A module the server cannot load: the server's completion code says why.
    EXPECT_TRUE(boxMatching(QStringLiteral("^.*: FS1: Unable to load module NOSUCH\\.NLM .+\\([0-9A-F]{4}\\)$")).hasMatch())
        << boxes.join('\n').toStdString();
    console.Close();
    console.WaitForEnd(20000);
}

#endif
