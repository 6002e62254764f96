// Users, user connections and group membership of a server, through the
// agent's scan and through the client library, against the simulator.
#include "ConnTestSupport.h"
#include "netware/ServerConnect.h"
#include "netware/ServerConnections.h"

#include <gtest/gtest.h>

using conntest::connection;

// jsmith holds connections 1 and 3, so the user scan must fold them into one name while the
// connection listing keeps a line for each. Connection 4 has no user name and must add no empty
// entry. admin.corp is in none of the four: it is the login behind ref, as GetConnUserName shows
// at the end.
TEST(ServerConnections, UserLoggedInTwiceGivesOneNameAndTwoLines)
{
    QJsonObject server = conntest::directoryServer(
        "TWICE", "127.84.0.9",
        QJsonArray{connection(1, "jsmith.sales.corp", "127.84.0.1"), connection(2, "mkeller.it.corp", "127.84.0.2"),
                   connection(3, "jsmith.sales.corp", "IPX:0000C0DE:00805F1234AB"), connection(4, "", "127.84.0.4")});
    server.insert("agentProcesses", true);
    ConnRef ref = conntest::addServer(server);
    conntest::Handle handle(ref);
    conntest::Switches switches;

    // Both routes must give the same names in the same order; the streamed flag tells which pass
    // failed.
    for (bool agent : {true, false}) {
        nwswitches::scanConnectionsThroughAgent = agent;
        TaggedStringList users;
        ScanLoggedInUsers(handle, users, true);
        EXPECT_EQ(users.texts(), (QStringList{"admin.corp", "jsmith.sales.corp", "mkeller.it.corp"})) << agent;
        EXPECT_EQ(users.tag(users.indexOf("jsmith.sales.corp")), 0x01000011);
    }

    TaggedStringList lines;
    // The tag found on the user's name above is what selects the user here. The connection number
    // is padded to three places and the "IPX:" mark is dropped from the address.
    ListUserConnections(handle, lines, "jsmith.sales.corp", 0x01000011);
    EXPECT_EQ(lines.texts(), (QStringList{"  1: 127.84.0.1", "  3: 0000C0DE:00805F1234AB"}));
    EXPECT_EQ(lines.tag(0), 0); // the user information was read

    // Without console rights the user information is refused (0x89C6).
    ConnRef jsmith = 0;
    // This login is one more connection of jsmith beside 1 and 3, hence the three lines below.
    ASSERT_EQ(nwclient::AttachToServer("TWICE", "jsmith.sales.corp", jsmith), 0);
    conntest::Handle own(jsmith);
    TaggedStringList refused;
    ListUserConnections(own, refused, "jsmith.sales.corp", 0x01000011);
    ASSERT_EQ(refused.size(), 3); // listed, since unauthenticated ones are
    EXPECT_EQ(refused.tag(0), 0x89C6);

    EXPECT_EQ(GetConnUserName(ref), "admin.corp");
    EXPECT_EQ(GetConnUserName(0), "");
}

TEST(ServerConnections, FailingServerInformationEndsTheWalks)
{
    conntest::Switches switches;
    // With the agent route off, the user scan goes through the client library, where the fault set
    // below is met.
    nwswitches::scanConnectionsThroughAgent = false;
    conntest::Handle handle(FindConnRefByServer("FS1", true));
    TaggedStringList users, lines;
    users.add("kept");
    lines.add("dropped");
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::ServerConnLimits, 0x8801, 0, false, 2), 0);
    ScanLoggedInUsers(handle, users, false);
    ScanActiveConnections(handle, lines);
    // The two scans treat the caller's list differently when the walk fails: the user scan, called
    // with false, leaves the entry, the connection scan still empties the list.
    EXPECT_EQ(users.texts(), QStringList{"kept"});
    EXPECT_TRUE(lines.isEmpty());
}

TEST(ServerConnections, GroupMembershipInTheDirectoryAndTheBindery)
{
    ConnRef fs1 = FindConnRefByServer("FS1", true);
    ConnRef legacy = FindConnRefByServer("LEGACY", true);

    // A bindery group of 40 members spans two property segments.
    QJsonArray bindery{QJsonObject{{"name", "SUPERVISOR"}, {"type", 256}, {"id", 1}}};
    QJsonArray members;
    for (int i = 1; i <= 40; ++i) {
        QString name = QStringLiteral("U%1").arg(i, 2, 10, QChar(u'0'));
        bindery << QJsonObject{{"name", name}, {"type", 256}, {"id", 0x100 + i}};
        members << name;
    }
    bindery << QJsonObject{{"name", "BIG"}, {"type", 512}, {"id", 0x200}, {"members", members}};
    ConnRef old = conntest::addServer(QJsonObject{{"name", "OLDFS"},
                                                  {"version", "3.12"},
                                                  {"address", "127.85.0.1"},
                                                  {"operators", QJsonArray{"SUPERVISOR"}},
                                                  {"bindery", bindery}},
                                      "SUPERVISOR");

    // groupsOfUser picks the direction: the groups a user is in, or the members a group has.
    struct Case {
        ConnRef ref;
        bool groupsOfUser;
        const char* name;
        QStringList expected;
    } cases[] = {
        {fs1, false, "staff.corp", {"jsmith.sales.corp", "jmueller.sales.corp", "mkeller.it.corp"}},
        {fs1, true, "mkeller.it.corp", {"staff.corp", "admins.it.corp"}},
        {fs1, false, "nogroup.corp", {}},
        {legacy, false, "ACCOUNTING", {"JSMITH"}},
        {legacy, true, "JSMITH", {"ACCOUNTING"}},
        {legacy, true, "GUEST", {}},
    };
    for (const Case& c : cases) {
        TaggedStringList list;
        // The stale entry shows whether a call replaces the list. Directory answers must drop it,
        // even for nogroup.corp, which has no members to put in its place.
        list.add("stale");
        if (c.groupsOfUser)
            GetUserGroups(c.ref, c.name, list);
        else
            GetGroupMembers(c.ref, c.name, list);
        QStringList got = list.texts();
        if (c.ref == legacy)
            got.removeAll("stale"); // the bindery adds to the list
        EXPECT_EQ(got, c.expected) << c.name;
    }

    TaggedStringList big;
    GetGroupMembers(old, "BIG", big);
    ASSERT_EQ(big.size(), 40);
    EXPECT_EQ(big.text(39), "U40");
    // A segment holds 32 member ids of four bytes, so index 32 is the first entry of the second
    // segment: U33, with id 0x100 + 33 = 0x121.
    EXPECT_EQ(big.tag(32), 0x121);
}
