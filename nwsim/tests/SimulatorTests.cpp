/*
 * Checks the simulator from scenario parsing to connections, bindery, rights, faults, broken
 * frames and state kept over a restart. The scenario tests parse JSON in-process; the others talk
 * to a running simulator through the client library or raw links. A global environment starts one
 * simulator before the first test and publishes its endpoint for the client library. Tests share
 * its connection table, and some leave connections behind, so they look servers up by name and
 * compare against a fresh scan. The restart test runs a process of its own, with its own data
 * directory.
 */
#include "RawLink.h"
#include "nwsim/SimState.h"
#include "netware/client/NWClient.h"
#include "netware/client/SimProcess.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>

using namespace nwclient;

namespace {

QString demoScenario()
{
    return QStringLiteral(KAL_NWSIM_SCENARIO);
}

// One simulator for the whole program, reached by the client library.
class SimEnvironment : public ::testing::Environment {
public:
    // If an assertion fails here, GoogleTest runs none of the tests. The endpoint has to be in the
    // process environment before the first call into the client library.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(sim.start(QStringLiteral(KAL_NWSIM_PATH), demoScenario(), dir.filePath("data"), {"--reset"}))
            << sim.errorText().toStdString();
        qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
    }
    void TearDown() override { sim.stop(); }

    // Declared before the process so that it is destroyed after it, as the simulator keeps its
    // data in there.
    QTemporaryDir dir;
    SimProcess sim;
};

// Registered while the program's globals are set up, before the tests run. GoogleTest owns the
// object and deletes it, so it must not be deleted here; the pointer is kept for tests that need
// the port for a raw link.
SimEnvironment* environment = static_cast<SimEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new SimEnvironment));

// Collects the connection table in scan order. Whatever code other than 0 comes back ends the
// loop, so a failed call looks the same as the end of the table.
QList<ConnRef> scanAll()
{
    QList<ConnRef> refs;
    std::uint32_t it = 0;
    ConnRef ref = 0;
    while (ScanConnRefs(it, ref) == 0)
        refs << ref;
    return refs;
}

// Gives the first reference in scan order whose server has exactly this name, letter case
// included, or 0 if there is none. With several connections to one server the later ones are not
// reached.
ConnRef refOfServer(const QString& name)
{
    for (ConnRef ref : scanAll()) {
        char buf[49] = {};
        if (GetConnRefInfo(ref, conninfo::ServerName, sizeof buf, buf) == 0 && name == QLatin1String(buf))
            return ref;
    }
    return 0;
}

std::uint32_t item32(ConnRef ref, std::uint32_t item)
{
    // The odd start value makes it visible when a call succeeds without writing, or fails: the
    // caller's comparison then fails as well.
    std::uint32_t v = 0xDEAD;
    EXPECT_EQ(GetConnRefInfo(ref, item, 4, &v), 0);
    return v;
}

} // namespace

TEST(NwsimScenario, RejectsBadScenariosWithTheirReason)
{
    // Each reason is only a part of the expected message, so the wording around it may change.
    // Some cases carry a rule of their own: server and object names clash in any letter case, and
    // the trees "T" and "T__" count as one, since trailing underscores are padding.
    struct Case {
        const char* json;
        const char* reason;
    } cases[] = {
        {R"({"servers":[{"name":"FS1"}]})", "\"version\" is missing"},
        {R"({"servers":[{"name":"FS1","version":"six"}]})", "version must read like"},
        {R"({"servers":[{"name":"FS1","version":"6.50","tree":"NONE"}]})", "unknown tree NONE"},
        {R"({"servers":[{"name":"FS1","version":"6.50"},{"name":"fs1","version":"5.00"}]})", "named twice"},
        {R"({"servers":[{"name":"FS1","version":"6.50","connections":[{"number":0}]}]})", "start at 1"},
        {R"({"servers":"FS1"})", "must be a list"},
        {R"({"workstation":{"connections":[{"server":"NOPE"}]}})", "unknown server NOPE"},
        {R"({"faults":[{"role":"x"}]})", "not a number"},
        {R"({"trees":[{"name":"T","objects":[{"name":"a","class":"User"},{"name":"A","class":"Group"}]}]})",
         "named twice"},
        {R"({"trees":[{"name":"T","objects":[{"name":"a","class":"User","id":5},
                                              {"name":"b","class":"User","id":5}]}]})",
         "is taken by a"},
        {R"({"trees":[{"name":"T","objects":[{"name":"s","class":"NCP Server",
             "attributes":{"Network Address":["TCP:127.0.0.300:524"]}}]}]})",
         "\"TCP:127.0.0.300:524\" does not suit syntax 12"},
        {R"({"trees":[{"name":"T","objects":[{"name":"s","class":"NCP Server",
             "attributes":{"Network Address":["IPX:0102:03"]}}]}]})",
         "does not suit syntax 12"},
        {R"({"trees":[{"name":"T","objects":[{"name":"u","class":"User",
             "attributes":{"Login Grace Limit":"six"}}]}]})",
         "does not suit syntax 8"},
        {R"({"trees":[{"name":"T","objects":[{"name":"u","class":"User",
             "attributes":{"Login Disabled":"maybe"}}]}]})",
         "does not suit syntax 7"},
        {R"({"trees":[{"name":"T","objects":[{"name":"u","class":"User",
             "attributes":{"Login Expiration Time":"next year"}}]}]})",
         "does not suit syntax 24"},
        {R"({"trees":[{"name":"T","syntaxes":{"Badge":8},"objects":[{"name":"u","class":"User",
             "attributes":{"Badge":"A-17"}}]}]})",
         "does not suit syntax 8"},
        {R"({"trees":[{"name":"T","objects":[{"name":"u","class":"User","attributes":["Full Name"]}]}]})",
         "must map names to values"},
        {R"({"trees":[{"name":"T","objects":[{"name":"u","class":"User","attributes":{"Full Name":{"a":1}}}]}]})",
         "values must be texts, numbers or Booleans"},
        {R"({"trees":[{"name":"T"},{"name":"T__"}]})", "named twice"},
        {R"({"trees":[{"name":"T"}],"workstation":{"tree":"U"}})", "unknown tree U"},
        {R"({"trees":[{"name":"T"}],"workstation":{"nameContexts":{"U":"corp"}}})", "unknown tree U"},
    };
    for (const Case& c : cases) {
        // The parse is not checked: a case with broken JSON would become an empty object and so
        // would not test the rule it was written for.
        QJsonObject doc = QJsonDocument::fromJson(c.json).object();
        try {
            nwsim::SimState::fromScenario(doc);
            // Reached only when the scenario was accepted, as a refusal leaves through the
            // exception.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const nwsim::ScenarioError& e) {
            EXPECT_NE(std::strstr(e.what(), c.reason), nullptr) << e.what() << " for " << c.json;
        }
    }
}

TEST(NwsimScenario, ReadsVersionsAsTheServerReportsThem)
{
    // The minor version is the two digits after the point read as a number: "4.10" gives 10 and
    // not 1, and "5.00" gives 0.
    struct Case {
        const char* text;
        int major, minor;
    } cases[] = {{"3.12", 3, 12}, {"4.10", 4, 10}, {"4.11", 4, 11}, {"4.20", 4, 20}, {"5.00", 5, 0}, {"6.50", 6, 50}};
    for (const Case& c : cases) {
        int major = 0, minor = 0;
        ASSERT_TRUE(nwsim::parseVersion(c.text, major, minor)) << c.text;
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor) << c.text;
    }
    int a, b;
    // Exactly two digits are expected: a version without a minor part and one with three digits
    // are both refused.
    EXPECT_FALSE(nwsim::parseVersion("6", a, b));
    EXPECT_FALSE(nwsim::parseVersion("6.500", a, b));
}

TEST(NwsimConnections, DemoStartConnectionsReadBackAsRecords)
{
    ConnRef fs1 = refOfServer("FS1");
    ConnRef legacy = refOfServer("LEGACY");
    ASSERT_NE(fs1, 0u);
    ASSERT_NE(legacy, 0u);

    // A tree name is filled up to 32 characters with underscores, so the buffer needs 33 with the
    // closing zero. For "DEMO_TREE" that is 9 characters and 23 underscores.
    char tree[33] = {};
    ASSERT_EQ(GetConnRefInfo(fs1, conninfo::TreeName, sizeof tree, tree), 0);
    EXPECT_EQ(QLatin1String(tree), QStringLiteral("DEMO_TREE").leftJustified(32, u'_'));
    EXPECT_EQ(item32(fs1, conninfo::AuthState), 2u); // through the directory
    EXPECT_EQ(item32(fs1, conninfo::UserId), 0x01000010u);
    EXPECT_EQ(item32(fs1, conninfo::ConnRef), fs1);
    // One item may be wider than a number: the version is three 32-bit values, and the size passed
    // must cover all of them.
    std::uint32_t version[3] = {};
    ASSERT_EQ(GetConnRefInfo(fs1, conninfo::ServerVersion, sizeof version, version), 0);
    EXPECT_EQ(version[0], 6u);
    EXPECT_EQ(version[1], 50u);
    EXPECT_EQ(version[2], 8u);

    // A bindery server: no tree, no directory version, bindery login.
    EXPECT_EQ(item32(legacy, conninfo::NdsVersion), 0u);
    EXPECT_EQ(item32(legacy, conninfo::AuthState), 1u);
    // The buffer still holds the name read from FS1, so the empty text shows that the call wrote
    // to it.
    ASSERT_EQ(GetConnRefInfo(legacy, conninfo::TreeName, sizeof tree, tree), 0);
    EXPECT_STREQ(tree, "");

    // Too small a buffer is refused, unknown references and items fail.
    std::uint16_t small = 0;
    // Two bytes are offered for a four-byte item; the call reports the overflow and does not hand
    // out half a number.
    EXPECT_EQ(GetConnRefInfo(fs1, conninfo::ConnNumber, sizeof small, &small), codes::BUFFER_OVERFLOW);
    EXPECT_EQ(GetConnRefInfo(0xFFFF, conninfo::ConnNumber, 4, &small), codes::INVALID_CONNECTION);
    std::uint32_t v = 0;
    EXPECT_NE(GetConnRefInfo(fs1, 99, 4, &v), 0);
}

TEST(NwsimConnections, NamedScanAndItemBatchAnswerAsThePlainCalls)
{
    // The named scan visits, in table order, exactly the references the
    // plain scan gives for that server name, in any letter case.
    ConnRef second = 0;
    // Makes a second connection to FS1, with no user, so that the scans below have more than one
    // reference to find. It is detached again further down.
    ASSERT_EQ(AttachToServer("FS1", "", second), 0);
    QList<ConnRef> expected;
    for (ConnRef ref : scanAll()) {
        char name[49] = {};
        if (GetConnRefInfo(ref, conninfo::ServerName, sizeof name, name) == 0 && QLatin1String(name) == "FS1")
            expected << ref;
    }
    ASSERT_GE(expected.size(), 2);
    // Comparing whole lists checks the order as well as the members, and asking for "fs1" checks
    // that letter case does not matter.
    for (const char* asked : {"FS1", "fs1"}) {
        QList<ConnRef> named;
        std::uint32_t it = 0;
        ConnRef ref = 0;
        while (ScanConnRefsByName(it, QString::fromLatin1(asked), ref) == 0)
            named << ref;
        EXPECT_EQ(named, expected) << asked;
    }
    std::uint32_t it = 0;
    ConnRef ref = 0;
    // A name without a match ends like any finished scan and has no error of its own.
    EXPECT_EQ(ScanConnRefsByName(it, "NOSUCH", ref), codes::SCAN_COMPLETE);
    ASSERT_EQ(DetachFromServer(second), 0);

    // A batch of items: each code and value as its own call gives it, an
    // unknown item or too small a buffer failing alone.
    const ConnRef fs1 = refOfServer("FS1");
    char tree[33] = {}, name[49] = {};
    std::uint32_t number = 0, version[3] = {}, unknown = 0;
    std::uint16_t small = 0;
    // The two items that must fail stand between good ones, which shows that a failure neither
    // stops the batch nor shifts the results of the items after it.
    ConnInfoItem items[] = {{conninfo::TreeName, sizeof tree, tree},
                            {99, 4, &unknown},
                            {conninfo::ConnNumber, 4, &number},
                            {conninfo::ConnNumber, sizeof small, &small},
                            {conninfo::ServerName, sizeof name, name},
                            {conninfo::ServerVersion, sizeof version, version}};
    // The batch as a whole returns 0 although two items fail, so a caller has to look at each
    // item's own code.
    ASSERT_EQ(GetConnRefInfoItems(fs1, items, std::size(items)), 0);
    EXPECT_EQ(items[0].code, 0);
    EXPECT_EQ(QLatin1String(tree), QStringLiteral("DEMO_TREE").leftJustified(32, u'_'));
    EXPECT_EQ(items[1].code, GetConnRefInfo(fs1, 99, 4, &unknown));
    EXPECT_NE(items[1].code, 0);
    EXPECT_EQ(items[2].code, 0);
    EXPECT_EQ(number, item32(fs1, conninfo::ConnNumber));
    EXPECT_EQ(items[3].code, codes::BUFFER_OVERFLOW);
    EXPECT_STREQ(name, "FS1");
    EXPECT_EQ(version[0], 6u);
    EXPECT_EQ(version[1], 50u);

    // An unknown reference: the request and every item fail with its code.
    ConnInfoItem lost[] = {{conninfo::ConnNumber, 4, &number}, {conninfo::AuthState, 4, &number}};
    // Here the reference itself is bad, and the code is both returned and put into every item, so
    // a caller that reads only the items sees the failure too.
    EXPECT_EQ(GetConnRefInfoItems(0xFFFF, lost, std::size(lost)), codes::INVALID_CONNECTION);
    EXPECT_EQ(lost[0].code, codes::INVALID_CONNECTION);
    EXPECT_EQ(lost[1].code, codes::INVALID_CONNECTION);
}

TEST(NwsimConnections, TableIsSharedByTheProgramsOfTheUser)
{
    ConnRef added = 0;
    ASSERT_EQ(AttachToServer("APPS", "mkeller.it.corp", added), 0);
    // Taken after the attach, so that the count seen over the other link must include the new
    // connection.
    QList<ConnRef> mine = scanAll();
    EXPECT_TRUE(mine.contains(added));

    // Another program of this user sees the same table; other users do not
    // get in at all (see the peer tests).
    RawLink sameUser;
    // A raw link is a second session beside the client library's own, which makes it stand in for
    // another program of the same user.
    ASSERT_TRUE(sameUser.open(environment->sim.port()));
    // Counts by passing each reply's iterator back until the scan returns a code other than 0. The
    // references are not read.
    auto count = [](RawLink& link) {
        int n = 0;
        for (std::uint32_t it = 0;;) {
            wire::Writer w;
            w.u32(it);
            auto [code, r] = link.call(Role::ScanConnRefs, w);
            if (code != 0)
                return n;
            it = r.u32();
            ++n;
        }
    };
    EXPECT_EQ(count(sameUser), mine.size());

    // Unknown servers and users are refused as a server would.
    ConnRef ref = 0;
    // An unknown server and an unknown user on a known server are told apart by their codes.
    EXPECT_EQ(AttachToServer("NOSUCH", "", ref), 0x8847);
    EXPECT_EQ(AttachToServer("FS1", "nobody.corp", ref), 0x89FC);
}

TEST(NwsimConnections, HandlesAddressesBinderyAndRights)
{
    ConnHandle h = 0;
    // A reference names a connection in the table, while a handle is this program's opening of it.
    // Most calls below take the handle, and GetConnRef leads back to the reference.
    ASSERT_EQ(OpenConnByReference(refOfServer("FS1"), 1, 0, h), 0);
    EXPECT_EQ(CheckConnection(h), 0);
    ConnRef back = 0;
    ASSERT_EQ(GetConnRef(h, back), 0);
    EXPECT_EQ(back, refOfServer("FS1"));

    ConnAddressRecord rec;
    // The number chooses the kind of address. FS1 has one for 1 and one for 3; 4 is a kind it has
    // no address for, and 77 is not accepted as a kind, with a code of its own.
    ASSERT_EQ(GetConnAddress(h, 1, rec), 0);
    EXPECT_EQ(rec.type(), 11);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(rec.bytes), 4), QByteArray("\x7F\x00\x00\x1F", 4));
    ASSERT_EQ(GetConnAddress(h, 3, rec), 0);
    EXPECT_EQ(rec.type(), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(rec.bytes), 10).toHex(), "010203040000a1b2c3d4");
    EXPECT_EQ(GetConnAddress(h, 4, rec), 0x89FF); // no address known
    EXPECT_EQ(GetConnAddress(h, 77, rec), 0x89FD);

    std::uint32_t id = 0;
    // The lookup ignores letter case but goes by the type as well: the same name asked for as a
    // group is not found.
    ASSERT_EQ(GetBinderyObjectID(h, "supervisor", bindery::User, id), 0);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(GetBinderyObjectID(h, "SUPERVISOR", bindery::Group, id), 0x89FC);
    QString name;
    std::uint16_t type = 0;
    ASSERT_EQ(GetBinderyObjectName(h, 3, name, type), 0);
    EXPECT_EQ(name, "EVERYONE");
    EXPECT_EQ(type, bindery::Group);

    EXPECT_EQ(CheckConsolePrivileges(h), 0);
    EXPECT_EQ(CheckServerMgmtRights(h), 0);

    EXPECT_EQ(CloseConn(h), 0);
    // A closed handle is invalid at once, both for a check and for a second close.
    EXPECT_EQ(CheckConnection(h), codes::INVALID_CONNECTION);
    EXPECT_EQ(CloseConn(h), codes::INVALID_CONNECTION);

    ConnRef apps = 0;
    // A second login to the same server with a plain user, to show that console rights belong to
    // the user of the connection and not to the server.
    ASSERT_EQ(AttachToServer("FS1", "jsmith.sales.corp", apps), 0);
    ASSERT_EQ(OpenConnByReference(apps, 1, 0, h), 0);
    EXPECT_EQ(CheckConsolePrivileges(h), codes::NO_CONSOLE_PRIVILEGES);
    CloseConn(h);
}

TEST(NwsimFaults, ChosenCodeSlowReplyAndDroppedLink)
{
    ConnRef fs1 = refOfServer("FS1");
    std::uint32_t v = 0;
    // The arguments after the role are the code, a delay, whether to drop the link, and how many
    // times the fault applies.
    ASSERT_EQ(SimSetFault(Role::ConnInfoByRef, 0x8801, 0, false, 1), 0);
    EXPECT_EQ(GetConnRefInfo(fs1, conninfo::ConnNumber, 4, &v), 0x8801);
    EXPECT_EQ(GetConnRefInfo(fs1, conninfo::ConnNumber, 4, &v), 0); // applied once

    // Code 0 with a delay only holds the reply back; the call must still succeed with its normal
    // answer.
    ASSERT_EQ(SimSetFault(Role::ConnInfoByRef, 0, 150, false, 1), 0);
    EXPECT_EQ(GetConnRefInfo(fs1, conninfo::ConnNumber, 4, &v), 0); // slow, yet answered

    // No count is given for this one, and it is cleared below before the other calls go on.
    ASSERT_EQ(SimSetFault(Role::CheckConn, 0, 0, true), 0);
    // The library turns the closed link into a return code, so the caller sees a lost connection
    // and needs no handling of its own for the socket.
    EXPECT_EQ(CheckConnection(1), codes::SERVER_CONNECTION_LOST);
    ASSERT_EQ(SimClearFaults(), 0); // the next call reconnects
    EXPECT_EQ(GetConnRefInfo(fs1, conninfo::ConnNumber, 4, &v), 0);
}

TEST(NwsimWire, UnknownRolesAndHostileFramesGetErrorsNotCrashes)
{
    // Role numbers the simulator does not know are answered with a code, and the link stays
    // usable.
    EXPECT_EQ(SimRawCall(0x7777), codes::ERR_NCP_NOT_SUPPORTED);
    EXPECT_EQ(SimRawCall(0x01FF), codes::ERR_NCP_NOT_SUPPORTED);

    RawLink noHello;
    // Without a hello the simulator closes the link.
    {
        // A bare socket is used so that a correctly framed request can be sent as the very first
        // thing, with no hello before it.
        QTcpSocket s;
        s.connectToHost("127.0.0.1", environment->sim.port());
        ASSERT_TRUE(s.waitForConnected(5000));
        wire::Writer body;
        body.u16(0x0101).u32(0);
        s.write(wire::frame(body.data()));
        s.waitForBytesWritten(5000);
        EXPECT_TRUE(s.waitForDisconnected(5000));
    }
    RawLink hostile;
    ASSERT_TRUE(hostile.open(environment->sim.port()));
    // Two bytes are too few for this role's arguments. That costs only an error code and the link
    // stays open, so the closing checked below comes from the next frame.
    auto [code, r] = hostile.call(Role::ConnInfoByRef, wire::Writer().u16(1)); // truncated arguments
    EXPECT_EQ(code, 0x8836);
    // Read with the low byte first, this is a length of 0x7FFFFFFF, about 2 GB. No data follows
    // it, so the simulator has to close on the length alone and not wait for the rest.
    hostile.sendRaw(QByteArray("\xFF\xFF\xFF\x7F", 4)); // a frame far too large
    EXPECT_TRUE(hostile.closedByPeer());

    // Asks the shared simulator over the library's own link, to show that the broken frames harmed
    // only the links they came on.
    std::uint32_t it = 0;
    ConnRef ref = 0;
    EXPECT_EQ(ScanConnRefs(it, ref), 0); // still serving
}

TEST(NwsimState, ConnectionsPersistUnlessReset)
{
    // A data directory of its own, so the restarts neither touch nor depend on the simulator
    // shared by the other tests.
    QTemporaryDir dir;
    QString data = dir.filePath("data");
    // Opens a fresh link for each count and takes the port as an argument, because a restarted
    // simulator may listen on another one.
    auto tableSize = [](quint16 port) {
        RawLink link;
        EXPECT_TRUE(link.open(port));
        int n = 0;
        for (std::uint32_t it = 0;;) {
            auto [code, r] = link.call(Role::ScanConnRefs, wire::Writer().u32(it));
            if (code != 0)
                return n;
            it = r.u32();
            ++n;
        }
    };
    SimProcess sim;
    ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, demoScenario(), data, {"--reset"})) << sim.errorText().toStdString();
    {
        // The link lives only in this block and is gone before the restart below.
        RawLink link;
        ASSERT_TRUE(link.open(sim.port()));
        auto [code, r] = link.call(Role::AttachToServer, wire::Writer().name("OES1").name("admin.corp"));
        ASSERT_EQ(code, 0);
    }
    EXPECT_EQ(tableSize(sim.port()), 7); // the demo's six and the new one
    // The same data directory without "--reset": the seventh connection must come from what the
    // first run stored, as the scenario itself has only six.
    ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, demoScenario(), data)) << sim.errorText().toStdString();
    EXPECT_EQ(tableSize(sim.port()), 7);
    {
        // The directory and the workstation's name contexts come back too.
        RawLink link;
        ASSERT_TRUE(link.open(sim.port()));
        // An empty tree name asks for the workstation's own tree; the reply gives that tree's name
        // and then its name context.
        auto [code, r] = link.call(Role::DirTreeContext, wire::Writer().name(""));
        ASSERT_EQ(code, 0);
        EXPECT_EQ(r.name(), "DEMO_TREE");
        EXPECT_EQ(r.name(), "corp");
        wire::Writer read;
        // After the tree, object and attribute come the iterator, 0xFFFFFFFF for a new read, and
        // the size of the reply buffer.
        read.name("DEMO_TREE").name("jsmith.sales.corp").name("Login Grace Limit").u32(0xFFFFFFFF).u32(4096);
        auto [readCode, values] = link.call(Role::DirReadAttribute, read);
        ASSERT_EQ(readCode, 0);
        // The values come in a fixed order and must be read that way: the iterator, the number of
        // attributes, then for the one attribute its name, syntax, number of values and the value
        // 6.
        EXPECT_EQ(values.u32(), 0xFFFFFFFFu); // all in one reply
        EXPECT_EQ(values.u32(), 1u);
        EXPECT_EQ(values.name(), "Login Grace Limit");
        EXPECT_EQ(values.u32(), 8u); // Integer
        EXPECT_EQ(values.u32(), 1u);
        EXPECT_EQ(values.u32(), 6u);
    }
    ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, demoScenario(), data, {"--reset"}));
    // With "--reset" the stored state is dropped and the table is back to the scenario's six
    // connections.
    EXPECT_EQ(tableSize(sim.port()), 6);
}
