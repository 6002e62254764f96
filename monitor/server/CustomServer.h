#pragma once
// The generic server of the suite's protocol: a listening transport, one
// TCustomConnection per admitted client (each on its own thread), the
// object register, the named locks, and the event publisher.
//
// A client first sends the hello text (compared byte for byte; a mismatch
// closes the socket without a word), then requests. Until its hello came a
// connection is not counted among the served ones: those that wait for it
// have a small limit and a short time-out of their own (TIPTransportServer). Connection numbers are
// the lowest not in use, from 1; a connection's objects live in the slot of
// its number.
//
// Servers are held by std::shared_ptr (make them with std::make_shared):
// each connection thread keeps its server alive while it runs. Shutdown
// stops accepting, closes every connection and waits for them, bounded by
// the shutdown limit; after it the owner drops its reference.
#include "monitor/server/ServerFraming.h"
#include "monitor/server/ServerLocks.h"
#include "monitor/server/ServerObjects.h"
#include "monitor/server/TransportServer.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TCustomConnection;
class TPacket;
class TTransportChannel;

// The process-wide publisher of events to the clients of one server.
class IEventPublisherServer {
public:
    virtual ~IEventPublisherServer();
    // To every client (target -1) or to the connection with that number;
    // the data are the packet's bytes up to its position. 0, or -1 without
    // data or when a client's queue is full.
    virtual qint32 PublishTo(qint32 eventId, qint32 target, const TPacket* data) = 0;
    qint32 Publish(qint32 eventId, const TPacket* data) { return PublishTo(eventId, -1, data); }
    // The text as one packet string, to every client.
    qint32 PublishText(qint32 eventId, const QString& text);
    virtual qint32 CallObject(qint32 handle, qint32 method, TPacket* reply, TPacket& request) = 0;
};
// The first server that listens while there is none makes it; empty when
// there is none.
std::shared_ptr<IEventPublisherServer> GlobalEventPublisher();

class TCustomServer : public std::enable_shared_from_this<TCustomServer> {
public:
    using RequestHandler =
        std::function<qint32(TCustomConnection& connection, quint16 code, TPacket* reply, TPacket& request)>;
    using ConnectionHandler = std::function<void(TCustomConnection& connection)>;
    // Asked before an event is queued for a connection; true lets it through.
    using EventFilter = std::function<bool(TCustomServer& server, qint32 connection, TPacket& data, qint32 eventId)>;

    static constexpr quint8 DefaultSecurityLevel = 3;
    static constexpr int DefaultShutdownLimit = 30000;

    TCustomServer();
    TCustomServer(const TCustomServer&) = delete;
    TCustomServer& operator=(const TCustomServer&) = delete;
    virtual ~TCustomServer();

    // Settings; the address, port and hello count at the next Listen.
    QString Address() const { return transport_.Address(); }
    void SetAddress(const QString& address) { transport_.SetAddress(address); }
    // Empty: any free port.
    void SetPort(const QString& port) { transport_.SetPort(port); }
    // The port listened on as decimal text, empty when not listening.
    QString GetPort() const { return transport_.ActualPort(); }
    QByteArray Hello() const { return hello_; }
    // An empty hello raises "Empty Hello not allowed!".
    void SetHello(const QByteArray& hello);
    // The cipher level the key agreement (4102) answers with: 0 to 3.
    quint8 SecurityLevel() const { return securityLevel_; }
    void SetSecurityLevel(quint8 level) { securityLevel_ = level; }
    // Milliseconds without a request after which a connection ends; 0: none.
    int IdleLimit() const { return idleLimit_; }
    void SetIdleLimit(int ms) { idleLimit_ = ms; }
    const TServerLimits& Limits() const { return limits_; }
    void SetLimits(const TServerLimits& limits) { limits_ = limits; }
    // Peers whose socket another user owns are refused at once (default:
    // only this process's user is admitted; nullopt admits anyone).
    void SetAdmittedUid(std::optional<uid_t> uid) { transport_.SetAdmittedUid(uid); }
    // Connections still to send their hello: at most count at once (the
    // longest-waiting goes for a new one), each for at most timeoutMs.
    void SetHelloLimits(int count, int timeoutMs) { transport_.SetGreetingLimits(count, timeoutMs); }
    int ConnectionsBeforeHello() const { return transport_.GreetingConnections(); }
    // How long Shutdown waits for connections before it gives them up.
    void SetShutdownLimit(int ms) { shutdownLimit_ = ms; }
    void SetOnRequest(RequestHandler handler) { onRequest_ = std::move(handler); }
    void SetOnClientConnected(ConnectionHandler handler) { onClientConnected_ = std::move(handler); }
    void SetOnClientDisconnected(ConnectionHandler handler) { onClientDisconnected_ = std::move(handler); }
    void SetOnEventFilter(EventFilter filter);

    // Starts listening; false when the address and port cannot be bound
    // (OnSocketError has been told why).
    bool Listen();
    bool Listening() const { return transport_.Active(); }
    // Stops accepting new clients; connected ones go on.
    void Deactivate();
    // Stops accepting, closes every connection and waits for the
    // connection threads (at most the shutdown limit: then "Possible
    // deadlock during closing server..." is reported and they are given
    // up), then drops every object and lock.
    void Shutdown();

    qint32 PublishEvent(qint32 eventId, qint32 target, const TPacket* data);
    qint32 CallObject(qint32 handle, qint32 method, TPacket* reply, TPacket& request);
    int ConnectionCount() const;
    std::vector<std::shared_ptr<TCustomConnection>> Connections() const;

    TSrvObjectRegister& ObjectRegister() { return *register_; }
    TServerLocks& Locks() { return locks_; }

protected:
    // List add, then OnClientConnected.
    virtual void AddConnection(const std::shared_ptr<TCustomConnection>& connection);
    // OnClientDisconnected, then list removal.
    virtual void RemoveConnection(const std::shared_ptr<TCustomConnection>& connection);
    // A socket call of the transport failed.
    virtual void OnSocketError(int error);
    virtual std::shared_ptr<TCustomConnection> CreateConnection(qint32 number, const QString& peerAddress,
                                                                TTransportChannel& channel);
    // On the connection's own thread, once the transport has seen the hello.
    virtual void HandleClient(TTransportChannel& channel);
    // Codes the connections do not know: the OnRequest handler, else -1.
    virtual qint32 HandleRequest(TCustomConnection& connection, quint16 code, TPacket* reply, TPacket& request);

private:
    friend class TCustomConnection;

    void CloseAllConnections();

    TIPTransportServer transport_;
    std::shared_ptr<TSrvObjectRegister> register_;
    TServerLocks locks_;
    QByteArray hello_ = QByteArrayLiteral("TOVIK_SERVER");
    std::atomic<quint8> securityLevel_{DefaultSecurityLevel};
    std::atomic<int> idleLimit_{0};
    std::atomic<int> shutdownLimit_{DefaultShutdownLimit};
    TServerLimits limits_;
    RequestHandler onRequest_;
    ConnectionHandler onClientConnected_;
    ConnectionHandler onClientDisconnected_;
    EventFilter onEventFilter_;
    std::shared_ptr<IEventPublisherServer> publisher_;

    mutable std::mutex connectionsLock_;
    std::vector<std::shared_ptr<TCustomConnection>> connections_;
};
