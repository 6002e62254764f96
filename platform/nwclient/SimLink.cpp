/*
 * Carries requests to the simulator over one TCP connection shared by the whole process. simCall()
 * hands a role to the single Link, which connects and says hello when no link is open, sends one
 * frame and waits for its reply. Failures come back as completion codes, and a broken link is
 * dropped so that the next call connects afresh. The endpoint comes from the environment or else
 * the registry.
 */
#include "platform/nwclient/SimLink.h"

#include "platform/Registry.h"
#include "platform/nwwire/FrameAssembler.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <cerrno>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nwclient {

std::optional<SimEndpoint> parseEndpoint(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    SimEndpoint ep{QStringLiteral("127.0.0.1"), 0};
    QString portText = t;
    int colon = t.lastIndexOf(u':');
    if (colon >= 0) {
        ep.host = t.left(colon);
        portText = t.mid(colon + 1);
        if (ep.host.isEmpty())
            return std::nullopt;
    }
    bool ok = false;
    uint port = portText.toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    ep.port = static_cast<quint16>(port);
    return ep;
}

static std::optional<SimEndpoint> readEndpoint()
{
    QByteArray env = qgetenv("KALMORA_NWSIM");
    // A set variable decides alone: if its text does not parse, the registry is not consulted.
    if (!env.isEmpty())
        return parseEndpoint(QString::fromLocal8Bit(env));
    try {
        auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser,
                                               QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\NetWare"));
        if (key && key->valueType(QStringLiteral("Simulator")) == platform::RegType::String)
            return parseEndpoint(key->readString(QStringLiteral("Simulator")));
    } catch (const std::exception&) {
        // An unreadable registry counts as no setting.
    }
    return std::nullopt;
}

const std::optional<SimEndpoint>& configuredEndpoint()
{
    // Read once, at first use; later changes to the variable or registry have no effect in this
    // process.
    static const std::optional<SimEndpoint> endpoint = readEndpoint();
    return endpoint;
}

namespace {

QString localUserName()
{
    if (passwd* pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(getuid());
}

class Link {
public:
    SimReply call(Role role, const wire::Writer& args)
    {
        // Held from sending to the reply, so requests never interleave and a reply needs no
        // matching to its request.
        std::lock_guard lock(mutex_);
        SimReply reply;
        if (fd_ < 0 && !connectAndHello()) {
            reply.code = codes::NO_CONNECTION_TO_SERVER;
            return reply;
        }
        // A request that fails midway is not sent again, since the simulator may already have
        // carried it out. The reply is reset to drop anything half read.
        if (!exchange(role, args, reply)) {
            closeLink();
            reply = SimReply{};
            reply.code = codes::SERVER_CONNECTION_LOST;
        }
        return reply;
    }

private:
    bool connectAndHello()
    {
        const auto& ep = configuredEndpoint();
        if (!ep)
            return false;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(ep->host.toLocal8Bit().constData(), QByteArray::number(ep->port).constData(), &hints,
                        &found) != 0)
            return false;
        // Tries the resolved addresses in order and stops at the first that connects.
        for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
            int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0)
                continue;
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
                fd_ = fd;
            else
                ::close(fd);
        }
        freeaddrinfo(found);
        if (fd_ < 0)
            return false;
        int one = 1;
        // Sends small frames at once instead of holding them back to be merged.
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        wire::Writer hello;
        hello.u16(wire::ProtocolVersion).name(localUserName()).u32(static_cast<std::uint32_t>(getpid()));
        SimReply reply;
        // Goes straight to exchange(), because call() already holds the mutex, which is not
        // recursive. A refused hello closes the link, so no other role runs on it.
        if (!exchange(Role::Hello, hello, reply) || reply.code != 0) {
            closeLink();
            return false;
        }
        return true;
    }

    bool exchange(Role role, const wire::Writer& args, SimReply& reply)
    {
        wire::Writer body;
        body.u16(static_cast<std::uint16_t>(role));
        QByteArray out = wire::frame(body.data() + args.data());
        if (!sendAll(out))
            return false;
        std::optional<QByteArray> data;
        // A reply may arrive in several pieces, so bytes are collected until the assembler yields
        // a whole frame.
        while (!(data = frames_.next()))
            if (frames_.invalid() || !receiveSome())
                return false; // a reply length no reply has, or the link went
        reply.body = wire::Reader(*data);
        // Taking the code off first leaves the reader at the role's own results.
        reply.code = reply.body.i32();
        return true;
    }

    bool sendAll(const QByteArray& data)
    {
        qsizetype done = 0;
        while (done < data.size()) {
            // send() may take only part of the data, hence the offset. MSG_NOSIGNAL turns a closed
            // peer into an error return instead of a SIGPIPE that would end the process.
            ssize_t n = ::send(fd_, data.constData() + done, data.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    bool receiveSome()
    {
        char chunk[16384];
        for (;;) {
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the peer closed the connection.
            if (n <= 0)
                return false;
            frames_.append(QByteArray(chunk, n));
            return true;
        }
    }

    void closeLink()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        // A fresh assembler discards leftover bytes and any invalid state, which would otherwise
        // corrupt the first reply on the next connection.
        frames_ = wire::FrameAssembler(ReplyMinimum, wire::MaxFrameSize);
    }

    // Every reply holds at least its completion code.
    static constexpr std::uint32_t ReplyMinimum = 4;
    std::mutex mutex_;
    int fd_ = -1;
    wire::FrameAssembler frames_{ReplyMinimum, wire::MaxFrameSize};
};

} // namespace

SimReply simCall(Role role, const wire::Writer& args)
{
    static Link link;
    return link.call(role, args);
}

} // namespace nwclient
