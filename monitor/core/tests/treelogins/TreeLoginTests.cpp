// Tree logins of monitored servers' connections against the real
// simulator (demo scenario, started once per test program run), the
// credentials in the real password database (in memory), ticks from a
// test clock.
#include "testsupport/SimEnvironment.h"
#include "monitor/polling/DSTreeManager.h"
#include "netware/LoginManager.h"
#include "monitor/polling/ServerConnInfo.h"
#include "foundation/credentials/KlPassDB.h"
#include "netware/ServerConnections.h"
#include "netware/TreeLogins.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/NWClient.h"
#include "netware/client/SimProcess.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <future>
#include <ostream>

// Logs simulated connections in to a directory tree and checks what the login reports against what
// the client library says of the connection. A test stores credentials for the tree, attaches to a
// server, plants a fault for a request role if it needs a refusal, then calls the tree manager.
// The password store, the simulator and its connections are shared by the whole program, so the
// fixture resets them around each test. Later tests go through the login manager, which asks the
// user by a dialog hook, and through the functions that find, open and read server connections.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

namespace ticks = platform::ticks;
using nwclient::Role;

using testsupport::SimEnvironment;

[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

constexpr const char* Tree = "DEMO_TREE";
constexpr const char* AdminPassword = "Kalmora-Admin1";
// In 32 bits -669 is 0xFFFFFD63, and its low 16 bits are the 0xFD63 form of the same code.
constexpr std::int32_t FailedAuthentication = -669; // 0xFD63

class TreeLogin : public ::testing::Test {
protected:
    // Faults are cleared before the logout, because a planted logout fault would make it fail and
    // leave a connection authenticated.
    void SetUp() override
    {
        SetPasswordDatabase(store);
        nwclient::SimClearFaults();
        LogoutOfTree(Tree);
    }
    void TearDown() override
    {
        SetPasswordDatabase(nullptr);
        nwclient::SimClearFaults();
    }

    void storeLogin(const QString& user, const QString& context, const QString& password)
    {
        StoreCredentials(Tree, user, context, password);
    }

    // A fresh connection to OES1 with nobody (or user) logged in.
    ConnRef attachOes(const QString& user = {})
    {
        ConnRef ref = 0;
        EXPECT_EQ(nwclient::AttachToServer("OES1", user, ref), 0);
        return ref;
    }

    std::uint32_t authState(ConnRef ref)
    {
        // A value no check expects, so a read that fills nothing in cannot pass for a state. The
        // tests meet 0 for nobody logged in, 1 for a bindery login and 2 for a directory login.
        std::uint32_t state = 0xDEAD;
        nwclient::GetConnRefInfo(ref, nwclient::conninfo::AuthState, sizeof state, &state);
        return state;
    }

    // What one login call hands back. The code starts at 99, which stands for no result here, so a
    // call that leaves its outputs alone can be told from one that reports a code.
    struct Outcome {
        bool ok = false;
        QString message;
        int code = 99;
        ConnRef connection = 0;
    };
    Outcome login(const QString& server = "OES1", const QString& address = "127.0.0.7")
    {
        Outcome o;
        o.ok = manager.Login(Tree, server, address, o.connection, o.message, o.code);
        return o;
    }

    // The real database, never saved by these tests.
    std::shared_ptr<TKlPassDB> store = std::make_shared<TKlPassDB>(PasswordDatabaseKey());
    // Declared before the manager, so the test clock is in place while the manager is built and
    // until it is gone. It starts at 1000 and the tests move it with advance.
    ticks::TestClock clock{1000};
    TDSTreeManager manager;
};

} // namespace

TEST_F(TreeLogin, CredentialsLockedOutAreNotSentAgainWithinFifteenMinutes)
{
    struct Case {
        std::int32_t code;
        const char* name;
    } lockOuts[] = {{FailedAuthentication, "ERR_FAILED_AUTHENTICATION"}, {0x889A, "RESOLVE_SVC_PARTIAL"}};
    for (const Case& lockOut : lockOuts) {
        SCOPED_TRACE(lockOut.name);
        // A new manager for each code, so a refusal noted for the first cannot hold back the
        // second, which uses the same credentials.
        TDSTreeManager fresh;
        LogoutOfTree(Tree);
        ConnRef oes = attachOes();
        storeLogin("admin", "corp", AdminPassword); // right: only the fault refuses it
        ASSERT_EQ(nwclient::SimSetFault(Role::DirLogin, lockOut.code, 0, false, 1), 0);
        Outcome o;
        EXPECT_FALSE(fresh.Login(Tree, "OES1", "127.0.0.7", o.connection, o.message, o.code));
        // The refusal itself answers LockedOut; an attempt held back later answers Failed with the
        // same message.
        EXPECT_EQ(o.code, treelogin::LockedOut);
        EXPECT_EQ(o.connection, oes);
        EXPECT_EQ(o.message, QStringLiteral("Invalid name or password (%1)").arg(lockOut.name));

        // Within the 15 minutes the same user and password are not sent:
        // sent, they would now succeed.
        clock.advance(treelogin::LockOutMs - 1);
        Outcome again;
        EXPECT_FALSE(fresh.Login(Tree, "OES1", "127.0.0.7", again.connection, again.message, again.code));
        EXPECT_EQ(again.code, treelogin::Failed);
        EXPECT_EQ(again.message, o.message);
        EXPECT_EQ(authState(oes), 0u);

        // The refusal is now LockOutMs - 1 + 2 = LockOutMs + 1 ticks old, just past the limit, so
        // the credentials are sent again.
        clock.advance(2);
        Outcome later;
        EXPECT_TRUE(fresh.Login(Tree, "OES1", "127.0.0.7", later.connection, later.message, later.code));
        EXPECT_EQ(later.code, treelogin::Ok);
        EXPECT_EQ(authState(oes), 2u);
        std::uint32_t licensed = 0;
        nwclient::GetConnRefInfo(oes, nwclient::conninfo::LicenseState, sizeof licensed, &licensed);
        EXPECT_EQ(licensed, 1u);
        nwclient::DetachFromServer(oes);
    }
}

TEST_F(TreeLogin, AChangedPasswordIsTriedAtOnceEvenWhenOnlyItsCaseChanged)
{
    ConnRef oes = attachOes();
    storeLogin("admin", "corp", "KALMORA-ADMIN1");
    Outcome refused = login();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, treelogin::LockedOut);

    storeLogin("admin", "corp", AdminPassword); // the same letters, other case
    // The clock has not moved since the refusal, so only a comparison that respects case lets this
    // password through.
    Outcome changed = login();
    EXPECT_TRUE(changed.ok) << changed.message.toStdString();
    EXPECT_EQ(authState(oes), 2u);

    // Once logged in, a changed password logs the connection out and is
    // tried at once (here it is wrong, and refused).
    storeLogin("admin", "corp", "kalmora-admin1");
    // The old login is given up before the new password is tried, which is why the refusal leaves
    // the connection at state 0.
    Outcome relogin = login();
    EXPECT_FALSE(relogin.ok);
    EXPECT_EQ(relogin.code, treelogin::LockedOut);
    EXPECT_EQ(authState(oes), 0u);

    // The same credentials as noted keep a logged-in connection as it is.
    storeLogin("admin", "corp", AdminPassword);
    ASSERT_TRUE(login().ok);
    ASSERT_EQ(nwclient::SimSetFault(Role::DirLogout, 0x89FF, 0, false, 0), 0); // a logout would fail
    EXPECT_TRUE(login().ok);
}

TEST_F(TreeLogin, AConnectionOfAnotherUserIsLoggedOutAndLoggedInAsTheStoredUser)
{
    ConnRef oes = attachOes("jsmith.sales.corp");
    ASSERT_EQ(authState(oes), 2u);
    // The context must not be added twice: the name used is admin.corp, not admin.corp.corp.
    storeLogin("admin.corp", "corp", AdminPassword); // the user already ends with the context
    Outcome o = login();
    EXPECT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(o.code, treelogin::Ok);
    EXPECT_EQ(o.connection, oes);
    EXPECT_TRUE(o.message.isEmpty()) << "the login after the logout starts afresh";
    EXPECT_EQ(GetConnUserName(oes), "admin.corp");
}

TEST_F(TreeLogin, WhatCannotBeLoggedInSaysWhy)
{
    int hookCalls = 0;
    manager.OnNoPassword = [&](TDSTreeConnection& c) {
        ++hookCalls;
        EXPECT_EQ(c.Tree(), Tree);
    };
    attachOes();
    // The connection is there but the new store is empty, so the login stops at the missing
    // password.
    Outcome none = login();
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.code, treelogin::NoCredentials);
    EXPECT_EQ(none.message, "No password specified for Tree DEMO_TREE");
    EXPECT_EQ(hookCalls, 1);
    EXPECT_FALSE(manager.HasCredentials(Tree));

    storeLogin("admin", "corp", AdminPassword);
    EXPECT_TRUE(manager.HasCredentials(Tree));
    EXPECT_TRUE(manager.CredentialsWork(Tree));
    LogoutOfTree(Tree);
    Outcome nowhere = login("NOWHERE", "127.9.9.9");
    EXPECT_EQ(nowhere.code, treelogin::Failed);
    EXPECT_EQ(nowhere.message, "No connection found");

    // With an empty tree name the call returns false and writes no code: the starting 99 is still
    // there.
    Outcome untouched;
    EXPECT_FALSE(manager.Login("", "OES1", "", untouched.connection, untouched.message, untouched.code));
    EXPECT_EQ(untouched.code, 99);

    // The demo's bindery login on FS1, once FS1's other connection (its
    // directory login, logged out by SetUp) is gone.
    ConnRef fs1 = FindConnRefByServer("FS1", false);
    ASSERT_EQ(authState(fs1), 0u);
    // FS1 has two connections, and the lookup returns the directory one first. Detaching it makes
    // the bindery one, with state 1, the one the login finds. The simulator is shared, so the
    // detached connection is gone for later tests too until something logs in again.
    ASSERT_EQ(nwclient::DetachFromServer(fs1), 0);
    ASSERT_EQ(authState(FindConnRefByServer("FS1", false)), 1u);
    // The credentials for the tree are stored and correct, so the refusal comes from the kind of
    // connection alone.
    Outcome bindery = login("FS1", "127.0.0.5");
    EXPECT_FALSE(bindery.ok);
    EXPECT_EQ(bindery.code, treelogin::Failed);
    EXPECT_EQ(bindery.message, "Bindery connection not supported!");
}

// The fault count tells how many login requests fail. With one, the second request succeeds; with
// two, both fail and no third is made, since it would succeed.
TEST_F(TreeLogin, ALoginTheServerCouldNotServeIsRetriedOnce)
{
    struct Case {
        std::int32_t code;
        std::uint32_t faults;
        bool ok;
        const char* name;
    } cases[] = {
        {0x8891, 1, true, ""},
        {0x8891, 2, false, "REQUEST_NOT_SERVICEABLE"},
        {0x8884, 1, true, ""},
        {0x8884, 2, false, "RESOLVE_SVC_FAILED"},
    };
    storeLogin("admin", "corp", AdminPassword);
    // The cases share one manager and a clock that stands still. The 0x8884 case with one fault
    // follows a failed login with the same credentials and still succeeds, so these failures do
    // not lock credentials out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.faults);
        // Without this a login from the previous case would be kept as it is, no request would be
        // sent, and the fault would go unmet.
        LogoutOfTree(Tree);
        ConnRef oes = attachOes();
        ASSERT_EQ(nwclient::SimSetFault(Role::DirLogin, c.code, 0, false, c.faults), 0);
        Outcome o = login();
        EXPECT_EQ(o.ok, c.ok) << o.message.toStdString();
        EXPECT_EQ(authState(oes), c.ok ? 2u : 0u);
        if (!c.ok) {
            EXPECT_EQ(o.code, treelogin::Failed);
            EXPECT_EQ(o.message, QStringLiteral("Invalid name or password (%1)").arg(c.name));
        }
        nwclient::SimClearFaults();
    }
}

// Everything before the first point is the name and everything after it the context, so a leading
// point gives an empty name and a text without a point an empty context.
TEST(SplitObjectContext, SplitsAtTheFirstPoint)
{
    struct Case {
        QString text, name, context;
    } cases[] = {
        {"a.b.c", "a", "b.c"},
        {"abc", "abc", ""},
        {".admin.corp", "", "admin.corp"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Starting values that no case expects, so an output left unwritten shows.
        QString name = "x", context = "y";
        SplitObjectContext(c.text, name, context);
        EXPECT_EQ(name, c.name) << c.text.toStdString();
        EXPECT_EQ(context, c.context) << c.text.toStdString();
    }
}

// The query runs on a worker thread while this thread handles events. The hook sees user and
// context as one name, and the answer is split again into the two.
TEST_F(TreeLogin, TheLoginManagerAsksOnTheMainThreadThroughTheHook)
{
    TNWLoginManager m;
    QString tree = Tree, user = "admin", context = "corp", password;
    m.SetDialogHook(nullptr);
    EXPECT_FALSE(m.QueryCredentials(tree, user, context, password, "OES1")) << "headless: nobody to ask";

    // The user types a password for the preset user and confirms.
    QString seenUser;
    bool onMainThread = false;
    m.SetDialogHook([&](QString& t, QString& u, QString& p, const QString& server) {
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        seenUser = u;
        EXPECT_EQ(t, Tree);
        EXPECT_EQ(server, "OES1");
        p = AdminPassword;
        return true;
    });
    attachOes();
    auto asked = std::async(std::launch::async, [&] { return m.QueryCredentials(tree, user, context, password, "OES1"); });
    // The hook is run by this thread's event handling. A plain get() would block that, and the
    // worker would wait for an answer that never comes.
    while (asked.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_TRUE(asked.get());
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(seenUser, "admin.corp");
    EXPECT_EQ(user, "admin");
    EXPECT_EQ(context, "corp");
    EXPECT_EQ(password, AdminPassword);

    // A password the tree refuses, and Cancel, answer false.
    m.SetDialogHook([](QString&, QString&, QString& p, const QString&) {
        p = "wrong";
        return true;
    });
    EXPECT_FALSE(m.QueryCredentials(tree, user, context, password, "OES1"));
    m.SetDialogHook([](QString&, QString&, QString&, const QString&) { return false; });
    EXPECT_FALSE(m.QueryCredentials(tree, user, context, password, "OES1"));
    m.SetDialogHook(nullptr);
}

TEST_F(TreeLogin, ConnectingToAServerThatWantsALoginAsksTheUser)
{
    // The test keeps its own pointer to the installed service, so it can change the hook between
    // the two connects.
    const auto logins = std::make_shared<TNWLoginManager>();
    InstallNWLoginService(logins);
    int asked = 0;
    logins->SetDialogHook([&](QString& tree, QString& user, QString& password, const QString& server) {
        ++asked;
        EXPECT_EQ(tree, Tree);
        EXPECT_EQ(server, "APPS");
        user = "mkeller.it.corp";
        password = "ItDesk-7";
        return true;
    });
    ConnRef ref = 0;
    QString authenticated;
    ConnectToServerByName(0, "APPS", ref, false, 0, true, {}, authenticated);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(authenticated, "APPS");
    EXPECT_EQ(authState(ref), 2u);
    EXPECT_EQ(GetConnUserName(ref), "mkeller.it.corp");

    // Headless: nobody is asked and the connection stays unauthenticated.
    logins->SetDialogHook(nullptr);
    LogoutOfTree(Tree);
    ConnRef again = 0;
    QString none = "x";
    ConnectToServerByName(0, "APPS", again, false, 0, true, {}, none);
    EXPECT_EQ(authState(again), 0u);
    EXPECT_TRUE(none.isEmpty());
    // The service is process-wide; left installed, it would take part in the connects of later
    // tests.
    SetNWLoginService(nullptr);
}

TEST_F(TreeLogin, ServerConnectionsAreFoundOpenedAndRead)
{
    ASSERT_TRUE(LoginToTree(Tree, "admin.corp", AdminPassword)); // FS1's connection again
    // A connection is looked up by address alone or by name alone. Level 2 is the directory login,
    // while level 1 covers both the bindery login and a connection with nobody logged in; the
    // type, BINDERY or empty, tells those two apart. The address carries a port, 524, that the IP
    // text leaves out.
    struct Case {
        const char* what;
        QString server, address;
        int level;
        QString type, protocol, ip;
    } cases[] = {
        {"FS1 by address, authenticated as admin", "", "127.0.0.5:524", 2, "NDS", "TCP/IP", "127.0.0.5"},
        {"LEGACY, a bindery login", "LEGACY", "", 1, "BINDERY", "TCP/IP", "127.0.0.11"},
        {"APPS, opened now, nobody logged in", "APPS", "", 1, "", "TCP/IP", "127.0.0.9"},
    };
    for (const Case& c : cases) {
        TNWServerConnInfo info;
        info.serverName = c.server;
        info.transportAddress = c.address;
        ResolveServerConnection(info);
        EXPECT_NE(info.connection, 0u) << c.what;
        EXPECT_EQ(info.level, c.level) << c.what;
        EXPECT_EQ(info.connectionType, c.type) << c.what;
        EXPECT_EQ(info.protocol, c.protocol) << c.what;
        EXPECT_EQ(info.ipAddress, c.ip) << c.what;
        EXPECT_TRUE(info.info.startsWith("NetWare ")) << c.what;
    }
    TNWServerConnInfo fs1;
    fs1.serverName = "FS1";
    ResolveServerConnection(fs1);
    EXPECT_EQ(fs1.tree, Tree);
    EXPECT_EQ(fs1.loggedUser, "admin.corp");
    EXPECT_EQ(fs1.info, "NetWare 6.50");
    EXPECT_EQ(fs1.transportAddress, "127.0.0.5:524");

    // A server reached over IPX: network, node and socket, no IP address.
    ASSERT_EQ(nwclient::SimAddServer(R"({"name": "IPX1", "version": "4.11", "address": "IPX:0A0B0C0D:00001B2C3D4E"})"), 0);
    ConnRef ipxRef = 0;
    ASSERT_EQ(nwclient::AttachToServer("IPX1", "", ipxRef), 0);
    TNWServerConnInfo ipx;
    ipx.serverName = "IPX1";
    ResolveServerConnection(ipx);
    EXPECT_EQ(ipx.connection, ipxRef);
    EXPECT_EQ(ipx.protocol, "IPX");
    // The address given to the simulator names network and node only; the socket part reads as 0.
    EXPECT_EQ(ipx.transportAddress, "0A0B0C0D:00001B2C3D4E:0");
    EXPECT_TRUE(ipx.ipAddress.isEmpty());
    EXPECT_EQ(ipx.info, "NetWare 4.11");

    // What a check reads of a working server each second: the record in one
    // request, then one handle for the address and the user's name (the
    // record gives the tree, so it is not asked again).
    {
        TNWServerConnInfo again;
        again.connection = fs1.connection;
        again.tree = fs1.tree;
        TNWClientConnInfo client;
        const nwclient::Role counted[] = {nwclient::Role::ConnInfoItemsByRef, nwclient::Role::OpenConnByRef,
                                          nwclient::Role::ConnInfoByHandle, nwclient::Role::ConnInfoByRef};
        // The counts run from these marks, so they are set after the lookups above and right
        // before the one read that is measured.
        for (nwclient::Role role : counted)
            ASSERT_EQ(nwclient::SimMarkRole(role), 0);
        EXPECT_EQ(ReadServerConnInfo(again, client), 2);
        EXPECT_EQ(again.loggedUser, "admin.corp");
        EXPECT_EQ(again.ipAddress, "127.0.0.5");
        // Matches the roles above by position. Any further request of these kinds in the read
        // breaks the check, which keeps the cost of each second's check fixed.
        const std::uint32_t expected[] = {1, 1, 0, 0};
        for (size_t i = 0; i < std::size(counted); ++i) {
            std::uint32_t n = 99;
            ASSERT_EQ(nwclient::SimRoleCount(counted[i], n), 0);
            EXPECT_EQ(n, expected[i]) << "role " << std::hex << unsigned(counted[i]);
        }
    }

    // An unknown server is reported in the record itself, by connection 0, level 0 and an error
    // text.
    TNWServerConnInfo nowhere;
    nowhere.serverName = "NOWHERE";
    ResolveServerConnection(nowhere);
    EXPECT_EQ(nowhere.connection, 0u);
    EXPECT_EQ(nowhere.level, 0);
    EXPECT_FALSE(nowhere.errorText.isEmpty());
    ClearServerConnInfo(fs1);
    EXPECT_EQ(fs1.connection, 0u);
    EXPECT_TRUE(fs1.serverName.isEmpty());
}
