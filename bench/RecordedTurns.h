#pragma once
// The floor of an exchange over loopback: the bytes a client and a server
// traded, recorded by a relay between them, then played again over a bare
// socket pair, a thread answering each recorded request with its recorded
// reply at once. What the played turns take is what those bytes and round
// trips cost on this machine, with no framing, dispatch or work around them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>

#include <thread>
#include <vector>

namespace RecordedTurns {

// One turn: the bytes the client sent, then what came back before it sent
// again (empty: it sent on without waiting).
struct Turn {
    QByteArray request;
    QByteArray reply;
};

inline void NoDelay(int socket)
{
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

inline int Listener(quint16* port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socket, 4);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return socket;
}

inline int Connect(quint16 port)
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
    NoDelay(socket);
    return socket;
}

inline bool ReadAll(int socket, char* buffer, qsizetype count)
{
    while (count > 0) {
        const ssize_t n = ::recv(socket, buffer, size_t(count), 0);
        if (n <= 0)
            return false;
        buffer += n;
        count -= n;
    }
    return true;
}

inline bool WriteAll(int socket, const char* buffer, qsizetype count)
{
    while (count > 0) {
        const ssize_t n = ::send(socket, buffer, size_t(count), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        buffer += n;
        count -= n;
    }
    return true;
}

// Relays one connection from a port of its own to the target port and
// records its turns until Finish.
class Relay {
public:
    explicit Relay(quint16 target) : target_(target)
    {
        listener_ = Listener(&port_);
        thread_ = std::thread([this] { Run(); });
    }
    ~Relay() { Finish(); }
    quint16 Port() const { return port_; }

    // After the client closed: the relay ends with its connection.
    std::vector<Turn> Finish()
    {
        if (thread_.joinable()) {
            ::shutdown(listener_, SHUT_RDWR);
            thread_.join();
            ::close(listener_);
        }
        return turns_;
    }

private:
    void Run()
    {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        NoDelay(client);
        const int server = Connect(target_);
        pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[65536];
        while (!ended_ && server >= 0) {
            if (::poll(both, 2, 50) <= 0)
                continue;
            for (int side = 0; side < 2; ++side) {
                if (!(both[side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(both[side].fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    ended_ = true;
                    break;
                }
                WriteAll(both[1 - side].fd, buffer, n);
                // A request after a reply begins the next turn.
                if (side == 0 && (turns_.empty() || !turns_.back().reply.isEmpty()))
                    turns_.push_back({});
                if (turns_.empty())
                    continue;
                (side == 0 ? turns_.back().request : turns_.back().reply).append(buffer, n);
            }
        }
        ::close(client);
        if (server >= 0)
            ::close(server);
    }

    const quint16 target_;
    quint16 port_ = 0;
    int listener_ = -1;
    std::thread thread_;
    bool ended_ = false;
    std::vector<Turn> turns_;
};

// The turns played over a bare connected socket pair: a thread reads each
// request whole and writes its reply.
class Replay {
public:
    explicit Replay(std::vector<Turn> turns) : turns_(std::move(turns))
    {
        quint16 port = 0;
        const int listener = Listener(&port);
        server_ = std::thread([this, listener] {
            const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            ::close(listener);
            if (socket < 0)
                return;
            NoDelay(socket);
            QByteArray request;
            for (bool ok = true; ok;) {
                for (const Turn& turn : turns_) {
                    request.resize(turn.request.size());
                    ok = ReadAll(socket, request.data(), request.size())
                         && WriteAll(socket, turn.reply.constData(), turn.reply.size());
                    if (!ok)
                        break;
                }
            }
            ::close(socket);
        });
        client_ = Connect(port);
    }
    ~Replay()
    {
        ::shutdown(client_, SHUT_RDWR);
        ::close(client_);
        server_.join();
    }

    // One pass of the turns; false when the connection failed.
    bool Play()
    {
        for (const Turn& turn : turns_) {
            reply_.resize(turn.reply.size());
            if (!WriteAll(client_, turn.request.constData(), turn.request.size())
                || !ReadAll(client_, reply_.data(), reply_.size()))
                return false;
        }
        return true;
    }

private:
    std::vector<Turn> turns_;
    std::thread server_;
    int client_ = -1;
    QByteArray reply_;
};

} // namespace RecordedTurns
