// The client session against the real server over loopback: values that
// cross the wire byte for byte, bodies and replies in parts, server
// exceptions, unknown codes and server objects.
#include "ServerTestSupport.h"
#include "foundation/tests/protocol/RawPeer.h"
#include "monitor/server/CustomConnection.h"

#include <mutex>

using namespace testsupport;

namespace {

// Request codes for the handler installed in SetUp, which answers -1 to any other code that
// reaches it.
constexpr quint16 kCapture = 0x7100;  // replies with the golden values, keeps the request
constexpr quint16 kEcho = 0x7101;     // replies with the request body
constexpr quint16 kLarge = 0x7102;    // replies with int32 n bytes of 'r'
constexpr quint16 kRaise = 0x7103;    // raises
constexpr quint16 kEmptyBlock = 0x7104; // replies with a compressed block of nothing
constexpr quint16 kThreeBytes = 0x7105;

// fromHex skips the spaces, so expected bytes can be grouped by field. Comparisons go through
// toHex again to make a mismatch readable.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The golden values: the empty string, the variant array of three
// integers, the currency 1.2345 and the single 0.1.
void writeGoldenValues(TPacket& packet)
{
    // The order of these writes is the order of the rows in kGoldenBytes and of the reads in the
    // test; change them together. Currency takes the value times 10000, so 12345 stands for
    // 1.2345.
    packet.WriteString(QString());
    packet.WriteVariant(TPacketVariant::Array({TPacketVariant(1), TPacketVariant(2), TPacketVariant(3)}));
    packet.WriteVariant(TPacketVariant::Currency(12345));
    packet.WriteVariant(TPacketVariant(0.1f));
}

const char kGoldenBytes[] = "00000000"
                            " 0c20 03000000 0300 01000000 0300 02000000 0300 03000000"
                            " 0600 8d976e1283c0f33f"
                            " 0400 000000a09999b93f";

class FramingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before Listen, so no connection can meet a server without it. The returned
        // number is the result the client sees.
        server_->SetOnRequest([this](TCustomConnection&, quint16 code, TPacket* reply, TPacket& request) -> qint32 {
            switch (code) {
            case kCapture: {
                // The handler runs on a server thread while the test reads through Captured(), so
                // both take the lock.
                std::lock_guard guard(lock_);
                captured_ = request.ToByteArray();
                writeGoldenValues(*reply);
                return 0;
            }
            case kEcho:
                // A request may offer no room for a reply, as the raw echo frame below does; it
                // still gets result 0.
                if (reply)
                    reply->WriteBuffer(request.ToByteArray());
                return 0;
            case kLarge:
                reply->WriteBuffer(QByteArray(request.ReadInteger(), 'r'));
                return 0;
            case kRaise:
                // The server turns this into result -32768 with the text as the reply body.
                throw Exception(QStringLiteral("Volume SYS is full"));
            case kEmptyBlock:
                reply->Compress();
                return 0;
            case kThreeBytes:
                reply->WriteBuffer("\x01\x02\x03", 3);
                return 0;
            default:
                return -1;
            }
        });
        server_.Listen();
    }

    QByteArray Captured()
    {
        std::lock_guard guard(lock_);
        return captured_;
    }

    ServerHolder<> server_;
    std::mutex lock_;
    QByteArray captured_;
};

} // namespace

TEST_F(FramingTest, GoldenBytesCrossTheWireBothWays)
{
    auto client = NewClient(server_.PortText());
    TPacket body;
    writeGoldenValues(body);
    TPacket reply(DefaultReplySize);
    ASSERT_EQ(client->SendRequest(kCapture, &body, &reply), 0);
    // SendRequest returns only after the handler has answered, so the captured body is already
    // complete here.
    EXPECT_EQ(Captured().toHex(' '), hex(kGoldenBytes).toHex(' '));
    EXPECT_EQ(reply.ToByteArray().toHex(' '), hex(kGoldenBytes).toHex(' '));

    EXPECT_EQ(reply.ReadString(), QString());
    const TPacketVariant array = reply.ReadVariant();
    ASSERT_EQ(array.Elements().size(), 3u);
    EXPECT_EQ(array.Elements()[2].ToInt(), 3);
    const TPacketVariant currency = reply.ReadVariant();
    EXPECT_EQ(currency.Type(), TPacketVariant::varCurrency);
    EXPECT_EQ(currency.CurrencyValue(), 12345);
    // Both views of one value: the scaled integer 12345 and 12345 / 10000 = 1.2345.
    EXPECT_EQ(currency.ToDouble(), 1.2345);
    EXPECT_EQ(reply.ReadVariant().ToSingle(), 0.1f);
    EXPECT_TRUE(reply.Eof());

    // A block compressed at position 0 announces length 0.
    TPacket block(DefaultReplySize);
    ASSERT_EQ(client->SendRequest(kEmptyBlock, nullptr, &block), 0);
    EXPECT_EQ(block.ToByteArray().toHex(' '), hex("00000000 789c030000000001").toHex(' '));
    EXPECT_TRUE(block.ReadCompressed().isEmpty());

    // Three bytes are no integer: the peek fails and leaves the position.
    TPacket three(DefaultReplySize);
    ASSERT_EQ(client->SendRequest(kThreeBytes, nullptr, &three), 0);
    try {
        three.PeekInteger();
        ADD_FAILURE() << "PeekInteger did not fail";
    } catch (const EPacketReadError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error Reading Packet Data"));
    }
    EXPECT_EQ(three.GetPosition(), 0);
    EXPECT_EQ(three.ReadByte(), 1);
}

TEST_F(FramingTest, BodiesAndRepliesOfAnySizeTravelThroughTheParts)
{
    auto client = NewClient(server_.PortText());
    // The sizes sit around the part limit: a single byte, exactly one part of 16384, one byte
    // more, which needs a second part, and 100000, which is six full parts and 1696 bytes.
    for (qsizetype size : {qsizetype(1), qsizetype(16384), qsizetype(16385), qsizetype(100000)}) {
        SCOPED_TRACE(size);
        const QByteArray data = RandomBytes(size, quint32(size));
        TPacket reply(DefaultReplySize);
        ASSERT_EQ(client->SendRequest(kEcho, PacketOf(data).get(), &reply), 0);
        EXPECT_EQ(reply.ToByteArray(), data);
    }
    EXPECT_EQ(server_->Connections().front()->CipherLevel(), 0);
}

TEST_F(FramingTest, A20000ByteReplyInto256BytesComesInTwoParts)
{
    auto client = NewClient(server_.PortText());
    TPacket ask;
    ask.WriteInteger(20000);

    // Frame by frame: -4 with the total and flags, then the parts.
    TPacket reply(DefaultReplySize);
    // The reply does not fit the 256 bytes offered, so -4 comes instead with six bytes: 20000 is
    // 0x4E20, sent low byte first as 20 4e 00 00, followed by the 16-bit flags.
    ASSERT_EQ(client->SendFrame(kLarge, &ask, &reply), -4);
    EXPECT_EQ(reply.ToByteArray().toHex(' '), hex("204e0000 0000").toHex(' '));
    // 20000 - 16384 leaves 3616 for the second part. The last part answers -5 like the first, so a
    // receiver has to count the bytes against the announced total to know when to stop.
    for (int expected : {16384, 3616}) {
        TPacket part(FramePartSize);
        ASSERT_EQ(client->SendFrame(RequestCodes::NextPart, nullptr, &part), -5);
        EXPECT_EQ(part.ToByteArray(), QByteArray(expected, 'r'));
    }
    TPacket after(FramePartSize);
    // Once the last part is fetched nothing waits any more, and a further request for a part
    // fails.
    EXPECT_EQ(client->SendFrame(RequestCodes::NextPart, nullptr, &after), -1);
    EXPECT_EQ(after.GetSize(), FramePartSize) << "a failure carries no body";

    // The whole exchange.
    TPacket whole(DefaultReplySize);
    // SendRequest does the same steps itself: the caller sees neither -4 nor -5, only the
    // handler's result 0 and the joined body.
    ASSERT_EQ(client->SendRequest(kLarge, &ask, &whole), 0);
    EXPECT_EQ(whole.ToByteArray(), QByteArray(20000, 'r'));
}

TEST_F(FramingTest, ServerExceptionsArriveWithTheServersText)
{
    auto client = NewClient(server_.PortText());
    TPacket reply(DefaultReplySize);
    try {
        client->SendRequest(kRaise, nullptr, &reply);
        ADD_FAILURE() << "no exception";
    } catch (const EServerException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Volume SYS is full"));
    }
    // With raising off the same failure comes back as a result code, and the caller has to read
    // the text from the reply.
    client->SetRaiseServerExceptions(false);
    TPacket quiet(DefaultReplySize);
    EXPECT_EQ(client->SendRequest(kRaise, nullptr, &quiet), -32768);
    EXPECT_EQ(quiet.ReadString(), QStringLiteral("Volume SYS is full"));
    EXPECT_TRUE(quiet.Eof()) << "the message is the only string";

    // The same for a server object's method.
    qint32 handle = 0;
    ASSERT_EQ(client->CreateObject(kEchoClassId, nullptr, handle), 0);
    TPacket objectReply(DefaultReplySize);
    // Raising is still off from above, so the method's exception arrives as a result here too.
    EXPECT_EQ(client->CallObject(handle, 2, &objectReply, nullptr), -32768);
    EXPECT_EQ(objectReply.ReadString(), QStringLiteral("Echo object failed"));
}

TEST_F(FramingTest, UnknownCodesAnswerMinusOneWithoutABody)
{
    auto client = NewClient(server_.PortText());
    TPacket reply(DefaultReplySize);
    // Puts content in the packet first: its size must still be the full room afterwards, which
    // shows that no body replaced it.
    reply.WriteInteger(0x5A5A5A5A);
    EXPECT_EQ(client->SendRequest(0x7FFF, nullptr, &reply), -1);
    EXPECT_EQ(reply.GetSize(), DefaultReplySize) << "no body came";
    QString text;
    EXPECT_EQ(client->Login(QStringLiteral("admin"), QStringLiteral("secret"), text), -1);
    EXPECT_EQ(client->LoginToken(QStringLiteral("token")), -1);
    // An unknown code is an ordinary answer, not a protocol error, so the connection stays open.
    EXPECT_TRUE(client->Connected());

    // Raw frames: no reply at all for -1, even when the handler fails; the
    // bare header for 0.
    const int socket = ConnectRawSocket(server_.Port());
    ASSERT_GE(socket, 0);
    // The greeting has to come before the first frame on a raw connection.
    QByteArray frames(KlShellHello);
    // A frame is its total length, the code, a 16-bit field and the reply room, low byte first: 4
    // + 2 + 2 + 4 = 12, or 0c, and 0371 is code 0x7103. A room of -1 asks for no answer, while 0
    // asks for the header alone.
    frames += hex("0c000000 0371 0000 ffffffff"); // kRaise, one-way
    frames += hex("0c000000 ff7f 0000 00000000"); // unknown, no room
    frames += hex("0c000000 0171 0000 00000000"); // echo, no room
    ::send(socket, frames.constData(), size_t(frames.size()), MSG_NOSIGNAL);
    ::shutdown(socket, SHUT_WR);
    bool closed = false;
    // The sending side is already shut down, so the server closes after its last answer. Reading
    // up to that point proves that no further answer came.
    const QByteArray answers = ReadUntilClosed(socket, &closed);
    ::close(socket);
    EXPECT_TRUE(closed);
    // Two bare 8-byte headers for three frames: -1 for the unknown code, then 0 for the echo. An
    // answer to the one-way frame would have come first.
    EXPECT_EQ(answers.toHex(' '), hex("08000000 ffff 0000 08000000 0000 0000").toHex(' '));
}

TEST_F(FramingTest, ObjectsAreCreatedCalledAndReleased)
{
    auto client = NewClient(server_.PortText());
    const qint32 slot = ConnectionNumberOf(*client);
    ASSERT_GT(slot, 0);

    qint32 first = 0, second = 0;
    ASSERT_EQ(client->CreateObject(kEchoClassId, nullptr, first), 0);
    ASSERT_EQ(client->CreateObject(kEchoClassId, nullptr, second), 0);
    // A handle is slot × 65536 + index, so in slot 1 the first two objects are 65536 and 65537.
    EXPECT_EQ(first, slot << 16) << "a slot's first object has index 0";
    EXPECT_EQ(second, (slot << 16) | 1);

    TPacket args;
    args.WriteString(QStringLiteral("ping"));
    TPacket reply(DefaultReplySize);
    ASSERT_EQ(client->CallObject(second, 1, &reply, &args), 0);
    EXPECT_EQ(reply.ReadString(), QStringLiteral("ping"));
    TPacket none(DefaultReplySize);
    EXPECT_EQ(client->CallObject(second, 99, &none, nullptr), -1);

    EXPECT_EQ(client->ReleaseObject(second), 0);
    TPacket gone(DefaultReplySize);
    // A released index is still inside the slot's list and answers -1001, which is returned even
    // with raising on. Index 5 below was never in the list and raises instead.
    EXPECT_EQ(client->CallObject(second, 1, &gone, &args), -1001);
    qint32 again = 0;
    ASSERT_EQ(client->CreateObject(kEchoClassId, nullptr, again), 0);
    EXPECT_EQ(again, second) << "a freed index is used again";

    try {
        client->CallObject((slot << 16) | 5, 1, &gone, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const EServerException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("List index out of bounds (5)"));
    }
    // Preset to a value that is no result of the call, so an untouched output can be told from a
    // handle of 0.
    qint32 unknown = 12345;
    EXPECT_EQ(client->CreateObject(0x7E57FFFF, nullptr, unknown), -1);
    EXPECT_EQ(unknown, 12345) << "no handle when the class is unknown";
    // The first object and the one that took over the freed index; the failed creation added none.
    EXPECT_EQ(server_->ObjectRegister().ObjectCount(), 2);

    client->Disconnect();
    EXPECT_TRUE(testsupport::waitUntil([&] { return server_->ObjectRegister().ObjectCount() == 0; }))
        << "a closed connection's objects go";
}

TEST_F(FramingTest, AnUploadKeepsTheWaitingDownload)
{
    struct Case {
        const char* name;
        bool requestOnTheUpload; // a request takes the upload as its body
    };
    const Case cases[] = {{"upload parts only", false}, {"request on the upload", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case, so no half-finished transfer carries over.
        auto client = NewClient(server_.PortText());
        TPacket ask;
        ask.WriteInteger(20000);
        TPacket waiting(DefaultReplySize);
        // The reply of 20000 bytes now waits on the server, with none of its parts fetched.
        ASSERT_EQ(client->SendFrame(kLarge, &ask, &waiting), -4);

        // An upload of five bytes, frame by frame.
        TPacket announce;
        // An upload is announced like a long reply, with the total and a flags word. The next
        // frame brings exactly those five bytes and completes it.
        announce.WriteInteger(5);
        announce.WriteWord(0);
        ASSERT_EQ(client->SendFrame(RequestCodes::UploadPart, &announce, nullptr), 0);
        ASSERT_EQ(client->SendFrame(RequestCodes::UploadPart, PacketOf("abcde").get(), nullptr), 0);
        if (c.requestOnTheUpload) {
            TPacket echoed(DefaultReplySize);
            // Sent without a body of its own, the request takes the finished upload instead. Its
            // five-byte answer fits the room and so must not displace the waiting reply.
            ASSERT_EQ(client->SendFrame(kEcho, nullptr, &echoed), 0);
            EXPECT_EQ(echoed.ToByteArray(), QByteArray("abcde"));
        }
        // The download starts at its first part, as if nothing had come in between.
        for (int expected : {16384, 3616}) {
            TPacket part(FramePartSize);
            ASSERT_EQ(client->SendFrame(RequestCodes::NextPart, nullptr, &part), -5);
            EXPECT_EQ(part.ToByteArray(), QByteArray(expected, 'r'));
        }
        TPacket after(FramePartSize);
        EXPECT_EQ(client->SendFrame(RequestCodes::NextPart, nullptr, &after), -1);
    }
}
