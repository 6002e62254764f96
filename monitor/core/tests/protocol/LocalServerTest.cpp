// The monitor's local server as its clients meet it: the port, the hello,
// its own codes, the closing event, connection numbers, named locks, the
// limits on what a client may send, the peers it admits and its shutdown.
#include "ServerTestSupport.h"
#include "foundation/Diagnostics.h"
#include "foundation/ServerPort.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/protocol/RawPeer.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/server/ServerEvents.h"
#include "platform/Registry.h"

#include <QFile>

#include <pwd.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>

using namespace testsupport;

namespace {

// fromHex skips characters that are not hex digits, so the spaces in the frames below only mark
// field borders and add no bytes.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The server sees this port as the peer port of the client's connection, so a test can foretell
// the address the server reports for a lock owner.
quint16 localPortOf(TCustomClient& client)
{
    // Zeroed first, so a failed getsockname gives port 0 instead of stack garbage.
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(client.Channel().Socket(), reinterpret_cast<sockaddr*>(&address), &length);
    // The socket address holds the port in network byte order.
    return ntohs(address.sin_port);
}

// The peak resident memory of this process, in KiB.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:     5120 kB" loses its six-character label, then the blanks, and the
    // first word left, 5120, is the figure.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

// Sends the bytes on a raw connection, then reads what comes back until the
// server closes. Unless endWrite, the connection stays open for writing, so
// a server that waits for more never sees an end.
QByteArray sendRaw(quint16 port, const QByteArray& bytes, bool* closed, bool endWrite = false)
{
    const int socket = ConnectRawSocket(port);
    // An empty answer is also what a refused peer gets, so a failed connect must show in the flag:
    // with closed false, the callers' check for a close fails.
    if (socket < 0) {
        *closed = false;
        return {};
    }
    ::send(socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    // Only the sending half is shut. The server reads an end of stream, while its answer can still
    // come back on the same socket.
    if (endWrite)
        ::shutdown(socket, SHUT_WR);
    const QByteArray answer = ReadUntilClosed(socket, closed);
    ::close(socket);
    return answer;
}

// The server member stays null until a test calls Start, which is why TearDown checks it. Tests
// that keep the result in a local variable of the same name still share this one object, so
// TearDown stops it even when an assertion leaves the test early.
class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterEchoClass(); }
    void TearDown() override
    {
        if (server)
            server->Stop();
    }

    // Starts the local server on a free port stored in the registry.
    std::shared_ptr<TKlMonServer> Start()
    {
        // The stored 0 replaces whatever port an earlier test left in the registry, so no test
        // depends on the one before it.
        WriteServerPort(KlMonServerPortKey, 0);
        server = std::make_shared<TKlMonServer>();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(server->Start());
        return server;
    }

    std::shared_ptr<TKlMonServer> server;
};

} // namespace

TEST_F(LocalServerTest, ListensOnTheStoredPortOrAFreeOneAndStoresIt)
{
    // A port that is free now, and one that some other program holds.
    quint16 freePort;
    {
        // The probe lives only in this inner block and just its number is kept, while busy below
        // stays in scope to the end of the test and so holds its port through both cases.
        RawPeer probe;
        freePort = probe.Port();
    }
    RawPeer busy;
    struct Case {
        const char* name;
        quint16 stored;
        bool keepsIt;
    };
    // The free port must be taken as stored. The busy one must give way to another port, and that
    // new number must replace the stored one.
    const Case cases[] = {{"free", freePort, true}, {"busy", busy.Port(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteServerPort(KlMonServerPortKey, c.stored);
        const auto local = std::make_shared<TKlMonServer>();
        ASSERT_TRUE(local->Start());
        EXPECT_TRUE(local->Start()) << "a second start keeps listening";
        const QString port = local->GetPort();
        // Compares two truths: for the free port the texts must be equal, for the busy one they
        // must differ.
        EXPECT_EQ(port == QString::number(c.stored), c.keepsIt);
        // The fallback of -1 can never equal a real port, so a value missing from the registry
        // fails here.
        EXPECT_EQ(ReadServerPort(KlMonServerPortKey, -1), port.toInt()) << "the port listened on is stored";
        EXPECT_TRUE(NewClient(port)->TakeLock(QStringLiteral("x")));
        local->Stop();
        EXPECT_FALSE(local->Listening());
    }
}

TEST_F(LocalServerTest, PortValuesAreReadAsTextOrNumber)
{
    using platform::RegRoot;
    using platform::RegistryKey;
    const QString key = QStringLiteral("SOFTWARE\\Tovik\\Tests\\Server");
    struct Case {
        const char* name;
        std::function<void(RegistryKey&)> write;
        int expected;
    };
    // All cases write the same value of the same key in turn, so each one replaces what the last
    // left, in type as well, and the last has to delete it. 70000 lies above 65535, the highest
    // port number, and falls back to the default just as text without a number does.
    const Case cases[] = {
        {"text", [](RegistryKey& k) { k.writeString(QStringLiteral("Port"), QStringLiteral("12345")); }, 12345},
        {"integer", [](RegistryKey& k) { k.writeInteger(QStringLiteral("Port"), 2345); }, 2345},
        {"not a number", [](RegistryKey& k) { k.writeString(QStringLiteral("Port"), QStringLiteral("abc")); }, 12008},
        {"out of range", [](RegistryKey& k) { k.writeInteger(QStringLiteral("Port"), 70000); }, 12008},
        {"missing", [](RegistryKey& k) { k.deleteValue(QStringLiteral("Port")); }, 12008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryKey opened = RegistryKey::create(RegRoot::LocalMachine, key);
        c.write(opened);
        EXPECT_EQ(ReadServerPort(key, KlMonDefaultPort), c.expected);
    }
    // Here the whole key is absent, not just its value, and the default still comes back.
    EXPECT_EQ(ReadServerPort(QStringLiteral("SOFTWARE\\Tovik\\Nothing"), KlMonDefaultPort), 12008);
    // With an empty key the port goes below the common server key, under the given sub key.
    // Reading it back as a string shows that the number is stored as text.
    ASSERT_TRUE(WriteServerPort(QString(), 4321, QStringLiteral("Sub")));
    EXPECT_EQ(RegistryKey::open(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Tovik\\ClientServer\\Server\\Sub"))
                  ->readString(QStringLiteral("Port")),
              QStringLiteral("4321"));
}

TEST_F(LocalServerTest, AWrongHelloIsDroppedWithoutAWord)
{
    const auto server = Start();
    const quint16 port = quint16(server->GetPort().toUInt());
    struct Case {
        const char* name;
        QByteArray bytes;
        bool endWrite;
    };
    // The first four bytes of a frame count the whole frame, themselves included: 0c is 4 + 2 + 2
    // + 4 bytes. The first case leaves the connection open for writing, so the server has to
    // refuse by itself. The second stops inside the hello and must end its side, or the server
    // could go on waiting for the rest.
    const Case cases[] = {
        {"other version", QByteArray("TOVIK KLSHELL 6.x\r\n") + hex("0c000000 2010 0000 00010000"), false},
        {"short, then gone", QByteArray("TOVIK KL"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = false;
        EXPECT_TRUE(sendRaw(port, c.bytes, &closed, c.endWrite).isEmpty());
        EXPECT_TRUE(closed);
    }
    // The right hello is answered.
    bool closed = false;
    // The control case for the refusals above: the same helper gets an answer once the hello
    // matches, here an eight-byte frame of length, code and flags with no body.
    const QByteArray answer =
        sendRaw(port, QByteArray(KlShellHello) + hex("10000000 2110 0000 00000000 00000000"), &closed, true);
    EXPECT_EQ(answer.toHex(' '), hex("08000000 0000 0000").toHex(' '));
    EXPECT_TRUE(closed);
}

TEST_F(LocalServerTest, TheMonitorAnswers4102WithItsStatistics)
{
    const auto server = Start();
    auto first = NewClient(server->GetPort());
    auto second = NewClient(server->GetPort());
    ASSERT_TRUE(first->Connected());
    EXPECT_EQ(first->CipherLevel(), 0);
    qint32 events = 0;
    ASSERT_EQ(first->CreateObject(EventObjectClassId, nullptr, events), 0);
    // Taking a lock is a full round trip, so the second connection is surely being served before
    // the first client asks for the figures.
    ASSERT_TRUE(second->TakeLock(QStringLiteral("sync")));

    TPacket statistics(DefaultReplySize);
    ASSERT_EQ(first->SendRequest(RequestCodes::KeyAgreement, nullptr, &statistics), 0);
    EXPECT_EQ(statistics.ToByteArray().toHex(' '),
              hex("02000000 01000000 00000000 00400000 02000000").toHex(' '));
    // The code that starts a key agreement on a generic server is answered with figures here, so
    // neither side may switch to a cipher afterwards.
    for (const auto& connection : server->Connections())
        EXPECT_EQ(connection->CipherLevel(), 0);
}

TEST_F(LocalServerTest, ClientNamesAndTheHeapStatus)
{
    const auto server = Start();
    auto client = NewClient(server->GetPort());
    // Only a name and one number are sent, so the connection's second number must keep its 0.
    TPacket hello;
    hello.WriteString(QStringLiteral("kltools"));
    hello.WriteInteger(4711);
    TPacket none(DefaultReplySize);
    ASSERT_EQ(client->SendRequest(1, &hello, &none), 0);
    // The packet still has the size it was made with, which shows that no reply bytes were put
    // into it.
    EXPECT_EQ(none.GetSize(), DefaultReplySize) << "code 1 answers nothing";
    const auto connection = std::dynamic_pointer_cast<TKlMonConnection>(server->Connections().front());
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->ClientName(), QStringLiteral("kltools"));
    EXPECT_EQ(connection->ClientNumber(), 4711);
    EXPECT_EQ(connection->ClientSecondNumber(), 0);

    // The offered room of 64 is more than needed; the reply packet must end up at the 40 bytes
    // really sent, 10 figures of 4 bytes.
    TPacket heap(64);
    ASSERT_EQ(client->SendRequest(16, nullptr, &heap), 0);
    EXPECT_EQ(heap.GetSize(), 40) << "ten 32-bit figures";
}

TEST_F(LocalServerTest, ClosingTheMonitorTellsEverySubscribedClient)
{
    const auto server = Start();
    auto client = NewClient(server->GetPort());
    qint32 events = 0;
    ASSERT_EQ(client->CreateObject(EventObjectClassId, nullptr, events), 0);
    TPacket subscribe;
    subscribe.WriteInteger(MonitorClosingEventId);
    ASSERT_EQ(client->CallObject(events, EventMethods::Subscribe, nullptr, &subscribe), 0);

    // A look before the monitor closes must find nothing. Without it, an event already pending
    // from the subscription could pass for the closing one.
    TPacket wait;
    wait.WriteInteger(0); // no wait: look once
    wait.WriteInteger(events);
    TPacket nothing(DefaultReplySize);
    EXPECT_EQ(client->SendRequest(RequestCodes::WaitForEvents, &wait, &nothing), -6);

    // The event is raised while nobody waits, so it has to be kept for the subscriber, and the
    // connection must still be served after this call for the next request to fetch it.
    server->NotifyClientsAndStop();
    TPacket waitLong;
    waitLong.WriteInteger(5000);
    waitLong.WriteInteger(events);
    TPacket reply(DefaultReplySize);
    ASSERT_EQ(client->SendRequest(RequestCodes::WaitForEvents, &waitLong, &reply), 0);
    EXPECT_EQ(reply.ToByteArray().toHex(' '), hex("45230100 04000000 00000000 00000000").toHex(' '));

    // No new client is accepted any more.
    auto late = NewClient(server->GetPort());
    // Either outcome counts as refusal: the connect fails, or it succeeds at the socket level and
    // the first request goes unanswered.
    EXPECT_FALSE(late->Connected() && late->TakeLock(QStringLiteral("late")));
}

TEST_F(LocalServerTest, ConnectionNumbersReuseTheLowestFreeOne)
{
    const auto server = Start();
    // Each is served (so numbered) before the next connects.
    auto a = NewClient(server->GetPort());
    EXPECT_EQ(ConnectionNumberOf(*a), 1);
    auto b = NewClient(server->GetPort());
    EXPECT_EQ(ConnectionNumberOf(*b), 2);
    auto c = NewClient(server->GetPort());
    EXPECT_EQ(ConnectionNumberOf(*c), 3);
    b->Disconnect();
    // The server notices a disconnect on its own time. If d came while number 2 was still held,
    // the lowest free number would be 4, not 2.
    ASSERT_TRUE(waitUntil([&] { return server->ConnectionCount() == 2; }));
    auto d = NewClient(server->GetPort());
    EXPECT_EQ(ConnectionNumberOf(*d), 2);
}

TEST_F(LocalServerTest, LocksBelongToTheConnectionThatTookThem)
{
    const auto server = Start();
    auto one = NewClient(server->GetPort());
    auto two = NewClient(server->GetPort());
    // Named locks are shared by the whole server but tied to one connection. The test goes through
    // taking, refusal, a foreign release, the owner's disconnect and the owner's own release,
    // asking for the owner's text along the way.
    EXPECT_TRUE(one->TakeLock(QStringLiteral("A")));
    EXPECT_FALSE(two->TakeLock(QStringLiteral("a"))) << "names compare without case";
    // Nothing stands between "User: " and " at" here, hence the two spaces. The port is the one at
    // the client's end of the connection.
    EXPECT_EQ(two->GetLockOwner(QStringLiteral("A")), QStringLiteral("User:  at 127.0.0.1:%1").arg(localPortOf(*one)));
    EXPECT_FALSE(one->TakeLock(QStringLiteral("A"))) << "the owner too gets false";
    two->ReleaseLock(QStringLiteral("A"));
    EXPECT_FALSE(two->TakeLock(QStringLiteral("A"))) << "another connection cannot release it";
    EXPECT_EQ(two->GetLockOwner(QStringLiteral("unknown")), QString());

    one->Disconnect();
    // The lock is freed when the server ends the connection, not when the client lets go of it, so
    // the count has to drop before the owner is asked for.
    ASSERT_TRUE(waitUntil([&] { return server->ConnectionCount() == 1; }));
    EXPECT_EQ(two->GetLockOwner(QStringLiteral("A")), QString());
    EXPECT_TRUE(two->TakeLock(QStringLiteral("A")));
    two->ReleaseLock(QStringLiteral("A"));
    EXPECT_EQ(two->GetLockOwner(QStringLiteral("A")), QString());
}

TEST_F(LocalServerTest, OversizeLengthsCloseTheConnectionWithoutAllocating)
{
    const auto server = Start();
    const quint16 port = quint16(server->GetPort().toUInt());
    // The peak never falls, so even memory taken and freed again during the cases shows up in the
    // difference.
    const qint64 peakBefore = peakResidentKiB();
    struct Case {
        const char* name;
        const char* frames; // after the hello
    };
    // A request header is 12 bytes: length, code, flags and reply room. A total of 8 therefore
    // leaves a body of -4. Other cases claim close to 2 GiB, as 7ffffff0 in total or 7fffff00
    // after inflating. The longer upload announces 2 bytes and then sends 4, the frame length 10
    // being 12 + 4.
    const Case cases[] = {
        {"total length", "f0ffff7f 0171 0000 ffffffff"},
        {"negative body", "08000000 0171 0000 ffffffff"},
        {"reply room", "0c000000 0171 0000 ffffff7f"},
        {"upload total", "12000000 1010 0000 ffffffff ffffff7f 0000"},
        {"upload longer than announced",
         "12000000 1010 0000 ffffffff 02000000 0000  10000000 1010 0000 ffffffff 61626364"},
        {"inflated length", "18000000 0171 0080 00010000 00ffff7f 789c030000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = false;
        // The sending side stays open, so a server that waited for the claimed bytes would never
        // close and the case would fail.
        const QByteArray answer = sendRaw(port, QByteArray(KlShellHello) + hex(c.frames), &closed);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(answer.isEmpty()) << answer.toHex(' ').constData();
    }
    EXPECT_LT(peakResidentKiB() - peakBefore, 64 * 1024) << "no claimed length was allocated";
    EXPECT_TRUE(waitUntil([&] { return server->ConnectionCount() == 0; }));
    EXPECT_TRUE(NewClient(server->GetPort())->TakeLock(QStringLiteral("still serving")));
}

TEST_F(LocalServerTest, PeersOfAnotherUserAreRefused)
{
    // Only root can change to another user, and the change has to happen in a separate process:
    // the server runs in this one and must keep its own user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client under another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user nobody";
    const auto server = Start();

    const ChildResult child = ChildProcess::Run(
        QStringLiteral("monitor_core_peer_child"),
        {server->GetPort(), QString::number(nobody->pw_uid), QString::number(nobody->pw_gid)}, {}, false, 30000);
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 1) << child.out.toStdString();
    EXPECT_EQ(server->ConnectionCount(), 0);
    EXPECT_TRUE(NewClient(server->GetPort())->TakeLock(QStringLiteral("Foreign"))) << "the other user got nothing";
}

TEST(ServerPeers, OnlyTheAdmittedUserGetsServed)
{
    ServerHolder<> server;
    // Admitting the user id next to our own makes this very process the foreign peer, so the
    // refusal is tested without root.
    server->SetAdmittedUid(::geteuid() + 1);
    server.Listen();
    bool closed = false;
    EXPECT_TRUE(sendRaw(server.Port(), QByteArray(KlShellHello) + hex("10000000 2010 0000 01000000 00000000"), &closed)
                    .isEmpty());
    EXPECT_TRUE(closed);
    auto client = NewClient(server.PortText());
    // The socket may connect before the server looks at the peer, so the test judges by a request
    // and not by the connection.
    EXPECT_FALSE(client->TakeLock(QStringLiteral("x")));
    EXPECT_EQ(server->ConnectionCount(), 0);
}

TEST(ServerShutdown, AHungConnectionDoesNotHoldTheShutdown)
{
    // Shared with the handler, which outlives the shutdown.
    struct Gate {
        std::atomic<bool> entered{false}, release{false}, left{false};
    };
    // The handler captures this pointer by value, and its copy keeps the flags alive for as long
    // as the handler may still read them.
    const auto gate = std::make_shared<Gate>();
    auto server = std::make_shared<TCustomServer>();
    server->SetAddress(QStringLiteral("127.0.0.1"));
    server->SetHello(QByteArray(KlShellHello));
    // A short limit in milliseconds, so giving up on the hung handler does not slow the test.
    server->SetShutdownLimit(300);
    server->SetOnRequest([gate](TCustomConnection&, quint16, TPacket*, TPacket&) -> qint32 {
        gate->entered = true;
        while (!gate->release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gate->left = true;
        return 0;
    });
    ASSERT_TRUE(server->Listen());
    const QString port = server->GetPort();
    // The request blocks until it is answered or the connection ends, so it needs a thread of its
    // own while the test shuts the server down.
    std::thread caller([port] {
        auto client = NewClient(port);
        TPacket reply(DefaultReplySize);
        client->SendRequest(0x7200, nullptr, &reply);
    });
    // Shutting down before the handler has been entered would meet no hung connection and prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return gate->entered.load(); }));

    // The hook may be called from another thread, so the list is filled under a lock.
    std::mutex lock;
    QStringList reports;
    const auto previous = SetBackgroundErrorHook([&](const BackgroundError& error) {
        std::lock_guard guard(lock);
        reports << error.message;
    });
    server->Shutdown();
    // The hook refers to local variables of this test, so the previous one is put back as soon as
    // the shutdown has returned.
    SetBackgroundErrorHook(previous);
    EXPECT_TRUE(reports.contains(QStringLiteral("Possible deadlock during closing server...")));
    EXPECT_FALSE(server->Listening());

    // The order matters: the handler is let go first, then the caller is joined, since destroying
    // a joinable thread ends the program, and only then is the last outside reference to the
    // server dropped.
    gate->release = true;
    caller.join();
    server.reset(); // the given-up thread keeps what it uses until it ends
    EXPECT_TRUE(waitUntil([&] { return gate->left.load(); }));
}
