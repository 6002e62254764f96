#include "taskexec/TaskConnections.h"

#include "foundation/Exception.h"
#include "netware/Connections.h"
#include "netware/NDSAttributes.h"
#include "netware/NDSContext.h"
#include "netware/Ping.h"
#include "netware/ServerConnect.h"
#include "netware/TreeLogins.h"
#include "platform/nwclient/BinderyLogin.h"
#include "platform/nwclient/ConnectionServices.h"
#include "platform/nwclient/DirectoryClient.h"

#include <exception>

namespace {

constexpr int PingTimeoutMs = 3000;
constexpr int MaxLoginText = 256;
constexpr std::uint16_t BinderyUserType = 256;

QString FixedText(const char* text, std::size_t size)
{
    return QString::fromLatin1(text, qsizetype(qstrnlen(text, size)));
}

// The tree of the first connection that names one.
QString WorkstationTree()
{
    QList<TConnListObj> list;
    GetConnectionList(list, true);
    for (const TConnListObj& c : list) {
        QString tree = FixedText(c.info.treeName, sizeof c.info.treeName);
        while (tree.endsWith(QLatin1Char('_')))
            tree.chop(1);
        if (!tree.isEmpty())
            return tree;
    }
    return {};
}

} // namespace

QString PrepareServerName(const QString& server, const QString& tree)
{
    if (!server.startsWith(QLatin1Char('.')))
        return server;
    QString address;
    try {
        address = GetServerTCPAddress(tree, server.mid(1));
    } catch (const std::exception&) {
        address.clear();
    }
    if (!address.isEmpty())
        return address;
    return server.mid(1).section(QLatin1Char('.'), 0, 0);
}

QStringList TNWTaskConnections::AttachedServers()
{
    QList<TConnListObj> list;
    GetConnectionList(list, false);
    QStringList servers;
    for (const TConnListObj& c : list) {
        const QString name = FixedText(c.info.serverName, sizeof c.info.serverName);
        if (!name.isEmpty() && !servers.contains(name, Qt::CaseInsensitive))
            servers << name;
    }
    return servers;
}

bool TNWTaskConnections::Connect(const QString& server, QString& error)
{
    try {
        if (FindConnRefByServer(server, true) != 0)
            return true;
        const QString name = PrepareServerName(server, WorkstationTree());
        if (name != server || name.indexOf(QLatin1Char('.'), 1) > 0) {
            TPingReply reply;
            Ping(name, PingTimeoutMs, reply);
        }
        ConnRef ref = 0;
        QString authenticated;
        ConnectToServerByName(0, name, ref, true, 0, true, {}, authenticated);
        return !authenticated.isEmpty();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

std::int32_t TNWTaskConnections::LoginAs(const QString& server, const QString& tree, const QString& user,
                                         const QString& password)
{
    ConnHandle handle = 0;
    const bool opened = !server.isEmpty() && nwclient::OpenConnByName(server, 2, 2, 0, handle) == 0;
    struct Close {
        bool opened;
        ConnHandle handle;
        ~Close()
        {
            if (opened)
                nwclient::CloseConn(handle);
        }
    } close{opened, handle};
    bool directory = true;
    if (opened) {
        std::uint32_t state = 0;
        if (nwclient::GetConnInfo(handle, 1, sizeof state, &state) == 0 && state != 0)
            return 0;
        directory = IsNDSConnection(handle);
    }
    if (directory && !tree.isEmpty()) {
        DSContext context = 0;
        const std::int32_t code = NdsLogin(server, tree, user.left(MaxLoginText), context, 0, password.left(MaxLoginText));
        if (context)
            nwclient::FreeContext(context);
        if (code == 0)
            loggedTree_ = tree;
        return code;
    }
    if (!opened)
        return -1;
    return nwclient::LoginToFileServer(handle, user.toUpper(), BinderyUserType, password.toUpper());
}

void TNWTaskConnections::Logout()
{
    if (!loggedTree_.isEmpty())
        LogoutOfTree(loggedTree_);
    loggedTree_.clear();
}
