#pragma once
// For tests of the Linux data lists: one monitored server, by its id, that
// is this machine reached through the private sshd as the test user.
#include "monitor/datalists/LinuxDataListSourceProvider.h"
#include "testsupport/SshTestServer.h"

class TSshTestMachine : public IMonitoredSshServer {
public:
    QString GetIPAddress() override { return SshTestServer::Get().Host(); }
    QString GetSSHAddress() override { return GetIPAddress(); }
    void GetSSHData(QString& user, QString& password, qint32& port) override
    {
        user = SshTestServer::Get().UserName();
        password.clear();
        port = SshTestServer::Get().Port();
    }
};

class TSshTestLookup : public IMonitoredServerLookup {
public:
    explicit TSshTestLookup(qint32 id) : id_(id) {}
    MonitoredSshServerPtr GetServerById(qint32 id) override
    {
        return id == id_ ? std::make_shared<TSshTestMachine>() : nullptr;
    }

private:
    qint32 id_;
};
