// The tests' connect check, preloaded (LD_PRELOAD) into the programs the
// tests and the demo's set-up run: a connect() or a datagram sent to an
// IPv4 address outside 127.0.0.0/8 or an IPv6 address other than ::1 (or
// ::ffff:127.x.x.x) is refused with ENETUNREACH before anything is sent,
// and a name lookup (getaddrinfo) of a host name other than localhost and
// this machine's own name is refused with EAI_NONAME, since it may ask a
// name server elsewhere. Each refusal appends one line to the file
// KAL_LOOPBACK_GUARD_LOG names (to standard error without it). Other
// families (AF_UNIX, netlink) pass untouched. No C++ runtime is used: the
// library is loaded into every process of a test run, shells and daemons
// included.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <strings.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool IsLoopback(const sockaddr* address, socklen_t length)
{
    if (address == nullptr)
        return true;
    if (address->sa_family == AF_INET) {
        if (length < socklen_t(sizeof(sockaddr_in)))
            return true; // the kernel refuses it on its own
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        if (length < socklen_t(sizeof(sockaddr_in6)))
            return true;
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&a))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
    }
    return true;
}

// "<pid> <program> <call> <address> <port>\n", written with one write()
// so that lines of several processes do not mix.
void RecordLine(const char* call, const char* host, unsigned port)
{
    char line[512];
    const int size = snprintf(line, sizeof line, "%d %s %s %s %u\n", int(getpid()), program_invocation_short_name,
                              call, host, port);
    if (size <= 0)
        return;
    const size_t count = size_t(size) < sizeof line ? size_t(size) : sizeof line - 1;
    const char* path = getenv("KAL_LOOPBACK_GUARD_LOG");
    int fd = 2;
    if (path != nullptr && *path != '\0')
        fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ssize_t written = write(fd, line, count);
    (void)written;
    if (fd != 2)
        close(fd);
}

void Record(const char* call, const sockaddr* address)
{
    char host[INET6_ADDRSTRLEN] = "?";
    unsigned port = 0;
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
        port = ntohs(in->sin_port);
    } else {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
        port = ntohs(in6->sin6_port);
    }
    RecordLine(call, host, port);
}

bool IsLocalName(const char* name)
{
    if (name == nullptr)
        return true;
    unsigned char binary[sizeof(in6_addr)];
    if (inet_pton(AF_INET, name, binary) == 1 || inet_pton(AF_INET6, name, binary) == 1)
        return true; // a number: connect() checks it
    // The names of the hosts file; any other may go to a name server.
    if (strcasecmp(name, "localhost") == 0 || strcasecmp(name, "localhost.localdomain") == 0
        || strcasecmp(name, "ip6-localhost") == 0 || strcasecmp(name, "ip6-loopback") == 0)
        return true;
    char own[256] = {};
    return gethostname(own, sizeof own - 1) == 0 && strcasecmp(name, own) == 0;
}

bool Refuse(const char* call, const sockaddr* address, socklen_t length)
{
    if (IsLoopback(address, length))
        return false;
    const int saved = errno;
    Record(call, address);
    errno = saved;
    return true;
}

// The C library's own function, looked up once (a plain pointer, not a
// guarded static: that would need the C++ runtime; two threads looking it up
// at once find the same one).
template <typename Function>
Function Next(Function& cache, const char* name)
{
    Function found = __atomic_load_n(&cache, __ATOMIC_ACQUIRE);
    if (found == nullptr) {
        found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        __atomic_store_n(&cache, found, __ATOMIC_RELEASE);
    }
    return found;
}

int (*realConnect)(int, const sockaddr*, socklen_t);
ssize_t (*realSendto)(int, const void*, size_t, int, const sockaddr*, socklen_t);
ssize_t (*realSendmsg)(int, const msghdr*, int);
int (*realSendmmsg)(int, mmsghdr*, unsigned int, int);
int (*realGetaddrinfo)(const char*, const char*, const addrinfo*, addrinfo**);

} // namespace

extern "C" {

int connect(int fd, const sockaddr* address, socklen_t length)
{
    if (Refuse("connect", address, length)) {
        errno = ENETUNREACH;
        return -1;
    }
    return Next(realConnect, "connect")(fd, address, length);
}

ssize_t sendto(int fd, const void* data, size_t size, int flags, const sockaddr* address, socklen_t length)
{
    if (Refuse("sendto", address, length)) {
        errno = ENETUNREACH;
        return -1;
    }
    return Next(realSendto, "sendto")(fd, data, size, flags, address, length);
}

ssize_t sendmsg(int fd, const msghdr* message, int flags)
{
    if (message != nullptr
        && Refuse("sendmsg", static_cast<const sockaddr*>(message->msg_name), message->msg_namelen)) {
        errno = ENETUNREACH;
        return -1;
    }
    return Next(realSendmsg, "sendmsg")(fd, message, flags);
}

int sendmmsg(int fd, mmsghdr* messages, unsigned int count, int flags)
{
    for (unsigned int i = 0; messages != nullptr && i < count; ++i) {
        const msghdr& message = messages[i].msg_hdr;
        if (Refuse("sendmmsg", static_cast<const sockaddr*>(message.msg_name), message.msg_namelen)) {
            errno = ENETUNREACH;
            return -1;
        }
    }
    return Next(realSendmmsg, "sendmmsg")(fd, messages, count, flags);
}

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (!IsLocalName(node)) {
        RecordLine("getaddrinfo", node, 0);
        return EAI_NONAME;
    }
    return Next(realGetaddrinfo, "getaddrinfo")(node, service, hints, result);
}

} // extern "C"
