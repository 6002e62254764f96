#pragma once
// The event object of a client (class 0x40000000): the event ids it
// subscribed and, per id, the events queued for it until the client reads
// them (usually by waiting with request 8197). An event is an int32 id and
// its data bytes.
//
//   8193 publish (int32 id, data) -- 0; -1 when the id's queue is full
//   8194 subscribe (int32 id), 8195 unsubscribe (int32 id, drops its queue)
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
#include "monitor/core/ServerObjects.h"

#include <QByteArray>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

inline constexpr qint32 EventObjectClassId = 0x40000000;
// Published to all clients when the monitor closes; data int32 0.
inline constexpr qint32 MonitorClosingEventId = 74565; // 0x12345
// Published to the connection that opened a remote data list that changed;
// data the list's name as a string.
inline constexpr qint32 DataListChangedEventId = 0x20001001;

namespace EventMethods {
inline constexpr qint32 Publish = 8193;
inline constexpr qint32 Subscribe = 8194;
inline constexpr qint32 Unsubscribe = 8195;
inline constexpr qint32 ReadOne = 8196;
inline constexpr qint32 ReadAll = 8197;
inline constexpr qint32 Count = 8198;
inline constexpr qint32 RelayedPublish = 8199;
inline constexpr qint32 SetRelay = 8200;
inline constexpr qint32 BecomeRelayReceiver = 8201;
} // namespace EventMethods

class TServerEventObj : public TCustomSrvObject {
public:
    static constexpr size_t QueueLimit = 65535;

    TServerEventObj(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle);

    qint32 Call(qint32 method, TPacket& request, TPacket* reply) override;
    qint32 ClassId() const override { return EventObjectClassId; }

    // Queued events of all ids.
    size_t QueuedCount() const;

private:
    qint32 Queue(TPacket& request);
    // Moves the id's events into the reply while its room lasts; false when
    // some stay queued.
    bool MoveEvents(std::deque<QByteArray>& queue, TPacket& reply);
    qint32 ReadAll(TPacket* reply);
    qint32 ReadOne(TPacket& request, TPacket* reply);

    mutable std::mutex lock_;
    std::map<qint32, std::deque<QByteArray>> subscriptions_;
    std::atomic<qint32> relayTarget_{-1};
    std::atomic<bool> relayReceiver_{false};
};

// Registers the event object's class (once per process).
void RegisterEventObjectClass();
