// The silent login of kltsk on the real simulator: a server already
// logged in to, a directory login on a server not attached yet, and a
// bindery login in upper case on a bindery server; directory names of
// servers reached by their directory address.
#include "netware/Connections.h"
#include "netware/ServerConnect.h"
#include "netware/TreeLogins.h"
#include "netware/client/NWClient.h"
#include "taskexec/TaskConnections.h"

#include <QFile>
#include <QTemporaryDir>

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

TEST(TaskConnections, DottedNamesGoByTheDirectoryAddressUnlessIpxIsPreferred)
{
    QTemporaryDir dir;
    const QString preferences = dir.filePath("PPREF.INI");
    struct Case {
        const char* server;
        const char* preferenceFile; // nullptr: no file
        const char* expected;
    };
    const Case cases[] = {
        {".APPS.servers.corp", nullptr, "127.0.9.2"},
        {"APPS", nullptr, "APPS"},
        {".NOSUCH.servers.corp", nullptr, "NOSUCH"},
        {".APPS.servers.corp", "[Servers]\nAPPS.servers.corp = IPX, TCP\n", ".APPS.servers.corp"},
        {".APPS.servers.corp", ".apps.SERVERS.corp=ipx\n", ".APPS.servers.corp"},
        {".APPS.servers.corp", "APPS.servers.corp=TCP IPX\n", "127.0.9.2"},
        {".APPS.servers.corp", "; APPS.servers.corp=IPX\nFS1.servers.corp=IPX\n", "127.0.9.2"},
    };
    for (const Case& c : cases) {
        QFile::remove(preferences);
        if (c.preferenceFile) {
            QFile file(preferences);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.preferenceFile);
        }
        EXPECT_EQ(PrepareServerName(c.server, "CORP_TREE", preferences), c.expected)
            << c.server << " with " << (c.preferenceFile ? c.preferenceFile : "no file");
    }

    // Connecting by the directory name reaches the server at that address,
    // and the access layer's login service is asked for the login.
    struct Service : INWLoginService {
        QStringList asked;
        bool Login(const QString&, const QString& tree, const QString& server) override
        {
            asked << tree + "/" + server;
            return LoginToTree(tree, "admin.corp", "Kalmora-Admin1");
        }
    };
    auto service = std::make_shared<Service>();
    SetNWLoginService(service);
    if (const ConnRef apps = FindConnRefByServer("APPS", false))
        nwclient::DetachFromServer(apps);
    ASSERT_EQ(FindConnRefByServer("APPS", true), 0u);
    TNWTaskConnections connections;
    QString error;
    EXPECT_TRUE(connections.Connect(".APPS.servers.corp", error)) << error.toStdString();
    SetNWLoginService(nullptr);
    EXPECT_NE(FindConnRefByServer("APPS", true), 0u);
    EXPECT_LE(service->asked.size(), 1) << service->asked.join(",").toStdString();
}

} // namespace
