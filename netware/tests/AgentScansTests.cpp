// The agent's remote processes and its connection scan against the
// simulator, beside the client library's own walk of the connections.
#include "ConnTestSupport.h"
#include "netware/AgentScans.h"
#include "netware/NDSNames.h"
#include "netware/ServerConnections.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

using conntest::connection;

namespace {

// 45 connections of every kind: users (one of them logged in many times),
// nobody, not fully logged in, IP and IPX addresses.
QJsonArray fortyFiveConnections()
{
    // The users are picked by n % 4, so the position in this list decides who holds a connection:
    // 1 goes to mkeller.it.corp and 11 (11 % 4 = 3) to admin.corp. Reordering the list breaks the
    // expected lines of the scan test.
    const QStringList users{"jsmith.sales.corp", "mkeller.it.corp", "backup.it.corp", "admin.corp"};
    QJsonArray conns;
    for (int n = 1; n <= 45; ++n) {
        // Connections 11, 22, 33 and 44 get an IPX address ending in their number as two hex
        // digits, so 11 ends in 0B. None of them is a multiple of 9 or 7, so these four all belong
        // to logged-in users.
        QString address = n % 11 == 0 ? QStringLiteral("IPX:0000C0DE:00805F1234%1").arg(n, 2, 16, QChar(u'0'))
                                      : QStringLiteral("127.20.1.%1").arg(n);
        if (n % 9 == 0)
            conns << connection(n, "", address);
        else if (n % 7 == 0)
            conns << connection(n, "jsmith.sales.corp", address, false);
        else
            conns << connection(n, users[n % users.size()], address);
    }
    return conns;
}

QList<qint64> tags(const TaggedStringList& list)
{
    QList<qint64> out;
    for (const TaggedString& item : list)
        out << item.tag;
    return out;
}

QJsonObject withAgent(QJsonObject server, const QJsonValue& agent)
{
    // The agent value is either plain true or an object of settings that make the simulated agent
    // behave differently. The server comes in by value, so the caller's object stays as it was.
    server.insert("agentProcesses", agent);
    return server;
}

} // namespace

// Gets the same listing three ways, from the process directly, through the agent and by the
// library walk, and compares them in texts and tags. The table of fixed lines then catches a
// mistake that all three would share.
TEST(AgentConnectionScan, FortyFiveConnectionsInBatchesGiveTheLinesOfTheLibraryWalk)
{
    // Must live for the whole test: its destructor puts back the agent switch that is turned off
    // further down, also when an ASSERT leaves the test early.
    conntest::Switches switches;
    ConnRef ref = conntest::addServer(
        withAgent(conntest::directoryServer("SCAN45", "127.20.0.1", fortyFiveConnections()), true));
    conntest::Handle handle(ref);

    // The process itself: 45 connections, connection 0 and our own, in
    // batches of 20.
    TaggedStringList direct;
    {
        TScanActiveConnsProcess scan(ref, QString(), true, nullptr, nutDefault);
        ASSERT_TRUE(scan.IsStarted());
        PollScan(scan, nullptr);
        EXPECT_TRUE(scan.Done());
        // 45 connections plus number 0 and our own number 46 make 47, which takes three batches:
        // 20, 20 and 7.
        EXPECT_EQ(scan.TotalCount(), 47);
        scan.GetConnectionLines(direct);
    }
    // An ASSERT, because the table below reads lines up to index 46.
    ASSERT_EQ(direct.size(), 47);

    TaggedStringList agent, walk;
    ScanActiveConnections(handle, agent);
    // From here the same call on the same handle walks the library, so the agent's list has to be
    // filled before this line.
    nwswitches::scanConnectionsThroughAgent = false;
    ScanActiveConnections(handle, walk);
    EXPECT_EQ(agent.texts(), direct.texts());
    EXPECT_EQ(walk.texts(), agent.texts());
    EXPECT_EQ(tags(walk), tags(agent));

    // The index is the position in the list and equals the connection number only because 0 to 46
    // are listed without a gap. The mark is the line's tag: 0 for a full login, 1 otherwise.
    // Connection 7 keeps its user name and still has mark 1.
    struct Line {
        int index;
        const char* text;
        int mark;
    } lines[] = {
        {0, "  0: NOT LOGGED IN - 127.20.0.1", 1},
        {1, "  1: mkeller.it.corp - 127.20.1.1", 0},
        {7, "  7: jsmith.sales.corp - 127.20.1.7", 1}, // not fully logged in
        {9, "  9: NOT LOGGED IN - 127.20.1.9", 1},
        {11, " 11: admin.corp - 0000C0DE:00805F12340B", 0},
        {46, " 46: admin.corp - 127.0.0.20", 0}, // the workstation's own
    };
    for (const Line& l : lines) {
        EXPECT_EQ(agent.text(l.index), l.text);
        EXPECT_EQ(agent.tag(l.index), l.mark) << l.text;
    }
}

TEST(AgentConnectionScan, RecordsCarryLoginTimeAddressAndStatisticsOfTraffic)
{
    conntest::Switches switches;
    QJsonObject jsmith = connection(1, "jsmith.sales.corp", "127.40.0.11");
    jsmith.insert("loginTime", "2024-05-06T07:45:12");
    jsmith.insert("bytesRead", 1000000);
    jsmith.insert("openFiles", QJsonArray{QJsonObject{{"path", "SYS:PUBLIC\\NWADMIN.EXE"}},
                                          QJsonObject{{"path", "DATA:ORDERS.DB"}}});
    ConnRef ref = conntest::addServer(withAgent(
        conntest::directoryServer("STATS", "127.40.0.1", QJsonArray{jsmith, connection(2, "", "127.40.0.12")}), true));

    // Each call starts a process of its own and so takes a fresh sample. The checks inside are
    // EXPECTs because a gtest ASSERT cannot be used in a function that returns a value.
    auto fetch = [&] {
        QList<TConnInfoRec> records;
        TScanActiveConnsProcess scan(ref, QString(), true, nullptr, nutDefault);
        EXPECT_TRUE(scan.IsStarted());
        PollScan(scan, nullptr);
        scan.GetConnections(records);
        return records;
    };
    QList<TConnInfoRec> first = fetch();
    ASSERT_EQ(first.size(), 4); // 0, 1, 2 and our own
    EXPECT_EQ(first[0].userName, "NOT LOGGED IN");
    EXPECT_EQ(first[2].userName, "NOT LOGGED IN");
    // A reference into first, which must therefore stay unchanged while the later samples are
    // compared with it.
    const TConnInfoRec& r = first[1];
    EXPECT_EQ(r.connNumber, 1u);
    EXPECT_EQ(r.objectId, 0x01000011u);
    EXPECT_EQ(r.userName, "jsmith.sales.corp");
    EXPECT_NE(r.loggedIn, 0);
    EXPECT_EQ(r.connType, nwclient::bindery::User);
    // The count comes from the two paths in the openFiles array above.
    EXPECT_EQ(r.openFiles, 2u);
    EXPECT_EQ(r.loginDateTime(), QDateTime(QDate(2024, 5, 6), QTime(7, 45, 12)));
    EXPECT_FALSE(first[2].loginDateTime().isValid());
    EXPECT_EQ(FormatConnAddress(1, false, r.address, true), "127.40.0.11");
    EXPECT_EQ(r.bytesRead, 1000000u); // the scenario's total

    // Statistics follow traffic, not the clock: our own connection counts
    // the requests of the scan; connection 1 makes none and stays as it was.
    QDeadlineTimer deadline(5000);
    QList<TConnInfoRec> later;
    // Sleeps 60 ms a round because a tick lasts about 55 ms (182 ticks are 10000 ms). The loop
    // ends when connection 1 shows a newer sample, when the number of records changes, or after 5
    // seconds, so a clock that stands still fails the checks below instead of hanging the test.
    do {
        QThread::msleep(60);
        later = fetch();
    } while (later.size() == 4 && later[1].sampleTicks == r.sampleTicks && !deadline.hasExpired());
    ASSERT_EQ(later.size(), 4);
    EXPECT_GT(later[1].sampleTicks, r.sampleTicks);
    EXPECT_GT(later[1].sampleMs(), r.sampleMs());
    EXPECT_EQ(later[1].bytesRead, r.bytesRead);
    EXPECT_EQ(later[1].totalRequests, r.totalRequests);
    // Index 3 is our own connection, after 0, 1 and 2.
    EXPECT_GT(later[3].totalRequests, first[3].totalRequests);
}

// Compares the user list of an agent that lacks command 7 with the library walk. Four connections
// and our own give three names, since jsmith.sales.corp is logged in twice and connection 4 has no
// user.
TEST(AgentConnectionScan, AgentWithoutCommandSevenListsUsersThroughCommandTwo)
{
    conntest::Switches switches;
    QJsonArray conns{connection(1, "jsmith.sales.corp", "127.50.0.1"), connection(2, "jsmith.sales.corp", "127.50.0.2"),
                     connection(3, "mkeller.it.corp", "127.50.0.3"), connection(4, "", "127.50.0.4")};
    ConnRef ref = conntest::addServer(withAgent(conntest::directoryServer("OLDAGENT", "127.50.0.9", conns),
                                                QJsonObject{{"commandSeven", false}}));
    conntest::Handle handle(ref);

    TaggedStringList direct;
    {
        TScanActiveConnsProcess scan(ref, QString(), true, nullptr, nutDefault);
        ASSERT_TRUE(scan.IsStarted());
        PollScan(scan, nullptr);
        // Set before the list is filled, as the expected names are in alphabetical order.
        direct.setSorted(true);
        scan.GetLoggedInUsers(direct);
    }
    EXPECT_EQ(direct.texts(), (QStringList{"admin.corp", "jsmith.sales.corp", "mkeller.it.corp"}));
    // The tag of a user line is the object ID, here that of jsmith.sales.corp at index 1.
    EXPECT_EQ(direct.tag(1), 0x01000011);

    // Neither list is set to sorted here, so the comparison also requires ScanLoggedInUsers to
    // deliver the names in order by itself.
    TaggedStringList agent, walk;
    ScanLoggedInUsers(handle, agent, false);
    nwswitches::scanConnectionsThroughAgent = false;
    ScanLoggedInUsers(handle, walk, false);
    EXPECT_EQ(agent.texts(), direct.texts());
    EXPECT_EQ(walk.texts(), direct.texts());
    EXPECT_EQ(tags(walk), tags(direct));
}

TEST(AgentConnectionScan, AgentWhoseNextIndexStandsStillIsStopped)
{
    conntest::Switches switches;
    QJsonArray conns;
    for (int n = 1; n <= 30; ++n)
        conns << connection(n, "mkeller.it.corp", QStringLiteral("127.60.0.%1").arg(n));
    ConnRef ref = conntest::addServer(withAgent(conntest::directoryServer("STUCK", "127.60.0.99", conns),
                                                QJsonObject{{"batchesAdvance", false}}));
    TScanActiveConnsProcess scan(ref, QString(), true, nullptr, nutDefault);
    ASSERT_TRUE(scan.IsStarted());
    PollScan(scan, nullptr);
    // The total is still the full 32 (30, number 0 and our own), although only the 20 records of
    // one batch can be fetched below.
    ASSERT_EQ(scan.TotalCount(), 32);

    // The first batch is taken once; the repeated start index ends the loop.
    TaggedStringList lines;
    scan.GetConnectionLines(lines);
    EXPECT_EQ(lines.size(), 20);
    QList<TConnInfoRec> records;
    scan.GetConnections(records);
    EXPECT_EQ(records.size(), 20);
    // A first reply that does not advance counts as no command 7.
    TaggedStringList users;
    users.setSorted(true);
    scan.GetLoggedInUsers(users);
    // admin.corp sits on our own connection, the last of the 32 and outside the first batch of 20.
    // Its name shows that the users did not come from that batch.
    EXPECT_EQ(users.texts(), (QStringList{"admin.corp", "mkeller.it.corp"}));
}

TEST(AgentConnectionScan, SlowAgentIsPolledToTheEnd)
{
    conntest::Switches switches;
    ConnRef ref = conntest::addServer(
        withAgent(conntest::directoryServer("SLOWAGENT", "127.70.0.1", QJsonArray{connection(1, "backup.it.corp", "127.70.0.2")}),
                  QJsonObject{{"slowMs", 200}}));
    TScanActiveConnsProcess scan(ref, QString(), true, nullptr, nutDefault);
    ASSERT_TRUE(scan.IsStarted());
    // The bound lies 50 ms below the agent's 200 ms to leave room for timer inaccuracy. There is
    // no upper bound, so a busy machine does not fail the test.
    EXPECT_GE(scan.ElapsedMs(), 150);
    PollScan(scan, nullptr);
    EXPECT_TRUE(scan.Done());
    EXPECT_GE(scan.ElapsedMs(), 150); // the next rounds wait 500 ms
    TaggedStringList lines;
    scan.GetConnectionLines(lines);
    EXPECT_EQ(lines.texts(), (QStringList{"  0: NOT LOGGED IN - 127.70.0.1", "  1: backup.it.corp - 127.70.0.2",
                                          "  2: admin.corp - 127.0.0.20"}));
}

TEST(AgentRequester, RefusesWithoutServiceUsageOrRoomAndAnnouncesItself)
{
    conntest::Switches switches;
    QList<int> activity;
    // Declared after the list its slot writes to, so it is destroyed first and the connection is
    // gone before the list is.
    QObject receiver;
    QObject::connect(&NetworkActivity::instance(), &NetworkActivity::activity, &receiver,
                     [&](int value) { activity << value; });

    {
        TRProcRequester none(0, "TOVIK:CSE6");
        EXPECT_EQ(none.LastError(), 255);
        EXPECT_EQ(none.ExtensionID(), -1);
        EXPECT_FALSE(none.StartProcess(TScanActiveConnsProcess::Kind, {}));
        EXPECT_FALSE(none.Call(0, {}, nullptr, 0));
    }
    // The whole block gives a single pair, although it creates a requester and then has two calls
    // refused.
    EXPECT_EQ(activity, (QList<int>{1, 0}));

    // A server without the agent's process service: no extension, no
    // process, and the scans walk the library instead.
    ConnRef oes = conntest::addServer(
        conntest::directoryServer("NOAGENT", "127.71.0.1", QJsonArray{connection(1, "jsmith.sales.corp", "127.0.0.31")}));
    {
        TScanActiveConnsProcess scan(oes, QString(), true, nullptr, nutDefault);
        EXPECT_FALSE(scan.HasExtension());
        EXPECT_NE(scan.LastError(), 0);
        EXPECT_FALSE(scan.IsStarted());
        conntest::Handle handle(oes);
        TaggedStringList lines;
        ScanActiveConnections(handle, lines);
        EXPECT_TRUE(lines.contains("  1: jsmith.sales.corp - 127.0.0.31"));
    }

    ConnRef fs1 = FindConnRefByServer("FS1", true);
    {
        // With nutDisabled the extension is still looked up, and its version is known, but no
        // process is started.
        TScanActiveConnsProcess disabled(fs1, QString(), true, nullptr, nutDisabled);
        EXPECT_TRUE(disabled.HasExtension());
        EXPECT_EQ(disabled.ExtMajor(), 7);
        EXPECT_FALSE(disabled.IsStarted());
        // A call without a process goes out with handle -1 and fails there.
        EXPECT_FALSE(disabled.Call(0, {}, nullptr, 9));
        EXPECT_NE(disabled.LastError(), 0);
    }
    {
        TRProcRequester requester(fs1, "TOVIK:CSE6");
        // 513 bytes is the largest parameter block accepted. The refusal of 514 leaves the
        // requester usable, as the same object then starts with 513.
        EXPECT_FALSE(requester.StartProcess(TScanActiveConnsProcess::Kind, QByteArray(514, '\0')));
        EXPECT_FALSE(requester.IsStarted());
        EXPECT_TRUE(requester.StartProcess(TScanActiveConnsProcess::Kind, QByteArray(513, '\0')));
        EXPECT_TRUE(requester.IsStarted());
        EXPECT_NE(requester.ProcessHandle(), -1);
        requester.Close();
        EXPECT_FALSE(requester.IsStarted());
    }

    // The name and the default context must stay under 500 characters.
    SetDefaultNDSContext(QString(450, u'c'));
    {
        // 450 + 50 = 500 is refused and 450 + 49 = 499 accepted. The block adds 6 bytes to the two
        // texts, so even 506 would fit into 513: the limit on the texts applies first.
        TScanActiveConnsProcess exactly(fs1, QString(50, u'n'), true, nullptr, nutDefault);
        EXPECT_FALSE(exactly.IsStarted());
        TScanActiveConnsProcess under(fs1, QString(49, u'n'), true, nullptr, nutDefault);
        EXPECT_TRUE(under.IsStarted());
    }
    // The default context is shared by the whole process and would lengthen the blocks of later
    // tests.
    SetDefaultNDSContext(QString());
    EXPECT_EQ(activity.count(1), activity.count(0));
}

TEST(AgentReplies, CountsAreClampedAndTextsCutAtTheirField)
{
    // Builds a reply with an 8-byte header, next index at offset 0 and record count at offset 4,
    // low byte first. Only the low byte of each is filled, so values must stay below 256. Record 0
    // is all 'a', record 1 all 'b' and so on.
    auto reply = [](std::uint32_t next, std::uint32_t count, int records, int size) {
        QByteArray b(8, '\0');
        b[0] = char(next);
        b[4] = char(count);
        for (int i = 0; i < records; ++i)
            b += QByteArray(size, char('a' + i));
        return b;
    };
    struct Case {
        QByteArray reply;
        std::uint32_t max;
        std::uint32_t next;
        int records;
    } cases[] = {
        {reply(20, 20, 3, 23), 20, 20, 3}, // states 20, holds 3
        {reply(5, 2, 5, 23), 20, 5, 2}, // holds more than it states
        {reply(9, 9, 9, 23), 4, 9, 4}, // more than asked for
        {reply(45, 0, 0, 23), 20, 45, 0},
        {QByteArray(5, '\x07'), 20, 0, 0}, // shorter than its header
    };
    for (const Case& c : cases) {
        // The number of records is the smallest of what the reply states, what it holds and what
        // was asked for: 20, 3 and 20 give 3, while 9, 9 and 4 give 4. The next index is passed on
        // unclamped.
        BatchReply b = ParseBatchReply(c.reply, 23, c.max);
        EXPECT_EQ(b.nextIndex, c.next);
        EXPECT_EQ(b.records.size(), c.records);
    }
    EXPECT_EQ(ParseBatchReply(reply(1, 1, 1, 23), 23, 1).records.first(), QByteArray(23, 'a'));

    // The length 14 is given explicitly because the constructor would otherwise stop at the NUL
    // and leave no junk to cut off.
    EXPECT_EQ(FixedFieldText(QByteArray("SYS:A.TXT\0junk", 14)), "SYS:A.TXT");
    EXPECT_EQ(FixedFieldText(QByteArray(500, 'x')).size(), 500); // no NUL: the whole field

    TConnInfoRec r;
    r.connNumber = 7;
    r.objectId = 0x01000011;
    r.bytesRead = 0xA1B2C3D4E5F6ull;
    r.sampleTicks = 182;
    r.loginTime[0] = 124;
    r.address.bytes[12] = 11;
    QByteArray wire = r.toBytes();
    ASSERT_EQ(wire.size(), TConnInfoRec::Size);
    // The 64-bit counter lies at offset 12 with its low byte first, so the two unused high bytes
    // come last.
    EXPECT_EQ(wire.mid(12, 8).toHex(), "f6e5d4c3b2a10000");
    TConnInfoRec back = TConnInfoRec::fromBytes(wire);
    EXPECT_EQ(back.bytesRead, r.bytesRead);
    EXPECT_EQ(back.address.type(), 11);
    EXPECT_EQ(back.sampleMs(), 10000);
}

TEST(AgentReplies, ParameterBlocksOfTheTwoScans)
{
    // Each text follows its 16-bit length, low byte first: 01 for the flag, 0000 for the empty
    // name, 0400 and the four letters of corp, then a closing zero byte.
    EXPECT_EQ(TScanActiveConnsProcess::ParamBlock(true, "", "corp").toHex(), "0100000400636f727000");
    EXPECT_EQ(TScanOpenFilesProcess::ParamBlock(true, false, "SYS:SYSTEM", "*.NCF").toHex(),
              "01000a005359533a53595354454d05002a2e4e43460000000000000000");
}

TEST(AgentRequester, NetworkActivityBracketsShowTheCursorOnTheMainThreadOnly)
{
    // Atomic because the worker thread counts in them too.
    std::atomic<int> ones{0}, zeros{0}, shows{0}, hides{0};
    QObject receiver;
    // Direct connections run the slot in the emitting thread. Queued ones would leave the worker's
    // signals waiting for an event loop that this test does not run.
    QObject::connect(
        &NetworkActivity::instance(), &NetworkActivity::activity, &receiver,
        [&](int value) { ++(value ? ones : zeros); }, Qt::DirectConnection);
    QObject::connect(
        &NetworkActivity::instance(), &NetworkActivity::busyCursor, &receiver,
        [&](bool show) { ++(show ? shows : hides); }, Qt::DirectConnection);
    BeginNetworkActivity();
    EndNetworkActivity();
    std::unique_ptr<QThread> worker(QThread::create([] {
        BeginNetworkActivity();
        EndNetworkActivity();
    }));
    worker->start();
    // The counters are complete only once the worker has ended. Each thread adds one begin and one
    // end, but the cursor signals come from the main thread alone.
    worker->wait();
    EXPECT_EQ(ones, 2);
    EXPECT_EQ(zeros, 2);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(hides, 1);
}
