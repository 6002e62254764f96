/*
 * Answers a client's event calls from queues kept per subscribed id, or passes them to another
 * event object while this one relays. Call decides that first; Queue then appends published
 * events, and ReadOne and ReadAll take them out again through MoveEvents. The subscriptions and
 * their queues are guarded by lock_, while the relay state has its own lock, which is taken inside
 * the process-wide relay lock and never the other way round. No relay lock is held while queues
 * are touched or a call is forwarded.
 */
#include "monitor/server/ServerEvents.h"

#include "foundation/Packet.h"

namespace {

// Relays change rarely; one lock for all of them makes the test for a
// chain and the change one step, so two objects cannot relay on each other.
std::mutex& relayLock()
{
    static std::mutex lock;
    return lock;
}

// The room the client offered for the reply (a limit: the packet grows).
bool hasRoom(const TPacket& reply, qint64 bytes) { return reply.GetPosition() + bytes <= reply.Room(); }

} // namespace

TServerEventObj::TServerEventObj(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle)
    : TCustomSrvObject(objectRegister, handle)
{
}

qint32 TServerEventObj::Call(qint32 method, TPacket& request, TPacket* reply)
{
    if (method != EventMethods::SetRelay) {
        bool relaying;
        std::shared_ptr<TServerEventObj> target;
        {
            // The state is copied under its lock and the lock dropped before forwarding. The
            // shared pointer keeps the target alive for the whole call even if its connection
            // releases it meanwhile.
            std::lock_guard guard(relayState_);
            relaying = relaying_;
            target = relayTarget_.lock();
        }
        if (relaying) {
            // Both publish codes travel on as RelayedPublish, because a receiver answers a plain
            // Publish with 0 and queues nothing.
            const bool publish = method == EventMethods::Publish || method == EventMethods::RelayedPublish;
            if (!target)
                return publish ? 0 : ResultCodes::NoObject;
            // The target relays on nothing (SetRelay sees to it): one step.
            return target->Call(publish ? EventMethods::RelayedPublish : method, request, reply);
        }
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
        // Only a new id counts against the limit: with 65536 ids held, repeating one of them still
        // answers 0.
        if (!subscriptions_.count(id) && subscriptions_.size() >= SubscriptionLimit)
            return -1;
        // An id that is already there keeps its queue, so subscribing twice loses no events.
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
    case EventMethods::SetRelay:
        return SetRelay(request.ReadInteger());
    case EventMethods::BecomeRelayReceiver:
        return BecomeRelayReceiver() ? 0 : -1;
    default:
        return -1;
    }
}

qint32 TServerEventObj::SetRelay(qint32 target)
{
    std::lock_guard guard(relayLock());
    if (target == -1) {
        std::lock_guard state(relayState_);
        relaying_ = false;
        relayTarget_.reset();
        return 0;
    }
    // Example: once object 5 relays on 7, 7 is marked as a receiver and its own SetRelay(5) ends
    // here with -1. Object 9 asking for 5 fails below, since 5 is relaying.
    if (target == Handle() || relayReceiver_)
        return -1;
    const auto objectRegister = Register();
    const auto receiver = objectRegister
        ? std::dynamic_pointer_cast<TServerEventObj>(objectRegister->FindObject(target))
        : nullptr;
    if (!receiver || receiver.get() == this || receiver->Relaying())
        return -1;
    // The receiver is marked before relaying_ is set, so no forwarded call reaches it unmarked.
    // The flag is atomic because Call reads it without a lock. Ending the relay leaves it set.
    receiver->relayReceiver_ = true;
    std::lock_guard state(relayState_);
    relaying_ = true;
    relayTarget_ = receiver;
    return 0;
}

bool TServerEventObj::Relaying() const
{
    std::lock_guard state(relayState_);
    return relaying_;
}

bool TServerEventObj::BecomeRelayReceiver()
{
    // This is the lock SetRelay holds, so the object cannot start relaying between the test and
    // the mark.
    std::lock_guard guard(relayLock());
    if (Relaying())
        return false;
    relayReceiver_ = true;
    return true;
}

qint32 TServerEventObj::Queue(TPacket& request)
{
    const qint32 id = request.ReadInteger();
    IPacket data = request.ReadView(0);
    {
        // This first look spares the filter for ids nobody subscribed here.
        std::lock_guard lock(lock_);
        if (!subscriptions_.count(id))
            return 0;
    }
    // The server's filter runs outside the lock.
    if (const auto objectRegister = Register(); objectRegister && !objectRegister->AllowEvent(SlotId(), id, *data))
        return 0;
    // The id is looked up afresh, since it may have been unsubscribed while the filter ran without
    // the lock.
    std::lock_guard lock(lock_);
    const auto found = subscriptions_.find(id);
    if (found == subscriptions_.end())
        return 0;
    // A full queue refuses the new event and keeps the older ones.
    if (found->second.size() >= QueueLimit)
        return -1;
    found->second.push_back(data->ToByteArray());
    return 0;
}

bool TServerEventObj::MoveEvents(std::deque<QByteArray>& queue, TPacket& reply)
{
    // The caller holds lock_. An event leaves the queue only after it was written, so one that
    // does not fit stays at the front and the order is kept. With room 20 and position 4, an
    // 8-byte event takes 12 bytes and ends at 16; a 1-byte event would then need 5 and stays
    // queued.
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
    // The answer is also -1 when the first event does not fit the room; it then remains queued.
    MoveEvents(found->second, *reply);
    return reply->GetPosition() == 0 ? -1 : 0;
}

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
