// The silent login of kltsk on the real simulator: a server already
// logged in to, a directory login on a server not attached yet, and a
// bindery login in upper case on a bindery server.
#include "netware/Connections.h"
#include "platform/nwclient/NWClient.h"
#include "taskexec/TaskConnections.h"

#include <gtest/gtest.h>

namespace {

TEST(TaskConnections, SilentLoginsTakeTheDirectoryOrTheBindery)
{
    TNWTaskConnections connections;
    EXPECT_EQ(connections.LoginAs("FS1", "CORP_TREE", "admin.corp", "not checked"), 0)
        << "an authenticated connection is enough";

    // A bindery server the workstation is not attached to any more.
    const ConnRef legacy = FindConnRefByServer("LEGACY", false);
    ASSERT_NE(legacy, 0u);
    ASSERT_EQ(nwclient::DetachFromServer(legacy), 0);
    EXPECT_EQ(connections.LoginAs("LEGACY", "", "supervisor", "wrong"), 0x89FF);
    EXPECT_EQ(FindConnRefByServer("LEGACY", true), 0u);
    EXPECT_EQ(connections.LoginAs("LEGACY", "CORP_TREE", "supervisor", "legacy-pw"), 0)
        << "user and password go in upper case; a bindery server takes no directory login";
    EXPECT_NE(FindConnRefByServer("LEGACY", true), 0u);

    // A directory login: the wrong password fails with the directory's code.
    if (const ConnRef apps = FindConnRefByServer("APPS", false))
        nwclient::DetachFromServer(apps);
    EXPECT_EQ(connections.LoginAs("APPS", "CORP_TREE", "admin.corp", "Wrong"), -669);
    EXPECT_EQ(FindConnRefByServer("APPS", true), 0u);
    EXPECT_EQ(connections.LoginAs("APPS", "CORP_TREE", "admin.corp", "Kalmora-Admin1"), 0);
    EXPECT_NE(FindConnRefByServer("APPS", true), 0u);
    EXPECT_EQ(connections.LoginAs("", "CORP_TREE", "admin.corp", "Kalmora-Admin1"), 0)
        << "no server: the directory login alone";
}

} // namespace
