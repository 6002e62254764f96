/*
 * Keeps a map from event id to handlers in step with an event object on the server, and passes
 * fetched events to those handlers. Subscribe and Unsubscribe change the map first and then send a
 * request only if an id gained its first entry or lost its last, while CreateRemote replays the
 * map onto a newly made event object. ProcessEvents fetches a reply, DeliverEvents parses it and
 * CallSubscriber picks the thread. subscriptionLock_ spans a map change and its request;
 * indexLock_ guards the map alone and is held neither across a request nor while a handler runs.
 */
#include "foundation/ClientEventManager.h"

#include "foundation/Diagnostics.h"
#include "foundation/ExThread.h"
#include "foundation/Packet.h"
#include "foundation/RemoteClient.h"

#include <algorithm>

namespace {

class TFunctionSubscriber : public IClientEventSubscriber {
public:
    explicit TFunctionSubscriber(EventHandlerFunction handler) : handler_(std::move(handler)) {}
    void HandleEvent(IRemoteClient& client, qint32 eventId, TPacket& data) override { handler_(client, eventId, data); }

private:
    EventHandlerFunction handler_;
};

} // namespace

IClientEventSubscriber::~IClientEventSubscriber() = default;
IClientEventManager::~IClientEventManager() = default;

ClientEventSubscriberPtr MakeEventSubscriber(EventHandlerFunction handler)
{
    return std::make_shared<TFunctionSubscriber>(std::move(handler));
}

TClientEventManager::TClientEventManager(const std::shared_ptr<IRemoteClient>& eventClient,
                                         const std::shared_ptr<TCustomRemoteClient>& mainClient)
    : TCustomRemoteObj(HeldByClient{}, eventClient, EventObjectClassId), main_(mainClient)
{
    if (eventClient && (eventClient->Connected() || eventClient->GetAutoReconnect()))
        Open();
    else
        OpenAtConnect(); // the event client's next connect makes it
}

void TClientEventManager::CreateRemote(const TPacket* args)
{
    // The base call comes first, because the subscriptions below are addressed to the handle of
    // the object it makes.
    TCustomRemoteObj::CreateRemote(args);
    std::vector<qint32> ids;
    {
        // The ids are copied so that indexLock_ is free again before the calls, each of which
        // waits for the server.
        std::shared_lock lock(indexLock_);
        for (const auto& entry : subscriptions_)
            ids.push_back(entry.first);
    }
    // On the event object's own connection, which is the one being set up.
    const auto client = Client();
    const qint32 handle = GetHandle();
    // Runs from the highest id to the lowest, since the map is sorted: ids 3, 5 and 9 go out as 9,
    // 5, 3.
    for (auto id = ids.rbegin(); client && id != ids.rend(); ++id) {
        // Hides the parameter of the same name, which only the base call needs.
        TPacket args;
        args.WriteInteger(*id);
        TPacket answered(0);
        client->CallObject(handle, EventMethods::Subscribe, &answered, &args);
    }
}

void TClientEventManager::SendSubscription(qint32 method, qint32 eventId)
{
    TPacket args;
    args.WriteInteger(eventId);
    // Answered (with nothing): once it returns, the server has it, and an
    // event published after that is not missed.
    TPacket answered(0);
    // lock() keeps the main client alive for the length of the call. If it is gone, or its relay
    // handle is 0, the request goes over the event object's own connection instead.
    if (const auto main = main_.lock()) {
        const qint32 relay = main->MainEventHandle();
        if (relay != 0) {
            main->CallObject(relay, method, &answered, &args);
            return;
        }
    }
    // No object yet: it subscribes every id when it is made.
    const qint32 handle = GetHandle();
    if (const auto client = Client(); client && handle != 0)
        client->CallObject(handle, method, &answered, &args);
}

void TClientEventManager::CheckConnection() const
{
    // A client that reconnects by itself connects here, which makes the
    // event object and subscribes what is subscribed by then.
    if (const auto client = Client())
        client->CheckConnection();
}

void TClientEventManager::Subscribe(qint32 eventId, ClientEventSubscriberPtr subscriber, bool mainThread)
{
    if (!subscriber)
        return;
    // Comes before the id enters the map: an event object made during this call then does not
    // subscribe the new id, and the request below is the one that does.
    CheckConnection();
    // Held until the request is answered, so that a Subscribe and an Unsubscribe of one id on two
    // threads reach the server in the order in which they changed the map. Where both locks are
    // taken, this one comes before indexLock_.
    std::lock_guard order(subscriptionLock_);
    bool first;
    {
        std::unique_lock lock(indexLock_);
        auto [entry, created] = subscriptions_.try_emplace(eventId);
        first = created;
        entry->second.EventId = eventId;
        // Duplicates are not filtered: a subscriber added twice to an id is called twice for each
        // event and takes two Unsubscribe calls to remove.
        entry->second.Entries.push_back({std::move(subscriber), mainThread});
    }
    if (first)
        SendSubscription(EventMethods::Subscribe, eventId);
}

void TClientEventManager::Unsubscribe(qint32 eventId, const IClientEventSubscriber* subscriber)
{
    CheckConnection();
    std::lock_guard order(subscriptionLock_);
    TEventSubscriber removed; // released outside the lock
    bool last = false;
    {
        std::unique_lock lock(indexLock_);
        const auto found = subscriptions_.find(eventId);
        if (found == subscriptions_.end())
            return;
        auto& entries = found->second.Entries;
        // The pointer is compared and not dereferenced. An unknown id or subscriber ends the call
        // without a request.
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const TEventSubscriber& e) { return e.Handler.get() == subscriber; });
        if (entry == entries.end())
            return;
        removed = std::move(*entry);
        entries.erase(entry);
        // An id stays in the map only while it has entries. Subscribe relies on this to recognise
        // a first handler, and HasSubscriptions and Count rely on it to look at the map's size
        // alone.
        if (entries.empty()) {
            subscriptions_.erase(found);
            last = true;
        }
    }
    if (last)
        SendSubscription(EventMethods::Unsubscribe, eventId);
}

bool TClientEventManager::HasSubscriptions() const
{
    std::shared_lock lock(indexLock_);
    return !subscriptions_.empty();
}

int TClientEventManager::Count() const
{
    std::shared_lock lock(indexLock_);
    return int(subscriptions_.size());
}

// Returns a copy, whose shared pointers keep the handlers alive during delivery even if one of
// them is unsubscribed meanwhile.
std::vector<TEventSubscriber> TClientEventManager::Subscribers(qint32 eventId) const
{
    std::shared_lock lock(indexLock_);
    const auto found = subscriptions_.find(eventId);
    return found != subscriptions_.end() ? found->second.Entries : std::vector<TEventSubscriber>{};
}

void TClientEventManager::ProcessEvents(int timeoutMs)
{
    CheckConnection();
    const auto client = Client();
    const qint32 handle = GetHandle();
    if (!client || handle == 0 || !HasSubscriptions() || !client->Connected())
        return;
    TPacket reply(EventReplySize);
    qint32 result;
    if (timeoutMs < 1) {
        result = client->CallObject(handle, EventMethods::ReadAll, &reply, nullptr);
    } else {
        TPacket wait;
        wait.WriteInteger(timeoutMs);
        // The wait request carries the time-out first and the event object's handle second.
        wait.WriteInteger(handle);
        result = client->SendRequest(RequestCodes::WaitForEvents, &wait, &reply);
    }
    if (result == ResultCodes::Ok)
        DeliverEvents(*client, reply);
}

void TClientEventManager::DeliverEvents(IRemoteClient& client, TPacket& events)
{
    events.Rewind();
    while (events.HasBytes(4)) {
        const qint32 eventId = events.ReadInteger();
        // Looked up once for each group, so a subscription changed by a handler counts from the
        // next group on. With no subscribers the entries are still walked, to reach the next event
        // id. As an example, the integers 7 and 2, two bytes, the integers 0, 9 and 1, and one
        // byte give event 7 with two bytes and event 9 with one.
        const std::vector<TEventSubscriber> subscribers = Subscribers(eventId);
        for (;;) {
            if (!events.HasBytes(4))
                return; // the last group may end with the body
            const qint32 length = events.ReadInteger();
            if (length <= 0)
                break;
            if (!events.HasBytes(length))
                return; // an entry longer than what came: nothing after it can be trusted
            // Each entry gets a packet of its own, so however far a handler reads, the position in
            // the event list does not move.
            const IPacket data =
                PacketFromBytes(QByteArrayView(events.Memory() + events.GetPosition(), qsizetype(length)));
            events.SetPosition(events.GetPosition() + length);
            for (const TEventSubscriber& subscriber : subscribers) {
                data->Rewind();
                CallSubscriber(subscriber, client, eventId, *data);
            }
        }
    }
}

void TClientEventManager::CallSubscriber(const TEventSubscriber& subscriber, IRemoteClient& client, qint32 eventId,
                                         TPacket& data)
{
    const auto call = [&] { subscriber.Handler->HandleEvent(client, eventId, data); };
    // On the main thread already, a handler marked for it is called directly below. The lambda
    // captures by reference, which holds because ExSynchronize returns only after the call.
    if (subscriber.MainThread && !IsMainThread()) {
        ExSynchronize(call); // reports what the handler raises
        return;
    }
    try {
        call();
    } catch (const std::exception& e) {
        ReportBackgroundError(BackgroundErrorSource::ThreadRun, e);
    } catch (...) {
        ReportUnknownBackgroundError(BackgroundErrorSource::ThreadRun);
    }
}

std::shared_ptr<TClientEventManager> CreateClientEventManager(const std::shared_ptr<IRemoteClient>& eventClient,
                                                              const std::shared_ptr<TCustomRemoteClient>& mainClient)
{
    if (!eventClient)
        return nullptr;
    return std::make_shared<TClientEventManager>(eventClient, mainClient);
}
