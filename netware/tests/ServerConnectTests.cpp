// Reaching servers by name: already authenticated, through the directory,
// busy servers, and logins through the callback and the login service.
#include "ConnTestSupport.h"
#include "netware/NWErrors.h"
#include "netware/ServerConnect.h"
#include "netware/ServerConnections.h"

#include <gtest/gtest.h>

namespace {

void addServerOnly(const QString& name, const QString& address, const QString& tree, int busyOpens)
{
    QJsonObject server{{"name", name},
                       {"version", "6.50"},
                       {"address", address},
                       {"busyOpens", busyOpens},
                       {"bindery", QJsonArray{QJsonObject{{"name", "SUPERVISOR"}, {"type", 256}, {"id", 1}}}}};
    if (!tree.isEmpty())
        server.insert("tree", tree);
    ASSERT_EQ(nwclient::SimAddServer(QJsonDocument(server).toJson()), 0) << name.toStdString();
}

class TestLoginService : public INWLoginService {
public:
    bool Login(const QString& userName, const QString& tree, const QString& serverName) override
    {
        calls << userName + u'|' + tree + u'|' + serverName;
        ConnRef ref = 0;
        return nwclient::AttachToServer(serverName, "SUPERVISOR", ref) == 0;
    }
    QStringList calls;
};

} // namespace

TEST(ConnectToServer, DirectoryAuthenticationBusyServersAndLogins)
{
    ConnRef fs1 = FindConnRefByServer("FS1", true);
    addServerOnly("CONNA", "127.86.0.1", "DEMO_TREE", 0);
    addServerOnly("CONNB", "127.86.0.2", "DEMO_TREE", 2);
    addServerOnly("CONNC", "127.86.0.3", "DEMO_TREE", 1);
    addServerOnly("LONER", "127.86.0.4", "", 0);
    addServerOnly("LONER2", "127.86.0.5", "", 0);
    addServerOnly("LONER3", "127.86.0.6", "", 0);
    auto service = std::make_shared<TestLoginService>();
    SetNWLoginService(service);

    QStringList hookCalls;
    LoginCallback hook = [&](int reserved, const QString& user, const QString& tree, const QString& server) {
        hookCalls << QStringLiteral("%1|%2|%3|%4").arg(reserved).arg(user, tree, server);
        ConnRef ref = 0;
        return nwclient::AttachToServer(server, "SUPERVISOR", ref) == 0;
    };
    LoginCallback refuse = [&](int, const QString&, const QString&, const QString&) { return false; };

    struct Case {
        const char* server;
        bool retry;
        bool mayLogin;
        LoginCallback login;
        const char* authenticated; // "" when it raises
        std::int32_t code; // of the exception
    } cases[] = {
        {"FS1", false, false, {}, "FS1", 0}, // the workstation's connection, already authenticated
        {".CONNA", false, false, {}, "CONNA", 0}, // through the directory with the base connection
        {"127.86.0.2", true, false, {}, "CONNB", 0}, // busy twice, by address, retried
        {"CONNC", false, false, {}, "", 0x8819}, // busy, no retry
        {"LONER", false, true, hook, "LONER", 0}, // no directory: the callback logs in
        {"LONER2", false, true, refuse, "", -344}, // the login refused
        {"LONER3", false, true, {}, "LONER3", 0}, // no callback: the login service
        {"NOSUCH", false, true, hook, "", 0x8847}, // unknown: no login is asked for
        {"NOSUCH2", false, true, {}, "", 0x8847}, // nor through the login service
    };
    for (const Case& c : cases) {
        ConnRef ref = 0;
        QString authenticated = "unchanged";
        try {
            ConnectToServerByName(fs1, c.server, ref, c.retry, 0, c.mayLogin, c.login, authenticated);
            EXPECT_EQ(c.code, 0) << c.server;
            EXPECT_EQ(authenticated, c.authenticated) << c.server;
            EXPECT_NE(ref, 0u) << c.server;
            EXPECT_EQ(GetConnServerName(ref), c.authenticated) << c.server;
        } catch (const TNWException& e) {
            EXPECT_EQ(e.ErrorCode, c.code) << c.server;
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Can't connect to server: ") + c.server))
                << e.message().toStdString();
            EXPECT_EQ(authenticated, "") << c.server;
        }
    }
    EXPECT_EQ(hookCalls, QStringList{"0|admin.corp||LONER"});
    EXPECT_EQ(service->calls, QStringList{"admin.corp||LONER3"});
    EXPECT_EQ(FindConnRefByServer("FS1", true), fs1); // reused, not a second connection
    SetNWLoginService(nullptr);
}
