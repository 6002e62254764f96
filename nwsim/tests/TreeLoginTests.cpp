// Tree logins of the workstation, licensing and connections to a tree, on
// the simulator the program's environment started with the demo scenario
// (SimulatorTests.cpp); and what the saved state keeps of passwords.
#include "nwsim/SimState.h"
#include "nwsim/StateStore.h"
#include "netware/client/DirectoryClient.h"
#include "netware/client/NWClient.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nwclient;

namespace {

// Starts from 0xDEAD, so that a call that fails without writing is not mistaken for one of the
// small values the tests compare with.
std::uint32_t item(ConnRef ref, std::uint32_t which)
{
    std::uint32_t value = 0xDEAD;
    EXPECT_EQ(GetConnRefInfo(ref, which, sizeof value, &value), 0);
    return value;
}

// In these tests 0 is a connection nobody is logged in to, 1 a bindery login and 2 a login to the
// directory.
std::uint32_t authState(ConnRef ref)
{
    return item(ref, conninfo::AuthState);
}

// An attach that fails is recorded and gives 0, and the test goes on with that.
ConnRef attach(const QString& server, const QString& user)
{
    ConnRef ref = 0;
    EXPECT_EQ(AttachToServer(server, user, ref), 0);
    return ref;
}

// The first connection of the table to the server.
ConnRef firstConnectionTo(const QString& server)
{
    // Iterator 0 starts the scan at the head of the table, and each call moves it on.
    std::uint32_t it = 0;
    ConnRef ref = 0;
    while (ScanConnRefs(it, ref) == 0) {
        char name[49] = {};
        if (GetConnRefInfo(ref, conninfo::ServerName, sizeof name, name) == 0 && server == QLatin1String(name))
            return ref;
    }
    // No connection to that server was found. The tests use 0 as the reference that stands for
    // none.
    return 0;
}

// The context gets no tree name of its own, so the preferred tree is set before it is created.
// With [Root] as its name context, names such as admin.corp are given in full. The caller frees
// the context.
DSContext treeContext(const QString& tree)
{
    DSContext c = 0;
    EXPECT_EQ(SetPreferredDSTree(tree), 0);
    EXPECT_EQ(CreateContextHandle(c), 0);
    EXPECT_EQ(SetContext(c, dscontext::NameContext, QStringLiteral("[Root]")), 0);
    return c;
}

constexpr std::int32_t FailedAuthentication = -669; // 0xFD63

} // namespace

TEST(NwsimTreeLogin, PasswordsAreCheckedExactlyAndTheTreesFreeConnectionsBecomeTheUsers)
{
    // Three kinds of connection are set side by side: one without a user, one with a directory
    // user, and the demo's bindery login on LEGACY.
    ConnRef oes = attach("OES1", "");
    ConnRef apps = attach("APPS", "jsmith.sales.corp");
    ConnRef legacy = firstConnectionTo("LEGACY");
    ASSERT_EQ(authState(oes), 0u);
    ASSERT_EQ(item(oes, conninfo::LicenseState), 0u);
    ASSERT_EQ(authState(legacy), 1u);

    DSContext c = treeContext("DEMO_TREE");
    struct Case {
        const char* what;
        QString user, password;
        std::int32_t code;
    } refused[] = {
        {"the password in other case", "admin.corp", "kalmora-admin1", FailedAuthentication},
        {"no password", "admin.corp", "", FailedAuthentication},
        {"an unknown user", "nobody.corp", "Kalmora-Admin1", -601},
        {"an object that is no user", "corp", "", -601},
    };
    // The connection without a user is looked at after every refusal, as a failed login must not
    // change it.
    for (const Case& k : refused) {
        EXPECT_EQ(DSLogin(c, k.user, k.password), k.code) << k.what;
        EXPECT_EQ(authState(oes), 0u) << k.what;
    }
    DSContext elsewhere = treeContext("DEMO_TREE");
    // The tree name set on the context takes precedence over the preferred tree, so correct
    // credentials fail for want of the tree.
    ASSERT_EQ(SetContext(elsewhere, dscontext::TreeName, QStringLiteral("NO_SUCH_TREE")), 0);
    EXPECT_EQ(DSLogin(elsewhere, "admin.corp", "Kalmora-Admin1"), -332);

    // The leading dot marks a full name. It stands for the same user as the form without it.
    ASSERT_EQ(DSLogin(c, ".admin.corp", "Kalmora-Admin1"), 0);
    EXPECT_EQ(authState(oes), 2u);
    EXPECT_EQ(item(oes, conninfo::UserId), 0x01000010u);
    // The login also licensed the connection, which was unlicensed before.
    EXPECT_EQ(item(oes, conninfo::LicenseState), 1u);
    EXPECT_EQ(item(apps, conninfo::UserId), 0x01000011u) << "a connection someone is logged in to keeps its user";
    EXPECT_EQ(authState(legacy), 1u) << "a bindery server is no server of the tree";

    // The demo's bindery login on a server of the tree.
    std::uint32_t it = 0;
    // The scan runs to its end, so with several such connections the last one is kept. LEGACY is
    // left out because it is outside the tree.
    ConnRef ref = 0, binderyFs1 = 0;
    while (ScanConnRefs(it, ref) == 0)
        if (authState(ref) == 1 && ref != legacy)
            binderyFs1 = ref;
    ASSERT_NE(binderyFs1, 0u);

    ASSERT_EQ(DSLogout(c), 0);
    EXPECT_EQ(authState(oes), 0u);
    // This connection was logged in by its attach, not by the login on this context, and the
    // logout ends it just the same.
    EXPECT_EQ(authState(apps), 0u);
    EXPECT_EQ(item(oes, conninfo::LicenseState), 0u);
    EXPECT_EQ(authState(binderyFs1), 1u) << "bindery logins are not the directory's";
    EXPECT_EQ(authState(legacy), 1u);
    FreeContext(c);
    FreeContext(elsewhere);
}

TEST(NwsimTreeLogin, ATreeIsReachedByNameAndConnectionsAreLicensed)
{
    ConnHandle h = 0;
    EXPECT_EQ(OpenConnToTree("NO_SUCH_TREE", h), -332);
    // Tree names are matched without regard to case.
    ASSERT_EQ(OpenConnToTree("demo_tree", h), 0);
    ConnRef ref = 0;
    ASSERT_EQ(GetConnRef(h, ref), 0);
    char tree[33] = {};
    ASSERT_EQ(GetConnRefInfo(ref, conninfo::TreeName, sizeof tree, tree), 0);
    // The name comes back padded with underscores, so it is compared by its start and not as a
    // whole.
    EXPECT_TRUE(QByteArray(tree).startsWith("DEMO_TREE_")) << tree;
    EXPECT_EQ(CloseConn(h), 0);

    ConnRef anon = attach("APPS", "");
    ConnHandle ah = 0;
    ASSERT_EQ(OpenConnByReference(anon, 1, 0, ah), 0);
    // Opening a handle does not license the connection. Only the call that follows does.
    EXPECT_EQ(item(anon, conninfo::LicenseState), 0u);
    EXPECT_EQ(LicenseConn(ah), 0);
    EXPECT_EQ(item(anon, conninfo::LicenseState), 1u);
    // A number that was never given out as a handle is refused.
    EXPECT_EQ(LicenseConn(0xABCDEF), 0x8801);
    CloseConn(ah);
}

TEST(NwsimTreeLogin, AFaultedLoginAuthenticatesNothing)
{
    ConnRef oes = attach("OES1", "");
    DSContext c = treeContext("DEMO_TREE");
    for (std::int32_t code : {FailedAuthentication, 0x889A, 0x8891, 0x8884}) {
        // The fault is set to act once and is set anew for each code. The password below is
        // correct, so the code returned can only come from the fault.
        ASSERT_EQ(SimSetFault(Role::DirLogin, code, 0, false, 1), 0);
        EXPECT_EQ(DSLogin(c, "admin.corp", "Kalmora-Admin1"), code);
        EXPECT_EQ(authState(oes), 0u) << code;
    }
    EXPECT_EQ(DSLogin(c, "admin.corp", "Kalmora-Admin1"), 0) << "each fault acts once";
    EXPECT_EQ(authState(oes), 2u);
    EXPECT_EQ(DSLogout(c), 0);
    FreeContext(c);
}

TEST(NwsimTreeLogin, TheSavedStateKeepsOnlyASaltedHash)
{
    QTemporaryDir dir;
    QString data = dir.filePath("data");
    {
        // The state lives in this block only, so it is gone before its files are examined and
        // opened again.
        nwsim::SimState state = nwsim::SimState::open(KAL_NWSIM_SCENARIO, data, true);
        QByteArray json = QJsonDocument(state.toJson()).toJson();
        EXPECT_FALSE(json.contains("Kalmora-Admin1"));
        EXPECT_TRUE(json.contains("pbkdf2-sha256$"));
    }
    // Every file below the data directory is searched, whatever its name or format, so a copy of
    // the password in another place would be noticed.
    QDirIterator files(data, QDir::Files, QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("Kalmora-Admin1")) << f.fileName().toStdString();
        ++read;
    }
    // Without this, an empty directory would pass the search above.
    EXPECT_GT(read, 0);

    // Read back from the saved state, the hash still checks the password,
    // with a salt of its own for every user.
    nwsim::SimState again = nwsim::SimState::open(KAL_NWSIM_SCENARIO, data, false);
    const nwsim::DirObject* admin = again.findObject("DEMO_TREE", "admin.corp");
    const nwsim::DirObject* jsmith = again.findObject("DEMO_TREE", "jsmith.sales.corp");
    const nwsim::DirObject* jmueller = again.findObject("DEMO_TREE", "jmueller.sales.corp");
    // Stops the test before a missing object or a missing password is dereferenced below.
    ASSERT_TRUE(admin && admin->password && jsmith && jsmith->password && jmueller && jmueller->password);
    EXPECT_TRUE(admin->password->matches("Kalmora-Admin1"));
    // The hash distinguishes upper and lower case, like the login.
    EXPECT_FALSE(admin->password->matches("KALMORA-ADMIN1"));
    EXPECT_NE(jsmith->password->toText(), jmueller->password->toText()) << "the same password, salted apart";
    // An object without a password in the scenario has none after reloading, rather than the hash
    // of an empty one.
    EXPECT_FALSE(again.findObject("DEMO_TREE", "corp")->password);

    // A password that is no text, both forms at once, or a hash that does
    // not read are refused when the scenario loads.
    struct Case {
        const char* what;
        QJsonObject extra;
    } bad[] = {
        {"a number", {{"password", 5}}},
        {"both forms", {{"password", "x"}, {"passwordHash", nwsim::PasswordHash::of("x").toText()}}},
        {"a damaged hash", {{"passwordHash", "pbkdf2-sha256$0$00$00"}}},
        {"an unknown scheme", {{"passwordHash", "md5$1$aa$bb"}}},
    };
    // Each case adds its entries to the same small user object in a minimal scenario, so the cases
    // differ in nothing but the password entries.
    for (const Case& k : bad) {
        QJsonObject user{{"name", "u.corp"}, {"class", "User"}};
        for (auto it = k.extra.begin(); it != k.extra.end(); ++it)
            user.insert(it.key(), it.value());
        QJsonObject scenario{{"trees", QJsonArray{QJsonObject{{"name", "T"}, {"objects", QJsonArray{user}}}}},
                             {"servers", QJsonArray{}}};
        EXPECT_THROW(nwsim::SimState::fromScenario(scenario), nwsim::ScenarioError) << k.what;
    }
}
