// The TCP transport channel against a scripted peer on loopback.
#include "RawPeer.h"
#include "foundation/TransportChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using testsupport::RawPeer;

namespace {

// ASSERT_TRUE needs a function returning void, and when it fails it leaves only this helper: the
// calling test goes on with an unconnected channel.
void connectTo(TTIpTransportChannel& channel, const RawPeer& peer)
{
    channel.SetAddress(QStringLiteral("127.0.0.1:") + peer.PortText());
    ASSERT_TRUE(channel.Connect());
}

// Asks the system for the limit in force on the socket instead of trusting the channel's own
// setting. 1500 ms comes back as 1 s and 500000 us. Should the call fail, the zeroed structure
// gives 0.
int receiveTimeoutMs(int socket)
{
    timeval tv{};
    socklen_t length = sizeof tv;
    ::getsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, &length);
    return int(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

} // namespace

TEST(TransportChannel, PollTellsPendingBytesFromALostPeer)
{
    RawPeer peer;
    // The flags put the two threads in step: the test polls only once the byte is written, and the
    // peer closes only after the test has seen an open connection with nothing to read.
    std::atomic<bool> wrote{false}, mayClose{false};
    peer.Run([&](RawPeer& p) {
        p.Write("x");
        wrote = true;
        while (!mayClose)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        p.Close();
    });
    TTIpTransportChannel channel;
    connectTo(channel, peer);
    while (!wrote)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Returns as soon as the byte arrives; the limit is only the longest wait.
    EXPECT_EQ(channel.PollFor(RawPeer::ReadLimitMs), PollData);
    EXPECT_EQ(channel.PollFor(0), PollData) << "the peek must not consume the byte";
    char byte = 0;
    EXPECT_EQ(channel.GetStream().read(&byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(channel.Poll(), PollNothing); // an own socket's poll does not wait

    mayClose = true;
    // The byte has been read, so the only thing left to wake the poll is the end of the
    // connection.
    EXPECT_EQ(channel.PollFor(RawPeer::ReadLimitMs), PollLost);
    EXPECT_FALSE(channel.IsAlive());
    EXPECT_TRUE(channel.Connected()) << "the flag stays until Disconnect";
    channel.Disconnect();
    EXPECT_FALSE(channel.Connected());
    // Without a connection, a poll reports a lost peer rather than nothing to read.
    EXPECT_EQ(channel.Poll(), PollLost);
}

TEST(TransportChannel, ReadsGiveAllBytesOrFailNeverPart)
{
    struct Case {
        const char* name;
        bool peerCloses; // else it stays silent until the time-out
        // The result of asking for 4 bytes when 3 arrive: 0 after a close and -1 after the
        // time-out, never 3.
        qint64 expected;
    };
    const Case cases[] = {{"peer closes", true, 0}, {"time-out", false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer;
        std::atomic<bool> done{false};
        peer.Run([&](RawPeer& p) {
            p.Write("abc");
            if (c.peerCloses)
                p.Close();
            while (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        TTIpTransportChannel channel;
        // Set before connecting so that the new socket gets it, and far below the peer's limit of
        // five seconds to keep the silent case short.
        channel.SetTimeout(200);
        connectTo(channel, peer);
        char buffer[4];
        EXPECT_EQ(channel.GetStream().read(buffer, 4), c.expected);
        // Lets the script end. The peer's destructor joins its thread and would wait forever
        // without this.
        done = true;
    }
}

TEST(TransportChannel, OpenAndConnectBothApplyTheTimeout)
{
    RawPeer peer;
    peer.Run([](RawPeer& p) { p.WaitForClose(); });
    TTIpTransportChannel channel;
    // Set while there is no socket yet, so Open() has to apply it; the later change to 700 must
    // reach the socket already open.
    channel.SetTimeout(1500);
    channel.SetAddress(QStringLiteral("127.0.0.1:") + peer.PortText());
    ASSERT_TRUE(channel.Open());
    EXPECT_EQ(receiveTimeoutMs(channel.Socket()), 1500);
    channel.SetTimeout(700);
    EXPECT_EQ(receiveTimeoutMs(channel.Socket()), 700);
    // Ends the peer's WaitForClose(), so joining its thread does not have to sit out the
    // five-second limit.
    channel.Close();
}

TEST(TransportChannel, OnlyAChangedAddressClosesTheConnection)
{
    RawPeer peer;
    peer.Run([](RawPeer& p) { p.WaitForClose(); });
    TTIpTransportChannel channel;
    connectTo(channel, peer);
    const QString address = channel.GetAddress();
    // Setting the same text again must leave the live connection alone.
    channel.SetAddress(address);
    EXPECT_TRUE(channel.Connected());
    EXPECT_EQ(channel.Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(channel.Port(), peer.PortText());
    // A new address drops the connection but does not make another; that takes a further call to
    // Connect().
    channel.SetAddress(QStringLiteral("127.0.0.1:1"));
    EXPECT_FALSE(channel.Connected());
    EXPECT_EQ(channel.Port(), QStringLiteral("1"));
}

TEST(TransportChannel, FailedConnectReportsTheSystemError)
{
    // A port nobody listens on: take a free one and let it go again.
    quint16 closedPort;
    {
        // Its script is never run: the constructor picks a free port and starts listening, and the
        // destructor at the end of this block stops that.
        RawPeer unused;
        closedPort = unused.Port();
    }
    TTIpTransportChannel channel;
    std::mutex lock;
    int reported = 0;
    // The second argument is the system's error number, compared below with ECONNREFUSED.
    channel.SetOnError([&](int, int error) {
        std::lock_guard guard(lock);
        reported = error;
    });
    channel.SetAddress(QStringLiteral("127.0.0.1:%1").arg(closedPort));
    EXPECT_FALSE(channel.Connect());
    EXPECT_FALSE(channel.Connected());
    EXPECT_EQ(reported, ECONNREFUSED);
}

TEST(TransportChannel, HostAndPortTexts)
{
    struct HostCase {
        const char* host;
        const char* address; // nullptr: no address
    };
    const HostCase hosts[] = {
        {"127.0.0.1", "127.0.0.1"}, {"localhost", "127.0.0.1"}, {"", "0.0.0.0"}, {"300.1.1.1", nullptr},
    };
    for (const HostCase& c : hosts) {
        SCOPED_TRACE(c.host);
        quint32 address = 0;
        const bool ok = ResolveIpv4Host(QString::fromLatin1(c.host), &address);
        // Fatal on a mismatch, because the comparison below needs an address text that is not
        // null.
        ASSERT_EQ(ok, c.address != nullptr);
        if (ok) {
            // The resolved address is in network byte order, as inet_ntop expects. The port
            // further down is an ordinary number in host order.
            char text[INET_ADDRSTRLEN];
            ::inet_ntop(AF_INET, &address, text, sizeof text);
            EXPECT_STREQ(text, c.address);
        }
    }
    struct PortCase {
        const char* port;
        int number; // -1: no port
    };
    // 0 is a valid port, so failure is marked by -1. 70000 is above the 16-bit limit of 65535, and
    // "http" is looked up by its service name.
    const PortCase ports[] = {{"12008", 12008}, {"0", 0}, {"http", 80}, {"70000", -1}, {"no-such-service", -1}};
    for (const PortCase& c : ports) {
        SCOPED_TRACE(c.port);
        quint16 port = 0;
        const bool ok = ResolveTcpPort(QString::fromLatin1(c.port), &port);
        ASSERT_EQ(ok, c.number >= 0);
        if (ok) {
            EXPECT_EQ(port, c.number);
        }
    }
}
