#pragma once
// Transport channels: the byte pipe under a client session or a server
// connection. A channel connects to an address written as host, ":" and
// port, exposes the connection as a stream, polls it for pending data or
// loss, and applies send and receive time-outs.
//
// TTIpTransportChannel is the TCP channel over a blocking IPv4 socket. It
// either owns a client socket it connects itself, or wraps a socket that a
// server accepted (then it never closes the socket: whoever accepted it
// does).
//
// Nothing here raises: failed system calls go to the OnError handler (with
// the socket and the system error code) and the operation reports its
// result (false, -1 from the stream, PollLost).
#include "foundation/SocketStream.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <functional>

class QIODevice;

enum TPollResult : int {
    PollNothing = 0, // nothing pending
    PollData = 1,    // at least one byte can be read
    PollLost = 2,    // the peer closed, the socket failed, or there is none
};

class TTransportChannel {
public:
    using ErrorHandler = std::function<void(int socket, int error)>;
    using EventHandler = std::function<void()>;

    TTransportChannel() = default;
    TTransportChannel(const TTransportChannel&) = delete;
    TTransportChannel& operator=(const TTransportChannel&) = delete;
    virtual ~TTransportChannel();

    virtual void SetOnError(ErrorHandler handler) { onError_ = std::move(handler); }
    virtual void SetOnConnect(EventHandler handler) { onConnect_ = std::move(handler); }
    virtual void SetOnDisconnect(EventHandler handler) { onDisconnect_ = std::move(handler); }

    // Opens the connection and applies the time-out; true when connected.
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    // Waits up to the channel's poll wait for data or loss.
    virtual TPollResult Poll() = 0;
    // The same with a wait of its own (0: a look without waiting).
    virtual TPollResult PollFor(int waitMs) = 0;
    virtual QIODevice& GetStream() = 0;
    virtual int GetTimeout() const = 0;
    // Send and receive time-out in milliseconds (0 or less: none).
    virtual void SetTimeout(int ms) = 0;
    // Like Connect.
    virtual bool Open() = 0;
    // Poll does not report a lost connection.
    virtual bool IsAlive() = 0;
    virtual void Close() = 0;
    virtual QString GetAddress() const = 0;
    virtual void SetAddress(const QString& address) = 0;

protected:
    ErrorHandler onError_;
    EventHandler onConnect_;
    EventHandler onDisconnect_;
};

class TTIpTransportChannel : public TTransportChannel {
public:
    static constexpr int DefaultTimeout = 60000;
    // How long Poll waits on a wrapped (server-side) socket.
    static constexpr int WrappedPollWait = 250;

    // A channel that connects its own socket; Poll does not wait.
    TTIpTransportChannel();
    // Wraps an accepted, connected socket (not owned); its address is the
    // peer's IP address, ":" and port. Poll waits up to 250 ms. The send
    // time-out is the default one; a server that waits for requests in steps
    // gives the receive time-out of a step (its reads then report
    // TSocketStream::NothingYet after each).
    explicit TTIpTransportChannel(int acceptedSocket, int receiveTimeoutMs = DefaultTimeout);
    ~TTIpTransportChannel() override;

    void SetOnError(ErrorHandler handler) override;

    bool Connect() override;
    // Shuts the socket down in both directions (which also wakes a thread
    // blocked in a read on it, so another thread may call this), fires
    // OnDisconnect, then closes an owned socket.
    void Disconnect() override;
    bool Connected() const override { return connected_; }
    // Shuts the socket down without closing it, from any thread: a read or
    // poll in progress on another thread returns, and that thread closes.
    void Interrupt();
    TPollResult Poll() override { return PollFor(pollWait_); }
    // Peeks one byte when the socket is readable: data, or the peer closed.
    TPollResult PollFor(int waitMs) override;
    QIODevice& GetStream() override { return stream_; }
    TSocketStream& SocketStream() { return stream_; }
    int GetTimeout() const override { return timeout_; }
    // Both time-outs.
    void SetTimeout(int ms) override;
    // Each on its own (0 or less: none).
    void SetTimeouts(int receiveMs, int sendMs);
    int ReceiveTimeout() const { return receiveTimeout_; }
    bool Open() override { return Connect(); }
    bool IsAlive() override { return Poll() != PollLost; }
    void Close() override { Disconnect(); }
    QString GetAddress() const override { return address_; }
    // Splits at the first ":" into host and port; a change of either closes
    // an open connection. The same address keeps it open.
    void SetAddress(const QString& address) override;

    QString Host() const { return host_; }
    QString Port() const { return port_; }
    int Socket() const { return socket_; }
    int PollWait() const { return pollWait_; }
    void SetPollWait(int ms) { pollWait_ = ms; }

private:
    void ReportError(int error) const;
    void ApplyTimeout();
    void CloseSocket();

    const bool ownsSocket_;
    std::atomic<int> socket_{-1};
    // Keeps Interrupt from shutting down a number that was closed and given
    // to another socket meanwhile.
    std::mutex closeLock_;
    std::atomic<bool> connected_{false};
    TSocketStream stream_;
    int timeout_ = DefaultTimeout;
    int receiveTimeout_ = DefaultTimeout;
    int pollWait_ = 0;
    QString address_;
    QString host_;
    QString port_;
};

// The IPv4 address a host text names: a text beginning with a digit is a
// dotted address, the empty text is "0.0.0.0", anything else is looked up
// by name (its first address). False when it names nothing.
bool ResolveIpv4Host(const QString& host, quint32* networkOrderAddress);
// A port text: a decimal number 0..65535, else a service name ("tcp").
bool ResolveTcpPort(const QString& port, quint16* hostOrderPort);
