#pragma once
// Events of a server on the client: the event manager holds the client's
// event object on the server (class 0x40000000), subscribes the event ids
// that handlers ask for and delivers what the server queued for them.
//
// Subscribing a second handler to an id sends nothing; the first sends
// 8194, the removal of the last 8195, each answered by the server before
// Subscribe or Unsubscribe returns. When the manager serves a main client
// that waits for events on a connection of its own, subscriptions travel
// on the main connection through its relaying event object, so they do not
// wait behind a long event wait.
//
// ProcessEvents fetches the queued events (a time-out below 1 looks once,
// otherwise the server waits up to the time-out for one) and hands each
// event to every handler of its id in order, each time with the data
// rewound. Handlers run outside the manager's locks, so they may subscribe
// and unsubscribe; one marked for the main thread runs there (the caller
// waits for it). An exception of a handler is reported and the others
// still get the event.
//
// The event list of a reply: groups of int32 event id and entries of int32
// length n > 0 and n bytes; an integer of 0 or less ends a group, the end
// of the body ends the list. An entry that runs past the body ends the
// reading.
#include "foundation/ProtocolFrames.h"
#include "foundation/RemoteObject.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class IRemoteClient;
class TCustomRemoteClient;
class TPacket;

class IClientEventSubscriber {
public:
    virtual ~IClientEventSubscriber();
    // client: the client that received the event; data: the event's bytes,
    // positioned at their start.
    virtual void HandleEvent(IRemoteClient& client, qint32 eventId, TPacket& data) = 0;
};
using ClientEventSubscriberPtr = std::shared_ptr<IClientEventSubscriber>;
using EventHandlerFunction = std::function<void(IRemoteClient& client, qint32 eventId, TPacket& data)>;
// A subscriber that calls the function.
ClientEventSubscriberPtr MakeEventSubscriber(EventHandlerFunction handler);

class IClientEventManager {
public:
    virtual ~IClientEventManager();
    virtual void Subscribe(qint32 eventId, ClientEventSubscriberPtr subscriber, bool mainThread) = 0;
    // Removes the subscriber's first entry for the id.
    virtual void Unsubscribe(qint32 eventId, const IClientEventSubscriber* subscriber) = 0;
    virtual void ProcessEvents(int timeoutMs) = 0;
    virtual bool HasSubscriptions() const = 0;
    // Subscribed event ids.
    virtual int Count() const = 0;
};

struct TEventSubscriber {
    ClientEventSubscriberPtr Handler;
    bool MainThread = false;
};

// The subscribers of one event id, in subscription order.
struct TEventClassSubscribers {
    qint32 EventId = 0;
    std::vector<TEventSubscriber> Entries;
};

class TClientEventManager : public TCustomRemoteObj, public IClientEventManager {
public:
    // The room offered for the event list.
    static constexpr qint32 EventReplySize = 16384;

    // eventClient holds the event object; mainClient, when it differs,
    // carries the subscriptions. Neither is kept alive by the manager.
    TClientEventManager(const std::shared_ptr<IRemoteClient>& eventClient,
                        const std::shared_ptr<TCustomRemoteClient>& mainClient);

    void Subscribe(qint32 eventId, ClientEventSubscriberPtr subscriber, bool mainThread) override;
    void Unsubscribe(qint32 eventId, const IClientEventSubscriber* subscriber) override;
    void ProcessEvents(int timeoutMs) override;
    bool HasSubscriptions() const override;
    int Count() const override;

    // Delivers an event list (a reply of the event wait) to the handlers.
    void DeliverEvents(IRemoteClient& client, TPacket& events);

protected:
    // After the event object exists, every subscribed id is subscribed on
    // it again.
    void CreateRemote(const TPacket* args) override;

private:
    void CheckConnection() const;
    void SendSubscription(qint32 method, qint32 eventId);
    std::vector<TEventSubscriber> Subscribers(qint32 eventId) const;
    static void CallSubscriber(const TEventSubscriber& subscriber, IRemoteClient& client, qint32 eventId,
                               TPacket& data);

    std::weak_ptr<TCustomRemoteClient> main_;
    // Orders the subscribe and unsubscribe requests as the index changes.
    std::mutex subscriptionLock_;
    mutable std::shared_mutex indexLock_;
    std::map<qint32, TEventClassSubscribers> subscriptions_;
};

// The event manager of a client; empty without an event client. mainClient
// is the client the events are for when it differs from eventClient.
std::shared_ptr<TClientEventManager> CreateClientEventManager(const std::shared_ptr<IRemoteClient>& eventClient,
                                                              const std::shared_ptr<TCustomRemoteClient>& mainClient);
