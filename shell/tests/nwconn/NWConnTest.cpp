// The connection object against the real simulator and its demo servers.
#include "shell/tests/SimAttach.h"
#include "testsupport/SimEnvironment.h"
#include "shell/NWConn.h"
#include "netware/Connections.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/NWClient.h"
#include "netware/client/SimProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::SimEnvironment;
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

using shelltest::attach;

// A server of the demo tree that runs the given version.
ConnRef serverOfVersion(const QString& name, const QString& version)
{
    const QJsonObject server{{"name", name},
                             {"tree", "DEMO_TREE"},
                             {"version", version},
                             {"address", "127.0.0.77"},
                             {"operators", QJsonArray{"admin.corp"}}};
    EXPECT_EQ(nwclient::SimAddServer(QJsonDocument(server).toJson(QJsonDocument::Compact)), 0);
    return attach(name);
}

} // namespace

TEST(NWConn, NoServerForZeroAndMinusOne)
{
    for (int ref : {0, -1}) {
        TNWConn conn(ref);
        EXPECT_EQ(conn.GetConnRef(), 0) << ref;
        EXPECT_EQ(conn.GetServerName(), QString()) << ref;
        EXPECT_EQ(conn.GetConnNumber(), 0) << ref;
        EXPECT_FALSE(conn.IsAtLeast42()) << ref;
        EXPECT_FALSE(conn.HasConsoleRights()) << ref;
        EXPECT_FALSE(conn.HasServerMgmtRights()) << ref;
        EXPECT_FALSE(conn.GetFlag());
    }
    // Binding a server and then -1 forgets the server.
    TNWConn conn(int(attach("FS1")));
    EXPECT_EQ(conn.GetServerName(), "FS1");
    conn.SetConnRef(-1);
    EXPECT_EQ(conn.GetConnRef(), 0);
    EXPECT_EQ(conn.GetServerName(), QString());
}

TEST(NWConn, ReadsTheRecordOfItsReference)
{
    const ConnRef ref = attach("FS1");
    ConnInfoRecord expected{};
    ASSERT_EQ(ReadConnInfoRecord(ref, 1, expected), 0);
    TNWConn conn{int(ref)};
    EXPECT_EQ(conn.GetConnRef(), int(ref));
    EXPECT_EQ(conn.GetServerName(), "FS1");
    EXPECT_EQ(conn.GetConnNumber(), int(expected.connNumber));
    EXPECT_NE(conn.GetConnNumber(), 0);
    EXPECT_TRUE(conn.IsAtLeast42());
    // admin.corp is FS1's operator: both rights, asked anew on each call.
    EXPECT_TRUE(conn.HasConsoleRights());
    EXPECT_TRUE(conn.HasServerMgmtRights());
}

TEST(NWConn, SameReferenceTwiceReadsOnceAndRightsAreNeverCached)
{
    ConnRef ref = 0;
    ASSERT_EQ(nwclient::AttachToServer("APPS", "admin.corp", ref), 0);
    TNWConn conn{int(ref)};
    ASSERT_EQ(conn.GetServerName(), "APPS");
    ASSERT_TRUE(conn.HasConsoleRights());
    // Once the connection is gone, a read of the reference fails: binding
    // the same reference again must not read, so the name stays ...
    ASSERT_EQ(nwclient::DetachFromServer(ref), 0);
    conn.SetConnRef(int(ref));
    EXPECT_EQ(conn.GetServerName(), "APPS");
    EXPECT_EQ(conn.LastReadResult(), 0);
    // ... while the rights are asked again, and now fail.
    EXPECT_FALSE(conn.HasConsoleRights());
    EXPECT_FALSE(conn.HasServerMgmtRights());
}

TEST(NWConn, BindingTheSameReferenceAgainSendsNoRequest)
{
    const ConnRef fs1 = attach("FS1");
    // The record travels as one batch of its items.
    ASSERT_EQ(nwclient::SimMarkRole(nwclient::Role::ConnInfoItemsByRef), 0);
    TNWConn conn{int(fs1)};
    std::uint32_t first = 0;
    ASSERT_EQ(nwclient::SimRoleCount(nwclient::Role::ConnInfoItemsByRef, first), 0);
    EXPECT_GT(first, 0u);
    conn.SetConnRef(int(fs1));
    std::uint32_t again = 0;
    ASSERT_EQ(nwclient::SimRoleCount(nwclient::Role::ConnInfoItemsByRef, again), 0);
    EXPECT_EQ(again, first);
}

TEST(NWConn, FailedReadLeavesNoServerBehind)
{
    const ConnRef fs1 = attach("FS1");
    ConnRef gone = 0;
    ASSERT_EQ(nwclient::AttachToServer("OES1", "admin.corp", gone), 0);
    ASSERT_EQ(nwclient::DetachFromServer(gone), 0);

    TNWConn conn{int(fs1)};
    ASSERT_EQ(conn.GetServerName(), "FS1");
    conn.SetConnRef(int(gone));
    EXPECT_NE(conn.LastReadResult(), 0);
    EXPECT_EQ(conn.GetServerName(), QString()); // not FS1's, not part of one
    EXPECT_EQ(conn.GetConnRef(), 0);
    EXPECT_EQ(conn.GetConnNumber(), 0);
    EXPECT_FALSE(conn.IsAtLeast42());
    EXPECT_FALSE(conn.HasConsoleRights());
    // Binding a good reference afterwards reads it.
    conn.SetConnRef(int(fs1));
    EXPECT_EQ(conn.GetServerName(), "FS1");
}

TEST(NWConn, AtLeast42ComparesTheVersionAsReported)
{
    struct Case {
        const char* server;
        const char* version; // a server added for the case, or one of the demo's
        const char* user;
        bool atLeast42;
    };
    const Case cases[] = {
        {"LEGACY", nullptr, "SUPERVISOR", false}, // 3.12
        {"APPS", nullptr, "admin.corp", true}, // 4.11: minor 11 counts as at least 2
        {"NW500", "5.00", nullptr, true},
        {"FS1", nullptr, "admin.corp", true}, // 6.50
    };
    for (const Case& c : cases) {
        const ConnRef ref = c.version ? serverOfVersion(c.server, c.version) : attach(c.server, c.user);
        ASSERT_NE(ref, 0u) << c.server;
        TNWConn conn{int(ref)};
        EXPECT_EQ(conn.GetServerName(), c.server);
        EXPECT_EQ(conn.IsAtLeast42(), c.atLeast42) << c.server;
    }
}
