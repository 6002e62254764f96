#pragma once
// The monitor's remote objects over its list of servers:
//   1537 one monitored server (created with the server's id), its
//        IKlMonitor method by method;
//   1536 the console's services over the monitor list;
//   1040 the list of monitored servers for the trend programs.
// Each object works on the list its server's owner handed to
// AddMonitorObjectClasses. Without that list (none, or gone) 1536 answers
// -2 and 1040 -2; a 1537 object with no server attached answers -3 to every
// id. Ids outside the tables: -1.
#include "monitor/polling/KlMonitor.h"
#include "monitor/server/ServerObjects.h"

class TKlMonitorList;
using KlMonitorListRef = std::weak_ptr<TKlMonitorList>;

// What the three classes share: the list they work on.
class TSrvMonitorListObject : public TCustomSrvObject {
public:
    TSrvMonitorListObject(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle,
                          KlMonitorListRef list);

protected:
    // Null once the list has gone.
    std::shared_ptr<TKlMonitorList> List() const { return list_.lock(); }

private:
    KlMonitorListRef list_;
};

class TSrvKlMonitor : public TSrvMonitorListObject {
public:
    static constexpr qint32 Class = 1537;
    using TSrvMonitorListObject::TSrvMonitorListObject;

    // The server id; nothing is attached without a list or such a server.
    void Init(TPacket& creation) override;
    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return Class; }

private:
    qint32 CallAttached(TKlMonitor& m, qint32 method, TPacket& request, TPacket& reply);

    KlMonitorPtr monitor_;
};

class TSrvKlClient : public TSrvMonitorListObject {
public:
    static constexpr qint32 Class = 1536;
    using TSrvMonitorListObject::TSrvMonitorListObject;
    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return Class; }
};

class TSrvKlMonHelper : public TSrvMonitorListObject {
public:
    static constexpr qint32 Class = 1040;
    using TSrvMonitorListObject::TSrvMonitorListObject;
    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return Class; }
};

// Adds the three classes over list to a server's own classes (before it
// listens); adding them again makes new objects work on the new list.
void AddMonitorObjectClasses(TSrvObjectRegister& objects, KlMonitorListRef list);
