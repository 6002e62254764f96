// What clients can make the server hold: memory for lengths they only
// claim, and connection slots for connections that never say hello.
#include "ServerTestSupport.h"
#include "foundation/tests/protocol/RawPeer.h"

#include <QFile>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

using namespace testsupport;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The resident memory of this process (the server runs in it), in KiB.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

// Raw sockets closed when the holder goes.
struct Sockets {
    std::vector<int> fds;
    ~Sockets()
    {
        for (int fd : fds)
            ::close(fd);
    }
};

void sendAll(int socket, const QByteArray& bytes)
{
    ASSERT_EQ(::send(socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
}

} // namespace

TEST(ServerHoldings, ClaimedLengthsAndReplyRoomCostNoMemory)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's own memory per thread hides what the server holds";
#endif
    constexpr int kClients = 300;
    ServerHolder<> server;
    server->SetHelloLimits(kClients + 10, 10000);
    server.Listen();
    // One served client first, so that the threads' first allocations are
    // in the baseline.
    ASSERT_TRUE(NewClient(server.PortText())->TakeLock(QStringLiteral("warm")));

    struct Case {
        const char* name;
        // After the hello; the connection's handle of its event object is
        // appended to the second frame where asked.
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        // A header that claims about 1 MiB of body, and nothing after it.
        {"claimed body", "00001000 0171 0000 00010000", nullptr},
        // An event wait of 10 s offering 1 MiB of reply room.
        {"reply room", "10000000 0210 0000 04000000 00000040", "14000000 0520 0000 00001000 10270000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = residentKiB();
        Sockets clients;
        for (int i = 0; i < kClients; ++i) {
            const int socket = ConnectRawSocket(server.Port());
            ASSERT_GE(socket, 0);
            clients.fds.push_back(socket);
            sendAll(socket, QByteArray(KlShellHello) + hex(c.first));
            if (c.second) {
                char reply[12];
                ASSERT_EQ(::recv(socket, reply, sizeof reply, MSG_WAITALL), qint64(sizeof reply));
                sendAll(socket, hex(c.second) + QByteArray(reply + 8, 4));
            }
        }
        ASSERT_TRUE(waitUntil([&] { return server->ConnectionCount() == kClients; }, 20000));
        // Every connection has taken its frame in by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const qint64 added = residentKiB() - before;
        EXPECT_LT(added, 30 * 1024) << kClients << " clients added " << added << " KiB";
        for (int fd : clients.fds)
            ::close(fd);
        clients.fds.clear();
        ASSERT_TRUE(waitUntil([&] { return server->ConnectionCount() == 0; }, 20000));
    }
}

TEST(ServerHoldings, SilentConnectionsDoNotLockOutAClient)
{
    ServerHolder<> server;
    constexpr int kWaiting = 8;
    struct Case {
        const char* name;
        int timeoutMs;
    };
    // A long time-out: only making room for the newcomer lets it in. A
    // short one: the silent connections go on their own.
    const Case cases[] = {{"room for a newcomer", 60000}, {"time-out", 200}};
    server.Listen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->SetHelloLimits(kWaiting, c.timeoutMs);
        Sockets silent;
        for (int i = 0; i < 5 * kWaiting; ++i) {
            const int socket = ConnectRawSocket(server.Port());
            ASSERT_GE(socket, 0);
            silent.fds.push_back(socket);
        }
        EXPECT_TRUE(waitUntil([&] { return server->ConnectionsBeforeHello() > 0; }));
        EXPECT_LE(server->ConnectionsBeforeHello(), kWaiting);
        EXPECT_EQ(server->ConnectionCount(), 0) << "a connection before its hello is not served";

        auto client = NewClient(server.PortText());
        EXPECT_TRUE(client->TakeLock(QStringLiteral("in"))) << "a real client gets in";
        client->ReleaseLock(QStringLiteral("in"));

        if (c.timeoutMs < 1000) {
            // Every silent one ends: closed unanswered.
            for (int fd : silent.fds) {
                bool closed = false;
                EXPECT_TRUE(ReadUntilClosed(fd, &closed).isEmpty());
                EXPECT_TRUE(closed);
            }
            EXPECT_TRUE(waitUntil([&] { return server->ConnectionsBeforeHello() == 0; }));
        }
        client.reset();
        for (int fd : silent.fds)
            ::close(fd);
        silent.fds.clear();
        ASSERT_TRUE(waitUntil([&] { return server->ConnectionCount() == 0 && server->ConnectionsBeforeHello() == 0; }));
    }
}

TEST(ServerHoldings, AFrameThatStopsHalfWayEndsTheConnectionAfterTheFrameTimeOut)
{
    ServerHolder<> server;
    TServerLimits limits;
    limits.FrameTimeoutMs = 300;
    server->SetLimits(limits);
    server.Listen();
    struct Case {
        const char* name;
        const char* bytes; // after the hello
    };
    const Case cases[] = {
        {"half a header", "20000000 0171"},
        {"half a body", "20000000 0171 0000 00010000 61626364"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int socket = ConnectRawSocket(server.Port());
        ASSERT_GE(socket, 0);
        sendAll(socket, QByteArray(KlShellHello) + hex(c.bytes));
        bool closed = false;
        EXPECT_TRUE(ReadUntilClosed(socket, &closed).isEmpty());
        EXPECT_TRUE(closed) << "closed unanswered within the read limit";
        ::close(socket);
    }
    EXPECT_TRUE(NewClient(server.PortText())->TakeLock(QStringLiteral("still serving")));
}
