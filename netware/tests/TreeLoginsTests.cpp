// Tree logins, connections to a tree and licensing against the simulator
// (started by the environment in ConnectionsTests.cpp).
#include "ConnTestSupport.h"
#include "SimTestSupport.h"
#include "netware/NWErrors.h"
#include "netware/ServerConnect.h"
#include "netware/ServerConnections.h"
#include "netware/TreeLogins.h"
#include "netware/client/DirectoryClient.h"

#include <gtest/gtest.h>

namespace {

std::uint32_t item(ConnRef ref, std::uint32_t which)
{
    // A start value that no test expects, so a call that fails to fill it in cannot pass for state
    // 0.
    std::uint32_t value = 0xDEAD;
    EXPECT_EQ(nwclient::GetConnRefInfo(ref, which, sizeof value, &value), 0);
    return value;
}

} // namespace

TEST(TreeLogins, LoginAndLogoutChangeTheTreesConnections)
{
    // Attached without a user, so the connection exists but is not authenticated; the logins below
    // must change this very connection.
    ConnRef oes = simtest::attachAs("OES1", "");
    ASSERT_EQ(item(oes, nwclient::conninfo::AuthState), 0u);

    DSContext context = 0;
    EXPECT_EQ(NdsLogin("OES1", "DEMO_TREE", "admin.corp", context, 0, "wrong"), -669);
    EXPECT_NE(context, 0u) << "the context is the caller's to free";
    EXPECT_EQ(nwclient::FreeContext(context), 0);
    // The variable still holds the context just freed. The call must reset it to 0, or the caller
    // would free it a second time.
    EXPECT_EQ(NdsLogin("OES1", "NO_SUCH_TREE", "admin.corp", context, 0, "Kalmora-Admin1"), -332);
    EXPECT_EQ(context, 0u);
    EXPECT_FALSE(LoginToTree("DEMO_TREE", "admin.corp", "KALMORA-ADMIN1"));
    // None of the three failed logins may have authenticated the open connection.
    EXPECT_EQ(item(oes, nwclient::conninfo::AuthState), 0u);

    // A leading dot in the user name is accepted, and the connection later reports the name
    // without it.
    ASSERT_TRUE(LoginToTree("DEMO_TREE", ".admin.corp", "Kalmora-Admin1"));
    EXPECT_EQ(item(oes, nwclient::conninfo::AuthState), 2u);
    EXPECT_EQ(GetConnUserName(oes), "admin.corp");

    EXPECT_EQ(LogoutOfTree("DEMO_TREE"), 0);
    EXPECT_EQ(item(oes, nwclient::conninfo::AuthState), 0u);
    EXPECT_NE(LogoutOfTree("NO_SUCH_TREE"), 0);
}

TEST(TreeLogins, CheckNameAndPasswordNamesWhatFailed)
{
    // The error texts show the code as 16 hex digits' worth of bits: -669 is 65536 - 669 = 64867,
    // or FD63, and -601 is FDA7.
    struct Case {
        const char* what;
        QString tree, user, password;
        bool ok;
        QString errorPart;
    } cases[] = {
        {"right", "DEMO_TREE", "jsmith.sales.corp", "Sales2024", true, ""},
        {"wrong password", "DEMO_TREE", "jsmith.sales.corp", "sales2024", false, "FD63"},
        {"unknown user", "DEMO_TREE", "ghost.corp", "x", false, "FDA7"},
        {"unknown tree", "NO_SUCH_TREE", "jsmith.sales.corp", "Sales2024", false, "Can't connect to tree: NO_SUCH_TREE"},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that success clears an old message.
        QString error = "left over";
        EXPECT_EQ(CheckNameAndPassword(c.tree, c.user, c.password, error), c.ok) << c.what;
        if (c.ok)
            EXPECT_TRUE(error.isEmpty()) << c.what;
        else
            EXPECT_TRUE(error.contains(c.errorPart, Qt::CaseInsensitive)) << c.what << ": " << error.toStdString();
    }
}

TEST(TreeLogins, ATreeIsConnectedByNameAndLicensed)
{
    EXPECT_NO_THROW(ConnectToTree("DEMO_TREE"));
    try {
        ConnectToTree("NO_SUCH_TREE");
        ADD_FAILURE() << "no exception";
    } catch (const TNWException& e) {
        EXPECT_TRUE(e.message().startsWith("Can't connect to tree: NO_SUCH_TREE")) << e.message().toStdString();
        EXPECT_EQ(e.ErrorCode, -332);
    }

    // Attaching alone takes no licence: the state is 0 until LicenseConnection makes it 1.
    ConnRef anon = simtest::attachAs("APPS", "");
    EXPECT_EQ(item(anon, nwclient::conninfo::LicenseState), 0u);
    EXPECT_EQ(LicenseConnection(anon), 0);
    EXPECT_EQ(item(anon, nwclient::conninfo::LicenseState), 1u);
    EXPECT_NE(LicenseConnection(0x7FFFFFFF), 0);
}

TEST(TreeLogins, OpenServerConnectionFindsOrOpensAndNamesTheServer)
{
    ConnRef ref = 0;
    // The caller gives an address and gets the server's own name back, with the reference in the
    // last argument.
    EXPECT_EQ(OpenServerConnection("127.0.0.9", "DEMO_TREE", ref), "APPS");
    EXPECT_NE(ref, 0u);
    // Starts at 0, so being equal to ref shows that the second call filled it in. The lower-case
    // name finds the same server.
    ConnRef again = 0;
    EXPECT_EQ(OpenServerConnection("apps", "DEMO_TREE", again), "APPS");
    EXPECT_EQ(again, ref) << "the workstation's connection is reused";
    // An unknown server is reported by an exception, not by an empty name.
    EXPECT_THROW(OpenServerConnection("NOWHERE", "", ref), TNWException);
}
