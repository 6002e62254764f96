// One plain-socket link to the simulator, speaking its wire as
// nwsim/README.md describes it: a frame is a u32 length, then a u16 role
// and its arguments; an answer is a u32 length, an i32 completion code and
// the results. For benchmarks that measure the simulator or the client
// library against the bare wire.
#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace nwsimlink {

// Roles of the wire.
constexpr std::uint16_t kHello = 0x0001;
constexpr std::uint16_t kOpenConnByRef = 0x0102;
constexpr std::uint16_t kCloseConn = 0x0103;
constexpr std::uint16_t kConnInfoByRef = 0x0107;
constexpr std::uint16_t kConnAddress = 0x0108;
constexpr std::uint16_t kAttach = 0x0109;
constexpr std::uint16_t kDetach = 0x010A;
constexpr std::uint16_t kConnInfoItemsByRef = 0x010D;
constexpr std::uint16_t kDirIdToName = 0x0403;
constexpr std::uint16_t kDirTreeContext = 0x0406;
constexpr std::uint16_t kServerStatistics = 0x0708;
constexpr std::uint16_t kCacheInfo = 0x0720;
constexpr std::uint16_t kFileServerInfo = 0x0723;
constexpr std::uint16_t kServerDateTime = 0x0733;
constexpr std::uint16_t kServerInformation = 0x091C;
constexpr std::uint16_t kConsoleCommand = 0x0803;
// Kept as a positive std::int32_t (35323), so it equals a completion code only when the upper 16
// bits of that code are zero.
constexpr std::int32_t kUnknownRequest = 0x89FB;

// Builds the argument bytes of one request. Each call appends to the same buffer and returns the
// object, so the fields must be chained in the order the role expects them; nothing is padded or
// tagged in between.
class Args {
public:
    Args& u16(std::uint16_t v) { return raw(&v, 2); }
    Args& u32(std::uint32_t v) { return raw(&v, 4); }
    // A u16 byte count and then the bytes, with no terminator: "admin" takes 2 + 5 = 7 bytes. The
    // text must stay below 65536 bytes for the count to hold its size.
    Args& name(const QByteArray& text) { return u16(std::uint16_t(text.size())).raw(text.constData(), text.size()); }
    const QByteArray& data() const { return data_; }

private:
    // Copies the value as it lies in memory, so numbers go out in the byte order of this machine.
    Args& raw(const void* p, qsizetype n)
    {
        data_.append(static_cast<const char*>(p), n);
        return *this;
    }
    QByteArray data_;
};

// One link to the simulator.
class Link {
public:
    ~Link()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Call it once per link, before any request. After a failure the descriptor stays in fd_ and
    // the destructor closes it.
    bool connect(quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Each request is a small frame whose answer is awaited; without TCP_NODELAY the kernel
        // may hold such a frame back and the delay would be counted in the measurement.
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    bool hello(const QByteArray& user) { return call(kHello, Args().u16(1).name(user).u32(std::uint32_t(getpid()))) == 0; }
    // The completion code (-1 when the link failed); the results in reply.
    std::int32_t call(std::uint16_t role, const Args& args, QByteArray* reply = nullptr)
    {
        QByteArray body;
        body.append(reinterpret_cast<const char*>(&role), 2).append(args.data());
        // Taken before the prepend, so it counts the role and arguments but not itself: a request
        // without arguments has length 2 and puts 6 bytes on the wire.
        std::uint32_t length = std::uint32_t(body.size());
        body.prepend(reinterpret_cast<const char*>(&length), 4);
        if (!writeAll(body.constData(), size_t(body.size())))
            return -1;
        std::uint32_t replyLength = 0;
        // An answer holds at least the 4-byte completion code, and 1 MiB is the most accepted. A
        // refused answer stays unread in the stream, so do not use the link again after a -1 from
        // here.
        if (!readAll(reinterpret_cast<char*>(&replyLength), 4) || replyLength < 4 || replyLength > (1u << 20))
            return -1;
        QByteArray in(qsizetype(replyLength), Qt::Uninitialized);
        if (!readAll(in.data(), replyLength))
            return -1;
        std::int32_t code = 0;
        std::memcpy(&code, in.constData(), 4);
        // Reached only once the whole answer has been read; on -1 the caller's reply keeps its old
        // content. An answer of exactly 4 bytes leaves it empty.
        if (reply)
            *reply = in.mid(4);
        return code;
    }
    // Returns 0 on a failed link, a nonzero code and also a result shorter than 4 bytes, so look
    // at code before using the value.
    std::uint32_t callU32(std::uint16_t role, const Args& args, std::int32_t& code)
    {
        QByteArray reply;
        code = call(role, args, &reply);
        std::uint32_t v = 0;
        if (code == 0 && reply.size() >= 4)
            std::memcpy(&v, reply.constData(), 4);
        return v;
    }

private:
    bool writeAll(const char* p, size_t n)
    {
        while (n > 0) {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error return instead of a SIGPIPE that would end the process.
            ssize_t w = ::send(fd_, p, n, MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            p += w;
            n -= size_t(w);
        }
        return true;
    }
    // TCP keeps no frame boundaries, so it reads on until n bytes are in. A recv of 0 means the
    // peer closed, which counts as failure even halfway through.
    bool readAll(char* p, size_t n)
    {
        while (n > 0) {
            ssize_t r = ::recv(fd_, p, n, 0);
            if (r <= 0)
                return false;
            p += r;
            n -= size_t(r);
        }
        return true;
    }
    int fd_ = -1;
};

inline QByteArray account()
{
    // The entry lies in static storage that a later lookup may overwrite, so the name is copied
    // out at once.
    const passwd* pw = getpwuid(getuid());
    return pw ? QByteArray(pw->pw_name) : QByteArray("root");
}

} // namespace nwsimlink
