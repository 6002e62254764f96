/*
 * Queues published events per subscribed id until the client fetches them. Call dispatches every
 * request: publishing goes through Queue, and both read requests drain the queues through
 * MoveEvents, which removes an event as soon as it is written to the reply. With a relay target
 * set, Call hands the request to another object of the register instead. The subscriptions are
 * shared between threads under lock_, while the relay fields are atomics read without it.
 */
#include "monitor/core/ServerEvents.h"

#include "foundation/Packet.h"

namespace {

// How many relays a call may pass; a relay chain that leads back to its
// start stops here instead of recursing.
constexpr int kMaxRelayDepth = 8;
// Counted per thread, so relayed calls running on other threads do not use up each other's depth.
// Eight nested forwards pass; the ninth returns -1.
thread_local int relayDepth = 0;

// The reply's size is its capacity and its position the bytes written so far.
bool hasRoom(const TPacket& reply, qint64 bytes) { return reply.GetPosition() + bytes <= reply.GetSize(); }

} // namespace

TServerEventObj::TServerEventObj(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle)
    : TCustomSrvObject(objectRegister, handle)
{
}

qint32 TServerEventObj::Call(qint32 method, TPacket& request, TPacket* reply)
{
    // Read once, so a SetRelay on another thread cannot change the target between the test and the
    // call. SetRelay itself is not forwarded, or the relay could not be changed or removed again.
    const qint32 target = relayTarget_;
    if (target != -1 && method != EventMethods::SetRelay) {
        const auto objectRegister = Register();
        if (!objectRegister || relayDepth >= kMaxRelayDepth)
            return -1;
        ++relayDepth;
        // A destructor lowers the depth, so it is also restored when the relayed call throws.
        struct Leave {
            ~Leave() { --relayDepth; }
        } leave;
        return objectRegister->CallObject(target, method == EventMethods::Publish ? EventMethods::RelayedPublish : method,
                                          reply, request);
    }

    switch (method) {
    case EventMethods::Publish:
        if (relayReceiver_)
            return 0; // it gets the same event relayed
        return Queue(request);
    case EventMethods::RelayedPublish:
        return Queue(request);
    case EventMethods::Subscribe: {
        const qint32 id = request.ReadInteger();
        std::lock_guard lock(lock_);
        // Subscribing again keeps the events already queued for the id.
        subscriptions_.try_emplace(id);
        return 0;
    }
    case EventMethods::Unsubscribe: {
        const qint32 id = request.ReadInteger();
        std::lock_guard lock(lock_);
        subscriptions_.erase(id);
        return 0;
    }
    case EventMethods::ReadOne:
        return ReadOne(request, reply);
    case EventMethods::ReadAll:
        return ReadAll(reply);
    case EventMethods::Count: {
        const qint32 count = qint32(QueuedCount());
        if (count > 0 && reply)
            reply->WriteInteger(count);
        return 0;
    }
    case EventMethods::SetRelay: {
        const qint32 handle = request.ReadInteger();
        relayTarget_ = handle;
        if (handle != -1)
            if (const auto objectRegister = Register()) {
                TPacket none;
                objectRegister->CallObject(handle, EventMethods::BecomeRelayReceiver, nullptr, none);
            }
        return 0;
    }
    case EventMethods::BecomeRelayReceiver:
        // Not cleared again: once set, this object ignores direct publishes for the rest of its
        // life.
        relayReceiver_ = true;
        return 0;
    default:
        return -1;
    }
}

// An id without a subscription and an event the filter refuses both return 0, so the publisher
// cannot tell them from a queued one.
qint32 TServerEventObj::Queue(TPacket& request)
{
    const qint32 id = request.ReadInteger();
    IPacket data = request.ReadView(0);
    {
        std::lock_guard lock(lock_);
        if (!subscriptions_.count(id))
            return 0;
    }
    // The server's filter runs outside the lock.
    if (const auto objectRegister = Register(); objectRegister && !objectRegister->AllowEvent(SlotId(), id, *data))
        return 0;
    std::lock_guard lock(lock_);
    // Searched again because the id may have been unsubscribed while the filter ran without the
    // lock.
    const auto found = subscriptions_.find(id);
    if (found == subscriptions_.end())
        return 0;
    // The limit counts events, not bytes. A full queue refuses the new event and keeps the old
    // ones.
    if (found->second.size() >= QueueLimit)
        return -1;
    found->second.push_back(data->ToByteArray());
    return 0;
}

// The caller holds lock_. An event of 10 bytes needs 14 with its length; with 13 left it stays at
// the front for a later read, so the order is kept.
bool TServerEventObj::MoveEvents(std::deque<QByteArray>& queue, TPacket& reply)
{
    while (!queue.empty()) {
        const QByteArray& data = queue.front();
        if (!hasRoom(reply, 4 + data.size()))
            return false;
        reply.WriteInteger(qint32(data.size()));
        reply.WriteBuffer(data);
        queue.pop_front();
    }
    return true;
}

qint32 TServerEventObj::ReadAll(TPacket* reply)
{
    if (!reply)
        return -1;
    std::lock_guard lock(lock_);
    for (auto& [id, queue] : subscriptions_) {
        if (!hasRoom(*reply, 4))
            break;
        if (queue.empty())
            continue;
        reply->WriteInteger(id);
        const bool emptied = MoveEvents(queue, *reply);
        // With room for 30 bytes and two events of 10, the id and the first event take 18. The
        // second needs 14 more and stays queued, and this 0 ends the group at 22.
        reply->WriteInteger(0); // the group's end, even beyond the room
        if (!emptied)
            break;
    }
    return reply->GetPosition() == 0 ? -6 : 0;
}

qint32 TServerEventObj::ReadOne(TPacket& request, TPacket* reply)
{
    const qint32 id = request.ReadInteger();
    if (!reply)
        return -1;
    std::lock_guard lock(lock_);
    const auto found = subscriptions_.find(id);
    if (found == subscriptions_.end())
        return -1;
    MoveEvents(found->second, *reply);
    return reply->GetPosition() == 0 ? -1 : 0;
}

// Takes lock_ itself, so it must not be called while the lock is held.
size_t TServerEventObj::QueuedCount() const
{
    std::lock_guard lock(lock_);
    size_t count = 0;
    for (const auto& entry : subscriptions_)
        count += entry.second.size();
    return count;
}

void RegisterEventObjectClass()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterServerClass(EventObjectClassId, ServerObjectFactory<TServerEventObj>()); });
}
