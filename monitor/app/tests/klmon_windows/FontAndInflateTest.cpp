// The form font names every window of klmon maps to the desktop's font,
// and the inflating device the programs read compressed blocks through.
#include "foundation/DecompressionDevice.h"
#include "ui/SkinStyle.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Packs plain into a complete zlib stream. compressBound gives the worst-case size, so compress
// has room enough; it then overwrites size with the real length, to which the buffer is trimmed.
QByteArray Deflated(const QByteArray& plain)
{
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray out(int(size), Qt::Uninitialized);
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size())),
              Z_OK);
    out.resize(int(size));
    return out;
}

// The fixed seed gives the same bytes on each run. Random bytes hardly shrink when packed, which
// keeps the packed size close to count, as the refill test needs.
QByteArray RandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

} // namespace

// Matching is exact and case-sensitive: "Tahoma" is replaced while "tahoma" is kept. A name that
// is not matched, the empty one included, comes back unchanged.
TEST(FormFont, WindowsInterfaceFontsBecomeTheDesktopFontByExactName)
{
    const QString desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    struct Case { const char* asked; bool replaced; };
    const Case cases[] = {
        {"MS Sans Serif", true}, {"Tahoma", true}, {"Segoe UI", true}, {"Default", true},
        {"Arial", false}, {"tahoma", false}, {"SEGOE UI", false}, {"default", false}, {"", false},
    };
    for (const Case& c : cases) {
        const QString asked = QString::fromLatin1(c.asked);
        EXPECT_EQ(TSkinStyle::SubstituteFontName(asked), c.replaced ? desktop : asked) << c.asked;
    }
}

TEST(DecompressionDevice, StopsAtTheEndOfTheData)
{
    const QByteArray plain = RandomBytes(40);
    QByteArray packed = Deflated(plain);
    QBuffer source(&packed);
    source.open(QIODevice::ReadOnly);
    TDecompressionDevice device(&source);
    char buffer[100];
    // Asking for 100 bytes of a 40-byte stream gives 40, and the next read gives 0, not an error.
    EXPECT_EQ(device.read(buffer, 100), 40);
    EXPECT_EQ(QByteArray(buffer, 40), plain);
    EXPECT_TRUE(device.atEnd());
    EXPECT_EQ(device.read(buffer, 100), 0);

    // Data that ends early: a short read, no error.
    QByteArray cut = Deflated(QByteArray(5000, 'k')).left(6);
    QBuffer cutSource(&cut);
    cutSource.open(QIODevice::ReadOnly);
    TDecompressionDevice early(&cutSource);
    // Larger than the 5000 original bytes, so a short count can only come from the cut stream and
    // not from the buffer size.
    std::vector<char> big(10000);
    const qint64 got = early.read(big.data(), qint64(big.size()));
    // How many bytes six packed ones yield is left open; only an error (-1) or the full 5000 would
    // be wrong.
    EXPECT_GE(got, 0);
    EXPECT_LT(got, 5000);
}

TEST(DecompressionDevice, LeavesTheSourceAfterTheLastRefill)
{
    // 100000 incompressible bytes take two refills; what follows them in
    // the source is read only as far as the second refill reached.
    const QByteArray plain = RandomBytes(100000);
    const QByteArray packed = Deflated(plain);
    // These two asserts guard the premise of the test: the packed data must need a second refill
    // but no third. Changing RefillSize can break them before anything else.
    ASSERT_GT(packed.size(), TDecompressionDevice::RefillSize);
    ASSERT_LT(packed.size(), 2 * TDecompressionDevice::RefillSize);
    // The long tail lets the second refill fill up completely, so the final source position is
    // exactly two refills.
    QByteArray all = packed + QByteArray(200000, 't');
    QBuffer source(&all);
    source.open(QIODevice::ReadOnly);
    int refills = 0;
    TDecompressionDevice device(&source);
    // The progress signal comes once for each refill, which makes it usable as a counter.
    QObject::connect(&device, &TDecompressionDevice::progress, [&] { ++refills; });

    QByteArray out(150000, Qt::Uninitialized);
    // A reader that moves the source in between is put back.
    ASSERT_EQ(device.read(out.data(), 1000), 1000);
    // The device must continue from its own remembered position; a second refill taken from offset
    // 5 would feed it the wrong bytes.
    source.seek(5);
    // Asks for 149000 bytes and gets 99000, the 100000 original ones less the 1000 already read.
    const qint64 rest = device.read(out.data() + 1000, out.size() - 1000);
    EXPECT_EQ(rest, plain.size() - 1000);
    EXPECT_EQ(out.left(int(plain.size())), plain);
    EXPECT_EQ(refills, 2);
    // The unused part of the second block is not handed back, so the source stands beyond the end
    // of the packed data.
    EXPECT_EQ(source.pos(), 2 * TDecompressionDevice::RefillSize);
    EXPECT_EQ(device.read(out.data(), 10), 0);
}

TEST(DecompressionDevice, CorruptDataRaisesError)
{
    QByteArray packed = Deflated(QByteArray(3000, 'x'));
    // The two header bytes and the four checksum bytes stay intact, so the failure comes from the
    // compressed data: a first byte of 0xFF selects the reserved block type.
    for (int i = 2; i < packed.size() - 4; ++i)
        packed[i] = char(0xFF);
    {
        QBuffer source(&packed);
        source.open(QIODevice::ReadOnly);
        TDecompressionDevice device(&source);
        char buffer[4000];
        EXPECT_EQ(device.read(buffer, sizeof buffer), -1);
        EXPECT_EQ(device.errorString(), QStringLiteral("Error"));
    }
    // A new buffer and device start at offset 0 again. The same data that makes read return -1
    // makes Read throw.
    QBuffer source(&packed);
    source.open(QIODevice::ReadOnly);
    TDecompressionDevice device(&source);
    char buffer[4000];
    try {
        device.Read(buffer, sizeof buffer);
        FAIL() << "no error";
    } catch (const EDecompressionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error"));
    }
}
