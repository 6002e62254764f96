/*
 * Wraps one session with automatic reconnection, a list of object proxies and a login token, and
 * adds event delivery on top. Requests pass through the session, whose before-request hook calls
 * CheckConnection, which may lead to Connect; that clears the login, opens the session, runs the
 * connect handler and then re-creates the proxies. The session's client lock serializes
 * connecting, while lock_ and eventsLock_ guard plain fields and are released before handlers or
 * proxies are called. With an event connection, a second client is connected after the main one
 * and a receiver thread fetches events through the shared event manager.
 */
#include "foundation/RemoteClient.h"

#include "foundation/Diagnostics.h"
#include "foundation/ExThread.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/Packet.h"
#include "foundation/RemoteObject.h"

#include <algorithm>

IRemoteClient::~IRemoteClient() = default;

// ---------------------------------------------------------------------------
// TBaseRemoteClient

TBaseRemoteClient::TBaseRemoteClient(const QString& host, int timeoutMs, const QByteArray& hello, const QString& port)
{
    if (hello.isEmpty())
        throw Exception(QStringLiteral("Empty Hello String not allowed!"));
    if (timeoutMs != 0)
        session_.SetTimeout(timeoutMs);
    session_.SetHost(host);
    session_.SetPort(port);
    session_.SetHello(hello);
    // These callbacks hold a bare pointer to this client, which is why the destructor clears them
    // before the session goes.
    session_.Channel().SetOnError([this](int socket, int error) { DoError(socket, error); });
    session_.Channel().SetOnDisconnect([this] { DoDisconnected(); });
    session_.SetBeforeRequest([this] { CheckConnection(); });
}

TBaseRemoteClient::~TBaseRemoteClient()
{
    // The session closes its socket; proxies are gone (they hold the client).
    session_.SetBeforeRequest({});
    session_.Channel().SetOnError({});
    session_.Channel().SetOnDisconnect({});
}

void TBaseRemoteClient::DoError(int socket, int error)
{
    // The handler is copied and called without lock_, which is not recursive: a handler that calls
    // SetOnError or LoginTokenText would otherwise deadlock.
    ErrorHandler handler;
    {
        std::lock_guard guard(lock_);
        handler = onError_;
    }
    if (handler)
        handler(socket, error);
}

void TBaseRemoteClient::SetOnError(ErrorHandler handler)
{
    std::lock_guard guard(lock_);
    onError_ = std::move(handler);
}

void TBaseRemoteClient::DoDisconnected() {}

IRemoteRequestPtr TBaseRemoteClient::NewRequest(qint32 handle, qint32 codeOrMethod, qint32 replySize)
{
    // The request gets an owning pointer to the client. shared_from_this throws std::bad_weak_ptr
    // when no shared_ptr holds the client, so one on the stack cannot make requests this way.
    return std::make_shared<TRemoteRequest>(shared_from_this(), handle, codeOrMethod, replySize);
}

IAsyncRemoteRequestPtr TBaseRemoteClient::NewAsyncRequest(qint32 handle, qint32 codeOrMethod, qint32 replySize)
{
    return std::make_shared<TAsyncRemoteRequest>(shared_from_this(), handle, codeOrMethod, replySize);
}

qint32 TBaseRemoteClient::SendRequest(quint16 code, const TPacket* body, TPacket* reply)
{
    return session_.SendRequest(code, body, reply);
}

qint32 TBaseRemoteClient::CreateObject(qint32 classId, const TPacket* args, qint32& handle)
{
    return session_.CreateObject(classId, args, handle);
}

qint32 TBaseRemoteClient::CallObject(qint32 handle, qint32 method, TPacket* reply, const TPacket* args)
{
    return session_.CallObject(handle, method, reply, args);
}

qint32 TBaseRemoteClient::ReleaseObject(qint32 handle) { return session_.ReleaseObject(handle); }

namespace {
// Set while a release must not reconnect (CheckConnection runs before
// every request).
thread_local bool releasing = false;
} // namespace

void TBaseRemoteClient::ReleaseObjectOf(qint32 handle, quint64 connectionId)
{
    if (handle == 0)
        return;
    // Connect holds the session lock from start to end, so the connection
    // cannot change between the test and the request.
    TXLocker lock(session_.ClientLock());
    // A handle means something only on the connection that made it. One made on connection 3 is
    // dropped silently once connectionId_ is 4, since there the same number could name another
    // object.
    if (connectionId != connectionId_ || !session_.Connected())
        return;
    releasing = true;
    try {
        session_.ReleaseObject(handle);
    } catch (...) {
        // Left set, the flag would stop CheckConnection from ever reconnecting on this thread
        // again.
        releasing = false;
        throw;
    }
    releasing = false;
}

bool TBaseRemoteClient::TakeLock(const QString& name) { return session_.TakeLock(name); }

QString TBaseRemoteClient::GetLockOwner(const QString& name) { return session_.GetLockOwner(name); }

void TBaseRemoteClient::ReleaseLock(const QString& name) { session_.ReleaseLock(name); }

qint32 TBaseRemoteClient::Login(const QString& user, const QString& password, QString& text)
{
    // Reconnects first if that is due; without a connection the result is Failed and text stays as
    // the caller passed it. On Ok, text holds the token that is kept.
    CheckConnection();
    const qint32 result = Connected() ? session_.Login(user, password, text) : ResultCodes::Failed;
    if (result == ResultCodes::Ok) {
        std::lock_guard guard(lock_);
        loginToken_ = text;
    }
    return result;
}

qint32 TBaseRemoteClient::LoginToken(const QString& token)
{
    CheckConnection();
    const qint32 result = session_.LoginToken(token);
    if (result == ResultCodes::Ok) {
        std::lock_guard guard(lock_);
        loginToken_ = token;
    }
    return result;
}

QString TBaseRemoteClient::LoginTokenText() const
{
    std::lock_guard guard(lock_);
    return loginToken_;
}

void TBaseRemoteClient::ClearLogin()
{
    std::lock_guard guard(lock_);
    loginToken_.clear();
}

void TBaseRemoteClient::AfterConnect(bool& ok) { ok = true; }

bool TBaseRemoteClient::SetAddress(const QString& host, const QString& port)
{
    // A new address is a new connection: hello, key agreement and proxies
    // as after any connect.
    Disconnect(false);
    session_.SetHost(host);
    session_.SetPort(port);
    Connect();
    return Connected();
}

bool TBaseRemoteClient::Connect()
{
    // Connect can be reached again from within itself, as the connect handler and Recreate may
    // send requests. The flag makes such a call, or one from another thread, return the present
    // state instead of connecting twice; CheckConnection tests it too.
    if (connecting_.exchange(true))
        return session_.Connected();
    bool connected = false;
    try {
        TXLocker lock(session_.ClientLock());
        // Stamps the attempt on success, failure and exception alike. As it is declared after the
        // lock, it runs before the lock is released, so a thread waiting in CheckConnection
        // already sees the new time. The interval of 300,000 ms thus counts from the end of an
        // attempt, not from its start.
        struct Finish {
            TBaseRemoteClient& client;
            ~Finish()
            {
                std::lock_guard guard(client.lock_);
                client.attempted_ = true;
                client.lastAttempt_ = platform::ticks::now();
            }
        } finish{*this};

        // Virtual: in TCustomRemoteClient this also drops the event connection, which was logged
        // in with the old token.
        ClearLogin();
        try {
            session_.Connect();
        } catch (const Exception& e) {
            DebugOutput(QStringLiteral("Connect: %1").arg(e.message()));
        }
        if (session_.Connected()) {
            // Starts at 0, so the first successful connect is number 1. A failed connect leaves it
            // alone, but one that AfterConnect turns down has already used up a number.
            ++connectionId_;
            bool ok = true;
            AfterConnect(ok);
            if (ok) {
                // Runs before the proxies are re-created, so a login made in the handler comes
                // before their server objects are requested.
                ConnectHandler handler = GetOnConnect();
                if (handler)
                    handler(*this);
                // Every proxy gets its server object again; one that cannot
                // stays without (its calls fail) and the others go on.
                for (const auto& proxy : Proxies()) {
                    try {
                        proxy->Recreate();
                    } catch (const std::exception& e) {
                        DebugOutput(QStringLiteral("Recreate: %1").arg(ExceptionMessage(e)));
                    }
                }
            } else {
                session_.Channel().Close();
            }
        }
        // Asked again, because AfterConnect, the handler or a failing proxy may have lost the
        // connection since.
        connected = session_.Connected();
    } catch (...) {
        connecting_ = false;
        throw;
    }
    connecting_ = false;
    return connected;
}

void TBaseRemoteClient::Disconnect(bool)
{
    // A request that waits on another thread gives up at once.
    session_.Interrupt();
    session_.Disconnect();
    // Detached only once the session is down. Proxies() hands out owning pointers, so none can be
    // destroyed during the loop.
    for (const auto& proxy : Proxies())
        proxy->Detach();
}

bool TBaseRemoteClient::Connected()
{
    if (!session_.Connected())
        return false;
    TXCriticalSection& lock = session_.ClientLock();
    // Does not wait: when another thread holds the session, its last known state is the answer and
    // no probe is sent.
    if (!lock.TryEnter(0))
        return session_.Connected(); // a request runs: it finds out soon enough
    bool alive;
    try {
        alive = session_.ProbeAlive();
        // Virtual, so a dead main connection also resets the event fields of TCustomRemoteClient.
        if (!alive)
            Disconnect(false);
    } catch (...) {
        lock.Leave();
        throw;
    }
    lock.Leave();
    return alive;
}

bool TBaseRemoteClient::ReconnectDue() const
{
    std::lock_guard guard(lock_);
    // attempted_ is needed because a lastAttempt_ of 0 cannot tell "no attempt yet" from a real
    // tick.
    return !attempted_ || platform::ticks::hasElapsed(lastAttempt_, ReconnectInterval);
}

void TBaseRemoteClient::CheckConnection()
{
    // The flags come first because Connected() may probe the server. The releasing test keeps
    // ReleaseObjectOf from opening a new connection just to release an object of the old one.
    if (releasing || !autoReconnect_ || connecting_ || Connected() || !ReconnectDue())
        return;
    // Another thread may have connected meanwhile; Connect holds this lock
    // from start to end.
    TXLocker lock(session_.ClientLock());
    if (connecting_ || session_.Connected() || !ReconnectDue())
        return;
    Connect();
}

void TBaseRemoteClient::RegisterObject(IRemoteObject* proxy)
{
    if (!proxy)
        return;
    std::lock_guard guard(lock_);
    proxies_.push_back(proxy);
}

void TBaseRemoteClient::UnregisterObject(IRemoteObject* proxy)
{
    std::lock_guard guard(lock_);
    // Removes one entry only; a proxy registered twice stays listed until it is unregistered
    // twice. An unknown pointer is ignored.
    const auto found = std::find(proxies_.begin(), proxies_.end(), proxy);
    if (found != proxies_.end())
        proxies_.erase(found);
}

int TBaseRemoteClient::RegisteredCount() const
{
    std::lock_guard guard(lock_);
    return int(proxies_.size());
}

std::vector<std::shared_ptr<IRemoteObject>> TBaseRemoteClient::Proxies() const
{
    // A proxy being destroyed cannot be locked any more; its destructor
    // waits for this lock to unregister, so the pointer stays valid here.
    std::vector<std::shared_ptr<IRemoteObject>> alive;
    std::lock_guard guard(lock_);
    alive.reserve(proxies_.size());
    for (IRemoteObject* proxy : proxies_)
        if (auto held = proxy->weak_from_this().lock())
            alive.push_back(std::move(held));
    return alive;
}

IRemoteClient::ConnectHandler TBaseRemoteClient::GetOnConnect() const
{
    std::lock_guard guard(lock_);
    return onConnect_;
}

IRemoteClient& TBaseRemoteClient::SetOnConnect(ConnectHandler handler)
{
    std::lock_guard guard(lock_);
    onConnect_ = std::move(handler);
    return *this;
}

// ---------------------------------------------------------------------------
// TCustomRemoteClient

TCustomRemoteClient::TCustomRemoteClient(const QString& host, bool usesEventConnection, int timeoutMs,
                                         const QByteArray& hello, const QString& port)
    : TBaseRemoteClient(host, timeoutMs, hello, port), usesEventConnection_(usesEventConnection)
{
}

// The receiver thread runs on a bare pointer to this client, so it has to end before the members
// are destroyed.
TCustomRemoteClient::~TCustomRemoteClient() { StopEvents(); }

qint32 TCustomRemoteClient::MainEventHandle() const
{
    std::lock_guard guard(eventsLock_);
    return mainEventHandle_;
}

std::shared_ptr<TClientEventManager> TCustomRemoteClient::EventManager() const
{
    std::lock_guard guard(eventsLock_);
    return eventManager_;
}

std::shared_ptr<TEventReceiverClient> TCustomRemoteClient::EventClient() const
{
    std::lock_guard guard(eventsLock_);
    return eventClient_;
}

bool TCustomRemoteClient::Connect()
{
    // Held across both connects, so no other thread can start a request on the main session in
    // between. The client lock is taken before eventsLock_ here, and new code should keep that
    // order.
    TXLocker lock(Session().ClientLock()); // the event connection follows this one
    {
        std::lock_guard guard(eventsLock_);
        // The handle belonged to the previous connection.
        mainEventHandle_ = 0;
    }
    const bool connected = TBaseRemoteClient::Connect();
    {
        std::lock_guard guard(eventsLock_);
        // Set even when connecting failed; StartEventConnection clears it once there is an event
        // client to connect.
        eventConnectionPending_ = true;
    }
    if (connected)
        StartEventConnection();
    return connected;
}

void TCustomRemoteClient::Disconnect(bool final)
{
    {
        std::lock_guard guard(eventsLock_);
        eventConnectionPending_ = false;
        mainEventHandle_ = 0;
    }
    TBaseRemoteClient::Disconnect(final);
    if (final)
        StopEvents();
}

void TCustomRemoteClient::StopEvents()
{
    std::shared_ptr<TExThread> receiver;
    std::shared_ptr<TClientEventManager> manager;
    std::shared_ptr<TEventReceiverClient> events;
    {
        std::lock_guard guard(eventsLock_);
        // Moved out under the lock, so the receiver finds empty pointers on its next round and a
        // second call finds nothing left to stop. That makes a final Disconnect followed by the
        // destructor harmless.
        receiver = std::move(receiver_);
        manager = std::move(eventManager_);
        events = std::move(eventClient_);
        eventConnectionPending_ = false;
        mainEventHandle_ = 0;
    }
    // Terminate comes before Set: a thread woken by the event goes straight to testing Terminated
    // and must find it true.
    if (receiver)
        receiver->Terminate();
    stopReceiver_.Set();
    // Disconnecting first ends a wait in progress and detaches the manager,
    // so dropping it sends nothing.
    if (events)
        events->Disconnect(true);
    else if (manager)
        manager->Detach();
    if (manager && !events)
        UnregisterObject(manager.get()); // it cannot reach this client while it is being destroyed
    manager.reset();
    // The last reference may be dropped on the receiver thread itself, which would then wait for
    // its own end.
    if (receiver && receiver.get() != CurrentExThread())
        receiver->WaitFor();
    receiver.reset();
    // Cleared so that a receiver created later pauses normally between its rounds.
    stopReceiver_.Reset();
}

void TCustomRemoteClient::ClearLogin()
{
    TBaseRemoteClient::ClearLogin();
    if (const auto events = EventClient(); events && events->Session().Connected())
        events->Disconnect(false);
}

void TCustomRemoteClient::RefreshEventLogin()
{
    const auto events = EventClient();
    const QString token = LoginTokenText();
    if (events && !token.isEmpty())
        events->LoginToken(token);
}

std::shared_ptr<IRemoteClient> TCustomRemoteClient::EnsureEventClient()
{
    // Without a second connection this client serves as its own event client, and no thread is
    // started.
    if (!usesEventConnection_)
        return std::dynamic_pointer_cast<IRemoteClient>(shared_from_this());
    std::lock_guard guard(eventsLock_);
    if (!eventClient_) {
        eventClient_ = std::make_shared<TEventReceiverClient>(*this);
        eventClient_->SetAutoReconnect(false);
        receiver_ = TExThread::Create<TExThread>(true, QStringLiteral("Client Event Receiver"));
        receiver_->SetRunMethod([this](TExThread& thread) { RunReceiver(thread); });
        // The run method is set before the thread starts. RunReceiver first takes eventsLock_,
        // still held here, so it cannot look at the fields until they are all stored.
        receiver_->Resume();
    }
    return eventClient_;
}

std::shared_ptr<TClientEventManager> TCustomRemoteClient::EnsureEventManager()
{
    if (auto manager = EventManager())
        return manager;
    // Under the session lock, as Connect starts the event connection.
    TXLocker lock(Session().ClientLock());
    // Tested again because another thread may have made the manager while this one waited for the
    // lock.
    if (auto manager = EventManager())
        return manager;
    const auto eventClient = EnsureEventClient();
    auto self = std::dynamic_pointer_cast<TCustomRemoteClient>(shared_from_this());
    auto manager = CreateClientEventManager(eventClient, usesEventConnection_ ? self : nullptr);
    {
        std::lock_guard guard(eventsLock_);
        // Has to be stored before StartEventConnection runs, which copies eventManager_ and sets
        // up no relay without one.
        eventManager_ = manager;
    }
    if (usesEventConnection_ && Session().Connected())
        StartEventConnection();
    return manager;
}

void TCustomRemoteClient::StartEventConnection()
{
    TXLocker lock(Session().ClientLock());
    std::shared_ptr<TEventReceiverClient> events;
    std::shared_ptr<TClientEventManager> manager;
    {
        std::lock_guard guard(eventsLock_);
        // With no event client yet, the pending mark stays. A program that connects first and
        // subscribes later gets here twice: Connect leaves the mark set, and the first Subscribe
        // creates the client and uses it.
        if (!eventConnectionPending_ || !eventClient_)
            return;
        eventConnectionPending_ = false;
        events = eventClient_;
        manager = eventManager_;
    }
    // Connecting re-creates the event client's proxies. A manager still at handle 0 has no server
    // object to relay to.
    if (!events->Connect() || !manager || manager->GetHandle() == 0)
        return;
    // The main connection's events reach the event connection through an
    // event object of the main connection that relays to the manager's.
    qint32 relay = 0;
    if (CreateObject(EventObjectClassId, nullptr, relay) != ResultCodes::Ok || relay == 0)
        return;
    TPacket target;
    // This handle belongs to the event connection, while the call below goes over the main one.
    target.WriteInteger(manager->GetHandle());
    TPacket answer(4);
    if (CallObject(relay, EventMethods::SetRelay, &answer, &target) != ResultCodes::Ok) {
        ReleaseObject(relay);
        return;
    }
    std::lock_guard guard(eventsLock_);
    // Published only once the relay is in place, so a nonzero MainEventHandle means that SetRelay
    // succeeded.
    mainEventHandle_ = relay;
}

void TCustomRemoteClient::RunReceiver(TExThread& thread)
{
    // Each round takes fresh references, so a manager or subscription added later is noticed after
    // a pause of at most 250 ms, unless a wait is in progress.
    while (!thread.Terminated()) {
        std::shared_ptr<TClientEventManager> manager;
        std::shared_ptr<TEventReceiverClient> events;
        {
            std::lock_guard guard(eventsLock_);
            manager = eventManager_;
            events = eventClient_;
        }
        if (manager && events && manager->HasSubscriptions() && events->Connected()) {
            try {
                manager->ProcessEvents(ReceiverWaitMs);
            } catch (...) {
                // a failed wait is tried again
            }
        }
        // Dropped before the pause, so this thread does not keep the manager or the event client
        // alive while idle.
        manager.reset();
        events.reset();
        // Also spaces out retries after a failed wait; StopEvents sets the event to cut the pause
        // short.
        stopReceiver_.Wait(250);
    }
}

void TCustomRemoteClient::Subscribe(qint32 eventId, ClientEventSubscriberPtr subscriber, bool mainThread)
{
    EnsureEventManager()->Subscribe(eventId, std::move(subscriber), mainThread);
}

void TCustomRemoteClient::Unsubscribe(qint32 eventId, const IClientEventSubscriber* subscriber)
{
    // Does not create a manager: without one there are no subscriptions to remove.
    if (const auto manager = EventManager())
        manager->Unsubscribe(eventId, subscriber);
}

void TCustomRemoteClient::ProcessEvents(int timeoutMs)
{
    // Creates the manager even when the receiver thread does the fetching, so this call alone is
    // enough to start the event connection.
    const auto manager = EnsureEventManager();
    if (!usesEventConnection_)
        manager->ProcessEvents(timeoutMs);
}

bool TCustomRemoteClient::EventConnectionActive()
{
    const auto events = EventClient();
    return events && events->Connected();
}

bool TCustomRemoteClient::IsBusy()
{
    const TXCriticalSection& lock = Session().ClientLock();
    // Looks at the lock without taking it, so the answer may be outdated at once. A request of the
    // calling thread itself does not count as busy.
    return Session().Connected() && lock.IsLocked() && lock.OwnerThreadId() != CurrentThreadId();
}

// ---------------------------------------------------------------------------
// TEventReceiverClient

TEventReceiverClient::TEventReceiverClient(TCustomRemoteClient& main)
    : TBaseRemoteClient(main.Session().Host(), Timeout, main.Session().Hello(), main.Session().Port()), main_(main)
{
}

void TEventReceiverClient::AfterConnect(bool& ok)
{
    ok = true;
    // Runs before Connect re-creates the proxies, so the token is presented before the manager's
    // server object is requested. Without a token, no login is sent.
    main_.RefreshEventLogin();
}
