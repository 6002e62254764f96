// The local protocol next to a plain TCP echo over the same loopback, in one
// process: round trips per second of a small request, and MB/s of a 1 MiB
// reply (through the parts of 16384 bytes for the protocol). The ratios of
// the two pairs are what the protocol costs on top of the wire itself.
#include "foundation/CustomClient.h"
#include "foundation/Packet.h"
#include "monitor/core/CustomServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr quint16 kSmall = 0x7001;
constexpr quint16 kLarge = 0x7002;
constexpr qint32 kLargeSize = 1024 * 1024;

bool readAll(int socket, char* buffer, size_t count)
{
    while (count > 0) {
        const ssize_t n = ::recv(socket, buffer, count, 0);
        if (n <= 0)
            return false;
        buffer += n;
        count -= size_t(n);
    }
    return true;
}

bool writeAll(int socket, const char* buffer, size_t count)
{
    while (count > 0) {
        const ssize_t n = ::send(socket, buffer, count, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        buffer += n;
        count -= size_t(n);
    }
    return true;
}

void noDelay(int socket)
{
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The physical baseline: a request of 16 bytes (a request header and an
// int32 reply size n) answered with 8 + n bytes, on a thread of its own.
class EchoServer {
public:
    EchoServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            const int socket = ::accept(listener_, nullptr, nullptr);
            noDelay(socket);
            std::vector<char> answer(8 + kLargeSize, 'e');
            char request[16];
            while (readAll(socket, request, sizeof request)) {
                qint32 size;
                std::memcpy(&size, request + 12, 4);
                if (!writeAll(socket, answer.data(), size_t(8 + size)))
                    break;
            }
            ::close(socket);
        });
    }
    ~EchoServer()
    {
        thread_.join();
        ::close(listener_);
    }
    quint16 Port() const { return port_; }

private:
    int listener_;
    quint16 port_;
    std::thread thread_;
};

int connectTo(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    noDelay(socket);
    return socket;
}

void echoExchange(benchmark::State& state, qint32 replySize)
{
    EchoServer server;
    const int socket = connectTo(server.Port());
    std::vector<char> answer(size_t(8 + replySize));
    char request[16] = {};
    std::memcpy(request + 12, &replySize, 4);
    for (auto _ : state) {
        if (!writeAll(socket, request, sizeof request) || !readAll(socket, answer.data(), answer.size())) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    ::close(socket);
}

// The protocol: the generic server on 127.0.0.1, a session to it.
class ProtocolPair {
public:
    ProtocolPair() : server_(std::make_shared<TCustomServer>()), large_(kLargeSize, 'p')
    {
        server_->SetAddress(QStringLiteral("127.0.0.1"));
        server_->SetHello(QByteArray(KlShellHello));
        server_->SetOnRequest([this](TCustomConnection&, quint16 code, TPacket* reply, TPacket& request) -> qint32 {
            if (!reply)
                return -1;
            if (code == kSmall)
                reply->WriteInteger(request.ReadInteger());
            else if (code == kLarge)
                reply->WriteBuffer(large_);
            return 0;
        });
        server_->Listen();
        client_.SetHost(QStringLiteral("127.0.0.1"));
        client_.SetPort(server_->GetPort());
        client_.SetHello(QByteArray(KlShellHello));
        client_.Connect();
    }
    ~ProtocolPair()
    {
        client_.Disconnect();
        server_->Shutdown();
    }
    TCustomClient& Client() { return client_; }

private:
    std::shared_ptr<TCustomServer> server_;
    QByteArray large_;
    TCustomClient client_;
};

void BM_TcpEchoRoundTrip(benchmark::State& state)
{
    echoExchange(state, 4);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TcpEchoRoundTrip)->UseRealTime();

void BM_ProtocolRoundTrip(benchmark::State& state)
{
    ProtocolPair pair;
    TPacket body;
    body.WriteInteger(42);
    for (auto _ : state) {
        TPacket reply(DefaultReplySize);
        if (pair.Client().SendRequest(kSmall, &body, &reply) != 0) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProtocolRoundTrip)->UseRealTime();

void BM_TcpEchoReply1MiB(benchmark::State& state)
{
    echoExchange(state, kLargeSize);
    state.SetBytesProcessed(state.iterations() * kLargeSize);
}
BENCHMARK(BM_TcpEchoReply1MiB)->UseRealTime();

void BM_ProtocolReply1MiB(benchmark::State& state)
{
    ProtocolPair pair;
    for (auto _ : state) {
        TPacket reply(DefaultReplySize);
        if (pair.Client().SendRequest(kLarge, nullptr, &reply) != 0 || reply.GetSize() != kLargeSize) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kLargeSize);
}
BENCHMARK(BM_ProtocolReply1MiB)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
