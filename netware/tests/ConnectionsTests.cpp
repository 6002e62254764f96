/*
 * Checks how connection records, server versions and address texts are read and formatted, with a
 * simulated client standing in for real servers. The global environment is registered during
 * static initialization, before the tests run. A connection reference, mostly looked up by server
 * name, leads to the name, tree and version, and to an opened handle for address texts. The tests
 * share process-wide state: connections opened here stay in the connection list, and the switch
 * for showing addresses is set and put back by hand.
 */
#include "testsupport/SimEnvironment.h"
#include "netware/Connections.h"
#include "netware/client/SimProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::SimEnvironment;

// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable exists
// to make the call run during static initialization.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

// Takes at most 12 bytes: the type is written to byte 12 afterwards and would replace a
// thirteenth.
nwclient::ConnAddressRecord address(std::initializer_list<int> bytes, int type)
{
    nwclient::ConnAddressRecord a;
    int i = 0;
    for (int b : bytes)
        a.bytes[i++] = static_cast<std::uint8_t>(b);
    a.bytes[12] = static_cast<std::uint8_t>(type);
    return a;
}

} // namespace

TEST(Connections, RecordsNamesTreesAndVersionsReadBack)
{
    ASSERT_TRUE(CalWin32Loaded() && ClxWin32Loaded() && NetWin32Loaded() && Lgnw9532Loaded());
    ConnRef fs1 = FindConnRefByServer("fs1", true);
    ASSERT_NE(fs1, 0u);
    ConnInfoRecord r{};
    ASSERT_EQ(ReadConnInfoRecord(fs1, 1, r), 0);
    EXPECT_EQ(r.connRef, fs1);
    EXPECT_EQ(r.authenticationState, 2u);
    EXPECT_STREQ(r.serverName, "FS1");
    EXPECT_EQ(r.versionMajor, 6u);
    EXPECT_EQ(r.versionMinor, 50u);
    EXPECT_EQ(r.transportAddress, 0u);
    EXPECT_EQ(GetConnServerName(fs1), "FS1");
    EXPECT_EQ(GetConnTreeName(fs1), "DEMO_TREE"); // padding removed
    EXPECT_EQ(GetServerVersion(fs1), 650);
    EXPECT_TRUE(IsConnRefValid(fs1));
    EXPECT_FALSE(IsConnRefValid(0));
    EXPECT_FALSE(IsConnRefValid(0xFFFF));
    EXPECT_EQ(GetConnTreeName(0), "");

    // A connection opened now joins the list; one with nobody logged in
    // counts only when unauthenticated ones are asked for.
    // (Other tests of the program add connections too; only OES1 is left
    // to this one.)
    QList<TConnListObj> allBefore, authenticatedBefore;
    GetConnectionList(allBefore, false);
    GetConnectionList(authenticatedBefore, true);
    ConnRef apps = 0, anon = 0;
    ASSERT_EQ(nwclient::AttachToServer("APPS", "admin.corp", apps), 0);
    ASSERT_EQ(nwclient::AttachToServer("OES1", "", anon), 0);
    QList<TConnListObj> all, authenticated;
    GetConnectionList(all, false);
    GetConnectionList(authenticated, true);
    EXPECT_EQ(all.size(), allBefore.size() + 2);
    EXPECT_EQ(authenticated.size(), authenticatedBefore.size() + 1);
    EXPECT_EQ(FindConnRefByServer("OES1", true), 0u);
    EXPECT_EQ(FindConnRefByServer("OES1", false), anon);

    // A version is major times 100 plus minor, so 4.11 reads 411 and meets both 4, 10 (410) and 4,
    // 2 (402, not 420). Reference 0 gives version 0 and meets none of them.
    struct Case {
        ConnRef ref;
        int version;
        bool atLeast410, atLeast42, atLeast5;
    } cases[] = {
        {FindConnRefByServer("LEGACY", false), 312, false, false, false},
        {apps, 411, true, true, false},
        {fs1, 650, true, true, true},
        {0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetServerVersion(c.ref), c.version);
        EXPECT_EQ(IsServerVersionAtLeast(c.ref, 4, 10), c.atLeast410) << c.version;
        EXPECT_EQ(IsServerVersionAtLeast(c.ref, 4, 2), c.atLeast42) << c.version;
        EXPECT_EQ(IsServerVersionAtLeast(c.ref, 5, 0), c.atLeast5) << c.version;
    }
}

TEST(Connections, AddressTexts)
{
    nwswitches::showNetworkAddresses = true;
    // Type 11 prints the first four bytes dotted. With type 0 the next six bytes decide: if they
    // are zero the dotted form is used, otherwise eight hex digits, a colon and twelve more. The
    // connection number is padded to three places.
    struct Case {
        nwclient::ConnAddressRecord address;
        bool withNumber, force;
        const char* text;
    } cases[] = {
        {address({127, 0, 0, 31}, 11), false, false, "127.0.0.31"},
        {address({127, 0, 0, 31}, 11), true, false, "  7: 127.0.0.31"},
        {address({}, 0), false, false, "0.0.0.0"},
        {address({192, 168, 1, 2, 0, 0, 0, 0, 0, 0}, 0), false, false, "192.168.1.2"}, // node all zero
        {address({1, 2, 3, 4, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4}, 0), false, false, "01020304:0000A1B2C3D4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatConnAddress(7, c.withNumber, c.address, c.force), c.text);
    nwswitches::showNetworkAddresses = false;
    // With the switch off the text stays empty unless it is forced.
    EXPECT_EQ(FormatConnAddress(7, false, address({127, 0, 0, 31}, 11), false), "");
    EXPECT_EQ(FormatConnAddress(7, false, address({127, 0, 0, 31}, 11), true), "127.0.0.31");

    // Through the simulator: FS1's connection 3 is IPX, 4 has no address.
    ConnHandle h = 0;
    ASSERT_EQ(nwclient::OpenConnByReference(FindConnRefByServer("FS1", true), 1, 0, h), 0);
    EXPECT_EQ(GetConnAddressText(h, 3, true, true), "  3: 01020304:0000A1B2C3D4");
    EXPECT_EQ(GetConnAddressText(h, 4, false, false), "  4: No address available");
    nwswitches::showNetworkAddresses = true;
    // In these calls a missing address gives a text while the switch is off, as above, and an
    // empty string once it is on.
    EXPECT_EQ(GetConnAddressText(h, 4, true, false), "");
    EXPECT_EQ(GetConnAddressText(h, 1, false, false), "127.0.0.31");
    nwswitches::showNetworkAddresses = false;
    nwclient::CloseConn(h);
}

TEST(Connections, SmallHelpers)
{
    const std::uint8_t bytes[] = {0x0A, 0xFF};
    EXPECT_EQ(BytesToHex(bytes, 2), "0AFF");
    EXPECT_EQ(BytesToHex(bytes, 0), "");
    bool flag = false;
    // A null flag means not cancelled. The flag is read through the pointer at each call, so a
    // later change is seen.
    EXPECT_FALSE(IsCancelled(static_cast<const bool*>(nullptr)));
    EXPECT_FALSE(IsCancelled(&flag));
    flag = true;
    EXPECT_TRUE(IsCancelled(&flag));
}
