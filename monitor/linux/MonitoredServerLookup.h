#pragma once
// What the Linux data lists need of the monitor's list of servers: a
// server found by its id, with the address and SSH login to reach it. The
// monitor list implements it; tests give their own.
#include <QString>

#include <memory>

class IMonitoredSshServer {
public:
    virtual ~IMonitoredSshServer() = default;
    virtual QString GetIPAddress() = 0;
    // Where SSH reaches the server (its own address unless one was set).
    virtual QString GetSSHAddress() = 0;
    // An empty user means the server has no SSH login (port 22 by default).
    virtual void GetSSHData(QString& user, QString& password, qint32& port) = 0;
};
using MonitoredSshServerPtr = std::shared_ptr<IMonitoredSshServer>;

class IMonitoredServerLookup {
public:
    virtual ~IMonitoredServerLookup() = default;
    // Null when the monitor has no server of that id.
    virtual MonitoredSshServerPtr GetServerById(qint32 id) = 0;
};
using MonitoredServerLookupPtr = std::shared_ptr<IMonitoredServerLookup>;
