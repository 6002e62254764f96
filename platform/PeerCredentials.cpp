/*
 * Finds the user id owning the client end of an accepted IPv4 connection. The accepted socket's
 * two addresses are read and swapped to describe the connection as the peer sees it; that mirrored
 * socket is then looked up by a netlink query and, if this yields nothing, in the kernel's TCP
 * table. Both lookups accept a socket only when both addresses and both ports match. Failures give
 * nullopt, which means "unknown" and must not be confused with user id 0.
 */
#include "platform/PeerCredentials.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The peer socket's address is our peer address; its remote end is our
// local address.
struct Endpoints {
    sockaddr_in peer{};
    sockaddr_in local{};
};

std::optional<Endpoints> endpointsOf(int socket)
{
    Endpoints e;
    socklen_t length = sizeof e.peer;
    // An IPv6 address does not fit sockaddr_in and is cut short, but its family field still
    // arrives and fails the test.
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&e.peer), &length) != 0 || e.peer.sin_family != AF_INET)
        return std::nullopt;
    // The previous call overwrote length with the size it returned, so it is set again.
    length = sizeof e.local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&e.local), &length) != 0 || e.local.sin_family != AF_INET)
        return std::nullopt;
    return e;
}

// Owns the descriptor, so every early return in uidFromNetlink closes it. Copying is disabled
// because two owners would close the same number twice.
class NetlinkSocket {
public:
    NetlinkSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~NetlinkSocket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

std::optional<uid_t> uidFromNetlink(const Endpoints& e)
{
    NetlinkSocket netlink;
    if (netlink.fd() < 0)
        return std::nullopt;
    const timeval wait{1, 0}; // the kernel answers at once; never hang on it
    ::setsockopt(netlink.fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without a dump flag this asks for one exact socket, not for the whole list.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    // Source is the peer's side. For a client on port 40000 connected to our port 8000, sport is
    // 40000 and dport 8000; the other way round, the query would find our own socket and report
    // our own user. Both values are already in network byte order, as the request expects.
    message.request.id.idiag_sport = e.peer.sin_port;
    message.request.id.idiag_dport = e.local.sin_port;
    message.request.id.idiag_src[0] = e.peer.sin_addr.s_addr;
    message.request.id.idiag_dst[0] = e.local.sin_addr.s_addr;
    // No cookie is known, so the socket is identified by its addresses and ports alone.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink.fd(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel)
        != ssize_t(sizeof message))
        return std::nullopt;

    alignas(nlmsghdr) char buffer[8192];
    ssize_t n;
    do {
        n = ::recv(netlink.fd(), buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    // A receive timeout ends up here too, and the caller then tries the table.
    if (n <= 0)
        return std::nullopt;
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, size_t(n));
         header = NLMSG_NEXT(header, n)) {
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            return std::nullopt; // an error answer: no such socket here
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        // The kernel's lookup can fall back to a listening socket on the same port, whose owner
        // may be someone else; comparing both ends rejects it.
        if (found->id.idiag_sport == e.peer.sin_port && found->id.idiag_dport == e.local.sin_port
            && found->id.idiag_src[0] == e.peer.sin_addr.s_addr && found->id.idiag_dst[0] == e.local.sin_addr.s_addr)
            return uid_t(found->idiag_uid);
    }
    return std::nullopt;
}

// "0100007F:1F40" as /proc/net/tcp prints an address (the 32-bit value as
// stored, then the port in host order).
bool parseEndpoint(const QByteArray& text, quint32* address, quint16* port)
{
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 2)
        return false;
    bool okAddress = false, okPort = false;
    *address = parts[0].toUInt(&okAddress, 16);
    *port = quint16(parts[1].toUInt(&okPort, 16));
    return okAddress && okPort;
}

std::optional<uid_t> uidFromProc(const Endpoints& e)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report no size: read to the end, skip the column titles.
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // After the padding is collapsed, field 1 is the local end, field 2 the remote end and
        // field 7 the user id. Shorter rows, such as the empty one after the last newline, are
        // skipped.
        if (fields.size() < 8)
            continue;
        quint32 localAddress = 0, remoteAddress = 0;
        quint16 localPort = 0, remotePort = 0;
        if (!parseEndpoint(fields[1], &localAddress, &localPort) || !parseEndpoint(fields[2], &remoteAddress, &remotePort))
            continue;
        // Addresses compare directly because the table prints the stored 32-bit value, but ports
        // need ntohs: "1F40" parses to 8000 in host order.
        if (localAddress == e.peer.sin_addr.s_addr && localPort == ntohs(e.peer.sin_port)
            && remoteAddress == e.local.sin_addr.s_addr && remotePort == ntohs(e.local.sin_port)) {
            bool ok = false;
            const uint uid = fields[7].toUInt(&ok);
            return ok ? std::optional<uid_t>(uid_t(uid)) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

namespace platform {

std::optional<uid_t> LoopbackPeerUid(int acceptedSocket)
{
    const auto endpoints = endpointsOf(acceptedSocket);
    if (!endpoints)
        return std::nullopt;
    // This tests whether a value is present, not whether it is non-zero, so a peer run by root (id
    // 0) is returned here as well.
    if (auto uid = uidFromNetlink(*endpoints))
        return uid;
    return uidFromProc(*endpoints);
}

} // namespace platform
