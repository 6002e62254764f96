// The monitor client against a scripted peer: the hello it sends, the
// requests of its event manager and how it reads event lists, malformed
// ones included.
#include "RawPeer.h"
#include "foundation/KlMonClient.h"
#include "foundation/Packet.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

using testsupport::RawPeer;

namespace {

// Plays a monitor server from a script and checks what the client's subscribers receive. The
// script answers one object creation, two subscriptions and then one event wait per table row, in
// that order, while the test makes the matching client calls. Replies and expected request bodies
// are both built from 4-byte integers with raw bytes behind them.
QByteArray bytesOf(std::initializer_list<qint32> values, const QByteArray& tail = {})
{
    TPacket packet;
    for (qint32 value : values)
        packet.WriteInteger(value);
    packet.WriteBuffer(tail);
    // Cut at the write position, so that only bytes actually written are returned.
    return packet.ToByteArray().left(qsizetype(packet.GetPosition()));
}

struct Request {
    TRequestHeader header;
    QByteArray body;
};

Request readRequest(RawPeer& peer)
{
    Request request;
    request.header = peer.ReadRequest(&request.body);
    return request;
}

} // namespace

TEST(EventLists, TheClientReadsWhatFitsAndStopsAtAnEntryPastTheReply)
{
    struct Case {
        const char* name;
        QByteArray list;   // the reply body of one event wait
        QStringList seen;  // what the handler got: "id:bytes"
    };
    // A group is an id followed by entries of length and bytes; length 0 closes it and the next id
    // follows. The first row reads as id 5 with "ab" and "c", id 9 with "z", which nobody
    // subscribed to, and id 6 with "de". In the damaged rows, entries before the bad length are
    // still delivered.
    const Case cases[] = {
        {"two groups, the last ending with the body",
         bytesOf({5, 2}, "ab") + bytesOf({1}, "c") + bytesOf({0, 9, 1}, "z") + bytesOf({0, 6, 2}, "de"),
         {"5:ab", "5:c", "6:de"}},
        {"an id without subscribers is read past", bytesOf({7, 1}, "q") + bytesOf({0, 5, 1}, "r"), {"5:r"}},
        {"an entry longer than the reply", bytesOf({5, 1}, "k") + bytesOf({1000}, "only a few bytes"), {"5:k"}},
        {"a length cut short", bytesOf({6, 2}, "ok") + QByteArray("\x01\x00", 2), {"6:ok"}},
        {"an empty list", QByteArray(), {}},
    };

    RawPeer peer;
    QByteArray hello;
    QList<QByteArray> subscriptions;
    peer.Run([&](RawPeer& p) {
        hello = p.Read(qsizetype(sizeof KlShellHello - 1));
        const Request create = readRequest(p);
        if (create.header.Code != RequestCodes::CreateObject)
            return;
        // The handle given out here must come back at the front of both subscription bodies.
        p.WriteReply(0, bytesOf({0x10000}));
        for (int i = 0; i < 2; ++i) { // subscribe 5 and 6, answered with nothing
            const Request subscribe = readRequest(p);
            subscriptions << subscribe.body;
            p.WriteReply(0);
        }
        for (const Case& c : cases) {
            const Request wait = readRequest(p);
            if (wait.header.Code != RequestCodes::CallObject)
                return;
            p.WriteReply(0, c.list);
        }
    });

    auto client = CreateMonitorClient(QStringLiteral("127.0.0.1"), peer.PortText());
    ASSERT_TRUE(client->Connect());
    QStringList seen;
    const auto handler = MakeEventSubscriber([&](IRemoteClient&, qint32 id, TPacket& data) {
        seen << QStringLiteral("%1:%2").arg(id).arg(QString::fromLatin1(data.ToByteArray()));
    });
    client->Subscribe(5, handler);
    client->Subscribe(6, handler);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        // Each call makes one event wait, which takes the next list from the script.
        client->ProcessEvents(0);
        EXPECT_EQ(seen, c.seen);
    }
    peer.Join();
    EXPECT_EQ(hello, QByteArray("TOVIK KLSHELL 7.x\r\n"));
    // Each body is the object's handle, the method number 8194 and the event id.
    EXPECT_EQ(subscriptions, QList<QByteArray>({bytesOf({0x10000, 8194, 5}), bytesOf({0x10000, 8194, 6})}))
        << "one subscription per id, on the event object";
}
