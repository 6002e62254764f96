/*
 * Finds out whether a host answers and how quickly. It sends an ICMP echo and waits for the
 * matching reply; only when the ICMP socket cannot be opened does it try a TCP connection instead.
 * The reply is reset at the start and filled in only after an answer, so silence leaves it in its
 * reset state.
 */
#include "netware/Ping.h"

#include "netware/IPAddress.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// The port the TCP probe knocks at; any answer, even a refusal, tells that
// the host is there.
constexpr quint16 ProbePort = 7;

class SocketScope {
public:
    explicit SocketScope(int fd) : fd_(fd) {}
    ~SocketScope()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time, when the number may already belong to
    // another socket.
    SocketScope(const SocketScope&) = delete;
    SocketScope& operator=(const SocketScope&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int RemainingMs(const QElapsedTimer& clock, int timeoutMs)
{
    // Must not go below 0, because poll takes a negative timeout as no limit: 1000 ms allowed and
    // 1200 gone gives 0, not -200.
    const qint64 left = timeoutMs - clock.elapsed();
    return left > 0 ? int(left) : 0;
}

// -1: the ICMP socket is not allowed here; 0: no reply in time; 1: reply.
int IcmpEcho(const sockaddr_in& target, int timeoutMs, TPingReply& reply)
{
    SocketScope socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (socket.fd() < 0)
        return -1;
    // Shared by all calls and atomic, so pings running at once on several threads get different
    // numbers and can tell their replies apart.
    static std::atomic<std::uint16_t> sequence{1};
    std::uint8_t packet[sizeof(icmphdr) + PingPayloadSize];
    std::memset(packet, PingPayloadByte, sizeof packet);
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.un.echo.sequence = htons(sequence++);
    std::memcpy(packet, &header, sizeof header); // the kernel sets the id and the checksum
    QElapsedTimer clock;
    clock.start();
    if (::sendto(socket.fd(), packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0)
        return 0;
    // Packets that do not match are dropped and the wait goes on with the time left, so they
    // cannot stretch the timeout.
    for (;;) {
        pollfd wait{socket.fd(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, RemainingMs(clock, timeoutMs));
        if (ready <= 0)
            return 0;
        std::uint8_t answer[512];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(socket.fd(), answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        // The signed comparison also catches the -1 of a failed receive.
        if (n < ssize_t(sizeof(icmphdr)))
            continue;
        icmphdr got{};
        std::memcpy(&got, answer, sizeof got);
        if (got.type != ICMP_ECHOREPLY || got.un.echo.sequence != header.un.echo.sequence)
            continue;
        reply.Address = ntohl(from.sin_addr.s_addr);
        reply.RoundTripTime = std::uint32_t(clock.elapsed());
        reply.DataSize = std::uint16_t(n - ssize_t(sizeof(icmphdr)));
        reply.ReplyCount = 1;
        reply.ViaIcmp = true;
        return 1;
    }
}

void TcpProbe(sockaddr_in target, int timeoutMs, TPingReply& reply)
{
    SocketScope socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return;
    target.sin_port = htons(ProbePort);
    QElapsedTimer clock;
    clock.start();
    int result = ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&target), sizeof target);
    int error = result == 0 ? 0 : errno;
    // The socket does not block, so a connection under way is waited for with poll. Writable only
    // means that the attempt has ended; SO_ERROR tells how.
    if (error == EINPROGRESS) {
        pollfd wait{socket.fd(), POLLOUT, 0};
        if (::poll(&wait, 1, timeoutMs) <= 0)
            return;
        socklen_t length = sizeof error;
        ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length);
    }
    if (error != 0 && error != ECONNREFUSED)
        return; // unreachable or no answer
    reply.Address = ntohl(target.sin_addr.s_addr);
    reply.RoundTripTime = std::uint32_t(clock.elapsed());
    reply.ReplyCount = 1;
}

} // namespace

void Ping(const QString& address, int timeoutMs, TPingReply& reply)
{
    reply = TPingReply{};
    if (!IsIPAddressText(address))
        return;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(TryStrToIPAddress(address));
    // A negative timeout becomes 0, since the TCP probe hands it to poll unchanged.
    const int timeout = timeoutMs > 0 ? timeoutMs : 0;
    // An echo without a reply returns 0 and is final; only -1 leads to the probe.
    if (IcmpEcho(target, timeout, reply) < 0)
        TcpProbe(target, timeout, reply);
}
