#pragma once
// What the open-files tests share: the simulator's portal (the portal
// tests' environment, with its openssl-made CA), the lock-page switches of
// a server's portal and who holds a file open.
#include "PortalFixture.h"
#include "console/pages/connections/NWConnList.h"
#include "console/pages/connections/PortalCloseFile.h"
#include "netware/Connections.h"
#include "netware/OpenFiles.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/NWClient.h"

#include <QList>
#include <QString>

namespace openfilestest {

// FS1's open files of the demo.
inline const QString Report = QStringLiteral("DATA:SALES\\Quarterly Report 2024.xlsx"); // connection 1
inline const QString ReportDos = QStringLiteral("DATA:SALES\\QUARTERL.XLS"); // as the tree shows it
inline const QString Admin = QStringLiteral("SYS:PUBLIC\\NWADMIN.EXE"); // connections 1 and 2

// The lock pages' form ("links", "form") and fault ("none", "keep",
// "401", "foreign:<port>"), and the portal's fault ("none", "slow", ...).
inline void SetLockPages(const QString& server, const QString& form, const QString& lockFault,
                         const QString& fault = QStringLiteral("none"))
{
    THTMLPageImporter control(QStringLiteral("127.0.0.1"), portaltest::env().sim.portalPort(server, false));
    ASSERT_TRUE(control.GetPage(
        QStringLiteral("/testcontrol/portal?lock=%1&lockfault=%2&fault=%3").arg(form, lockFault, fault)))
        << control.GetLastError().toStdString();
}

// The workstation's connection to the server, logged in as the demo's
// admin when it has none yet (the demo attaches it to FS1 only).
inline ConnRef Server(const QString& name)
{
    ConnRef ref = FindConnRefByServer(name, true);
    if (ref == 0)
        EXPECT_EQ(nwclient::AttachToServer(name, portaltest::AdminUser, ref), 0);
    return ref;
}

// The connections that hold the file, as the server lists them.
inline QList<int> Holders(const QString& server, const QString& path)
{
    QList<int> numbers;
    ConnHandleScope scope(Server(server));
    if (!scope.isOpen())
        return {-1};
    TaggedStringList users;
    ListFileUsers(scope.handle(), users, path);
    for (const TaggedString& line : users)
        numbers << ConnectionNumberOf(line.text);
    return numbers;
}

// Opens path on the workstation's own connection to FS1 (as its
// redirector would) and gives that connection's number.
inline int OpenOwn(const QString& path)
{
    {
        ConnHandleScope scope(Server("FS1"));
        EXPECT_TRUE(scope.isOpen());
        EXPECT_EQ(nwclient::SimOpenFile(scope.handle(), path, 0x03, 0xFE, 0x01), 0);
    }
    const QList<int> holders = Holders("FS1", path);
    EXPECT_EQ(holders.size(), 1);
    return holders.value(0, -1);
}

inline TPortalCloseRequest Request(const QString& file, const QList<int>& connections)
{
    TPortalCloseRequest r;
    r.portalURL = QStringLiteral("https://127.0.0.1:%1/").arg(portaltest::env().sim.portalPort("FS1", true));
    r.user = portaltest::AdminUser;
    r.password = portaltest::AdminPassword;
    r.connections = connections;
    r.filePath = file;
    r.caFile = portaltest::env().file("test-ca.pem");
    r.timeoutSeconds = 5;
    return r;
}

} // namespace openfilestest
