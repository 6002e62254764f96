#pragma once
// The remote client: what programs hold when they talk to a server of the
// suite's protocol. It wraps one client session (CustomClient.h) and adds
// the registry of remote object proxies (detached at every disconnect,
// re-created after every connect), the login token, reconnection, and
// events -- optionally over a second connection that does nothing but wait
// for them.
//
// Reconnection: before every request (the session's BeforeRequest) the
// client checks its connection; when it is lost and AutoReconnect is on,
// it connects again, but at most once every five minutes. An explicit
// Connect tries at once.
//
// Events (TCustomRemoteClient): without an event connection the client is
// its own event client and the program fetches events with ProcessEvents.
// With one, a TEventReceiverClient waits for them on the thread "Client
// Event Receiver", and the main connection's own event object relays the
// events of the main session to it.
//
// Clients are held by std::shared_ptr (make them with std::make_shared).
// Any thread may use one.
#include "foundation/ClientEventManager.h"
#include "foundation/CustomClient.h"
#include "foundation/RemoteRequest.h"
#include "foundation/ThreadEvent.h"
#include "platform/Ticks.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IRemoteObject;
class TExThread;
class TPacket;

class IRemoteClient {
public:
    using ConnectHandler = std::function<void(IRemoteClient& client)>;

    virtual ~IRemoteClient();

    // Request objects on this client's session (RemoteRequest.h): a method
    // call for a handle, a plain request without one; replySize < 0: none.
    virtual IRemoteRequestPtr NewRequest(qint32 handle, qint32 codeOrMethod, qint32 replySize) = 0;
    virtual IAsyncRemoteRequestPtr NewAsyncRequest(qint32 handle, qint32 codeOrMethod, qint32 replySize) = 0;

    // The session's requests (CustomClient.h).
    virtual qint32 SendRequest(quint16 code, const TPacket* body, TPacket* reply) = 0;
    virtual qint32 CreateObject(qint32 classId, const TPacket* args, qint32& handle) = 0;
    virtual qint32 CallObject(qint32 handle, qint32 method, TPacket* reply, const TPacket* args) = 0;
    virtual qint32 ReleaseObject(qint32 handle) = 0;
    // Changes with every connect: handles belong to one connection.
    virtual quint64 ConnectionId() const = 0;
    // Releases an object made on that connection, if it is still the one;
    // never reconnects (the server dropped the object with its connection).
    virtual void ReleaseObjectOf(qint32 handle, quint64 connectionId) = 0;
    virtual bool TakeLock(const QString& name) = 0;
    virtual QString GetLockOwner(const QString& name) = 0;
    virtual void ReleaseLock(const QString& name) = 0;
    // A result of 0 keeps the text (or the token) as the login token.
    virtual qint32 Login(const QString& user, const QString& password, QString& text) = 0;
    virtual qint32 LoginToken(const QString& token) = 0;

    // Disconnects, takes the new address and connects afresh; true when
    // connected.
    virtual bool SetAddress(const QString& host, const QString& port) = 0;
    // True when connected (hello sent, proxies re-created).
    virtual bool Connect() = 0;
    // final: the client is done (its event machinery stops as well).
    virtual void Disconnect(bool final = false) = 0;
    // Probes the connection when no request is running; a dead one is
    // disconnected.
    virtual bool Connected() = 0;

    virtual bool GetRaiseErrors() const = 0;
    virtual bool GetRaiseServerExceptions() const = 0;
    virtual void SetRaiseErrors(bool on) = 0;
    virtual void SetRaiseServerExceptions(bool on) = 0;
    virtual bool GetAutoReconnect() const = 0;
    virtual void SetAutoReconnect(bool on) = 0;

    // Proxies register themselves (RemoteObject.h); the list does not keep
    // them alive.
    virtual void RegisterObject(IRemoteObject* proxy) = 0;
    virtual void UnregisterObject(IRemoteObject* proxy) = 0;

    // Reconnects when the connection is lost, AutoReconnect is on and five
    // minutes have passed since the last attempt (or none was made).
    virtual void CheckConnection() = 0;

    virtual ConnectHandler GetOnConnect() const = 0;
    virtual IRemoteClient& SetOnConnect(ConnectHandler handler) = 0;
};

class IRemoteClientEx : public virtual IRemoteClient {
public:
    virtual void Subscribe(qint32 eventId, ClientEventSubscriberPtr subscriber, bool mainThread = false) = 0;
    virtual void Unsubscribe(qint32 eventId, const IClientEventSubscriber* subscriber) = 0;
    // Without an event connection: fetches and delivers the queued events
    // (a time-out below 1 looks once). With one: nothing, the receiver
    // thread does it.
    virtual void ProcessEvents(int timeoutMs) = 0;
    virtual bool UsesEventConnection() const = 0;
    // The event connection exists and is connected.
    virtual bool EventConnectionActive() = 0;
    // Connected, and another thread's request is running.
    virtual bool IsBusy() = 0;
};

class TBaseRemoteClient : public virtual IRemoteClient, public std::enable_shared_from_this<TBaseRemoteClient> {
public:
    using ErrorHandler = std::function<void(int socket, int error)>;
    // How long a lost connection waits for the next automatic attempt.
    static constexpr platform::ticks::Tick ReconnectInterval = 5 * 60 * 1000;

    // An empty hello raises "Empty Hello String not allowed!"; a time-out
    // of 0 keeps the session's 60000 ms.
    TBaseRemoteClient(const QString& host, int timeoutMs, const QByteArray& hello, const QString& port);
    ~TBaseRemoteClient() override;
    TBaseRemoteClient(const TBaseRemoteClient&) = delete;
    TBaseRemoteClient& operator=(const TBaseRemoteClient&) = delete;

    IRemoteRequestPtr NewRequest(qint32 handle, qint32 codeOrMethod, qint32 replySize) override;
    IAsyncRemoteRequestPtr NewAsyncRequest(qint32 handle, qint32 codeOrMethod, qint32 replySize) override;
    qint32 SendRequest(quint16 code, const TPacket* body, TPacket* reply) override;
    qint32 CreateObject(qint32 classId, const TPacket* args, qint32& handle) override;
    qint32 CallObject(qint32 handle, qint32 method, TPacket* reply, const TPacket* args) override;
    qint32 ReleaseObject(qint32 handle) override;
    quint64 ConnectionId() const override { return connectionId_; }
    void ReleaseObjectOf(qint32 handle, quint64 connectionId) override;
    bool TakeLock(const QString& name) override;
    QString GetLockOwner(const QString& name) override;
    void ReleaseLock(const QString& name) override;
    qint32 Login(const QString& user, const QString& password, QString& text) override;
    qint32 LoginToken(const QString& token) override;
    bool SetAddress(const QString& host, const QString& port) override;
    bool Connect() override;
    void Disconnect(bool final = false) override;
    bool Connected() override;
    bool GetRaiseErrors() const override { return session_.RaiseErrors(); }
    bool GetRaiseServerExceptions() const override { return session_.RaiseServerExceptions(); }
    void SetRaiseErrors(bool on) override { session_.SetRaiseErrors(on); }
    void SetRaiseServerExceptions(bool on) override { session_.SetRaiseServerExceptions(on); }
    bool GetAutoReconnect() const override { return autoReconnect_; }
    void SetAutoReconnect(bool on) override { autoReconnect_ = on; }
    void RegisterObject(IRemoteObject* proxy) override;
    void UnregisterObject(IRemoteObject* proxy) override;
    void CheckConnection() override;
    ConnectHandler GetOnConnect() const override;
    IRemoteClient& SetOnConnect(ConnectHandler handler) override;

    // Socket failures of the session (the socket and the system error code).
    void SetOnError(ErrorHandler handler);
    QString LoginTokenText() const;
    TCustomClient& Session() { return session_; }
    int RegisteredCount() const;

protected:
    // A socket call of the session failed: OnError.
    virtual void DoError(int socket, int error);
    // Forgets the login token.
    virtual void ClearLogin();
    // Runs after the hello; ok false closes the connection again.
    virtual void AfterConnect(bool& ok);
    // The session's channel disconnected.
    virtual void DoDisconnected();

private:
    std::vector<std::shared_ptr<IRemoteObject>> Proxies() const;
    bool ReconnectDue() const;

    TCustomClient session_;
    std::atomic<bool> autoReconnect_{true};
    std::atomic<bool> connecting_{false};
    std::atomic<quint64> connectionId_{0};
    mutable std::mutex lock_;
    std::vector<IRemoteObject*> proxies_;
    ConnectHandler onConnect_;
    ErrorHandler onError_;
    QString loginToken_;
    bool attempted_ = false;
    platform::ticks::Tick lastAttempt_ = 0;
};

class TEventReceiverClient;

class TCustomRemoteClient : public TBaseRemoteClient, public IRemoteClientEx {
public:
    // How long the receiver thread's event wait lasts.
    static constexpr int ReceiverWaitMs = 60000;

    TCustomRemoteClient(const QString& host, bool usesEventConnection, int timeoutMs, const QByteArray& hello,
                        const QString& port);
    ~TCustomRemoteClient() override;

    // Forgets the main event object, connects, then starts the event
    // connection when one is used.
    bool Connect() override;
    void Disconnect(bool final = false) override;

    void Subscribe(qint32 eventId, ClientEventSubscriberPtr subscriber, bool mainThread = false) override;
    void Unsubscribe(qint32 eventId, const IClientEventSubscriber* subscriber) override;
    void ProcessEvents(int timeoutMs) override;
    bool UsesEventConnection() const override { return usesEventConnection_; }
    bool EventConnectionActive() override;
    bool IsBusy() override;

    // Logs the event client in with this client's token, when there is one.
    virtual void RefreshEventLogin();
    // The main connection's event object once it relays to the event
    // connection; 0 before.
    qint32 MainEventHandle() const;
    // The event manager; empty until the first Subscribe or ProcessEvents.
    std::shared_ptr<TClientEventManager> EventManager() const;
    std::shared_ptr<TEventReceiverClient> EventClient() const;

protected:
    // Also disconnects a connected event client.
    void ClearLogin() override;

private:
    std::shared_ptr<IRemoteClient> EnsureEventClient();
    std::shared_ptr<TClientEventManager> EnsureEventManager();
    // Connects the event client when that is pending and has the main
    // connection's event object relay to it.
    void StartEventConnection();
    void RunReceiver(TExThread& thread);
    void StopEvents();

    const bool usesEventConnection_;
    mutable std::mutex eventsLock_;
    std::shared_ptr<TEventReceiverClient> eventClient_;
    std::shared_ptr<TClientEventManager> eventManager_;
    std::shared_ptr<TExThread> receiver_;
    ThreadEvent stopReceiver_;
    qint32 mainEventHandle_ = 0;
    bool eventConnectionPending_ = true;
};

// The connection that only waits for a main client's events.
class TEventReceiverClient : public TBaseRemoteClient {
public:
    // Its wait must end before its session's time-out does.
    static constexpr int Timeout = TCustomRemoteClient::ReceiverWaitMs + 30000;

    // The main client's host, hello and port; no automatic reconnection
    // (the main client reconnects it).
    explicit TEventReceiverClient(TCustomRemoteClient& main);

protected:
    void AfterConnect(bool& ok) override;

private:
    TCustomRemoteClient& main_;
};
