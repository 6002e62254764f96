#pragma once
// The stream over a connected TCP socket that the transport channels hand to
// sessions and connections. Sequential and unbuffered, so that a one-byte
// peek on the socket (TTransportChannel::Poll) sees every byte nobody read.
//
// A read waits until all bytes asked for have arrived: it returns their
// count, or 0 when the peer closed and -1 on a failure or time-out before
// that -- never a partial count, so a reply cut off in the middle is a
// failure. A write is one send and returns what it sent.
#include <QIODevice>

#include <functional>

class TSocketStream : public QIODevice {
public:
    // Receives the socket and the system error code of a failed call.
    using ErrorHandler = std::function<void(int socket, int error)>;

    // The socket is not owned (-1: none yet).
    explicit TSocketStream(int socket = -1);
    ~TSocketStream() override;

    void SetSocket(int socket) { socket_ = socket; }
    int Socket() const { return socket_; }
    void SetOnError(ErrorHandler handler) { onError_ = std::move(handler); }

    bool isSequential() const override { return true; }

    // count bytes, 0 or -1 as above; received (when given) tells how many
    // bytes did arrive before a failure.
    qint64 ReadFully(void* buffer, qint64 count, qint64* received = nullptr);
    // One send of count bytes (no SIGPIPE on a closed peer).
    qint64 Send(const void* buffer, qint64 count);
    // A header and a body in one system call where the socket takes them,
    // without copying them together first; true when all bytes went.
    bool SendPair(const void* head, qint64 headCount, const void* body, qint64 bodyCount);

    // What ReceiveSome reports when the socket's receive time-out passed
    // without a byte (no failure: the caller looks at its flags and waits
    // again).
    static constexpr qint64 NothingYet = -2;
    // One receive of up to count bytes: how many came (at least 1), 0 when
    // the peer closed, -1 on a failure, NothingYet after the time-out.
    qint64 ReceiveSome(void* buffer, qint64 count);
    // Receives until headCount bytes filled head, taking into body (at most
    // bodyCount) whatever arrives with them: one system call for a small
    // frame. Returns headCount, or 0 / -1 as ReadFully; bodyGot tells how
    // many body bytes came.
    qint64 ReceivePair(void* head, qint64 headCount, void* body, qint64 bodyCount, qint64* bodyGot);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    void ReportError(int error) const;

    int socket_;
    ErrorHandler onError_;
};
