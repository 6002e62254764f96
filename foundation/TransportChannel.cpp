/*
 * Resolves host and port texts to an IPv4 address and port, and runs one TCP connection over a
 * blocking socket. Connect resolves, creates the socket, sets its time-outs and only then
 * connects; the stream gets the socket once the connection stands. A wrapped socket arrives
 * connected and takes its address from the peer. Disconnect ends the connection and closes an
 * owned socket, while Interrupt only shuts it down and leaves the rest to a later Disconnect.
 */
#include "foundation/TransportChannel.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Waits for the socket and retries on signals; the poll result.
int pollSocket(int socket, short events, int timeoutMs, short* revents)
{
    pollfd entry{socket, events, 0};
    for (;;) {
        const int n = ::poll(&entry, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        *revents = entry.revents;
        return n;
    }
}

// 1500 ms becomes 1 s and 500000 us. Zero or less stays an all-zero timeval, which the socket
// options take as no time-out.
timeval toTimeval(int ms)
{
    timeval tv{};
    if (ms > 0) {
        tv.tv_sec = ms / 1000;
        tv.tv_usec = (ms % 1000) * 1000;
    }
    return tv;
}

} // namespace

bool ResolveIpv4Host(const QString& host, quint32* networkOrderAddress)
{
    if (host.isEmpty()) {
        *networkOrderAddress = htonl(INADDR_ANY);
        return true;
    }
    const QByteArray text = host.toLatin1();
    if (host.at(0).isDigit()) {
        in_addr address{};
        if (::inet_pton(AF_INET, text.constData(), &address) != 1)
            return false;
        *networkOrderAddress = address.s_addr;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(text.constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    *networkOrderAddress = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

bool ResolveTcpPort(const QString& port, quint16* hostOrderPort)
{
    // The number first: every port text of the suite is one, and a service
    // lookup reads the services file each time.
    bool ok = false;
    const uint number = port.toUInt(&ok, 10);
    if (ok) {
        // A number out of range ends here instead of being tried as a service name: "70000" fails,
        // "0" passes.
        if (number > 65535)
            return false;
        *hostOrderPort = quint16(number);
        return true;
    }
    const QByteArray text = port.toLatin1();
    if (text.isEmpty())
        return false;
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    // The entry found keeps its strings in buffer; its port is in network order, hence the ntohs.
    if (::getservbyname_r(text.constData(), "tcp", &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return false;
    *hostOrderPort = ntohs(quint16(found->s_port));
    return true;
}

TTransportChannel::~TTransportChannel() = default;

TTIpTransportChannel::TTIpTransportChannel() : ownsSocket_(true)
{
    SetTimeout(DefaultTimeout);
}

TTIpTransportChannel::TTIpTransportChannel(int acceptedSocket, int receiveTimeoutMs)
    : ownsSocket_(false), pollWait_(WrappedPollWait)
{
    // The number is stored before SetTimeouts runs below, so the options reach the socket at once.
    // When the peer cannot be read, connected_ stays false and the address is just ":".
    socket_ = acceptedSocket;
    stream_.SetSocket(acceptedSocket);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (acceptedSocket >= 0 && ::getpeername(acceptedSocket, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        host_ = QString::fromLatin1(text);
        port_ = QString::number(ntohs(peer.sin_port));
        connected_ = true;
    }
    address_ = host_ + QLatin1Char(':') + port_;
    SetTimeouts(receiveTimeoutMs, DefaultTimeout);
}

// Fires OnDisconnect when still connected, so whatever that handler uses must outlive the channel.
TTIpTransportChannel::~TTIpTransportChannel() { Disconnect(); }

void TTIpTransportChannel::SetOnError(ErrorHandler handler)
{
    // The base takes a copy first, because the move below empties handler.
    TTransportChannel::SetOnError(handler);
    stream_.SetOnError(std::move(handler));
}

void TTIpTransportChannel::ReportError(int error) const
{
    if (onError_)
        onError_(socket_, error);
}

bool TTIpTransportChannel::Connect()
{
    if (socket_ >= 0)
        Disconnect();
    if (!ownsSocket_)
        return false; // a wrapped socket cannot be reopened

    quint32 address = 0;
    quint16 port = 0;
    if (!ResolveIpv4Host(host_, &address) || !ResolveTcpPort(port_, &port)) {
        ReportError(EHOSTUNREACH);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ReportError(errno);
        return false;
    }
    // Frames are small and answered at once: never hold them back.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Set once, before the connect: a blocking connect is bounded by the
    // send time-out.
    socket_ = fd;
    ApplyTimeout();

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(port);
    int error = 0;
    // The body runs at most once, as each path ends in the break. An interrupted connect is not
    // called again: its outcome is fetched with SO_ERROR, which sets error to 0 on success.
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        error = errno;
        if (error == EINTR) {
            // The connect goes on in the background; wait for its end.
            short revents = 0;
            const int n = pollSocket(fd, POLLOUT, timeout_ > 0 ? timeout_ : -1, &revents);
            socklen_t length = sizeof error;
            if (n == 0)
                error = ETIMEDOUT;
            else if (n < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        } else if (error == EINPROGRESS) {
            error = ETIMEDOUT; // the send time-out passed
        }
        break;
    }
    if (error != 0) {
        socket_ = -1;
        ::close(fd);
        ReportError(error);
        return false;
    }
    // OnConnect comes last, so its handler finds the stream and connected_ ready.
    stream_.SetSocket(fd);
    connected_ = true;
    if (onConnect_)
        onConnect_();
    return true;
}

void TTIpTransportChannel::Disconnect()
{
    const int fd = socket_;
    if (fd < 0)
        return;
    // The exchange lets one caller alone shut down and fire OnDisconnect, even when two threads
    // arrive together. A wrapped socket keeps its number in socket_, so a repeated call gets this
    // far and finds nothing to do.
    if (connected_.exchange(false)) {
        ::shutdown(fd, SHUT_RDWR);
        if (onDisconnect_)
            onDisconnect_();
    }
    if (ownsSocket_)
        CloseSocket();
}

void TTIpTransportChannel::Interrupt()
{
    // connected_ is left as it is, so the later Disconnect still fires OnDisconnect.
    std::lock_guard guard(closeLock_);
    if (socket_ >= 0)
        ::shutdown(socket_, SHUT_RDWR);
}

void TTIpTransportChannel::CloseSocket()
{
    std::lock_guard guard(closeLock_);
    // The number is withdrawn from socket_ and the stream before the close, because the system may
    // give it to a new socket right after.
    const int fd = socket_.exchange(-1);
    stream_.SetSocket(-1);
    if (fd >= 0)
        ::close(fd);
}

TPollResult TTIpTransportChannel::PollFor(int waitMs)
{
    const int fd = socket_;
    if (fd < 0)
        return PollLost;
    short revents = 0;
    // A negative wait becomes a look without waiting; poll itself would take it as endless.
    const int n = pollSocket(fd, POLLIN | POLLRDHUP, qMax(0, waitMs), &revents);
    if (n == 0)
        return PollNothing;
    if (n < 0) {
        ReportError(errno);
        return PollLost;
    }
    if (revents & (POLLERR | POLLNVAL))
        return PollLost;
    if (!(revents & (POLLIN | POLLHUP | POLLRDHUP)))
        return PollLost;
    // Readable without a hang-up: a byte is there, no need to peek for it.
    if ((revents & POLLIN) && !(revents & (POLLHUP | POLLRDHUP)))
        return PollData;
    // After a hang-up, unread bytes may still be queued, so a peek decides: PollData until they
    // are read, then PollLost. MSG_PEEK leaves the byte for the stream, and MSG_DONTWAIT keeps the
    // blocking socket from stalling here.
    char byte = 0;
    for (;;) {
        const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got > 0)
            return PollData;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return PollNothing; // woken without data after all
        if (got < 0)
            ReportError(errno);
        return PollLost; // 0: the peer closed
    }
}

void TTIpTransportChannel::SetTimeout(int ms) { SetTimeouts(ms, ms); }

void TTIpTransportChannel::SetTimeouts(int receiveMs, int sendMs)
{
    // Kept even without a socket: Connect applies both values to the one it creates.
    timeout_ = sendMs;
    receiveTimeout_ = receiveMs;
    ApplyTimeout();
}

void TTIpTransportChannel::ApplyTimeout()
{
    const int fd = socket_;
    if (fd < 0)
        return;
    const timeval receive = toTimeval(receiveTimeout_);
    const timeval send = toTimeval(timeout_);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) != 0
        || ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) != 0)
        ReportError(errno);
}

void TTIpTransportChannel::SetAddress(const QString& address)
{
    if (address == address_)
        return;
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? address : address.left(colon);
    const QString port = colon < 0 ? QString() : address.mid(colon + 1);
    address_ = address;
    // The parts decide, not the whole text: going from "host" to "host:" changes address_ but
    // keeps the connection, as the port is empty both times.
    if (host != host_ || port != port_) {
        host_ = host;
        port_ = port;
        if (ownsSocket_)
            Disconnect();
    }
}
