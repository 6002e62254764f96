#pragma once
// Reaching a server by name: open a connection (retrying while the server
// is busy), authenticate it through the directory with the identity of a
// base connection, and when that is not enough log in through the caller's
// login callback or the process-wide login service.
#include "netware/Connections.h"

#include <QString>
#include <functional>
#include <memory>

// Logs a user in to a server (the monitor installs its login manager).
class INWLoginService {
public:
    virtual ~INWLoginService() = default;
    // True when the user is logged in afterwards.
    virtual bool Login(const QString& userName, const QString& tree, const QString& serverName) = 0;
};

// The process-wide login service; empty at start.
std::shared_ptr<INWLoginService> NWLoginService();
void SetNWLoginService(std::shared_ptr<INWLoginService> service);

// Called with 0, the user name of the base connection, the tree and the
// server name; true when the login succeeded.
using LoginCallback = std::function<bool(int reserved, const QString& userName, const QString& tree,
                                         const QString& serverName)>;

// The open's completion code for a busy server, and the transport type of
// the retries.
constexpr std::int32_t ServerBusyCode = 0x8819;
constexpr int RetryTransportType = 0x8000;

// Connects to serverName (a leading '.' is dropped; a name or an address).
// On return connRef holds the connection (0 when none was opened) and
// authenticatedServer the server's own name when the connection is
// authenticated. A login is asked for only when the server could be
// opened. Raises TNWException "Can't connect to server: %s" with the
// last completion code when the connection cannot be authenticated (not
// when that code is 0).
void ConnectToServerByName(ConnRef baseConnRef, QString serverName, ConnRef& connRef, bool retryWhenBusy,
                           int transportType, bool mayLogin, const LoginCallback& onLogin,
                           QString& authenticatedServer);

// Opens a connection to a server by name or address (the workstation's
// existing connection when it has one); ref gets its reference. Returns
// the server's name, empty when the connection gives none. tree: the tree
// the server is expected in, not needed to open it. Throws TNWException
// "Can't connect to server: %s" with the client's code.
QString OpenServerConnection(const QString& nameOrAddress, const QString& tree, ConnRef& ref);
