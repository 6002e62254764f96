// Byte-exact encodings of packet values, read back where the wire allows.
#include "foundation/ListFieldDef.h"
#include "foundation/Packet.h"
#include "foundation/SmartArray.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include <functional>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The bytes a packet used for writing holds: those before its position.
QByteArray written(const TPacket& packet) { return packet.ToByteArray().left(packet.GetPosition()); }


// The size is 16 but the position stands at 2. The packet is returned without a rewind because
// WritePacket takes a nested packet's content to end at its position.
IPacket twoBytePacket()
{
    IPacket nested = NewPacket(16); // room beyond the written bytes must not travel
    nested->WriteBuffer("AB", 2);
    return nested;
}

} // namespace

TEST(PacketEncoding, ScalarsAndCountedValues)
{
    struct Case {
        const char* name;
        std::function<void(TPacket&)> write;
        const char* bytes;
    };
    // The string list lambda captures this by reference, so it has to outlive the cases.
    const QStringList strings{QStringLiteral("a"), QStringLiteral("bc")};
    // Counts are four bytes, low byte first, and count elements, not bytes: the two wide
    // characters take four bytes. Noon on 1899-12-31 is day 1.5 counted from 1899-12-30, so the
    // date-time has the bytes of the double 1.5. The ANSI string takes one byte per character,
    // with 80 for the euro sign. A null nested packet writes a zero size if a size is asked for,
    // whereas a null string list or null block writes nothing at all, not even a count.
    const Case cases[] = {
        {"integer", [](TPacket& p) { p.WriteInteger(-2); }, "feffffff"},
        {"boolean", [](TPacket& p) { p.WriteBoolean(true); }, "01"},
        {"byte", [](TPacket& p) { p.WriteByte(0xC8); }, "c8"},
        {"word", [](TPacket& p) { p.WriteWord(0xBEEF); }, "efbe"},
        {"cardinal", [](TPacket& p) { p.WriteCardinal(0x80000000u); }, "00000080"},
        {"int64", [](TPacket& p) { p.WriteInt64(0x0102030405060708LL); }, "0807060504030201"},
        {"double", [](TPacket& p) { p.WriteDouble(1.5); }, "000000000000f83f"},
        {"date-time", [](TPacket& p) { p.WriteDateTime(QDateTime(QDate(1899, 12, 31), QTime(12, 0))); },
         "000000000000f83f"},
        {"empty string", [](TPacket& p) { p.WriteString(QString()); }, "00000000"},
        {"ANSI string", [](TPacket& p) { p.WriteString(QStringLiteral("Größe €")); }, "07000000 4772f6df652080"},
        {"wide string", [](TPacket& p) { p.WriteWideString(QStringLiteral("hé")); }, "02000000 6800 e900"},
        {"byte array", [](TPacket& p) { p.WriteBytes(QByteArrayView("\x01\x02", 2)); }, "02000000 0102"},
        {"integer array", [](TPacket& p) { p.WriteIntegerArray({1, -1}); }, "02000000 01000000 ffffffff"},
        {"string list", [&](TPacket& p) { p.WriteStrings(strings); }, "02000000 01000000 61 02000000 6263"},
        {"no string list", [](TPacket& p) { p.WriteStrings(nullptr); }, ""},
        {"nested packet", [](TPacket& p) { p.WritePacket(twoBytePacket()); }, "02000000 4142"},
        {"nested packet, no size", [](TPacket& p) { p.WritePacket(twoBytePacket(), -1, false); }, "4142"},
        {"nested packet, count", [](TPacket& p) { p.WritePacket(twoBytePacket(), 1, true); }, "01000000 41"},
        {"no nested packet", [](TPacket& p) { p.WritePacket(nullptr, -1, true); }, "00000000"},
        {"no nested packet, no size", [](TPacket& p) { p.WritePacket(nullptr, -1, false); }, ""},
        {"compressed block", [](TPacket& p) { p.WriteCompressed("abc", 3); }, "03000000 789c4b4c4a0600024d0127"},
        {"no compressed block", [](TPacket& p) { p.WriteCompressed(nullptr, 3); }, ""},
        {"raw buffer", [](TPacket& p) { p.WriteBuffer("xyz", 3); }, "78797a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPacket packet;
        c.write(packet);
        // Both sides go through toHex(' ') to get the same spacing, and a mismatch then prints as
        // readable bytes.
        EXPECT_EQ(written(packet).toHex(' '), hex(c.bytes).toHex(' '));
    }
}

TEST(PacketEncoding, ScalarsAndCountedValuesReadBack)
{
    // These encodings carry no type tags, so the reads below must follow the writes one by one in
    // the same order.
    TPacket packet;
    packet.WriteInteger(-7);
    packet.WriteBoolean(true);
    packet.WriteWord(0xBEEF);
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so it shows that the value
    // stays unsigned.
    packet.WriteCardinal(4000000000u);
    packet.WriteInt64(-5);
    packet.WriteDouble(-0.25);
    packet.WriteString(QStringLiteral("Größe €"));
    packet.WriteWideString(QStringLiteral("Ω ok"));
    // The length is explicit because the data starts with a zero byte, at which a plain C string
    // would end.
    packet.WriteBytes(QByteArrayView("\0\xff", 2));
    packet.WriteIntegerArray({3, 1, -2});
    packet.WriteStrings(QStringList{QStringLiteral("x"), QString()});
    packet.WriteCompressed(QByteArray(3000, 'q'));
    packet.WriteDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)));
    packet.Rewind();

    EXPECT_EQ(packet.ReadInteger(), -7);
    EXPECT_TRUE(packet.ReadBoolean());
    EXPECT_EQ(packet.ReadWord(), 0xBEEF);
    EXPECT_EQ(packet.ReadCardinal(), 4000000000u);
    EXPECT_EQ(packet.ReadInt64(), -5);
    EXPECT_EQ(packet.ReadDouble(), -0.25);
    EXPECT_EQ(packet.ReadString(), QStringLiteral("Größe €"));
    EXPECT_EQ(packet.ReadWideString(), QStringLiteral("Ω ok"));
    EXPECT_EQ(packet.ReadBytes(), QByteArray("\0\xff", 2));
    EXPECT_EQ(packet.ReadIntegerArray(), (QList<qint32>{3, 1, -2}));
    QStringList list{QStringLiteral("kept")};
    packet.ReadStrings(&list); // appends
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), QStringLiteral("x"), QString()}));
    EXPECT_EQ(packet.ReadCompressed(), QByteArray(3000, 'q'));
    EXPECT_EQ(packet.ReadDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)));
    EXPECT_TRUE(packet.Eof());
}

TEST(PacketEncoding, VariantsByTypeCode)
{
    // readBack is kept apart from value because some variants return as something else: empty and
    // uncarried kinds as null, a null packet as an empty one.
    struct Case {
        const char* name;
        TPacketVariant value;
        const char* bytes;
        TPacketVariant readBack;
    };
    const TPacketVariant null = TPacketVariant::Null();
    // Each value follows a two-byte type code, low byte first. A single travels widened to a
    // double, and a currency as a double too: 12345 ten-thousandths become 1.2345. The array's
    // code 0x200C is the array flag 0x2000 plus 0x000C for variant elements; its count follows,
    // then each element with its own code. Kind 21 sends its code 0x15 and no value.
    const Case cases[] = {
        {"smallint", TPacketVariant(qint16(-2)), "0200 feff", TPacketVariant(qint16(-2))},
        {"integer", TPacketVariant(7), "0300 07000000", TPacketVariant(7)},
        {"single", TPacketVariant(0.1f), "0400 000000a09999b93f", TPacketVariant(0.1f)},
        {"double", TPacketVariant(1.5), "0500 000000000000f83f", TPacketVariant(1.5)},
        {"currency 1.2345", TPacketVariant::Currency(12345), "0600 8d976e1283c0f33f", TPacketVariant::Currency(12345)},
        {"date", TPacketVariant::Date(1.5), "0700 000000000000f83f", TPacketVariant::Date(1.5)},
        {"OLE string", TPacketVariant::OleString(QStringLiteral("ab")), "0800 02000000 6100 6200",
         TPacketVariant::OleString(QStringLiteral("ab"))},
        {"boolean", TPacketVariant(true), "0b00 01", TPacketVariant(true)},
        {"packet", TPacketVariant(twoBytePacket()), "0d00 02000000 4142", TPacketVariant(PacketFromBytes("AB"))},
        {"no packet", TPacketVariant(IPacket()), "0d00 00000000", TPacketVariant(NewPacket(0))},
        {"shortint", TPacketVariant(qint8(-1)), "1000 ff", TPacketVariant(qint8(-1))},
        {"byte", TPacketVariant(quint8(200)), "1100 c8", TPacketVariant(quint8(200))},
        {"word", TPacketVariant(quint16(65535)), "1200 ffff", TPacketVariant(quint16(65535))},
        {"longword", TPacketVariant(4000000000u), "1300 00286bee", TPacketVariant(4000000000u)},
        {"int64", TPacketVariant(-1LL), "1400 ffffffffffffffff", TPacketVariant(-1LL)},
        {"ANSI string", TPacketVariant(QStringLiteral("aé")), "0001 02000000 61e9", TPacketVariant(QStringLiteral("aé"))},
        {"three-integer array", TPacketVariant::Array({TPacketVariant(1), TPacketVariant(2), TPacketVariant(3)}),
         "0c20 03000000 0300 01000000 0300 02000000 0300 03000000",
         TPacketVariant::Array({TPacketVariant(1), TPacketVariant(2), TPacketVariant(3)})},
        {"empty", TPacketVariant(), "0000", null},
        {"null", null, "0100", null},
        {"uncarried kind", TPacketVariant::OfType(21), "1500", null},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPacket packet;
        packet.WriteVariant(c.value);
        packet.WriteInteger(0x5A5A5A5A); // the reader must stop exactly before it
        // The last four bytes are the marker written after the variant, so they are cut off before
        // comparing.
        EXPECT_EQ(written(packet).left(written(packet).size() - 4).toHex(' '), hex(c.bytes).toHex(' '));
        packet.Rewind();
        // A packet variant comes back in a new packet object, so this equality has to go by
        // content.
        EXPECT_TRUE(packet.ReadVariant() == c.readBack);
        EXPECT_EQ(packet.ReadInteger(), 0x5A5A5A5A);
    }
}

TEST(PacketEncoding, CurrencyAndSingleComeBackExactly)
{
    TPacket packet;
    // A double holds just the nearest binary number to 1.2345, so the reader has to recover the
    // exact integer 12345 from a slightly inexact value.
    packet.WriteVariant(TPacketVariant::Currency(12345));
    packet.WriteVariant(TPacketVariant(3.14159274f));
    packet.Rewind();
    const TPacketVariant currency = packet.ReadVariant();
    EXPECT_EQ(currency.Type(), TPacketVariant::varCurrency);
    EXPECT_EQ(currency.CurrencyValue(), 12345);
    EXPECT_EQ(currency.ToDouble(), 1.2345);
    const TPacketVariant single = packet.ReadVariant();
    EXPECT_EQ(single.Type(), TPacketVariant::varSingle);
    EXPECT_EQ(single.ToSingle(), 3.14159274f);
}

TEST(PacketEncoding, ArgumentLists)
{
    QStringList list{QStringLiteral("a")};
    TDynSmartArray array(1, TElementKind::Int8);
    array.SetItem(0, 5);
    array.SetUsedCount(1);

    TPacket packet;
    // Arguments go back to back without a count or type tags, so a reader has to know their kinds
    // and order. fromUtf8 is given the length 5 and keeps the inner zero, but the string argument
    // ends there on the wire: 02000000 6162. The null list adds nothing, so the output ends with
    // the one-element list.
    packet.WriteArgs({TPacketArg(5), TPacketArg(true), TPacketArg('x'), TPacketArg::ShortString(QStringLiteral("s")),
                      TPacketArg(QString::fromUtf8("ab\0cd", 5)), TPacketArg(-2LL), TPacketArg(&list),
                      TPacketArg(static_cast<const QStringList*>(nullptr))});
    EXPECT_EQ(written(packet).toHex(' '),
              hex("05000000 01 78 01000000 73 02000000 6162 feffffffffffffff 01000000 01000000 61").toHex(' '));

    // A streamable object (kind 7) and an interface (kind 14) both travel as
    // streamed objects.
    TPacket objects;
    objects.WriteArgs({TPacketArg(&array), TPacketArg(static_cast<const IStreamPersist*>(&array))});
    objects.Rewind();
    for (int i = 0; i < 2; ++i) {
        TDynSmartArray back;
        objects.ReadObject(&back);
        EXPECT_EQ(back.Count(), 1);
        EXPECT_EQ(back.GetItem(0), 5);
    }
    EXPECT_TRUE(objects.Eof());
}

TEST(PacketEncoding, UnsupportedValuesFailAndKeepWhatWasWritten)
{
    struct Case {
        TPacketArg arg;
        const char* message;
    };
    // The number in each message is the argument's kind in hexadecimal: kind 12, currency, shows
    // as C and kind 15, wide string, as F.
    const Case cases[] = {
        {TPacketArg(1.5), "Unsupported argument passed (3)"},
        {TPacketArg(static_cast<const void*>("p")), "Unsupported argument passed (5)"},
        {TPacketArg(QChar(u'x')), "Unsupported argument passed (9)"},
        {TPacketArg::OfKind(TArgKind::Currency), "Unsupported argument passed (C)"},
        {TPacketArg::OfKind(TArgKind::WideString), "Unsupported argument passed (F)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TPacket packet;
        try {
            packet.WriteArgs({TPacketArg(1), c.arg, TPacketArg(2)});
            // FAIL returns from the test at once, so a missing exception also ends the remaining
            // cases.
            FAIL() << "no exception";
        } catch (const EPacketWriteError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
        EXPECT_EQ(written(packet), hex("01000000")); // the first element stays, the last never came
    }

    TPacket shortSource;
    try {
        // 17 is one more than the nested packet's size of 16, although just two bytes were written
        // to it.
        shortSource.WritePacket(twoBytePacket(), 17); // more than the packet holds
        FAIL() << "no exception";
    } catch (const EPacketWriteError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Packet has fewer bytes than asked")));
    }

    TPacket packet;
    packet.WriteInteger(9);
    const TPacketVariant grid = TPacketVariant::MultiDimensionalArray({2, 2}, std::vector<TPacketVariant>(4));
    try {
        packet.WriteVariant(grid);
        FAIL() << "no exception";
    } catch (const EPacketWriteError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Multi dimenesional arrays not supported"));
    }
    // The refused array must leave no trace, not even its type code: after the integer 9 the
    // position is still 4.
    EXPECT_EQ(written(packet), hex("09000000"));
}

TEST(PacketEncoding, StreamedObjectCarriesItsLengthTwice)
{
    TSmartArray array(2, TElementKind::Int16);
    array.SetItem(0, 1);
    array.SetItem(1, -2);
    TPacket packet;
    packet.WriteObject(&array);
    packet.Rewind();
    // WriteObject puts the length in front of a compressed block that itself opens with a length,
    // so both have to be read: ReadInteger takes the first and ReadCompressed the second with the
    // data. Here 1 + 4 + 4 + 4 = 13 bytes.
    const qint32 length = packet.ReadInteger();
    EXPECT_EQ(length, 13); // kind, count, size, 2 x 2 bytes
    EXPECT_EQ(packet.ReadCompressed(), hex("02 02000000 04000000 0100 feff"));
    EXPECT_TRUE(packet.Eof());

    TPacket none;
    none.WriteObject(nullptr); // an empty streamed object keeps readers in step
    none.Rewind();
    // A null object still sends a zero length and an empty block, so a reader has two parts to
    // consume here as well.
    EXPECT_EQ(none.ReadInteger(), 0);
    EXPECT_EQ(none.ReadCompressed(), QByteArray());
}

TEST(PacketEncoding, RowValuesFallBackToTheirColumnDefaults)
{
    struct Case {
        qint32 typeCode;
        TPacketVariant fallback;
    };
    // Column type 0 falls back to an empty string, 1 to false, 2 to 4 to zero and 5 to null.
    const Case cases[] = {
        {0, TPacketVariant(QString())},   {1, TPacketVariant(false)},       {2, TPacketVariant(0)},
        {3, TPacketVariant(0)},           {4, TPacketVariant(0)},           {5, TPacketVariant::Null()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeCode);
        TPacket row;
        PutFieldValue(row, TPacketVariant()); // empty travels as null
        PutFieldValue(row, TPacketVariant(17));
        EXPECT_EQ(written(row), hex("0100 0300 11000000"));
        row.Rewind();
        // The three reads differ in what the row holds: a null gives the fallback, a present 17
        // comes back as it is even for a string or boolean column, and a read past the end gives
        // the fallback instead of an error.
        EXPECT_TRUE(GetFieldValueOrDefault(row, c.typeCode) == c.fallback);
        EXPECT_TRUE(GetFieldValueOrDefault(row, c.typeCode) == TPacketVariant(17));
        EXPECT_TRUE(GetFieldValueOrDefault(row, c.typeCode) == c.fallback); // past the end
    }
    const TListFieldDef column(QStringLiteral("Name"), 0);
    EXPECT_EQ(column.Name, QStringLiteral("Name"));
    EXPECT_EQ(column.TypeCode, 0);
}
