#pragma once
// The monitor's remote objects over its list of servers:
//   1537 one monitored server (created with the server's id), its
//        IKlMonitor method by method;
//   1536 the console's services over the monitor list;
//   1040 the list of monitored servers for the trend programs.
// Without a monitor list 1536 answers -2 and 1040 -2; a 1537 object with
// no server attached answers -3 to every id. Ids outside the tables: -1.
#include "monitor/polling/KlMonitor.h"
#include "monitor/server/ServerObjects.h"

class TSrvKlMonitor : public TCustomSrvObject {
public:
    static constexpr qint32 Class = 1537;
    using TCustomSrvObject::TCustomSrvObject;

    // The server id; nothing is attached without a list or such a server.
    void Init(TPacket& creation) override;
    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return Class; }

private:
    qint32 CallAttached(TKlMonitor& m, qint32 method, TPacket& request, TPacket& reply);

    KlMonitorPtr monitor_;
};

class TSrvKlClient : public TCustomSrvObject {
public:
    static constexpr qint32 Class = 1536;
    using TCustomSrvObject::TCustomSrvObject;
    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return Class; }
};

class TSrvKlMonHelper : public TCustomSrvObject {
public:
    static constexpr qint32 Class = 1040;
    using TCustomSrvObject::TCustomSrvObject;
    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return Class; }
};

// Registers the three classes (before the local server listens).
void RegisterMonitorObjectClasses();
