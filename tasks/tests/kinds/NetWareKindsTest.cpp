// The NetWare task kinds run against the real simulator, each with a
// recording executor: what they report and what they did to the server.
#include "netware/setparams/NcfSetLines.h"
#include "netware/NetWareServerFiles.h"
#include "netware/NlmMgr.h"
#include "netware/ServerOperations.h"
#include "netware/ServerConnections.h"
#include "platform/DelphiDateTime.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "foundation/credentials/ServerSshData.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/ServerInfoClient.h"
#include "netware/client/ServerMgmtClient.h"
#include "tasks/TaskClearConn.h"
#include "tasks/TaskCommand.h"
#include "tasks/TaskExecutor.h"
#include "tasks/TaskNLM.h"
#include "tasks/TaskSetTime.h"
#include "tasks/TaskUpdateSets.h"
#include "tasks/TaskUpdateText.h"
#include "tasks/TreeNames.h"
#include "tasks/tests/TaskRunFixture.h"
#include "testsupport/SimConsole.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/SshTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Runs tasks for console commands, server time, connections, SET parameters, text files and NLMs
// against simulated servers, then checks the report and the server's own state. A test fills in a
// task and calls Run, or Execute when it must act under a certain login, and reads the outcome
// back through the console log, server files or client calls. The servers, their logs and their
// files outlast a single test, so tests note the log size before a run and put shared files back.
// Two plain servers are added for the cases that need Linux or a bindery.
[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// A Linux/OES server (its description says so) and a bindery server
// with users whose names test the clearing rules.
void AddTestServers()
{
    // SetUp calls this for every test, but the servers may be added only once per process.
    static bool added = false;
    if (added)
        return;
    // Set before the servers are added, so a failure is reported once and the next test doesn't
    // try to add them again.
    added = true;
    const QJsonObject oes{{"name", "TOES"},
                          {"tree", "DEMO_TREE"},
                          {"version", "6.50"},
                          {"oes", true},
                          {"address", "127.0.0.1"},
                          {"directoryName", "TOES.corp"},
                          {"operators", QJsonArray{"admin.corp"}},
                          {"managers", QJsonArray{"admin.corp"}},
                          {"processorLoad", QJsonObject{{"base", 0}, {"swing", 0}}}};
    ASSERT_EQ(nwclient::SimAddServer(QJsonDocument(oes).toJson(QJsonDocument::Compact)), 0);
    QJsonArray bindery{QJsonObject{{"name", "SUPERVISOR"}, {"type", 256}, {"id", 1}}};
    QJsonArray connections;
    // The position in this list fixes the connection number and the address. JEAN is the start of
    // JEAN-PAUL, ABAB has its ending twice, and the empty name is a connection with nobody logged
    // in.
    const char* users[] = {"JEAN", "JEAN-PAUL", "ABAB", "JOHN", ""};
    for (int i = 0; i < 5; ++i) {
        // The nameless user gets a connection but no bindery object.
        if (*users[i])
            bindery.append(QJsonObject{{"name", users[i]}, {"type", 256}, {"id", 0x100 + i}});
        connections.append(QJsonObject{{"number", 10 + i},
                                       {"user", users[i]},
                                       {"address", QStringLiteral("127.0.%1.%2").arg(i < 2 ? 1 : 2).arg(20 + i)}});
    }
    // No tree is given, and the tree test relies on that: this server's tree name must come back
    // empty.
    const QJsonObject nw{{"name", "TNW"},
                         {"version", "6.50"},
                         {"address", "127.0.0.40"},
                         {"operators", QJsonArray{"SUPERVISOR"}},
                         {"managers", QJsonArray{"SUPERVISOR"}},
                         {"bindery", bindery},
                         {"volumes", QJsonArray{QJsonObject{{"name", "SYS"}, {"sizeMB", 512}, {"nameSpaces", QJsonArray{"DOS", "LONG"}}}}},
                         {"connections", connections}};
    ASSERT_EQ(nwclient::SimAddServer(QJsonDocument(nw).toJson(QJsonDocument::Compact)), 0);
}

class NetWareKinds : public TaskRunFixture {
protected:
    void SetUp() override
    {
        AddTestServers();
        SetServerFiles(std::make_shared<TNetWareServerFiles>());
        // The programs register the agent at start; its requests look it up.
        static bool registered = [] {
            NlmMgr().SetNlmFolder(QStringLiteral(KAL_SOURCE_DIR "/share"));
            NlmMgr().AddNlm("KLAGENT", "KLAGENT.NLM", "TOVIK:STD5", 4.11);
            return true;
        }();
        (void)registered;
        StartRecording();
        ASSERT_TRUE(local.isValid());
    }
    // A test that stops at a failed ASSERT may leave a fault set. Clearing here keeps it from
    // hitting the next test.
    void TearDown() override { nwclient::SimClearFaults(); }

    // Runs the task over a connection the test has picked, which is how a login without rights is
    // tried. It returns only the lines of this run.
    QStringList Execute(TNWTaskObject& task, const QString& server, ConnRef ref)
    {
        lines.clear();
        executor->SetCurrentServer(server);
        // The qualified call goes to TTaskObject's own RunOnServer and past any override, so the
        // connection used is the one handed to Execute below. The executor is only lent; the
        // fixture still owns it.
        task.TTaskObject::RunOnServer(server, executor.get());
        task.Execute(ref);
        return lines;
    }
    // from is a position in the server's console log. Take it with ConsoleSize before the run, or
    // commands from earlier tests come back too.
    QStringList Console(const QString& server, std::uint32_t from)
    {
        return testsupport::SimConsoleCommands(server, from);
    }
    std::uint32_t ConsoleSize(const QString& server) { return testsupport::SimConsoleSize(server); }
    QByteArray ReadFile(const QString& unc)
    {
        QByteArray data;
        // The marker tells a file that can't be read from an empty one.
        return nwclient::ReadServerFile(unc, data) == 0 ? data : QByteArray("<missing>");
    }
    // The ASSERT returns from this helper only; the test that called it carries on.
    void WriteFile(const QString& unc, const QByteArray& data) { ASSERT_EQ(nwclient::WriteServerFile(unc, data), 0); }
    bool Exists(const QString& unc)
    {
        nwclient::ServerEntry entry;
        return nwclient::StatServerEntry(unc, entry) == 0;
    }

    QTemporaryDir local;
};

TEST_F(NetWareKinds, CommandRunsOnTheConsoleOrSaysWhyNot)
{
    TTaskCommand task;
    task.Commands = {"ECHO $Server", "SEARCH ADD SYS:APPS"};
    std::uint32_t before = ConsoleSize("FS1");
    // The console's answers come before the closing line.
    QStringList run = Run(task, "FS1");
    // The whole list is compared, so the order counts. The commands are reported as one text, each
    // ended by a line break and with $Server already filled in. ECHO gives no answer line, SEARCH
    // ADD gives one.
    EXPECT_EQ(run, (QStringList{"Executing: ECHO FS1\r\nSEARCH ADD SYS:APPS\r\n", "Search path SYS:APPS added",
                                "Console command(s) executed"})) << run.join("|").toStdString();
    EXPECT_EQ(Console("FS1", before), (QStringList{"ECHO FS1", "SEARCH ADD SYS:APPS"}));
    // The name is filled in on a copy. Were the task's own list changed, the next server would be
    // sent FS1's name.
    EXPECT_EQ(task.Commands.first(), "ECHO $Server") << "the task's own lines stay as they are";
    // An idle NetWare server (no load at all) is NetWare all the same.
    Attach("APPS", "admin.corp");
    before = ConsoleSize("APPS");
    run = Run(task, "APPS");
    EXPECT_EQ(run, (QStringList{"Executing: ECHO APPS\r\nSEARCH ADD SYS:APPS\r\n", "Search path SYS:APPS added",
                                "Console command(s) executed"})) << run.join("|").toStdString();
    EXPECT_EQ(Console("APPS", before), (QStringList{"ECHO APPS", "SEARCH ADD SYS:APPS"}));

    // An empty list runs an empty command file.
    TTaskCommand empty;
    before = ConsoleSize("FS1");
    const QStringList emptyRun = Run(empty, "FS1");
    // The size is checked before emptyRun[0] is read.
    ASSERT_EQ(emptyRun.size(), 2);
    EXPECT_EQ(emptyRun[0], "Executing: ");
    EXPECT_EQ(Console("FS1", before), QStringList());

    // Without console rights the server refuses: its code in hex.
    EXPECT_EQ(Execute(task, "FS1", Attach("FS1", "jsmith.sales.corp")), (QStringList{"Executing: ECHO FS1\r\nSEARCH ADD SYS:APPS\r\n", "Error executing commands (89C6)"}));
    // No connection at all.
    EXPECT_EQ(Run(task, "NOSUCH").last(), "Error executing commands (FFFFFFFF)");

    // A Linux server: only with the SSH flag, and only with a stored login.
    Attach("TOES", "admin.corp");
    EXPECT_EQ(Run(task, "TOES"), QStringList{"This task can't be executed on Linux OES machine"});
    task.ShellOverSsh = true;
    // TOES must have no stored login at this point, or the run would get further than this
    // message.
    EXPECT_EQ(Run(task, "TOES"), QStringList{"No SSH credentials found"});
}

TEST_F(NetWareKinds, CommandOverSshRunsTheShellLinesOnTheLinuxServer)
{
    REQUIRE_SSHD();
    SshTestServer& ssh = SshTestServer::Get();
    ASSERT_TRUE(ssh.InstallClientFiles(platform::paths::ensureFolder(platform::paths::sshFolder(), true)));
    // The key belongs to TOES, and its Address points the task at the SSH test server instead of
    // the simulated one.
    auto key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, credentials::ServerKeyPath("TOES"));
    key.writeString("Address", ssh.Host());
    credentials::StoreServerSshLogin("TOES", ssh.UserName(), ssh.Password(), QString(), ssh.Port());
    Attach("TOES", "admin.corp");

    // A new UUID for each run, so a marker left by an earlier one can't pass the check. Id128
    // gives bare hex digits, which need no quoting in the shell.
    const QString marker = ssh.WorkFolder() + "/task-" + QUuid::createUuid().toString(QUuid::Id128);
    TTaskCommand task;
    task.ShellOverSsh = true;
    // The first command makes the folder the second one writes to, so their order matters; -p
    // makes it succeed when the folder exists already.
    task.Commands = {"mkdir -p " + ssh.WorkFolder(), "echo $Server > " + marker};
    EXPECT_EQ(Run(task, "TOES"), QStringList{"Console command(s) executed"});
    // A second client reads the marker, which shows that the command really ran on that machine
    // and not just that success was reported.
    auto check = ssh.NewClient();
    ASSERT_TRUE(check->Connect());
    // The semicolon lets rm run even when cat fails, and the result is then that of rm. A marker
    // that was never written therefore shows up in the output check, not here.
    ASSERT_TRUE(check->RunCommand("cat " + marker + "; rm -f " + marker));
    // Had $Server reached the shell unreplaced, it would have been taken for an unset variable and
    // the file would hold an empty line.
    EXPECT_EQ(check->Output().trimmed(), "TOES");

    task.Commands = {"false"};
    EXPECT_EQ(Run(task, "TOES"), QStringList{"Error executing commands (Command failed (exit 1))"});
    // The key outlives this test, so the value is removed again and later runs against TOES don't
    // find it.
    key.deleteValue("SSHData");
}

TEST_F(NetWareKinds, SetTimeSendsTheYearCodesTheServerKeeps)
{
    struct Case {
        QDateTime moment;
        int yearByte;
    };
    // The year is kept as two digits: 80 to 99 mean 1980 to 1999, 0 to 79 mean 2000 to 2079. A
    // year outside that range is moved to the nearest end, so 1979 is sent as 80 and 2080 as 79.
    // Month, day and hour are sent as given.
    const Case cases[] = {
        {QDateTime(QDate(1979, 12, 31), QTime(23, 59, 58)), 80},
        {QDateTime(QDate(2005, 6, 7), QTime(8, 9, 10)), 5},
        {QDateTime(QDate(2080, 1, 1), QTime(0, 0, 0)), 79},
        {QDateTime(QDate(1999, 3, 4), QTime(5, 6, 7)), 99},
    };
    const ConnRef ref = FindConnRefByServer("FS1", true);
    for (const Case& c : cases) {
        TTaskSetTime task;
        task.DateTime = platform::toDelphiDateTime(c.moment);
        EXPECT_EQ(Run(task, "FS1"), QStringList{"Time set"});
        ConnHandle h = 0;
        // The clock is read back over a handle of its own, so the check sees what the server holds
        // and not what the task meant to send.
        ASSERT_EQ(nwclient::OpenConnByReference(ref, 1, 0, h), 0);
        nwclient::ServerDateTimeRecord record;
        ASSERT_EQ(nwclient::GetServerDateTime(h, record), 0);
        nwclient::CloseConn(h);
        EXPECT_EQ(record.year, c.yearByte) << c.moment.toString().toStdString();
        EXPECT_EQ(record.month, c.moment.date().month());
        EXPECT_EQ(record.day, c.moment.date().day());
        EXPECT_EQ(record.hour, c.moment.time().hour());
    }
    TTaskSetTime now;
    EXPECT_EQ(Run(now, "FS1"), QStringList{"Time set"});
    EXPECT_TRUE(Run(now, "NOSUCH").first().startsWith("Can't connect to server ("));
    // The time is set under a login without the rights for it. The server's code stands in the
    // brackets and is left open here.
    const QStringList refused = Execute(now, "FS1", Attach("FS1", "jsmith.sales.corp"));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].startsWith("Can't set date/time on server (")) << refused[0].toStdString();
}

TEST_F(NetWareKinds, ClearConnectionsByUserAddressAndNobodyLoggedIn)
{
    const ConnRef supervisor = Attach("TNW", "SUPERVISOR");
    // Scans the server again at each call, so every check sees the connections of that moment.
    // Names are taken from the lines with UserOfLine.
    auto users = [&] {
        ConnHandle h = 0;
        EXPECT_EQ(nwclient::OpenConnByReference(supervisor, 1, 0, h), 0);
        TaggedStringList list;
        ScanActiveConnections(h, list);
        nwclient::CloseConn(h);
        QStringList names;
        for (const TaggedString& line : list)
            names << TTaskClearConn::UserOfLine(line.text);
        names.sort();
        return names;
    };
    // Without this, the later checks that somebody is gone could pass on a server that never had
    // the connections.
    ASSERT_TRUE(users().contains("JEAN-PAUL")) << users().join(',').toStdString();

    // An aborted run clears nothing.
    TTaskClearConn aborted;
    // "*" would match every user, so the count of 0 can only come from the abort.
    aborted.Patterns = {"*"};
    aborted.Abort();
    EXPECT_EQ(Run(aborted, "TNW"), QStringList{"0 connections cleared"});

    TTaskClearConn task;
    // The cases below build on each other: each run finds only the connections the earlier ones
    // left, so their order can't be changed freely.
    task.Patterns = {"JEAN"};
    EXPECT_EQ(Run(task, "TNW"), (QStringList{"Connection cleared: \"JEAN\"", "1 connections cleared"}));
    EXPECT_TRUE(users().contains("JEAN-PAUL")) << "JEAN's pattern spares JEAN-PAUL";
    EXPECT_FALSE(users().contains("JEAN"));
    task.Patterns = {"*AB"};
    EXPECT_EQ(Run(task, "TNW"), (QStringList{"Connection cleared: \"ABAB\"", "1 connections cleared"}));
    task.Mode = TClearMode::ByAddress;
    task.Patterns = {"127.0.1.*"};
    EXPECT_EQ(Run(task, "TNW"), (QStringList{"Connection cleared: \"127.0.1.21\"", "1 connections cleared"}));
    EXPECT_FALSE(users().contains("JEAN-PAUL"));
    task.Mode = TClearMode::NotLoggedIn;
    const QStringList inactive = Run(task, "TNW");
    ASSERT_GE(inactive.size(), 2);
    EXPECT_TRUE(inactive.contains("Clearing connection 14")) << inactive.join('|').toStdString();
    // How many connections have nobody logged in is not fixed here. The closing number must equal
    // the clearing lines before it.
    EXPECT_EQ(inactive.last(), QStringLiteral("%1 connections cleared").arg(inactive.size() - 1));
    task.Mode = TClearMode::ByUser;
    task.Patterns = {"J*"};
    // JEAN and JEAN-PAUL would match as well, but they are gone already, which leaves JOHN.
    EXPECT_EQ(Run(task, "TNW"), (QStringList{"Connection cleared: \"JOHN\"", "1 connections cleared"}));
    for (const char* gone : {"JEAN", "JEAN-PAUL", "ABAB", "JOHN"})
        EXPECT_FALSE(users().contains(gone)) << gone;
    EXPECT_TRUE(users().contains("SUPERVISOR"));

    // Linux: nothing is cleared, not even a count.
    Attach("TOES", "admin.corp");
    EXPECT_EQ(Run(task, "TOES"), QStringList{"This task can't be executed on Linux OES machine"});
}

TEST_F(NetWareKinds, TreesOfTheWorkstationsConnections)
{
    const QStringList trees = ListTreeNames();
    EXPECT_TRUE(trees.contains("DEMO_TREE")) << trees.join(',').toStdString();
    // A tree is listed once, however many connections lead into it.
    EXPECT_EQ(trees.count("DEMO_TREE"), 1);
    // The result is a signed 64-bit number so that -1 can mean not found. It may be turned into a
    // ConnRef only after the check that it is above 0.
    const qint64 ref = FindConnRefByTree("DEMO_TREE");
    ASSERT_GT(ref, 0);
    EXPECT_EQ(GetConnRefTree(ConnRef(ref)), "DEMO_TREE");
    EXPECT_EQ(FindConnRefByTree("demo_tree"), -1) << "the tree's case counts";
    // An empty name must find nothing. A bindery server's tree name is empty too and could
    // otherwise be taken for a match.
    EXPECT_EQ(FindConnRefByTree(""), -1);
    EXPECT_EQ(GetConnRefTree(Attach("TNW", "SUPERVISOR")), "") << "a bindery server has no tree";
    // A reference that belongs to no connection gives an empty name, not an error.
    EXPECT_EQ(GetConnRefTree(ConnRef(0x7FFFFFF0)), "");
}

TEST(ClearConnectionRules, WildcardsAndTheNamesOfALine)
{
    struct Match {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // The pattern must cover the whole text, and case is ignored. A star stands for any run of
    // characters, even none; a question mark is an ordinary character. For "*AB" and "ABAB" the
    // star has to reach past the first AB, so stopping at the first place that fits would be
    // wrong.
    const Match matches[] = {
        {"*", "", true},          {"J*", "JEAN", true},     {"j*", "Jean", true},     {"J*", "ABJ", false},
        {"*AB", "ABAB", true},    {"*AB", "ABA", false},    {"A*B*C", "AXBYC", true}, {"A*B*C", "AXBYCZ", false},
        {"JEAN", "JEAN-PAUL", false}, {"JEAN", "jean", true}, {"**", "X", true},      {"", "", true},
        {"", "X", false},         {"?", "X", false},        {"127.0.*", "127.0.1.2", true},
    };
    for (const Match& m : matches)
        EXPECT_EQ(TTaskClearConn::WildcardMatch(m.pattern, m.text), m.matches) << m.pattern << " / " << m.text;
    EXPECT_EQ(TTaskClearConn::UserOfLine(" 12: JEAN-PAUL - 127.0.1.21"), "JEAN-PAUL");
    // The user ends at the last " - ", so a name that contains the separator stays whole. Without
    // a separator, as in the next line, all the text after the number is the user.
    EXPECT_EQ(TTaskClearConn::UserOfLine("  3: A - B - 127.0.0.1"), "A - B");
    EXPECT_EQ(TTaskClearConn::UserOfLine("  4: NOBODY"), "NOBODY");
    EXPECT_EQ(TTaskClearConn::AddressOfLine(" 12: JEAN-PAUL - 127.0.1.21"), "127.0.1.21");
    // Of an address with a colon only the part after it is kept, here the node without its
    // network.
    EXPECT_EQ(TTaskClearConn::AddressOfLine("  3: X - 01020304:0000A1B2C3D4"), "0000A1B2C3D4");
    EXPECT_EQ(TTaskClearConn::AddressOfLine("  4: NOBODY"), "");
}

TEST_F(NetWareKinds, UpdateSetsChecksTheVersionAndPrefixesSetOnce)
{
    TTaskUpdateSets task;
    task.Commands = {"Maximum File Locks=20000"};
    // 510 doesn't go with a 6.50 server, so the run ends before any command is sent. 600, used
    // below, is accepted, so the two need not be equal.
    task.ServerVersion = 510;
    std::uint32_t before = ConsoleSize("FS1");
    EXPECT_EQ(Run(task, "FS1"), QStringList{"Incorrect server version: 6.50"});
    EXPECT_EQ(ConsoleSize("FS1"), before);

    task.ServerVersion = 600;
    task.Commands = {"Maximum File Locks=20000", "SET Maximum Record Locks=30000"};
    EXPECT_EQ(Run(task, "FS1").last(), "Console command(s) executed");
    // before is still the position taken ahead of the refused run, which added nothing to the log.
    // The second command already starts with SET and goes out as written, capitals included.
    EXPECT_EQ(Console("FS1", before),
              (QStringList{"set Maximum File Locks=20000", "SET Maximum Record Locks=30000"}));
    // A parameter that belongs in STARTUP.NCF is written there too.
    TTaskUpdateSets startup;
    startup.Commands = {"Maximum Packet Receive Buffers=6000"};
    const QStringList startupRun = Run(startup, "FS1");
    // The file is updated before the command goes to the console, and the console's answer comes
    // ahead of the closing line.
    EXPECT_EQ(startupRun, (QStringList{"Updating file: startup.ncf",
                                        "Executing: set Maximum Packet Receive Buffers=6000\r\n",
                                        "Maximum Packet Receive Buffers set to 6000",
                                        "Console command(s) executed"}))
        << startupRun.join("|").toStdString();
    QByteArray ncf;
    QDateTime modified;
    // STARTUP.NCF lies on the server's C: drive and not on a volume, so it is read through the
    // simulator instead of by a UNC path.
    ASSERT_EQ(nwclient::SimReadServerFile("FS1", "C:\\NWSERVER\\STARTUP.NCF", ncf, modified), 0);
    // The line is added at the end of the file. It has spaces around the equals sign, unlike the
    // command sent to the console.
    EXPECT_TRUE(ncf.endsWith("set Maximum Packet Receive Buffers = 6000\r\n")) << ncf.toStdString();
    // Takes the line out again, since the file is shared with later tests.
    RemoveSetLineFromNcf(FindConnRefByServer("FS1", true), StartupNcfPath, "SET Maximum Packet Receive Buffers", true);

    EXPECT_EQ(TTaskUpdateSets::SetLine("set x=1"), "set x=1");
    EXPECT_EQ(TTaskUpdateSets::SetLine("SET X=1"), "SET X=1");
    EXPECT_EQ(TTaskUpdateSets::SetLine("X=1"), "set X=1");
    // The prefix is looked for at the start of the line, so the "set" inside "Reset" doesn't count
    // as one.
    EXPECT_EQ(TTaskUpdateSets::SetLine("Reset Me=1"), "set Reset Me=1");
}

TEST_F(NetWareKinds, UpdateTextAppliesTheRulesAndKeepsABackup)
{
    const QString file = "\\\\FS1\\SYS\\SYSTEM\\TASKTEST.NCF";
    // The backup sits beside the file, with .bak in place of its extension.
    const QString backup = "\\\\FS1\\SYS\\SYSTEM\\TASKTEST.bak";
    // Two lines start with LOAD X, which separates replacing the first match from replacing all of
    // them.
    const QByteArray original = "LOAD X A\r\nLOAD X B\r\nSEARCH ADD SYS:APPS\r\nabc\r\n";
    auto rule = [](TTextRuleType type, const QString& match, int mode, bool ignoreCase, bool all, QStringList lines) {
        return TTextRule{TTextRuleKey::Make(type, match, mode, ignoreCase, all), lines};
    };
    struct Case {
        const char* what;
        QList<TTextRule> rules;
        QByteArray expected; // empty: no change
        int changes;
    };
    // Replace exchanges the whole line: "LOAD X A" becomes "LOAD Y", not "LOAD Y A". The count
    // goes by lines affected, so replacing all gives 2. In the mixed case each of the four rules
    // makes one change: "# after" goes in below LOAD X B, "# apps" above the SEARCH line, and the
    // others at the two ends. An empty match finds nothing; otherwise deleting all matches would
    // empty the file.
    const Case cases[] = {
        {"replace the first", {rule(TTextRuleType::Replace, "LOAD X", 0, false, false, {"LOAD Y"})},
         "LOAD Y\r\nLOAD X B\r\nSEARCH ADD SYS:APPS\r\nabc\r\n", 1},
        {"replace all", {rule(TTextRuleType::Replace, "LOAD X", 0, false, true, {"LOAD Y"})},
         "LOAD Y\r\nLOAD Y\r\nSEARCH ADD SYS:APPS\r\nabc\r\n", 2},
        {"mode 2 ignores case", {rule(TTextRuleType::Delete, "ABC", 2, false, false, {})},
         "LOAD X A\r\nLOAD X B\r\nSEARCH ADD SYS:APPS\r\n", 1},
        {"contains, insert before and after, prepend, append",
         {rule(TTextRuleType::InsertBefore, "sys:apps", 1, true, false, {"# apps"}),
          rule(TTextRuleType::InsertAfter, "X B", 1, false, false, {"# after"}),
          rule(TTextRuleType::Prepend, {}, 0, false, false, {"# top"}),
          rule(TTextRuleType::Append, {}, 0, false, false, {"# end"})},
         "# top\r\nLOAD X A\r\nLOAD X B\r\n# after\r\n# apps\r\nSEARCH ADD SYS:APPS\r\nabc\r\n# end\r\n", 4},
        {"empty match", {rule(TTextRuleType::Delete, "", 0, false, true, {}), rule(TTextRuleType::Delete, "", 1, false, true, {})},
         {}, 0},
        {"case counts", {rule(TTextRuleType::Delete, "load", 0, false, true, {})}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same text and without a backup. The result of the delete is
        // ignored, because there may be nothing to delete.
        WriteFile(file, original);
        nwclient::DeleteServerFile(backup);
        TTaskUpdateText task;
        task.FilePath = "SYS:SYSTEM\\TASKTEST.NCF";
        task.Rules = c.rules;
        const QStringList report = Run(task, "FS1");
        if (c.expected.isEmpty()) {
            EXPECT_EQ(report, QStringList{"SYS:SYSTEM\\TASKTEST.NCF file processed. No changes made to the file."});
            EXPECT_EQ(ReadFile(file), original);
            // A backup is made only when something changed, so a run without changes can't replace
            // an older one.
            EXPECT_FALSE(Exists(backup));
        } else {
            EXPECT_EQ(report, QStringList{QStringLiteral("SYS:SYSTEM\\TASKTEST.NCF file updated. %1 changes made to file.").arg(c.changes)});
            EXPECT_EQ(ReadFile(file), c.expected);
            EXPECT_EQ(ReadFile(backup), original);
        }
        QList<nwclient::ServerEntry> entries;
        // The task's temporary files match KL*.TMP in the folder of the edited file, so that is
        // where leftovers would be.
        ASSERT_EQ(nwclient::ListServerDirectory("\\\\FS1\\SYS\\SYSTEM", "KL*.TMP", entries), 0);
        EXPECT_TRUE(entries.isEmpty()) << "no temporary file is left";
    }

    // The final rename fails: the original is back in its place.
    WriteFile(file, original);
    TTaskUpdateText failing;
    // $Server is filled in for FilePath too, so on FS1 this names FS1.NCF.
    failing.FilePath = "SYS:SYSTEM\\$Server.NCF";
    WriteFile("\\\\FS1\\SYS\\SYSTEM\\FS1.NCF", original);
    failing.Rules = {rule(TTextRuleType::Append, {}, 0, false, false, {"# end"})};
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::RenameFile, 0x898B, 0, false, 1, {}, 1), 0);
    EXPECT_EQ(Run(failing, "FS1"), QStringList{"Can't move temporary file to destination file."});
    // Cleared before the checks, so that the reads below work on a server without faults.
    nwclient::SimClearFaults();
    EXPECT_EQ(ReadFile("\\\\FS1\\SYS\\SYSTEM\\FS1.NCF"), original);
    QList<nwclient::ServerEntry> entries;
    ASSERT_EQ(nwclient::ListServerDirectory("\\\\FS1\\SYS\\SYSTEM", "KL*.TMP", entries), 0);
    EXPECT_TRUE(entries.isEmpty());

    // A missing file and a path with a line break are reported, nothing written.
    failing.FilePath = "SYS:SYSTEM\\NOSUCH.NCF";
    EXPECT_TRUE(Run(failing, "FS1").first().startsWith("Can't read file")) << lines.join('|').toStdString();
    // The part after the break names another file on the same server. The path is refused as a
    // whole, so neither half is opened.
    failing.FilePath = "SYS:SYSTEM\\X.NCF\r\nSYS:SYSTEM\\AUTOEXEC.NCF";
    EXPECT_TRUE(Run(failing, "FS1").first().startsWith("Invalid path")) << lines.join('|').toStdString();
}

TEST_F(NetWareKinds, NlmUpdateCopiesLoadsAndAddsTheLoadLine)
{
    TTaskNLM task;
    task.SourcePath = local.filePath("missing.nlm");
    task.DestinationFolder = "SYS:SYSTEM";
    task.LoadWhenNotLoaded = true;
    EXPECT_EQ(Run(task, "FS1"), QStringList{"Can't find source file."});
    // A source that can't be found makes the task abort itself, so the runs below need a new
    // object.
    EXPECT_TRUE(task.Aborted());

    QFile nlm(local.filePath("tsktest.nlm"));
    ASSERT_TRUE(nlm.open(QIODevice::WriteOnly));
    // A module as the simulator's loader knows one.
    const QByteArray module = "NWSIM-NLM 1\nfile=TSKTEST.NLM\ndescription=Task test module\n";
    nlm.write(module);
    // Closing writes out what QFile still buffers; the task opens the same file by its path.
    nlm.close();
    const QString autoexec = "\\\\FS1\\SYS\\SYSTEM\\AUTOEXEC.NCF";
    // Kept so that the file can be put back below, because every test shares the server's
    // AUTOEXEC.NCF.
    const QByteArray autoexecBefore = ReadFile(autoexec);

    TTaskNLM update;
    update.SourcePath = local.filePath("tsktest.nlm");
    update.DestinationFolder = "SYS:TASKNLM\\$Server";
    update.LoadWhenNotLoaded = true;
    update.ReloadWhenLoaded = true;
    update.AddToAutoexec = true;
    // The directory line appears only when the folder has to be made: the second run finds it
    // there and reports the reload alone.
    EXPECT_EQ(Run(update, "FS1"), (QStringList{"Creating destination directory: SYS:TASKNLM\\FS1", "Loading module"}));
    EXPECT_EQ(ReadFile("\\\\FS1\\SYS\\TASKNLM\\FS1\\tsktest.nlm"), module);
    EXPECT_TRUE(IsNLMLoaded(FindConnRefByServer("FS1", true), "TSKTEST"));
    // Run again: reloaded, and AUTOEXEC.NCF keeps one LOAD line.
    EXPECT_EQ(Run(update, "FS1"), QStringList{"Reloading module"});
    EXPECT_TRUE(IsNLMLoaded(FindConnRefByServer("FS1", true), "TSKTEST"));
    // Without the reload flag a loaded module is left alone.
    update.ReloadWhenLoaded = false;
    // Nothing to load and no folder to make, so the report is empty.
    EXPECT_EQ(Run(update, "FS1"), QStringList());
    const QString text = QString::fromLatin1(ReadFile(autoexec));
    // Three runs with AddToAutoexec set have gone by, and the module is still named once. Case is
    // ignored because the source file's name is in small letters.
    EXPECT_EQ(text.count("TSKTEST.NLM", Qt::CaseInsensitive), 1) << text.toStdString();
    WriteFile(autoexec, autoexecBefore);

    // A copy that fails loads nothing.
    TTaskNLM broken;
    broken.SourcePath = local.filePath("tsktest.nlm");
    // There is no such volume, so the copy itself is what fails. The message must be the last
    // line, with no load tried after it.
    broken.DestinationFolder = "NOVOL:X";
    broken.LoadWhenNotLoaded = true;
    const QStringList failed = Run(broken, "FS1");
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_TRUE(failed.last().startsWith("Can't copy file: ")) << failed.join('|').toStdString();
    EXPECT_FALSE(failed.contains("Loading module"));
    // A destination with a line break never reaches a LOAD command.
    broken.DestinationFolder = "SYS:SYSTEM\rUNLOAD DS";
    // A carriage return would end the console line and make "UNLOAD DS" a command of its own, so
    // the path is refused before anything is built from it.
    EXPECT_TRUE(Run(broken, "FS1").value(0).startsWith("Invalid path")) << lines.join('|').toStdString();
}

} // namespace
