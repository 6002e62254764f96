#pragma once
// A scripted TCP peer on 127.0.0.1 for protocol tests: it listens on a free
// port, accepts one connection and runs a script on a thread of its own, so
// the test thread can drive a client (or be a client) meanwhile. Reads give
// up after a few seconds, so a broken exchange fails the test instead of
// hanging it.
#include "foundation/ProtocolFrames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <thread>

namespace testsupport {

class RawPeer {
public:
    using Script = std::function<void(RawPeer& peer)>;
    static constexpr int ReadLimitMs = 5000;

    RawPeer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("RawPeer: cannot listen");
        port_ = ntohs(address.sin_port);
    }
    ~RawPeer()
    {
        Join();
        if (socket_ >= 0)
            ::close(socket_);
        ::close(listener_);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    quint16 Port() const { return port_; }
    QString PortText() const { return QString::number(port_); }

    // Accepts the next connection and runs the script with it.
    void Run(Script script)
    {
        thread_ = std::thread([this, script = std::move(script)] {
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, ReadLimitMs) != 1)
                return;
            socket_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const timeval limit{ReadLimitMs / 1000, 0};
            ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            const int one = 1;
            ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            script(*this);
        });
    }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    // Exactly count bytes, or what came before the peer closed or the limit.
    QByteArray Read(qsizetype count)
    {
        QByteArray bytes;
        char buffer[65536];
        while (bytes.size() < count) {
            const ssize_t n = ::recv(socket_, buffer, size_t(qMin<qsizetype>(count - bytes.size(), sizeof buffer)), 0);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }
    // One request frame: its header and its body.
    TRequestHeader ReadRequest(QByteArray* body = nullptr)
    {
        const QByteArray head = Read(RequestHeaderSize);
        if (head.size() != RequestHeaderSize)
            return TRequestHeader{0, 0, 0, 0};
        const TRequestHeader header = TRequestHeader::Decode(head.constData());
        const QByteArray rest = Read(qsizetype(qMax<qint64>(0, header.BodyLength())));
        if (body)
            *body = rest;
        return header;
    }
    void Write(QByteArrayView bytes) { ::send(socket_, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL); }
    void WriteReply(qint16 result, QByteArrayView body = {}, quint16 flags = 0)
    {
        TReplyHeader header{qint32(ReplyHeaderSize + body.size()), result, flags};
        char head[ReplyHeaderSize];
        header.Encode(head);
        QByteArray frame(head, ReplyHeaderSize);
        frame.append(body.data(), body.size());
        Write(frame);
    }
    // True when the other end closes (or resets) within the limit.
    bool WaitForClose(int limitMs = ReadLimitMs)
    {
        pollfd entry{socket_, POLLIN, 0};
        if (::poll(&entry, 1, limitMs) != 1)
            return false;
        char byte;
        return ::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }
    void Close()
    {
        ::shutdown(socket_, SHUT_RDWR);
    }

private:
    int listener_ = -1;
    int socket_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

// A plain client socket connected to 127.0.0.1:port (-1 on failure), with a
// receive limit so that reads never hang a test.
inline int ConnectRawSocket(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    const timeval limit{RawPeer::ReadLimitMs / 1000, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return socket;
}

// Everything the socket delivers until the other end closes it (or the
// limit); closed tells whether it did close.
inline QByteArray ReadUntilClosed(int socket, bool* closed)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        *closed = n == 0 || (n < 0 && errno == ECONNRESET);
        return bytes;
    }
}

} // namespace testsupport
