#include "netware/client/SimLink.h"

#include "platform/Registry.h"
#include "platform/nwwire/FrameAssembler.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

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

// One TCP connection to the simulator, used by one call at a time.
class Link {
public:
    explicit Link(std::uint64_t generation) : generation_(generation) {}
    ~Link() { close(); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // The pool's generation when the link was made: links of an older one
    // belong to a session the simulator has lost.
    std::uint64_t generation() const { return generation_; }
    bool isOpen() const { return fd_ >= 0; }

    // Connects and greets; false (and closed) when either fails.
    bool open()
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
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        wire::Writer hello;
        hello.u16(wire::ProtocolVersion)
            .name(localUserName())
            .u32(static_cast<std::uint32_t>(getpid()))
            .u32(processInstance());
        SimReply reply;
        if (!exchange(Role::Hello, hello, reply) || reply.code != 0) {
            close();
            return false;
        }
        return true;
    }

    // One request and its reply; false when the link failed on the way.
    bool exchange(Role role, const wire::Writer& args, SimReply& reply)
    {
        wire::Writer body;
        body.u16(static_cast<std::uint16_t>(role));
        QByteArray out = wire::frame(body.data() + args.data());
        if (!sendAll(out))
            return false;
        std::optional<QByteArray> data;
        while (!(data = frames_.next()))
            if (frames_.invalid() || !receiveSome())
                return false; // a reply length no reply has, or the link went
        reply.body = wire::Reader(*data);
        reply.code = reply.body.i32();
        return true;
    }

private:
    bool sendAll(const QByteArray& data)
    {
        qsizetype done = 0;
        while (done < data.size()) {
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
            if (n <= 0)
                return false;
            frames_.append(QByteArray(chunk, n));
            return true;
        }
    }

    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    // Every reply holds at least its completion code.
    static constexpr std::uint32_t ReplyMinimum = 4;
    const std::uint64_t generation_;
    int fd_ = -1;
    wire::FrameAssembler frames_{ReplyMinimum, wire::MaxFrameSize};
};

// The process's links: a call takes an idle one (the one used last, which
// is warm) or opens another, so calls of different threads travel at once.
// When a link fails mid-request the simulator has most likely gone or
// dropped the process: the idle links of that time are closed with it, so
// one call reports the loss and the next ones reconnect, as with a single
// link.
class LinkPool {
public:
    // Enough for the monitor's busiest moments; more callers wait.
    static constexpr int MaxLinks = 64;

    SimReply call(Role role, const wire::Writer& args)
    {
        std::unique_ptr<Link> link = acquire();
        SimReply reply;
        if (!link->isOpen() && !link->open()) {
            release(std::move(link));
            reply.code = codes::NO_CONNECTION_TO_SERVER;
            return reply;
        }
        if (!link->exchange(role, args, reply)) {
            lost(std::move(link));
            reply = SimReply{};
            reply.code = codes::SERVER_CONNECTION_LOST;
            return reply;
        }
        release(std::move(link));
        return reply;
    }

private:
    std::unique_ptr<Link> acquire()
    {
        std::unique_lock lock(mutex_);
        available_.wait(lock, [this] { return !idle_.empty() || links_ < MaxLinks; });
        if (!idle_.empty()) {
            std::unique_ptr<Link> link = std::move(idle_.back());
            idle_.pop_back();
            return link;
        }
        ++links_;
        return std::make_unique<Link>(generation_);
    }

    void release(std::unique_ptr<Link> link)
    {
        {
            std::lock_guard lock(mutex_);
            if (link->isOpen() && link->generation() == generation_) {
                idle_.push_back(std::move(link));
            } else {
                --links_;
            }
        }
        available_.notify_one();
        // A link not kept closes here, outside the lock.
    }

    void lost(std::unique_ptr<Link> link)
    {
        std::vector<std::unique_ptr<Link>> stale;
        {
            std::lock_guard lock(mutex_);
            if (link->generation() == generation_) {
                ++generation_;
                stale.swap(idle_);
            }
            links_ -= 1 + int(stale.size());
        }
        available_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Link>> idle_;
    int links_ = 0; // open or being opened, idle or in use
    std::uint64_t generation_ = 0;
};

} // namespace

std::uint32_t processInstance()
{
    // Chosen at random once, never 0, so that a later process given the
    // same pid does not join this one's session.
    static const std::uint32_t instance = [] {
        std::random_device random;
        std::uint32_t value = 0;
        while (value == 0)
            value = random();
        return value;
    }();
    return instance;
}

SimReply simCall(Role role, const wire::Writer& args)
{
    // Never destroyed: threads may still call while the process ends.
    static LinkPool* const pool = new LinkPool;
    return pool->call(role, args);
}

} // namespace nwclient
