// The local protocol next to plain sockets doing the same work over the same
// loopback, in one process, as pairs:
//   small  a request of 4 bytes answered with 4 bytes, against a TCP echo;
//   bulk   a 1 MiB reply, which the wire carries as a -4 answer and 64
//          parts of 16384 bytes each fetched with its own round trip,
//          against plain sockets making those same 65 exchanges (a one-shot
//          echo of 1 MiB is shown too: it is what a different wire would
//          give);
//   set-up connecting, the hello, one small request and closing, against
//          plain TCP with a thread per connection doing the same.
// Sizes are binary: 1 MiB = 1048576 bytes; rates are counted in MiB/s.
//
// The benchmarks run repeated and in random order; at the end each pair's
// goal is judged on batches of the two sides run in turns: protocol rate /
// plain rate (that is plain time / protocol time), 1.0 being as fast as
// plain sockets.
#include "PairedTurns.h"
#include "RecordedTurns.h"
#include "foundation/CustomClient.h"
#include "foundation/Packet.h"
#include "monitor/server/CustomServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr quint16 kSmall = 0x7001;
constexpr quint16 kLarge = 0x7002;
constexpr qint32 kOneMiB = 1024 * 1024;
constexpr qint32 kParts = kOneMiB / FramePartSize;

// The plain TCP side's socket calls are the recorded turns' own.
using RecordedTurns::NoDelay;
using RecordedTurns::Connect;

bool readAll(int socket, char* buffer, size_t count)
{
    return RecordedTurns::ReadAll(socket, buffer, qsizetype(count));
}

bool writeAll(int socket, const char* buffer, size_t count)
{
    return RecordedTurns::WriteAll(socket, buffer, qsizetype(count));
}

// The plain side: a listener with a thread per connection. Each request is
// 16 bytes whose last four give the size n of the answer; the answer is
// 8 + n bytes. A connection first sends the hello's 19 bytes.
class PlainServer {
public:
    PlainServer() : answer_(8 + kOneMiB, 'e')
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, SOMAXCONN);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] {
            for (;;) {
                const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (socket < 0 || stopping_)
                    break;
                NoDelay(socket);
                ++running_;
                std::thread([this, socket] {
                    Serve(socket);
                    --running_;
                }).detach();
            }
        });
    }
    ~PlainServer()
    {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        ::close(listener_);
        while (running_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    quint16 Port() const { return port_; }

private:
    void Serve(int socket)
    {
        char hello[sizeof KlShellHello - 1];
        char request[16];
        if (readAll(socket, hello, sizeof hello)) {
            while (readAll(socket, request, sizeof request)) {
                qint32 size;
                std::memcpy(&size, request + 12, 4);
                if (!writeAll(socket, answer_.data(), size_t(8 + size)))
                    break;
            }
        }
        ::close(socket);
    }

    int listener_;
    quint16 port_;
    std::vector<char> answer_;
    std::thread acceptor_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> running_{0};
};

// A plain connection that has sent its hello.
int plainConnect(quint16 port)
{
    const int socket = Connect(port);
    if (socket >= 0 && !writeAll(socket, KlShellHello, sizeof KlShellHello - 1)) {
        ::close(socket);
        return -1;
    }
    return socket;
}

bool plainExchange(int socket, qint32 answerSize, std::vector<char>& answer)
{
    char request[16] = {};
    std::memcpy(request + 12, &answerSize, 4);
    return writeAll(socket, request, sizeof request) && readAll(socket, answer.data(), size_t(8 + answerSize));
}

PlainServer& plainServer()
{
    static PlainServer server;
    return server;
}

// The protocol side: the generic server on 127.0.0.1.
class ProtocolServer {
public:
    ProtocolServer() : server_(std::make_shared<TCustomServer>()), large_(kOneMiB, 'p')
    {
        server_->SetAddress(QStringLiteral("127.0.0.1"));
        server_->SetHello(QByteArray(KlShellHello));
        server_->SetOnRequest([this](TCustomConnection&, quint16 code, TPacket* reply, TPacket& request) -> qint32 {
            if (!reply)
                return -1;
            if (code == kSmall)
                reply->WriteInteger(request.ReadInteger());
            else if (code == kLarge) {
                // Its prepared bytes, shared rather than copied, as the
                // plain server sends from its prepared buffer.
                reply->GetStream().Assign(large_);
                reply->SetPosition(reply->GetSize());
            }
            return 0;
        });
        server_->Listen();
    }
    QString Port() const { return server_->GetPort(); }

private:
    std::shared_ptr<TCustomServer> server_;
    QByteArray large_;
};

ProtocolServer& protocolServer()
{
    static ProtocolServer server;
    return server;
}

bool protocolConnect(TCustomClient& client)
{
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(protocolServer().Port());
    client.SetHello(QByteArray(KlShellHello));
    return client.Connect();
}

bool protocolSmall(TCustomClient& client, const TPacket& body)
{
    TPacket reply(DefaultReplySize);
    return client.SendRequest(kSmall, &body, &reply) == 0;
}

// Each iteration moves 1 MiB.
void mebibytesPerSecond(benchmark::State& state)
{
    state.counters["MiB/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// ---- one exchange of each side ----

// The same 65 exchanges as the protocol's: the answer announcing the
// parts, then each part fetched with a round trip of its own.
bool bulkPlain(int socket, std::vector<char>& answer)
{
    bool ok = plainExchange(socket, 6, answer);
    for (int part = 0; ok && part < kParts; ++part)
        ok = plainExchange(socket, FramePartSize, answer);
    return ok;
}

bool bulkProtocol(TCustomClient& client)
{
    TPacket reply(DefaultReplySize);
    return client.SendRequest(kLarge, nullptr, &reply) == 0 && reply.GetSize() == kOneMiB;
}

bool setupPlain(std::vector<char>& answer)
{
    const int socket = plainConnect(plainServer().Port());
    const bool ok = socket >= 0 && plainExchange(socket, 4, answer);
    if (socket >= 0)
        ::close(socket);
    return ok;
}

bool setupProtocol(const TPacket& body)
{
    TCustomClient client;
    return protocolConnect(client) && protocolSmall(client, body);
}

// ---- small requests ----

void BM_Small_Plain(benchmark::State& state)
{
    const int socket = plainConnect(plainServer().Port());
    std::vector<char> answer(8 + 4);
    for (auto _ : state) {
        if (!plainExchange(socket, 4, answer)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    ::close(socket);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Small_Plain)->UseRealTime();

void BM_Small_Protocol(benchmark::State& state)
{
    TCustomClient client;
    protocolConnect(client);
    TPacket body;
    body.WriteInteger(42);
    for (auto _ : state) {
        if (!protocolSmall(client, body)) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Small_Protocol)->UseRealTime();

// ---- 1 MiB replies ----

void BM_Bulk_Plain(benchmark::State& state)
{
    const int socket = plainConnect(plainServer().Port());
    std::vector<char> answer(8 + kOneMiB);
    for (auto _ : state) {
        if (!bulkPlain(socket, answer)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    ::close(socket);
    mebibytesPerSecond(state);
}
BENCHMARK(BM_Bulk_Plain)->UseRealTime();

void BM_Bulk_Protocol(benchmark::State& state)
{
    TCustomClient client;
    protocolConnect(client);
    for (auto _ : state) {
        if (!bulkProtocol(client)) {
            state.SkipWithError("request failed");
            break;
        }
    }
    mebibytesPerSecond(state);
}
BENCHMARK(BM_Bulk_Protocol)->UseRealTime();

// Not a pair: one answer of 1 MiB in one exchange.
void BM_OneShotEcho1MiB(benchmark::State& state)
{
    const int socket = plainConnect(plainServer().Port());
    std::vector<char> answer(8 + kOneMiB);
    for (auto _ : state) {
        if (!plainExchange(socket, kOneMiB, answer)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    ::close(socket);
    mebibytesPerSecond(state);
}
BENCHMARK(BM_OneShotEcho1MiB)->UseRealTime();

// ---- connection set-up ----

void BM_Setup_Plain(benchmark::State& state)
{
    std::vector<char> answer(8 + 4);
    for (auto _ : state) {
        if (!setupPlain(answer)) {
            state.SkipWithError("connection failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Setup_Plain)->UseRealTime();

void BM_Setup_Protocol(benchmark::State& state)
{
    TPacket body;
    body.WriteInteger(42);
    for (auto _ : state) {
        if (!setupProtocol(body)) {
            state.SkipWithError("connection failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Setup_Protocol)->UseRealTime();

// A batch of one side's exchanges, as exchanges per second; 0 when one
// failed, which leaves the pair out.
std::function<double()> Batch(int count, std::function<bool()> exchange)
{
    return [count, exchange = std::move(exchange)] {
        bool ok = true;
        const double rate = PairedTurns::PerSecond(count, [&] {
            for (int i = 0; ok && i < count; ++i)
                ok = exchange();
        })();
        return ok ? rate : 0;
    };
}

void JudgePairs()
{
    using PairedTurns::Goal;
    TPacket body;
    body.WriteInteger(42);
    std::vector<char> answer(8 + kOneMiB);
    const int socket = plainConnect(plainServer().Port());
    TCustomClient client;
    protocolConnect(client);
    PairedTurns::Judge("small requests: protocol against plain TCP", Goal::AtLeast, 0.8,
                       Batch(5000, [&] { return protocolSmall(client, body); }),
                       Batch(5000, [&] { return plainExchange(socket, 4, answer); }), 9);
    PairedTurns::Judge("bulk 1 MiB: protocol against plain TCP", Goal::AtLeast, 0.9,
                       Batch(100, [&] { return bulkProtocol(client); }),
                       Batch(100, [&] { return bulkPlain(socket, answer); }), 9);
    PairedTurns::Judge("set-up: protocol against plain TCP", Goal::AtLeast, 0.7,
                       Batch(500, [&] { return setupProtocol(body); }),
                       Batch(500, [&] { return setupPlain(answer); }), 9);
    ::close(socket);
}

} // namespace

int main(int argc, char** argv)
{
    // Repeated and interleaved unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repetitions = "--benchmark_repetitions=9";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::string minTime = "--benchmark_min_time=0.2";
    const auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
                return true;
        return false;
    };
    if (!given("--benchmark_enable_random_interleaving"))
        args.insert(args.begin() + 1, interleave.data());
    if (!given("--benchmark_repetitions"))
        args.insert(args.begin() + 1, repetitions.data());
    if (!given("--benchmark_report_aggregates_only"))
        args.insert(args.begin() + 1, aggregates.data());
    if (!given("--benchmark_min_time"))
        args.insert(args.begin() + 1, minTime.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    JudgePairs();
    benchmark::Shutdown();
    return 0;
}
