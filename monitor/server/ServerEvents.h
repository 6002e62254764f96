#pragma once
// The event object of a client (class 0x40000000): the event ids it
// subscribed and, per id, the events queued for it until the client reads
// them (usually by waiting with request 8197). An event is an int32 id and
// its data bytes.
//
//   8193 publish (int32 id, data) -- 0; -1 when the id's queue is full
//   8194 subscribe (int32 id; -1 beyond SubscriptionLimit ids),
//   8195 unsubscribe (int32 id, drops its queue)
//   8196 read one id (int32 id): its events; 0, or -1 when none or not
//        subscribed
//   8197 read all: per id with events a group (int32 id, its events,
//        int32 0), ids ascending, as many as the reply's room holds; 0, or
//        -6 when nothing was written
//   8198 count: int32 queued events, written only when above 0
//   8199 relayed publish, 8200 set relay (int32 handle or -1), 8201 become
//        relay receiver
// One event in a reply is int32 data length and the data. An object with a
// relay target forwards every call but 8200 to it (8193 as 8199); a relay
// receiver queues only relayed events, so an event published to all
// clients reaches a relayed pair once.
//
// Relays go one step only: 8200 answers -1 for the object itself, for a
// handle that names no event object, for a target that relays on itself,
// and on an object that is a relay receiver, so forwarding never loops.
// The relay is the server's own call: the target may belong to another
// connection (a client's event connection). It keeps the target object,
// not its handle, so a released target is not replaced by whatever object
// gets its handle next: events for it are then dropped, other calls answer
// -1001.
#include "foundation/ProtocolFrames.h"
#include "monitor/server/ServerObjects.h"

#include <QByteArray>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

class TServerEventObj : public TCustomSrvObject {
public:
    static constexpr size_t QueueLimit = 65535;
    // Event ids one object may subscribe (8194 answers -1 beyond).
    static constexpr size_t SubscriptionLimit = 65536;

    TServerEventObj(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle);

    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return EventObjectClassId; }

    // Queued events of all ids.
    size_t QueuedCount() const;

private:
    qint32 SetRelay(qint32 target);
    bool Relaying() const;
    // 8201: false when this object relays on itself.
    bool BecomeRelayReceiver();
    qint32 Queue(TPacket& request);
    // Moves the id's events into the reply while its room lasts; false when
    // some stay queued.
    bool MoveEvents(std::deque<QByteArray>& queue, TPacket& reply);
    qint32 ReadAll(TPacket* reply);
    qint32 ReadOne(TPacket& request, TPacket* reply);

    mutable std::mutex lock_;
    std::map<qint32, std::deque<QByteArray>> subscriptions_;
    // Changed under the process-wide relay lock, read under relayState_.
    mutable std::mutex relayState_;
    bool relaying_ = false;
    std::weak_ptr<TServerEventObj> relayTarget_;
    std::atomic<bool> relayReceiver_{false};
};

// Registers the event object's class (once per process).
void RegisterEventObjectClass();
