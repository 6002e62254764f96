/*
 * Checks who may use a server's console and who may manage the server, for administrators,
 * operators, plain users and references without a connection, then with simulated failures of
 * single calls.
 */
#include "NDSTestSupport.h"
#include "netware/ServerRights.h"

#include <gtest/gtest.h>

TEST(ServerRights, ConsoleAndManagementRightsOfConnections)
{
    struct Case {
        const char* what;
        ConnRef ref;
        bool console, management;
    } cases[] = {
        {"admin.corp on FS1", fs1Ref(), true, true},
        {"SUPERVISOR on LEGACY", legacyRef(), true, true},
        {"jsmith on FS1", attach("FS1", "jsmith.sales.corp"), false, false},
        {"mkeller, an operator of APPS", attach("APPS", "mkeller.it.corp"), true, false},
        {"backup, through the operator group of APPS", attach("APPS", "backup.it.corp"), true, false},
        {"reference 0", 0, false, false},
        {"unknown reference", 0x7777, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasConsoleRights(c.ref), c.console) << c.what;
        EXPECT_EQ(HasServerMgmtRights(c.ref), c.management) << c.what;
    }

    // Management rights alone open the console; a dead connection nothing.
    using nwclient::Role;
    ASSERT_EQ(nwclient::SimSetFault(Role::ConsoleRights, 0x89C6, 0, false, 1), 0);
    EXPECT_TRUE(HasConsoleRights(fs1Ref()));
    // fs1Ref had both rights a moment ago, so only the failed connection check can explain the
    // false.
    ASSERT_EQ(nwclient::SimSetFault(Role::CheckConn, 0x8801, 0, false, 1), 0);
    EXPECT_FALSE(HasConsoleRights(fs1Ref()));
}
