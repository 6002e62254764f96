#pragma once
// Helpers of the server-connection tests: servers of their own added to the
// running simulator (the demo tree's users), the access layer's switches
// restored after a test, and message boxes captured instead of shown.
#include "foundation/FatalError.h"
#include "netware/Connections.h"
#include "netware/client/ConnectionServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace conntest {

inline QJsonObject connection(int number, const QString& user, const QString& address, bool loggedIn = true)
{
    return QJsonObject{{"number", number}, {"user", user}, {"address", address}, {"loggedIn", loggedIn}};
}

// A directory server of the demo tree with admin.corp as its operator.
inline QJsonObject directoryServer(const QString& name, const QString& address, const QJsonArray& connections)
{
    return QJsonObject{{"name", name},
                       {"tree", "DEMO_TREE"},
                       {"version", "6.50"},
                       {"address", address},
                       {"operators", QJsonArray{"admin.corp"}},
                       {"connections", connections}};
}

// Adds the server and attaches the workstation to it as user; the new
// connection's reference.
inline ConnRef addServer(const QJsonObject& server, const QString& user = QStringLiteral("admin.corp"))
{
    EXPECT_EQ(nwclient::SimAddServer(QJsonDocument(server).toJson(QJsonDocument::Compact)), 0)
        << server.value("name").toString().toStdString();
    ConnRef ref = 0;
    EXPECT_EQ(nwclient::AttachToServer(server.value("name").toString(), user, ref), 0);
    return ref;
}

// An open handle for the test's length.
class Handle {
public:
    explicit Handle(ConnRef ref) { EXPECT_EQ(nwclient::OpenConnByReference(ref, 1, 0, handle_), 0); }
    ~Handle() { nwclient::CloseConn(handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    operator ConnHandle() const { return handle_; }

private:
    ConnHandle handle_ = 0;
};

// The switches as the console's view plug-in sets them (all listings on),
// restored at the end.
class Switches {
public:
    Switches()
        : unauthenticated_(nwswitches::listUnauthenticatedConnections),
          withoutUser_(nwswitches::listConnectionsWithoutUser), addresses_(nwswitches::showNetworkAddresses),
          agentConns_(nwswitches::scanConnectionsThroughAgent), agentFiles_(nwswitches::scanOpenFilesThroughAgent),
          longNames_(nwswitches::longNames)
    {
        nwswitches::listUnauthenticatedConnections = true;
        nwswitches::listConnectionsWithoutUser = true;
        nwswitches::showNetworkAddresses = true;
    }
    ~Switches()
    {
        nwswitches::listUnauthenticatedConnections = unauthenticated_;
        nwswitches::listConnectionsWithoutUser = withoutUser_;
        nwswitches::showNetworkAddresses = addresses_;
        nwswitches::scanConnectionsThroughAgent = agentConns_;
        nwswitches::scanOpenFilesThroughAgent = agentFiles_;
        nwswitches::longNames = longNames_;
    }

private:
    bool unauthenticated_, withoutUser_, addresses_, agentConns_, agentFiles_, longNames_;
};

// Message boxes go to texts instead of the screen while it lives.
class Boxes {
public:
    Boxes()
    {
        SetMessageBoxHandler([this](const QString& text, const QString&, MessageBoxKind) { texts << text; });
    }
    ~Boxes() { SetMessageBoxHandler({}); }
    QStringList texts;
};

inline QStringList inbox(const QString& server, std::uint32_t number)
{
    QStringList messages;
    EXPECT_EQ(nwclient::SimReadInbox(server, number, messages), 0) << number;
    return messages;
}

} // namespace conntest
