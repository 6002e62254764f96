/*
 * Gets a caller a connection reference to a named server, logging in when necessary.
 * ConnectToServerByName drives one Connector through open, retry, authentication and login, then
 * calls finish, which turns the open handle into a reference and closes it. The Connector can
 * write the server's real name back into the function's own serverName, so later messages and
 * login requests show it. The login service is shared by the whole process and guarded by
 * serviceLock. OpenServerConnection makes a single open with no authentication or login step.
 */
#include "netware/ServerConnect.h"

#include "netware/NDSNames.h"
#include "netware/NWErrors.h"
#include "netware/ServerConnections.h"
#include "platform/CodePages.h"
#include "netware/client/ConnectionServices.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

namespace {

std::mutex serviceLock;
std::shared_ptr<INWLoginService> loginService;

constexpr std::int32_t ErrNotLoggedIn = -337;
constexpr std::int32_t ErrInvalidTds = -344;

// One attempt to reach a server: the handle of the latest open and what it
// tells.
class Connector {
public:
    explicit Connector(QString& serverName) : serverName_(serverName) {}

    // The previous handle goes first, so a Connector holds at most one; after a failure handle is
    // 0 and code tells why.
    bool open(int transportType)
    {
        close();
        ConnHandle h = 0;
        code = nwclient::OpenConnByName(serverName_, 2, 2, static_cast<std::uint32_t>(transportType), h);
        if (code == 0)
            handle = h;
        return code == 0;
    }

    std::uint32_t authState() const
    {
        std::uint32_t state = 0;
        if (handle)
            nwclient::GetConnInfo(handle, nwclient::conninfo::AuthState, sizeof state, &state);
        return state;
    }

    QString serverNameOfHandle() const
    {
        char name[49] = {};
        if (!handle || nwclient::GetConnInfo(handle, nwclient::conninfo::ServerName, sizeof name, name) != 0)
            return {};
        return platform::codepages::fromOem(name);
    }

    QString treeOfHandle() const
    {
        char tree[33] = {};
        if (!handle || nwclient::GetConnInfo(handle, nwclient::conninfo::TreeName, sizeof tree, tree) != 0)
            return {};
        // Trailing underscores are cut, so ACME____ reads as ACME.
        return TrimRightChar(platform::codepages::fromOem(tree), u'_');
    }

    // Messages name the server, not the address it was reached by.
    void refreshTitle()
    {
        if (authState() == 0)
            return;
        QString name = serverNameOfHandle();
        // Only an empty name or one starting with a digit is replaced: a dotted address gives way
        // to the server's name, while FS1 stays.
        if (!name.isEmpty() && (serverName_.isEmpty() || serverName_[0].isDigit()))
            serverName_ = name;
    }

    // The end of every attempt: the reference of the open connection (it
    // stays after its handle is closed) and the authenticated server.
    void finish(ConnRef& connRef, QString& authenticatedServer)
    {
        if (!handle)
            return;
        // The name can only be read while the handle is open, so this comes before close().
        if (authState() > 0)
            authenticatedServer = serverNameOfHandle();
        ConnRef ref = 0;
        if (nwclient::GetConnRef(handle, ref) == 0)
            connRef = ref;
        close();
    }

    void close()
    {
        if (handle)
            nwclient::CloseConn(handle);
        handle = 0;
    }

    ConnHandle handle = 0;
    std::int32_t code = 0;

private:
    QString& serverName_;
};

} // namespace

std::shared_ptr<INWLoginService> NWLoginService()
{
    // The caller gets its own shared_ptr, so the service survives being replaced during a Login,
    // which runs without the lock.
    std::lock_guard lock(serviceLock);
    return loginService;
}

void SetNWLoginService(std::shared_ptr<INWLoginService> service)
{
    std::lock_guard lock(serviceLock);
    loginService = std::move(service);
}

void ConnectToServerByName(ConnRef baseConnRef, QString serverName, ConnRef& connRef, bool retryWhenBusy,
                           int transportType, bool mayLogin, const LoginCallback& onLogin,
                           QString& authenticatedServer)
{
    authenticatedServer.clear();
    if (serverName.isEmpty())
        return;
    if (serverName.startsWith(u'.'))
        serverName.remove(0, 1);
    connRef = 0;
    Connector c(serverName);
    try {
        bool opened = c.open(transportType);
        if (opened && c.authState() == 2) {
            c.finish(connRef, authenticatedServer);
            return;
        }
        bool forced = false;
        if (!opened && retryWhenBusy && c.code == ServerBusyCode) {
            // Up to four more opens, each after a 500 ms pause on the calling thread, so two
            // seconds of pauses at most. A different error code does not end the loop early.
            for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
                QThread::msleep(500);
                opened = c.open(RetryTransportType);
            }
            forced = opened;
        }
        bool failed = !opened;
        std::uint32_t state = c.authState();
        // A connection won by retrying is authenticated even when it already reports a state.
        // Without a base connection the call is skipped and failed stays false.
        if (opened && (state == 0 || forced)) {
            if (baseConnRef != 0) {
                c.code = nwclient::AuthenticateConnection(c.handle, baseConnRef);
                if (c.code == ErrInvalidTds || c.code == ErrNotLoggedIn)
                    c.refreshTitle();
                failed = c.code != 0;
            }
            if (!failed)
                state = c.authState();
        }
        // A server the open did not reach is not asked for a login: no
        // login would reach it, and the caller is told why it failed.
        if (mayLogin && opened && (failed || state == 0)) {
            QString user = GetConnUserName(baseConnRef);
            QString tree = c.treeOfHandle();
            bool loggedIn = false;
            // The callback has precedence: when it returns false, the service is not asked as
            // well.
            if (onLogin)
                loggedIn = onLogin(0, user, tree, serverName);
            else if (std::shared_ptr<INWLoginService> service = NWLoginService())
                loggedIn = service->Login(user, tree, serverName);
            if (loggedIn) {
                c.refreshTitle();
                // Opens the server anew after the login; should that fail, code holds this open's
                // error for the check below.
                if (c.open(transportType)) {
                    c.finish(connRef, authenticatedServer);
                    return;
                }
            }
        }
        c.refreshTitle();
        // When no step failed, code is 0 and nothing is thrown, so a server opened without a base
        // connection is handed back even if it is not authenticated.
        CheckNWError(QCoreApplication::translate("ServerConnect", "Can't connect to server: %1").arg(serverName),
                     c.code);
    } catch (...) {
        // An open connection still has its reference handed out and its handle closed when an
        // exception leaves, be it from the check or from a login.
        c.finish(connRef, authenticatedServer);
        throw;
    }
    c.finish(connRef, authenticatedServer);
}

QString OpenServerConnection(const QString& nameOrAddress, const QString& /*tree*/, ConnRef& ref)
{
    ConnHandle handle = 0;
    std::int32_t code = nwclient::OpenConnByName(nameOrAddress, 2, 2, 0, handle);
    CheckNWError(QCoreApplication::translate("ServerConnect", "Can't connect to server: %1").arg(nameOrAddress),
                 code);
    char name[49] = {};
    QString serverName;
    if (nwclient::GetConnInfo(handle, nwclient::conninfo::ServerName, sizeof name, name) == 0)
        serverName = platform::codepages::fromOem(name);
    ConnRef opened = 0;
    if (nwclient::GetConnRef(handle, opened) == 0)
        ref = opened;
    nwclient::CloseConn(handle);
    return serverName;
}
