#pragma once
// The listening side of the local protocol: one TCP socket on an IPv4
// address and one thread per accepted connection, which wraps the socket in
// a TTIpTransportChannel, runs the client handler with it and closes the
// socket when the handler returns.
//
// Only peers whose socket belongs to the admitted user (by default the
// process's own) get a thread: the others are closed as soon as they are
// accepted, before a byte of theirs is read.
//
// With a greeting set, a connection first has to send exactly those bytes
// (compared byte for byte; anything else closes it unanswered). Until it
// has, it counts among the greeting connections, which have a small limit
// of their own and a short time-out: when a new peer comes while the limit
// is reached, the longest-waiting greeting connection is closed for it, so
// silent peers can neither hold many threads nor keep a real client out.
// At most MaxConnections greeted connections are served at once; a peer
// that greets beyond that is closed.
#include "foundation/TransportChannel.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

class TIPTransportServer {
public:
    using ClientHandler = std::function<void(TTIpTransportChannel& channel)>;
    // Receives the system error code of a failed socket call.
    using ErrorHandler = std::function<void(int error)>;
    static constexpr int DefaultMaxConnections = 1000;
    static constexpr int DefaultMaxGreeting = 32;
    static constexpr int DefaultGreetingTimeout = 5000;
    // Threads that served a connection wait for another this long, at most
    // this many of them.
    static constexpr int ThreadCacheSize = 32;
    static constexpr int CachedThreadLife = 30000;

    TIPTransportServer();
    // Stops accepting and shuts down the sockets still served; threads that
    // still run finish on their own.
    ~TIPTransportServer();
    TIPTransportServer(const TIPTransportServer&) = delete;
    TIPTransportServer& operator=(const TIPTransportServer&) = delete;

    QString Address() const { return address_; }
    void SetAddress(const QString& address) { address_ = address; }
    QString Port() const { return port_; }
    // Empty or "0": any free port.
    void SetPort(const QString& port) { port_ = port; }
    // The port listened on as decimal text; empty when not listening.
    QString ActualPort() const { return actualPort_; }

    void SetClientHandler(ClientHandler handler);
    void SetErrorHandler(ErrorHandler handler);
    void SetMaxConnections(int count);
    // Empty: none (the handler gets every admitted peer at once).
    void SetGreeting(const QByteArray& greeting);
    // At most count connections wait for their greeting, each at most
    // timeoutMs.
    void SetGreetingLimits(int count, int timeoutMs);
    // nullopt admits peers of any user.
    void SetAdmittedUid(std::optional<uid_t> uid);

    // Binds, listens and starts accepting; false (and an error report) when
    // the address or port cannot be bound.
    bool Listen();
    bool Active() const;
    // Stops accepting; connections already served go on.
    void Deactivate();

    // Connection threads still running (those waiting in the cache too,
    // until Deactivate ends them).
    int ConnectionThreads() const;
    // Connections that have not sent their greeting yet.
    int GreetingConnections() const;
    // Shuts down every socket still served, so that threads blocked in a
    // read return at once.
    void ShutdownConnections();
    // Waits up to timeoutMs (the main thread runs synchronized calls
    // meanwhile) for the connection threads to end and gives up on those
    // that do not; true when all ended.
    bool WaitForConnections(int timeoutMs);

private:
    struct State;

    std::shared_ptr<State> state_;
    QString address_;
    QString port_;
    QString actualPort_;
};
