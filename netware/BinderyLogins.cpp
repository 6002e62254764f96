/*
 * Logs a workstation connection in to a server's bindery and turns a failure into text for the
 * caller. CheckBinderyLogin looks for an existing connection first and opens one only when the
 * lookup gives 0. It then passes the reference to LoginToBindery, which holds a handle just for
 * the login call.
 */
#include "netware/BinderyLogins.h"

#include "foundation/Exception.h"
#include "netware/NWErrors.h"
#include "netware/ServerConnect.h"
#include "netware/client/BinderyLogin.h"
#include "netware/client/NWClient.h"

#include <QCoreApplication>

namespace {

constexpr std::uint16_t BinderyUserType = 256;

} // namespace

std::int32_t LoginToBindery(ConnRef ref, const QString& user, const QString& password)
{
    nwclient::ConnHandle handle = 0;
    if (ref == 0 || nwclient::OpenConnByReference(ref, 1, 0, handle) != 0)
        return -1;
    const std::int32_t code =
        nwclient::LoginToFileServer(handle, user.trimmed().toUpper(), BinderyUserType, password.toUpper());
    nwclient::CloseConn(handle);
    return code;
}

bool CheckBinderyLogin(const QString& serverName, const QString& user, const QString& password,
                       QString& errorText)
{
    errorText.clear();
    ConnRef ref = FindConnRefByServer(serverName, false);
    if (ref == 0) {
        try {
            OpenServerConnection(serverName, QString(), ref);
        } catch (const std::exception& e) {
            errorText = ExceptionMessage(e).replace(QLatin1Char('\r'), QLatin1Char(' '));
            return false;
        }
    }
    const std::int32_t code = LoginToBindery(ref, user, password);
    if (code == 0)
        return true;
    // LoginToBindery gives -1 when no handle could be opened, so no server answer exists to
    // translate; other codes are worded by NWErrorText.
    errorText = code == -1 ? QCoreApplication::translate("BinderyLogins", "No connection to %1").arg(serverName)
                           : NWErrorText(code);
    return false;
}
