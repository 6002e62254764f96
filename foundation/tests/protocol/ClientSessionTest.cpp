// The client session against a scripted peer: the bytes it sends, how it
// splits and reassembles bodies, how it treats results, compression for
// remote peers and the key agreement's answers.
#include "RawPeer.h"
#include "foundation/CustomClient.h"
#include "foundation/Packet.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <atomic>
#include <vector>

using testsupport::RawPeer;

namespace {

constexpr quint16 kEchoCode = 0x7001;

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The size is also the seed, so a given size yields the same bytes in each run and a failure can
// be repeated.
QByteArray randomBytes(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator generator(count);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

IPacket bodyOf(const QByteArray& bytes)
{
    IPacket body = NewPacket(0);
    body->WriteBuffer(bytes);
    return body;
}

QByteArray headerBytes(const TRequestHeader& header)
{
    char bytes[RequestHeaderSize];
    header.Encode(bytes);
    return QByteArray(bytes, RequestHeaderSize);
}

// A session to the peer, connected (hello sent, and for other hosts than
// 127.0.0.1 the peer's script answers the key agreement).
void connectSession(TCustomClient& client, const RawPeer& peer, const QString& host = QStringLiteral("127.0.0.1"))
{
    client.SetHost(host);
    client.SetPort(peer.PortText());
    client.SetHello(QByteArray(KlShellHello));
    // ASSERT_TRUE leaves only this helper when it fails; the calling test carries on after the
    // call.
    ASSERT_TRUE(client.Connect());
}

// Reads the hello and, for a remote host text, answers 4102 with the level.
void greet(RawPeer& p, bool remote, qint32 level = 0)
{
    // sizeof counts the terminating zero of the hello text, hence the minus one: 19 bytes go over
    // the wire.
    p.Read(qsizetype(sizeof KlShellHello - 1));
    if (!remote)
        return;
    p.ReadRequest();
    TPacket answer;
    answer.WriteInteger(level);
    p.WriteReply(0, answer.ToByteArray());
}

} // namespace

TEST(ClientSession, LocalFramesByteForByte)
{
    RawPeer peer;
    QByteArray hello, callFrame, releaseFrame;
    peer.Run([&](RawPeer& p) {
        hello = p.Read(19);
        // 12 bytes of header and three 4-byte integers: object, method and argument.
        callFrame = p.Read(24);
        p.WriteReply(0, "abcd");
        releaseFrame = p.Read(16); // one-way: nothing is answered
        QByteArray lockBody;
        p.ReadRequest(&lockBody);
        p.WriteReply(0, "\x01");
    });
    TCustomClient client;
    connectSession(client, peer);

    TPacket args;
    args.WriteInteger(5);
    TPacket reply(DefaultReplySize);
    EXPECT_EQ(client.CallObject(0x30000, 7, &reply, &args), 0);
    // The reply packet was made with DefaultReplySize, yet it ends up holding just the four bytes
    // received.
    EXPECT_EQ(reply.ToByteArray(), QByteArray("abcd"));
    EXPECT_EQ(client.ReleaseObject(0x30000), 0);
    // The peer's single byte 01 is what makes this true.
    EXPECT_TRUE(client.TakeLock(QStringLiteral("A")));
    peer.Join();

    EXPECT_EQ(hello, QByteArray(KlShellHello));
    // The first frame after the hello is the call itself: no key agreement
    // for the local host text.
    EXPECT_EQ(callFrame.toHex(' '), hex("18000000 0310 0000 00010000 00000300 07000000 05000000").toHex(' '));
    // Length 16, code 0x1004 and a reply size of -1, which marks a request without an answer; the
    // body is the object alone.
    EXPECT_EQ(releaseFrame.toHex(' '), hex("10000000 0410 0000 ffffffff 00000300").toHex(' '));
    EXPECT_EQ(client.CipherLevel(), 0);
}

TEST(ClientSession, LargeBodiesGoInPartsOfAtMost16384Bytes)
{
    struct Case {
        qsizetype size;
        std::vector<TRequestHeader> frames;
    };
    // 16384 bytes still fit in one frame. One byte more gives an announcement of 12 + 6 = 18
    // bytes, a full slice, a slice of 12 + 1 = 13, and then the real request with an empty body, a
    // bare 12-byte header.
    const Case cases[] = {
        {16384, {{12 + 16384, kEchoCode, 0, 256}}},
        {16385,
         {{18, RequestCodes::UploadPart, 0, -1},
          {12 + 16384, RequestCodes::UploadPart, 0, -1},
          {13, RequestCodes::UploadPart, 0, -1},
          {12, kEchoCode, 0, 256}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray data = randomBytes(c.size);
        RawPeer peer;
        std::vector<QByteArray> headers;
        QByteArray bodies;
        peer.Run([&](RawPeer& p) {
            greet(p, false);
            for (;;) {
                QByteArray body;
                const TRequestHeader header = p.ReadRequest(&body);
                headers.push_back(headerBytes(header));
                bodies += body;
                // Upload parts carry reply size -1 and get no answer, so the script replies once,
                // after the first frame with another code.
                if (header.Code != RequestCodes::UploadPart)
                    break;
            }
            p.WriteReply(0);
        });
        TCustomClient client;
        connectSession(client, peer);
        TPacket reply(DefaultReplySize);
        EXPECT_EQ(client.SendRequest(kEchoCode, bodyOf(data).get(), &reply), 0);
        peer.Join();

        // Fatal on a mismatch, because the loop below indexes both lists by the same counter.
        ASSERT_EQ(headers.size(), c.frames.size());
        for (size_t i = 0; i < headers.size(); ++i)
            EXPECT_EQ(headers[i].toHex(' '), headerBytes(c.frames[i]).toHex(' ')) << "frame " << i;
        if (c.frames.size() > 1) {
            // The announcement (total, flags), then the slices.
            EXPECT_EQ(bodies.left(6).toHex(' '), hex("01400000 0000").toHex(' '));
            // With the announcement cut off, the joined slices must equal the data sent.
            bodies.remove(0, 6);
        }
        EXPECT_EQ(bodies, data);
    }
}

TEST(ClientSession, RepliesAnnouncedInPartsAreFetched)
{
    struct Case {
        qint32 total;
        std::vector<qint32> parts;
    };
    // 20000 bytes arrive as 16384 + 3616. A total of 0 must lead to no fetch at all.
    const Case cases[] = {{20000, {16384, 3616}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        const QByteArray data = randomBytes(c.total);
        RawPeer peer;
        std::vector<TRequestHeader> fetches;
        quint16 nextCode = 0;
        peer.Run([&](RawPeer& p) {
            greet(p, false);
            p.ReadRequest();
            TPacket announce;
            announce.WriteInteger(c.total);
            announce.WriteWord(0);
            // Result -4 announces the total and flags instead of a body; each fetch is then
            // answered by -5 with one part.
            p.WriteReply(-4, announce.ToByteArray());
            qsizetype offset = 0;
            for (qint32 part : c.parts) {
                fetches.push_back(p.ReadRequest());
                p.WriteReply(-5, data.mid(offset, part));
                offset += part;
            }
            // An extra fetch would land here and show its own code instead of that of the marker
            // request, kEchoCode + 1.
            nextCode = p.ReadRequest().Code; // no fetch beyond the total
            p.WriteReply(0);
        });
        TCustomClient client;
        connectSession(client, peer);
        TPacket reply(DefaultReplySize);
        EXPECT_EQ(client.SendRequest(kEchoCode, nullptr, &reply), 0);
        EXPECT_EQ(reply.ToByteArray(), data);
        // The reassembled reply is rewound, so a caller can read it from the start.
        EXPECT_EQ(reply.GetPosition(), 0);
        TPacket marker(4);
        client.SendRequest(kEchoCode + 1, nullptr, &marker);
        peer.Join();

        for (const TRequestHeader& fetch : fetches)
            EXPECT_EQ(headerBytes(fetch).toHex(' '), hex("0c000000 0810 0000 00400000").toHex(' '));
        EXPECT_EQ(nextCode, kEchoCode + 1);
    }
}

TEST(ClientSession, ResultsRaiseAsTheOptionsSay)
{
    TPacket text;
    text.WriteString(QStringLiteral("Disk full"));
    struct Case {
        const char* name;
        qint16 result;
        QByteArray body;
        bool raiseServerExceptions;
        bool raiseErrors;
        const char* message; // nullptr: no exception
    };
    // The two switches are independent: the first row raises with raiseErrors off. Result -32768
    // brings the server's text as its body, while -6 raises nothing even with both switches on.
    // The last row follows the -1 reply on the same connection, so a -1 sent by the peer does not
    // end the session.
    const Case cases[] = {
        {"server exception", -32768, text.ToByteArray(), true, false, "Disk full"},
        {"server exception, not raised", -32768, text.ToByteArray(), false, false, nullptr},
        {"failure", -2, {}, true, true, "Request 7001 error.  (FFFFFFFE)"},
        {"no event", -6, {}, true, true, nullptr},
        {"communication", -1, {}, true, true, "Communication error"},
        {"success", 0, {}, true, true, nullptr},
    };
    RawPeer peer;
    peer.Run([&](RawPeer& p) {
        greet(p, false);
        for (const Case& c : cases) {
            p.ReadRequest();
            p.WriteReply(c.result, c.body);
        }
    });
    TCustomClient client;
    connectSession(client, peer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.SetRaiseServerExceptions(c.raiseServerExceptions);
        client.SetRaiseErrors(c.raiseErrors);
        TPacket reply(DefaultReplySize);
        QString raised;
        qint32 code = 0;
        try {
            // When SendRequest throws, the comparison is skipped and one of the handlers below
            // records the message.
            EXPECT_EQ(client.SendRequest(kEchoCode, nullptr, &reply), c.result);
        } catch (const EServerException& e) {
            raised = e.message();
        } catch (const EClientError& e) {
            raised = e.message();
            code = e.Code();
        }
        EXPECT_EQ(raised, c.message ? QString::fromLatin1(c.message) : QString());
        if (c.result == -2) {
            EXPECT_EQ(code, -2);
        }
    }
    peer.Join();
    // The code is printed in hex and the 16-bit result is widened with its sign, so -32768 reads
    // FFFF8000, just as -2 reads FFFFFFFE above.
    EXPECT_EQ(ClientErrorMessage(0x1003, -32768), QStringLiteral("Request 1003 error.  (FFFF8000)"));
}

TEST(ClientSession, UnreadBytesFailTheNextRequestAndDropTheConnection)
{
    RawPeer peer;
    std::atomic<bool> done{false};
    peer.Run([&](RawPeer& p) {
        greet(p, false);
        p.Write("zz");
        // Holds the connection open until the client has been checked, so that the failure comes
        // from the stray bytes and not from a closed peer.
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    TCustomClient client;
    connectSession(client, peer);
    // Waits until "zz" has arrived; otherwise the request could go out before there is anything
    // unread to find.
    ASSERT_EQ(client.Channel().PollFor(RawPeer::ReadLimitMs), PollData);
    TPacket reply(DefaultReplySize);
    EXPECT_EQ(client.SendRequest(kEchoCode, nullptr, &reply), -1);
    EXPECT_FALSE(client.Connected());
    done = true;
}

TEST(ClientSession, RemotePeersGetCompressedBodiesFrom512Bytes)
{
    // The answer to the key agreement picks the level; 7 means none.
    for (qint32 level : {0, 7}) {
        SCOPED_TRACE(level);
        // 511 bytes lie just under the limit and 512 exactly on it. The repeated letter also makes
        // the larger body easy to compress.
        const QByteArray small = randomBytes(511), large = QByteArray(512, 'k');
        const QByteArray answer = QByteArray("hello world ").repeated(60);
        RawPeer peer;
        QByteArray agreement;
        std::vector<TRequestHeader> headers;
        std::vector<QByteArray> bodies;
        peer.Run([&](RawPeer& p) {
            p.Read(19);
            p.ReadRequest(&agreement);
            TPacket levelReply;
            levelReply.WriteInteger(level);
            p.WriteReply(0, levelReply.ToByteArray());
            for (int i = 0; i < 2; ++i) {
                QByteArray body;
                headers.push_back(p.ReadRequest(&body));
                bodies.push_back(body);
                TPacket packed;
                packed.WriteCompressed(answer);
                p.WriteReply(0, packed.ToByteArray(), FrameCompressed);
            }
        });
        TCustomClient client;
        // Both texts usually mean the same machine, but the client goes by the text, so
        // "localhost" gets the treatment of a remote peer.
        connectSession(client, peer, QStringLiteral("localhost"));
        // Levels 0 and 7 both end without a cipher: the level reads 0 and no session key is kept.
        EXPECT_EQ(client.CipherLevel(), 0);
        EXPECT_TRUE(client.SessionKey().isEmpty());
        for (const QByteArray& data : {small, large}) {
            TPacket reply(DefaultReplySize);
            EXPECT_EQ(client.SendRequest(kEchoCode, bodyOf(data).get(), &reply), 0);
            EXPECT_EQ(reply.ToByteArray(), answer) << "a compressed reply is inflated";
        }
        peer.Join();

        // 4102 carries the sign, the limb count and the 31-bit limbs.
        TPacket sent(0);
        sent.WriteBuffer(agreement);
        sent.Rewind();
        EXPECT_EQ(sent.ReadInteger(), 1);
        const qint32 limbs = sent.ReadInteger();
        EXPECT_GT(limbs, 0);
        // Four bytes each for sign and count, then four per limb, with nothing after them.
        EXPECT_EQ(agreement.size(), 8 + 4 * limbs);

        ASSERT_EQ(headers.size(), 2u);
        EXPECT_EQ(headers[0].Flags, 0);
        // Below the limit the body travels unchanged and its flag stays clear.
        EXPECT_EQ(bodies[0], small);
        EXPECT_EQ(headers[1].Flags, FrameCompressed);
        TPacket block(0);
        block.WriteBuffer(bodies[1]);
        block.Rewind();
        EXPECT_EQ(block.ReadCompressed(), large);
        // The compressed block fills the whole body; no bytes trail it.
        EXPECT_TRUE(block.Eof());
    }
}

TEST(ClientSession, AShortServerValueFailsTheConnect)
{
    RawPeer peer;
    peer.Run([](RawPeer& p) {
        p.Read(19);
        p.ReadRequest();
        TPacket answer;
        // The value after the level needs 5 * 4 = 20 bytes of limbs, but only 4 follow, so reading
        // it runs past the end of the reply.
        answer.WriteInteger(2); // level 2, then a value of 5 limbs with one
        answer.WriteInteger(1);
        answer.WriteInteger(5);
        answer.WriteInteger(12345);
        p.WriteReply(0, answer.ToByteArray());
    });
    TCustomClient client;
    client.SetHost(QStringLiteral("localhost"));
    client.SetPort(peer.PortText());
    client.SetHello(QByteArray(KlShellHello));
    try {
        client.Connect();
        // Records a failure without throwing, so it cannot be mistaken for the exception expected
        // below.
        ADD_FAILURE() << "Connect did not raise";
    } catch (const EPacketReadError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error Reading Packet Data"));
    }
    // The failed agreement leaves no half-open session: the connection is dropped and the
    // announced level 2 is not kept.
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.CipherLevel(), 0);
    peer.Join();
}
