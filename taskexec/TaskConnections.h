#pragma once
// What kltsk asks of the workstation's connections: the attached servers,
// a login to a server that is not attached (interactive runs), the silent
// login with a task's stored login and the logout at the end. The window
// talks to this interface only, so its run can be tried on a stand-in.
#include "netware/Connections.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>

class ITaskConnections {
public:
    virtual ~ITaskConnections() = default;
    // The servers of the workstation's connections, each once, in order.
    virtual QStringList AttachedServers() = 0;
    // True when an authenticated connection to the server results; a
    // failure's text goes to error.
    virtual bool Connect(const QString& server, QString& error) = 0;
    // 0 on success, else the client's completion code.
    virtual std::int32_t LoginAs(const QString& server, const QString& tree, const QString& user,
                                 const QString& password) = 0;
    // Ends a directory login LoginAs made; nothing otherwise.
    virtual void Logout() = 0;
};

// The NetWare client library's connections.
class TNWTaskConnections : public ITaskConnections {
public:
    QStringList AttachedServers() override;
    bool Connect(const QString& server, QString& error) override;
    // Opens the server by name; an authenticated connection is enough.
    // A directory-capable server with a tree: a directory login as the
    // user (typeless names from "[Root]"); else a bindery login as the
    // user in upper case (type 256) with the password in upper case.
    std::int32_t LoginAs(const QString& server, const QString& tree, const QString& user,
                         const QString& password) override;
    void Logout() override;

private:
    QString loggedTree_;
};

// "PPREF.INI" of the program folder.
QString ProtocolPreferencesFile();

// The name ConnectToServerByName gets for a server of the task: a
// directory name (".FS1.CORP") becomes the server's TCP address from the
// directory of tree, else its first part; unless the protocol preference
// file prefers IPX for it, then the name stays as given.
QString PrepareServerName(const QString& server, const QString& tree,
                          const QString& preferencesFile = ProtocolPreferencesFile());

// Whether the preference file prefers IPX for the server: a line
// "<server>=<protocols>" (the server's name without its leading point,
// ignoring case; in any section) whose first protocol, of those separated
// by commas or spaces, is IPX. False without the file or such a line.
bool PrefersIpx(const QString& preferencesFile, const QString& server);

// The servers of the workstation's connections, each once, with the first
// connection to each.
QList<std::pair<QString, ConnRef>> WorkstationServers();
// The distinct directory trees of the workstation's connections ('_'
// padding removed, empty names left out), each with its first connection.
QList<std::pair<QString, ConnRef>> WorkstationTrees(bool authenticatedOnly = false);
// The index of the name in such a list (ignoring case); -1 when absent.
int IndexOfName(const QList<std::pair<QString, ConnRef>>& list, const QString& name);
