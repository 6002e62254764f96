// Reading packets: sizes, views, compression, and hostile or truncated input,
// which must end in a clear error, never in a large allocation or a crash.
#include "foundation/Packet.h"
#include "foundation/SmartArray.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

const QString kReadError = QStringLiteral("Error Reading Packet Data");

QByteArray le32(qint32 value)
{
    TPacket p;
    p.WriteInteger(value);
    return p.ToByteArray();
}

// WriteCompressed puts a four-byte length before the zlib stream. Dropping it leaves the bare
// stream, before which a case can place whatever length it needs.
QByteArray zlibOf(const QByteArray& data)
{
    TPacket p;
    p.WriteCompressed(data);
    return p.ToByteArray().mid(4);
}

// Fails unless action raises an EPacketError whose message starts with text.
void expectPacketError(const std::function<void()>& action, const QString& text)
{
    // Catching the base class covers read and write errors alike, while an unrelated exception
    // escapes and fails the whole test. Matching just the start of the message leaves room for
    // details behind it.
    try {
        action();
        ADD_FAILURE() << "no exception, expected " << text.toStdString();
    } catch (const EPacketError& e) {
        EXPECT_TRUE(e.message().startsWith(text)) << e.message().toStdString();
    }
}

} // namespace

TEST(PacketReading, CountedValuesWithImpossibleCountsReadEmpty)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each count is followed by a single byte, 41. The huge one, 0x7fffffff, would overflow 32
    // bits if it were multiplied by an element size of 2 or 4 before being checked.
    const Case cases[] = {
        {"zero", hex("00000000 41")},
        {"negative", hex("ffffffff 41")},
        {"larger than the rest", hex("05000000 41")},
        {"huge", hex("ffffff7f 41")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<bool(TPacket&)> readers[] = {
            [](TPacket& p) { return p.ReadString().isEmpty(); },
            [](TPacket& p) { return p.ReadWideString().isEmpty(); },
            [](TPacket& p) { return p.ReadIntegerArray().isEmpty(); },
        };
        for (const auto& read : readers) {
            IPacket packet = PacketFromBytes(c.bytes);
            EXPECT_TRUE(read(*packet));
            EXPECT_EQ(packet->GetPosition(), 4); // only the count was consumed
        }
        // A count of zero is an ordinary empty byte array, so it is left out of the strict check.
        if (c.bytes.startsWith(hex("00000000")))
            continue;
        IPacket bytes = PacketFromBytes(c.bytes); // byte arrays are stricter
        expectPacketError([&] { bytes->ReadBytes(); }, kReadError);
    }
}

TEST(PacketReading, ShortFixedReadsFail)
{
    struct Case {
        const char* name;
        int width;
        std::function<void(TPacket&)> read;
    };
    const Case cases[] = {
        {"byte", 1, [](TPacket& p) { p.ReadByte(); }},
        {"boolean", 1, [](TPacket& p) { p.ReadBoolean(); }},
        {"word", 2, [](TPacket& p) { p.ReadWord(); }},
        {"integer", 4, [](TPacket& p) { p.ReadInteger(); }},
        {"cardinal", 4, [](TPacket& p) { p.ReadCardinal(); }},
        {"int64", 8, [](TPacket& p) { p.ReadInt64(); }},
        {"double", 8, [](TPacket& p) { p.ReadDouble(); }},
        {"date-time", 8, [](TPacket& p) { p.ReadDateTime(); }},
        {"buffer", 9, [](TPacket& p) { char b[9]; p.ReadBuffer(b, 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IPacket packet = PacketFromBytes(QByteArray(c.width - 1, '\0')); // one byte short
        expectPacketError([&] { c.read(*packet); }, kReadError);
    }
}

TEST(PacketReading, PeekIntegerKeepsThePosition)
{
    IPacket packet = PacketFromBytes(hex("2a000000 010203"));
    EXPECT_EQ(packet->PeekInteger(), 42);
    EXPECT_EQ(packet->GetPosition(), 0);
    EXPECT_EQ(packet->ReadInteger(), 42);
    // Three bytes left: the peek fails and leaves the position where it was.
    expectPacketError([&] { packet->PeekInteger(); }, kReadError);
    EXPECT_EQ(packet->GetPosition(), 4);
}

TEST(PacketReading, SubPacketSizes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        qint32 size;
        QByteArray expected;
        qint64 positionAfter;
    };
    // A size of -1 means that the packet holds the size itself, and positionAfter then includes
    // those four bytes: 4 + 2 = 6. Zero depends on where it comes from: in the packet it means an
    // empty part, as an argument it means the rest. Too large a size is cut to what is left, so 9
    // with two bytes remaining gives AB.
    const Case cases[] = {
        {"size first", hex("02000000 4142 43"), -1, "AB", 6},
        {"size 0 from the packet is an empty packet", hex("00000000 4142"), -1, "", 4},
        {"size from the packet larger than the rest", hex("09000000 4142"), -1, "AB", 6},
        {"0 takes the rest", hex("414243"), 0, "ABC", 3},
        {"larger than the rest takes the rest", hex("414243"), 10, "ABC", 3},
        {"exact", hex("414243"), 2, "AB", 2},
        {"0 at the end", QByteArray(), 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool view : {false, true}) {
            IPacket packet = PacketFromBytes(c.bytes);
            IPacket part = view ? packet->ReadView(c.size) : packet->ReadPacket(c.size);
            EXPECT_EQ(part->ToByteArray(), c.expected);
            EXPECT_EQ(part->GetPosition(), 0);
            EXPECT_EQ(part->IsReadOnly(), view);
            EXPECT_EQ(packet->GetPosition(), c.positionAfter);
        }
    }
    for (bool view : {false, true}) {
        // feffffff is -2 read from the packet; below, -2 comes as the argument. Of the negative
        // sizes tried, only -1 as an argument has a meaning.
        IPacket negative = PacketFromBytes(hex("feffffff 41"));
        expectPacketError([&] { view ? negative->ReadView(-1) : negative->ReadPacket(-1); }, kReadError);
        IPacket packet = PacketFromBytes(hex("41"));
        expectPacketError([&] { view ? packet->ReadView(-2) : packet->ReadPacket(-2); }, kReadError);
    }
}

TEST(PacketReading, ViewsShareMemoryAndOutliveTheirSource)
{
    IPacket source = PacketFromBytes("header:payload");
    source->SetPosition(7);
    IPacket view = source->ReadView(0);
    EXPECT_EQ(view->Memory(), source->Memory() + 7); // no copy
    EXPECT_EQ(view->ToByteArray(), QByteArray("payload"));
    view->SetPosition(3);
    // The inner view starts at the outer one's position 3, which is byte 7 + 3 = 10 of the source,
    // and covers two bytes.
    IPacket inner = view->ReadView(2); // a view of a view still shares the memory
    EXPECT_EQ(inner->Memory(), source->Memory() + 10);
    EXPECT_EQ(inner->ToByteArray(), QByteArray("lo"));

    // Writing into a view fails; writing into the source leaves the view.
    expectPacketError([&] { view->WriteInteger(1); }, QStringLiteral("Can't write to read only packet stream"));
    expectPacketError([&] { view->WritableMemory(); }, QStringLiteral("Can't write to read only packet stream"));
    source->Rewind();
    // This overwrites the full 14 bytes while two views still refer to them, so the source has to
    // write to memory of its own for the views to keep the old text.
    source->WriteBuffer("HEADER:PAYLOAD", 14);
    EXPECT_EQ(view->ToByteArray(), QByteArray("payload"));

    TPacket attached;
    attached.WriteInteger(5);
    // AttachTo replaces the packet's own integer with the source's whole content, though the
    // source's position is at its end, and starts at position 0.
    attached.AttachTo(*source);
    EXPECT_EQ(attached.GetPosition(), 0);
    EXPECT_EQ(attached.ToByteArray(), QByteArray("HEADER:PAYLOAD"));
    EXPECT_TRUE(attached.IsReadOnly());

    source.reset(); // the last other reference goes
    EXPECT_EQ(view->ToByteArray(), QByteArray("payload"));
    EXPECT_EQ(attached.ToByteArray(), QByteArray("HEADER:PAYLOAD"));
    attached.Clear(); // a cleared view is an ordinary packet again
    attached.WriteInteger(1);
    EXPECT_EQ(attached.GetSize(), 4);
}

TEST(PacketReading, CompressAndDecompress)
{
    TPacket empty;
    empty.Compress(); // position 0: a block of length 0
    EXPECT_EQ(empty.ToByteArray(), hex("00000000 789c030000000001"));
    // Compress leaves the position at the end, as if the block had just been written, whereas
    // Decompress below leaves it at 0, ready for reading.
    EXPECT_EQ(empty.GetPosition(), empty.GetSize());

    QByteArray body;
    for (int i = 0; i < 5000; ++i)
        body.append(char('a' + i % 7));
    TPacket packet(20000); // room beyond the position is not compressed
    packet.WriteBuffer(body);
    packet.Compress();
    EXPECT_EQ(packet.GetPosition(), packet.GetSize());
    EXPECT_LT(packet.GetSize(), 200);
    packet.Rewind();
    // Peeking shows the uncompressed length, 5000, and not the 20000 bytes of room, without moving
    // past it, since Decompress needs to start at the length.
    EXPECT_EQ(packet.PeekInteger(), 5000);
    packet.Decompress();
    EXPECT_EQ(packet.GetPosition(), 0);
    EXPECT_EQ(packet.ToByteArray(), body);
}

TEST(PacketReading, HostileBlocksFailClearly)
{
    const QByteArray abc = zlibOf("abc");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString error;
    };
    // The stream for abc is 11 bytes, and deflate expands at most about 1032 times, so a length of
    // 1000000 can be refused before memory is reserved. Cutting off three bytes leaves the
    // checksum incomplete, which counts as a read error, whereas flipping the last bit of a
    // complete checksum counts as invalid data.
    const Case cases[] = {
        {"huge announced length", le32(0x7fffffff) + abc, kReadError},
        {"length beyond what the bytes could inflate to", le32(1000000) + abc, kReadError},
        {"negative length", le32(-1) + abc, kReadError},
        {"shorter than announced", le32(4) + abc, QStringLiteral("Compressed packet data is shorter than announced")},
        {"longer than announced", le32(2) + abc, QStringLiteral("Compressed packet data is longer than announced")},
        {"truncated stream", le32(3) + abc.left(abc.size() - 3), kReadError},
        {"not a zlib stream", le32(3) + hex("0102030405060708"), QStringLiteral("Invalid compressed packet data")},
        {"damaged checksum", le32(3) + abc.left(abc.size() - 1) + char(abc.back() ^ 1),
         QStringLiteral("Invalid compressed packet data")},
        {"no block at all", QByteArray(), kReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three ways of reading a block have to report the same error. Each gets its own packet,
        // as a failed read may have moved the position.
        IPacket packet = PacketFromBytes(c.bytes);
        expectPacketError([&] { packet->ReadCompressed(); }, c.error);
        IPacket again = PacketFromBytes(c.bytes);
        expectPacketError([&] { again->Decompress(); }, c.error);
        char buffer[8];
        IPacket into = PacketFromBytes(c.bytes);
        // The buffer has 8 bytes, yet the huge lengths must still give the read error and not the
        // one about fitting: the plausibility check comes before the buffer check.
        expectPacketError([&] { into->ReadCompressedTo(buffer, sizeof buffer); }, c.error);
    }

    // A block that does not fit the caller's buffer, and no buffer at all.
    IPacket packet = PacketFromBytes(le32(3) + abc);
    char two[2];
    expectPacketError([&] { packet->ReadCompressedTo(two, 2); },
                      QStringLiteral("Compressed packet data does not fit its buffer"));
    IPacket untouched = PacketFromBytes(le32(3) + abc);
    // Without a buffer the call returns 0 and consumes nothing, so the same block can still be
    // read whole by the next call.
    EXPECT_EQ(untouched->ReadCompressedTo(nullptr, 0), 0);
    EXPECT_EQ(untouched->GetPosition(), 0);
    char three[3];
    EXPECT_EQ(untouched->ReadCompressedTo(three, 3), 3);
    EXPECT_EQ(QByteArray(three, 3), QByteArray("abc"));
    EXPECT_TRUE(untouched->Eof());
}

TEST(PacketReading, HostileStructuresFailClearly)
{
    // Each of the 100 levels is an array with one element, and the innermost holds the integer 1.
    // The bytes are well formed, so depth is the one reason to refuse them.
    QByteArray deep;
    for (int i = 0; i < 100; ++i)
        deep += hex("0c20 01000000");
    deep += hex("0300 01000000");

    struct Case {
        const char* name;
        QByteArray bytes;
        std::function<void(TPacket&)> read;
        QString error;
    };
    const auto readObject = [](TPacket& p) {
        TDynSmartArray array;
        p.ReadObject(&array);
    };
    // An outer length of 5 over a block of 3 bytes is a mismatch, but a huge outer length gives a
    // read error instead. The currency bytes are the double infinity, which cannot be scaled to an
    // integer. The list cut short announces two strings and brings one.
    const Case cases[] = {
        {"streamed object longer than its block", le32(5) + le32(3) + zlibOf("abc"), readObject,
         QStringLiteral("Streamed object does not match its length")},
        {"streamed object of huge length", le32(0x7fffffff) + le32(3) + zlibOf("abc"), readObject, kReadError},
        {"variant array of huge count", hex("0c20 ffffff7f 0300"), [](TPacket& p) { p.ReadVariant(); }, kReadError},
        {"variant array of negative count", hex("0c20 ffffffff"), [](TPacket& p) { p.ReadVariant(); }, kReadError},
        {"variant arrays nested 100 deep", deep, [](TPacket& p) { p.ReadVariant(); },
         QStringLiteral("Variant arrays nested too deeply")},
        {"truncated variant", hex("0500 0000"), [](TPacket& p) { p.ReadVariant(); }, kReadError},
        {"currency out of range", hex("0600 000000000000f07f"), [](TPacket& p) { p.ReadVariant(); }, kReadError},
        {"string list of huge count", hex("ffffff7f 00000000"),
         [](TPacket& p) {
             QStringList list;
             p.ReadStrings(&list);
         },
         kReadError},
        {"string list cut short", hex("02000000 01000000 61"),
         [](TPacket& p) {
             QStringList list;
             p.ReadStrings(&list);
         },
         kReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IPacket packet = PacketFromBytes(c.bytes);
        expectPacketError([&] { c.read(*packet); }, c.error);
    }
}

TEST(PacketReading, LoadAndSaveThroughStreams)
{
    QByteArray source("0123456789");
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    TPacket packet;
    EXPECT_EQ(packet.LoadFromStream(in, 4), 4);
    EXPECT_EQ(packet.ToByteArray(), QByteArray("0123"));
    EXPECT_EQ(packet.GetPosition(), 0);

    // The stream ends early: the stream's result, and only what arrived.
    EXPECT_EQ(packet.LoadFromStream(in, 100), 0);
    EXPECT_EQ(packet.ToByteArray(), QByteArray("456789"));

    // The stream is already used up, so both errors come from the size argument. The refused loads
    // leave the packet as it was, which the save below relies on.
    expectPacketError([&] { packet.LoadFromStream(in, -1); }, kReadError);
    expectPacketError([&] { packet.LoadFromStream(in, MaxPacketDataSize + 1); }, kReadError);

    QByteArray target;
    QBuffer out(&target);
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(packet.SaveToStream(out, 3), 3);
    // Saving 0 bytes writes nothing; here 0 does not stand for the rest as it does in ReadPacket.
    EXPECT_EQ(packet.SaveToStream(out, 0), 0);
    EXPECT_EQ(target, QByteArray("456"));
}

TEST(PacketReading, SizeAndPosition)
{
    IPacket packet = NewPacket(256); // a reply's room
    EXPECT_EQ(packet->GetSize(), 256);
    EXPECT_EQ(packet->GetPosition(), 0);
    EXPECT_FALSE(packet->Eof());
    EXPECT_TRUE(packet->HasBytes(256));
    EXPECT_FALSE(packet->HasBytes(257));
    packet->WriteInteger(1);
    packet->SetSize(2); // cut below the position: the position follows
    EXPECT_EQ(packet->GetPosition(), 2);
    EXPECT_TRUE(packet->Eof());
    packet->SetSize(6);
    EXPECT_EQ(packet->ToByteArray(), hex("0100 00000000")); // extended with zero bytes
    packet->Clear();
    EXPECT_EQ(packet->GetSize(), 0);
    EXPECT_EQ(packet->GetPosition(), 0);
}
