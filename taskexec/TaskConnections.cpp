/*
 * Finds, opens and logs in the server connections that tasks run on, and lists the workstation's
 * trees and servers. Connect reuses an existing connection where it can; otherwise
 * PrepareServerName turns a dotted directory name into something to connect to, guided by the
 * protocol preferences file. LoginAs chooses between a directory and a bindery login and remembers
 * the tree it logged in to, which Logout later uses. The lists come from the connection table,
 * with names compared regardless of case.
 */
#include "taskexec/TaskConnections.h"

#include "foundation/Exception.h"
#include "netware/Connections.h"
#include "netware/NDSAttributes.h"
#include "netware/NDSContext.h"
#include "netware/Ping.h"
#include "netware/ServerConnect.h"
#include "netware/TreeLogins.h"
#include "netware/client/BinderyLogin.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/DirectoryClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace {

constexpr int PingTimeoutMs = 3000;
constexpr int MaxLoginText = 256;
constexpr std::uint16_t BinderyUserType = 256;

// Reads at most size characters, so a field filled to its end without a terminating zero is not
// overrun.
QString FixedText(const char* text, std::size_t size)
{
    return QString::fromLatin1(text, qsizetype(qstrnlen(text, size)));
}

} // namespace

QString ProtocolPreferencesFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/PPREF.INI");
}

// The first line whose key matches decides, and only its first protocol counts: "FS1.Acme = IPX,
// IP" gives true, "FS1.Acme = IP, IPX" gives false. A leading dot is ignored on both sides. An
// unreadable file or a server that is not listed means no preference for IPX.
bool PrefersIpx(const QString& preferencesFile, const QString& server)
{
    QFile file(preferencesFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString name = server.startsWith(QLatin1Char('.')) ? server.mid(1) : server;
    // A preference file is a few lines; a larger one is no preference file.
    constexpr qint64 MaxPreferencesSize = 1024 * 1024;
    if (file.size() > MaxPreferencesSize)
        return false;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips comments, section headings and lines with no key before the equals sign.
        if (line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('[')) || equals <= 0)
            continue;
        QString key = line.left(equals).trimmed();
        if (key.startsWith(QLatin1Char('.')))
            key.remove(0, 1);
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QStringList protocols =
            line.mid(equals + 1).split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
        return !protocols.isEmpty() && protocols.first().compare(QLatin1String("IPX"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

// Names without a leading dot, and those that prefer IPX, pass unchanged. For ".FS1.Acme" the
// result is the server's TCP address, or "FS1" when none is found.
QString PrepareServerName(const QString& server, const QString& tree, const QString& preferencesFile)
{
    if (!server.startsWith(QLatin1Char('.')) || PrefersIpx(preferencesFile, server))
        return server;
    QString address;
    try {
        address = GetServerTCPAddress(tree, server.mid(1));
    } catch (const std::exception&) {
        // A failed lookup is no error here; the empty address leads to the short name below.
        address.clear();
    }
    if (!address.isEmpty())
        return address;
    return server.mid(1).section(QLatin1Char('.'), 0, 0);
}

QStringList TNWTaskConnections::AttachedServers()
{
    QStringList servers;
    for (const auto& server : WorkstationServers())
        servers << server.first;
    return servers;
}

bool TNWTaskConnections::Connect(const QString& server, QString& error)
{
    try {
        // An existing connection ends the call before any lookup or ping.
        if (FindConnRefByServer(server, true) != 0)
            return true;
        const auto trees = WorkstationTrees(true);
        const QString name = PrepareServerName(server, trees.isEmpty() ? QString() : trees.first().first);
        // A plain name such as "FS1" goes straight to the connection attempt; a translated name,
        // or one with a dot after its first character, is pinged first. The reply is not examined,
        // so the attempt follows even without an answer, unless Ping throws.
        if (name != server || name.indexOf(QLatin1Char('.'), 1) > 0) {
            TPingReply reply;
            Ping(name, PingTimeoutMs, reply);
        }
        ConnRef ref = 0;
        QString authenticated;
        ConnectToServerByName(0, name, ref, true, 0, true, {}, authenticated);
        // A false result from here leaves error as the caller passed it; only the catch fills it.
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
    // Closes the handle on every return path below, and only if it was opened here.
    struct Close {
        bool opened;
        ConnHandle handle;
        ~Close()
        {
            if (opened)
                nwclient::CloseConn(handle);
        }
    } close{opened, handle};
    // Without an open connection the directory route is assumed, since NdsLogin is given the tree
    // as well and can be tried all the same.
    bool directory = true;
    if (opened) {
        std::uint32_t state = 0;
        // Returns before any login call and leaves loggedTree_ alone, so Logout does not end a
        // login that was not made here.
        if (nwclient::GetConnInfo(handle, 1, sizeof state, &state) == 0 && state != 0)
            return 0;
        directory = IsNDSConnection(handle);
    }
    if (directory && !tree.isEmpty()) {
        DSContext context = 0;
        const std::int32_t code = NdsLogin(server, tree, user.left(MaxLoginText), context, 0, password.left(MaxLoginText));
        // The context is released whether or not the login succeeded.
        if (context)
            nwclient::FreeContext(context);
        if (code == 0)
            loggedTree_ = tree;
        return code;
    }
    // Reached without a connection only when tree is empty, so neither kind of login can be tried.
    if (!opened)
        return -1;
    // Taken for a connection that is not a directory one, or when no tree was given. Name and
    // password are sent in upper case, and loggedTree_ stays unchanged.
    return nwclient::LoginToFileServer(handle, user.toUpper(), BinderyUserType, password.toUpper());
}

void TNWTaskConnections::Logout()
{
    if (!loggedTree_.isEmpty())
        LogoutOfTree(loggedTree_);
    // Cleared so that a second Logout does nothing.
    loggedTree_.clear();
}

QList<std::pair<QString, ConnRef>> WorkstationTrees(bool authenticatedOnly)
{
    QList<TConnListObj> list;
    GetConnectionList(list, authenticatedOnly);
    QList<std::pair<QString, ConnRef>> trees;
    for (const TConnListObj& c : list) {
        QString tree = FixedText(c.info.treeName, sizeof c.info.treeName);
        // Trailing underscores are padding of the tree name: "ACME____" becomes "ACME". Without
        // this, comparisons with a plain tree name would fail.
        while (tree.endsWith(QLatin1Char('_')))
            tree.chop(1);
        // The first connection found stands for its tree; further ones to the same tree are passed
        // over.
        if (!tree.isEmpty() && IndexOfName(trees, tree) < 0)
            trees.append({tree, c.info.connRef});
    }
    return trees;
}

int IndexOfName(const QList<std::pair<QString, ConnRef>>& list, const QString& name)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) {
        return entry.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    return found == list.end() ? -1 : int(found - list.begin());
}

QList<std::pair<QString, ConnRef>> WorkstationServers()
{
    QList<TConnListObj> list;
    // Unauthenticated connections are included, so a server listed here need not be logged in to.
    GetConnectionList(list, false);
    QList<std::pair<QString, ConnRef>> servers;
    for (const TConnListObj& c : list) {
        const QString name = FixedText(c.info.serverName, sizeof c.info.serverName);
        if (!name.isEmpty() && IndexOfName(servers, name) < 0)
            servers.append({name, c.info.connRef});
    }
    return servers;
}
