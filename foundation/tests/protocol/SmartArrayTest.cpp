// Smart integer arrays (widening and their stream layout) and Base64
// decoding.
#include "foundation/Base64.h"
#include "foundation/Packet.h"
#include "foundation/SmartArray.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>

namespace {

// fromHex skips the blanks, so the expected streams below can be written with their fields apart.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

QByteArray saved(const TSmartArray& array)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    array.SaveToStream(buffer);
    return bytes;
}

// The bytes are taken by value because QBuffer needs an array it may modify, and so that
// temporaries can be passed. The call goes through the base class, yet a TDynSmartArray must read
// its used count too; the rows for a bad used count depend on that.
void load(TSmartArray& array, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    array.LoadFromStream(buffer);
}

// Runs over Length(), not Count(), so for a dynamic array the unused elements at the end are
// listed as well.
std::vector<qint64> items(const TSmartArray& array)
{
    std::vector<qint64> values;
    for (qint32 i = 0; i < array.Length(); ++i)
        values.push_back(array.GetItem(i));
    return values;
}

} // namespace

TEST(SmartArray, KindNoneHoldsOnlyACount)
{
    TSmartArray array(5, TElementKind::None);
    EXPECT_EQ(array.Count(), 5);
    EXPECT_EQ(array.ElementWidth(), 0);
    // The parentheses matter: this is five times -1, whereas braces would make a vector of the two
    // values 5 and -1. Without stored elements every item reads as -1.
    EXPECT_EQ(items(array), (std::vector<qint64>(5, -1)));
    // The first stored value gives the array real elements. The others then read as 0, no longer
    // as -1.
    array.SetItem(3, 7);
    EXPECT_EQ(array.ElementKind(), TElementKind::Int8);
    EXPECT_EQ(items(array), (std::vector<qint64>{0, 0, 0, 7, 0}));
}

TEST(SmartArray, WidensToTheNarrowestKindThatHoldsTheValue)
{
    struct Case {
        qint64 value;
        TElementKind kind;
    };
    // The kinds are signed and their limits belong to them: -32768 still fits Int16, while 200
    // needs it although it would fit an unsigned byte.
    const Case cases[] = {
        {127, TElementKind::Int8},
        {-128, TElementKind::Int8},
        {200, TElementKind::Int16},
        {-200, TElementKind::Int16},
        {-32768, TElementKind::Int16},
        {40000, TElementKind::Int32},
        {-2147483648LL, TElementKind::Int32},
        {3000000000LL, TElementKind::Int64},
        {-3000000000LL, TElementKind::Int64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TSmartArray array(3, TElementKind::Int8);
        array.SetItem(0, -5);
        array.SetItem(2, 100);
        // Set last and between two neighbours that fit Int8, so this value alone decides the kind,
        // and widening has to carry over the elements on both sides.
        array.SetItem(1, c.value);
        EXPECT_EQ(array.ElementKind(), c.kind);
        EXPECT_EQ(items(array), (std::vector<qint64>{-5, c.value, 100})); // existing values kept
    }

    TSmartArray wide(1, TElementKind::Int32); // never narrows
    wide.SetItem(0, 1);
    EXPECT_EQ(wide.ElementKind(), TElementKind::Int32);

    TSmartArray fixed(1, TElementKind::Int8); // without widening: truncated
    fixed.SetAutoWiden(false);
    fixed.SetItem(0, 300);
    // 300 is 0x12C; only the low byte 0x2C is kept, which is 44.
    EXPECT_EQ(fixed.GetItem(0), 44);
}

TEST(SmartArray, IndexesAreBounded)
{
    TSmartArray array(2, TElementKind::Int16);
    // An array of kind None has no elements in memory, but its indexes are checked against the
    // count all the same.
    TSmartArray none(2, TElementKind::None);
    for (TSmartArray* a : {&array, &none})
        for (qint32 index : {-1, 2, 1000000}) {
            SCOPED_TRACE(index);
            EXPECT_THROW(a->GetItem(index), ESmartArrayError);
            EXPECT_THROW(a->SetItem(index, 1), ESmartArrayError);
        }
    EXPECT_THROW(array.SetLength(-1), ESmartArrayError);
    EXPECT_THROW(array.ChangeKind(TElementKind(9)), ESmartArrayError);
}

TEST(SmartArray, StreamLayout)
{
    TSmartArray array(2, TElementKind::Int16);
    array.SetItem(0, 1);
    array.SetItem(1, -2);
    // The kind as one byte, the count and the size in bytes as 32-bit little-endian numbers, then
    // the elements. Two elements of two bytes make the size 4, and -2 is stored as fe ff.
    EXPECT_EQ(saved(array), hex("02 02000000 04000000 0100 feff"));

    TSmartArray none(3, TElementKind::None);
    EXPECT_EQ(saved(none), hex("00 03000000 00000000"));

    // Ten elements long, to grow by 16. Only the four added values count as used.
    TDynSmartArray dyn(10, TElementKind::Int8, 16);
    for (int i = 0; i < 4; ++i)
        dyn.Add(i - 1);
    // All ten elements are written, the six unused ones as zeros, and a dynamic array puts its
    // used count of 4 after them. The growth step is not part of the stream.
    EXPECT_EQ(saved(dyn), hex("01 0a000000 0a000000 ff00010200000000 0000 04000000"));

    TDynSmartArray back;
    load(back, saved(dyn));
    EXPECT_EQ(back.Count(), 4);
    EXPECT_EQ(back.Length(), 10);
    EXPECT_EQ(back.ElementKind(), TElementKind::Int8);
    EXPECT_EQ(back.GetItem(0), -1);
    EXPECT_EQ(back.GetItem(3), 2);
}

TEST(SmartArray, DynamicArrayKeepsItsUsedCount)
{
    TDynSmartArray array(2, TElementKind::Int8, 3);
    array.Add(1);
    array.Add(2);
    // Both elements are in use, so the length goes from 2 to 2 + 3 = 5, and 300 is too large for
    // Int8.
    array.Add(300); // grows by the step and widens
    EXPECT_EQ(array.Count(), 3);
    EXPECT_EQ(array.Length(), 5);
    EXPECT_EQ(array.ElementKind(), TElementKind::Int16);
    EXPECT_EQ(array.GetItem(2), 300);

    array.ChangeKind(TElementKind::Int64);
    EXPECT_EQ(array.Count(), 3);
    EXPECT_EQ(items(array), (std::vector<qint64>{1, 2, 300, 0, 0}));

    // Shortening below the used count cuts that count too, here from 3 to 2.
    array.SetLength(2);
    EXPECT_EQ(array.Count(), 2);
    array.Clear();
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Length(), 0);

    // As a streamed object inside a packet, the way histories travel.
    TDynSmartArray history(4, TElementKind::None, 4);
    // The value is below -32768, so the array goes from kind None straight to Int32.
    history.Add(-70000);
    TPacket packet;
    packet.WriteObject(&history);
    // Reading has to start again at the object's first byte.
    packet.Rewind();
    TDynSmartArray received;
    packet.ReadObject(&received);
    EXPECT_EQ(received.Count(), 1);
    EXPECT_EQ(received.ElementKind(), TElementKind::Int32);
    EXPECT_EQ(received.GetItem(0), -70000);
}

TEST(SmartArray, HostileStreamsAreRejectedBeforeAllocating)
{
    struct Case {
        const char* name;
        const char* bytes;
        bool dynamic;
    };
    // Several rows agree with themselves, so that only one check can refuse them. 0x7fffffff
    // elements of 8 bytes make 0x3fffffff8, whose low 32 bits are exactly the announced fffffff8,
    // so a product worked out in 32 bits would match. The huge count of kind none announces a
    // correct size of 0 and must still be refused.
    const Case cases[] = {
        {"unknown kind", "05 01000000 00000000", false},
        {"byte size not count x width", "02 02000000 03000000 000000", false},
        {"byte size for kind none", "00 02000000 02000000 0000", false},
        {"negative count", "01 ffffffff ffffffff", false},
        {"huge count", "04 ffffff7f f8ffffff", false},
        {"huge count of kind none", "00 ffffff7f 00000000", false},
        {"fewer bytes than announced", "04 00001000 00008000 0102", false},
        {"truncated header", "01 0100", false},
        {"used count above the length", "01 01000000 01000000 05 02000000", true},
        {"negative used count", "01 01000000 01000000 05 ffffffff", true},
        {"missing used count", "01 01000000 01000000 05", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSmartArray plain;
        TDynSmartArray dyn;
        // A reference to the chosen object, not a copy, so the dynamic array keeps its own type
        // when it loads.
        TSmartArray& array = c.dynamic ? dyn : plain;
        EXPECT_THROW(load(array, hex(c.bytes)), EStreamError);
    }
}

TEST(Base64, Decode)
{
    struct Case {
        const char* text;
        QByteArray bytes;
    };
    // Four characters of 6 bits make three bytes: "+/+/" is 62, 63, 62, 63, which joins to fb ff
    // bf. Each '=' at the end takes one byte off the result.
    const Case cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"aGVsbG8gd29ybGQ=", "hello world"},
        {"+/+/", hex("fbffbf")},
        {"*?*?", hex("ffffff")}, // unknown characters decode as 63, like '/'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64Decode(QByteArrayView(c.text)), c.bytes);
        EXPECT_EQ(Base64Decode(QString::fromLatin1(c.text)), c.bytes);
    }
    // None of these lengths is a multiple of four. "TWE" is "TWE=" from above without its padding,
    // so the padding is required.
    for (const char* bad : {"TWFuT", "TWE", "A"}) {
        SCOPED_TRACE(bad);
        try {
            Base64Decode(QByteArrayView(bad));
            // Reached only when nothing was thrown. It records the failure without throwing, so
            // the loop goes on with the next text.
            ADD_FAILURE() << "no exception";
        } catch (const EBase64Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Base64: Incorrect string format"));
        }
    }
}
