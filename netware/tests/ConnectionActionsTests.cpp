// Clearing connections and broadcasting messages against the simulator,
// checked in the servers' connection tables and the connections' inboxes.
#include "ConnTestSupport.h"
#include "netware/ConnectionActions.h"

#include <gtest/gtest.h>

using conntest::connection;

namespace {

// Any code other than 0 counts as not in use, so a failed query and a cleared connection look the
// same here.
bool inUse(ConnHandle handle, std::uint16_t number)
{
    nwclient::ConnectionInformation info;
    return nwclient::GetConnectionInformation(handle, number, info) == 0;
}

// The log holds one number per send call, the count of connections it addressed. The tests expect
// just the calls since the previous read: after {62, 62, 6} the next read gives {20}.
QList<std::uint16_t> broadcastLog(const QString& server)
{
    QList<std::uint16_t> log;
    EXPECT_EQ(nwclient::SimReadBroadcastLog(server, log), 0);
    return log;
}

// The connections (1 to last) whose newest message is text.
QList<int> reached(const QString& server, int last, const QString& text)
{
    QList<int> out;
    for (int n = 1; n <= last; ++n) {
        // Messages pile up in an inbox, so only the last one is compared; an older message with
        // the same text does not count.
        QStringList messages = conntest::inbox(server, n);
        if (!messages.isEmpty() && messages.last() == text)
            out << n;
    }
    return out;
}

} // namespace

TEST(Broadcasts, OneHundredThirtyTargetsGoOutAs62And62And6)
{
    // jsmith 60 times, mkeller 50 times (both in staff.corp), backup 20.
    QJsonArray conns;
    for (int n = 1; n <= 130; ++n) {
        QString user = n <= 60 ? "jsmith.sales.corp" : n <= 110 ? "mkeller.it.corp" : "backup.it.corp";
        conns << connection(n, user, QStringLiteral("127.80.%1.%2").arg(n / 100).arg(n % 100));
    }
    ConnRef ref = conntest::addServer(conntest::directoryServer("BCAST", "127.80.9.1", conns));

    // The two targets stand for 110 and 20 connections, and the batches are cut from the joined
    // list: 62 + 62 + 6 = 130. Sent target by target, they would be 62, 48 and 20.
    EXPECT_EQ(SendMessageToUsers(ref, "Backup starts at 18:00", {"staff.corp=1", "backup.it.corp=0"}), 0);
    EXPECT_EQ(broadcastLog("BCAST"), (QList<std::uint16_t>{62, 62, 6}));
    QList<int> all;
    for (int n = 1; n <= 130; ++n)
        all << n;
    EXPECT_EQ(reached("BCAST", 130, "Backup starts at 18:00"), all);
    EXPECT_TRUE(conntest::inbox("BCAST", 131).isEmpty()); // our own connection

    // Only the selected items of a list count; a group's image index is not 0.
    QList<MessageTarget> items{{"staff.corp", 1, false}, {"backup.it.corp", 0, true}};
    EXPECT_EQ(CollectSelectedTargets(ref, "Done", items), 0);
    EXPECT_EQ(broadcastLog("BCAST"), (QList<std::uint16_t>{20}));
    EXPECT_EQ(reached("BCAST", 130, "Done").size(), 20);
}

TEST(Broadcasts, TargetModesOfSendBroadcastMessage)
{
    QJsonObject jsmith = connection(1, "jsmith.sales.corp", "127.81.0.1");
    QJsonObject mkeller = connection(2, "mkeller.it.corp", "127.81.0.2");
    // Connections 1 and 2 hold this file open, so sending to its users must reach both. Connection
    // 4 has nobody logged in, and 5 is the test's own.
    QJsonArray files{QJsonObject{{"path", "DATA:SHARED\\PRICES.DAT"}}};
    jsmith.insert("openFiles", files);
    mkeller.insert("openFiles", files);
    ConnRef ref = conntest::addServer(conntest::directoryServer(
        "MSGS", "127.81.0.9",
        QJsonArray{jsmith, mkeller, connection(3, "jsmith.sales.corp", "127.81.0.3"), connection(4, "", "127.81.0.4")}));
    conntest::Boxes boxes;

    // The All case logs a single 0 and still reaches five connections, among them the one without
    // a user. A file that nobody uses and the unknown mode 3 return 0x8801 without a send call.
    struct Case {
        const char* target;
        int mode;
        std::int32_t code;
        QList<int> reached;
        QList<std::uint16_t> calls;
    } cases[] = {
        {"jsmith.sales.corp", targetmode::User, 0, {1, 3}, {2}},
        {"  2: mkeller.it.corp - 127.81.0.2", targetmode::ConnectionLine, 0, {2}, {1}},
        {"ignored", targetmode::All, 0, {1, 2, 3, 4, 5}, {0}},
        {"DATA:SHARED\\PRICES.DAT", targetmode::File, 0, {1, 2}, {2}},
        {"DATA:SHARED\\NOBODY.DAT", targetmode::File, 0x8801, {}, {}},
        {"anything", 3, 0x8801, {}, {}},
    };
    int round = 0;
    for (const Case& c : cases) {
        // The text changes each round because a connection skipped this time still has the
        // previous round's message as its newest.
        QString text = QStringLiteral("Message %1").arg(++round);
        EXPECT_EQ(SendBroadcastMessage(ref, c.target, text, c.mode), c.code) << c.target;
        EXPECT_EQ(reached("MSGS", 5, "admin.corp: " + text), c.reached) << c.target;
        EXPECT_EQ(broadcastLog("MSGS"), c.calls) << c.target;
    }
    EXPECT_TRUE(boxes.texts.isEmpty());

    // An unknown user returns 0x8801 like the unused file above, but also puts up a message box.
    EXPECT_EQ(SendBroadcastMessage(ref, "nobody.corp", "hello", targetmode::User), 0x8801);
    EXPECT_EQ(boxes.texts, QStringList{"Unable to get connection list of user nobody.corp"});
}

TEST(ClearConnections, InactiveOnesGoAndConnectionZeroStays)
{
    // The empty user name makes 2, 3 and 5 inactive; 5 has no address either. The test's own
    // connection becomes 6 and jsmith's 7.
    ConnRef ref = conntest::addServer(conntest::directoryServer(
        "CLEANUP", "127.82.0.9",
        QJsonArray{connection(1, "jsmith.sales.corp", "127.82.0.1"), connection(2, "", "127.82.0.2"),
                   connection(3, "", "127.82.0.3"), connection(4, "mkeller.it.corp", "127.82.0.4"),
                   connection(5, "", "")}));
    conntest::Handle handle(ref);

    // A user without console rights clears nothing: every clear fails.
    ConnRef jsmith = 0;
    ASSERT_EQ(nwclient::AttachToServer("CLEANUP", "jsmith.sales.corp", jsmith), 0);
    // The result counts failed clears, here those of 2, 3 and 5. Nothing was cleared, so the next
    // runs find the same table.
    EXPECT_EQ(ClearInactiveConnections(jsmith), 3);

    QStringList progress;
    // The callback runs before the clear it announces, so returning false leaves connection 2 in
    // place. Stopping early is not a failure: the result is 0.
    EXPECT_EQ(ClearInactiveConnections(ref, [&](const QString& text) {
                  progress << text;
                  return false; // stop at once
              }),
              0);
    EXPECT_EQ(progress, QStringList{"Clearing connection 2"});
    EXPECT_TRUE(inUse(handle, 2));

    progress.clear();
    EXPECT_EQ(ClearInactiveConnections(ref, [&](const QString& text) {
                  progress << text;
                  return true;
              }),
              0);
    EXPECT_EQ(progress, (QStringList{"Clearing connection 2", "Clearing connection 3", "Clearing connection 5"}));
    for (std::uint16_t n : {0, 1, 4, 6, 7})
        EXPECT_TRUE(inUse(handle, n)) << n;
    for (std::uint16_t n : {2, 3, 5})
        EXPECT_FALSE(inUse(handle, n)) << n;
}

TEST(ClearConnections, TargetsAndTheServersOwnConnection)
{
    QJsonObject mkeller = connection(3, "mkeller.it.corp", "127.83.0.3");
    mkeller.insert("openFiles", QJsonArray{QJsonObject{{"path", "SYS:SYSTEM\\SYS$LOG.ERR"}}});
    QJsonObject server = conntest::directoryServer(
        "CLEARS", "127.83.0.9",
        QJsonArray{connection(1, "jsmith.sales.corp", "127.83.0.1"), connection(2, "jsmith.sales.corp", "127.83.0.2"),
                   mkeller});
    // The server holds the log twice itself: connection 0 uses it twice.
    server.insert("serverOpenFiles", QJsonArray{QJsonObject{{"path", "SYS:SYSTEM\\SYS$LOG.ERR"}},
                                               QJsonObject{{"path", "SYS:SYSTEM\\SYS$LOG.ERR"}}});
    ConnRef ref = conntest::addServer(server);
    conntest::Handle handle(ref);

    // Connection 0 is refused in both modes, with a different text in each. In File mode its two
    // uses give one box, and connection 3 is cleared all the same. For the unknown 77 the box
    // shows the error code in hex.
    struct Case {
        const char* target;
        int mode;
        QStringList boxes;
        QList<std::uint16_t> gone;
    } cases[] = {
        {"  0: NOT LOGGED IN - 127.83.0.9", targetmode::ConnectionLine, {"This connection is internal to the server"}, {}},
        {" 77: ghost", targetmode::ConnectionLine, {"Error clearing connection 77 (89fd)"}, {}},
        {"SYS:SYSTEM\\SYS$LOG.ERR", targetmode::File, {"Connection is internal to server and can't be cleared"}, {3}},
        {"jsmith.sales.corp", targetmode::User, {}, {1, 2}},
    };
    // The cases share one server, so the cleared connections add up: none after two cases, then 3,
    // then 3, 1 and 2. Connection 4, the test's own, has to survive them.
    QList<std::uint16_t> gone;
    for (const Case& c : cases) {
        conntest::Boxes boxes;
        ClearTargetConnections(ref, c.target, c.mode);
        EXPECT_EQ(boxes.texts, c.boxes) << c.target;
        gone += c.gone;
        for (std::uint16_t n : {0, 1, 2, 3, 4})
            EXPECT_EQ(inUse(handle, n), !gone.contains(n)) << c.target << " " << n;
    }
}
