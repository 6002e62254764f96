/*
 * Checks the ANSI and OEM text conversions and the Delphi date conversions, each in both
 * directions. The code-page tables are held against iconv as an independent source, then against
 * round trips and fixed samples, including characters a page lacks. Dates are days since 30
 * December 1899 with the time of day as the fraction.
 */
#include "platform/CodePages.h"
#include "platform/DelphiDateTime.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <cmath>
#include <iconv.h>

using namespace platform;
using namespace platform::codepages;

namespace {

// What the C library's iconv makes of one byte; an empty string when it
// holds the byte undefined.
QString iconvDecode(const char* codePage, unsigned char byte)
{
    // The explicit LE form writes no byte order mark, which would otherwise come out as an extra
    // character.
    iconv_t cd = iconv_open("UTF-16LE", codePage);
    if (cd == iconv_t(-1))
        return {};
    char in[1] = {char(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        return {};
    // outLeft counts the unused bytes: one character leaves 6 of 8, so 2 bytes make one UTF-16
    // unit.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out), (sizeof out - outLeft) / 2);
}

QByteArray allBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

} // namespace

TEST(CodePages, TablesAgreeWithTheCLibrary)
{
    for (int b = 0x80; b < 0x100; ++b) {
        const QByteArray one(1, char(b));
        const QString ansi = iconvDecode("CP1252", b);
        if (!ansi.isEmpty()) {      // iconv leaves 0x81, 0x8D, 0x8F, 0x90, 0x9D undefined
            EXPECT_EQ(fromAnsi(one), ansi) << "CP1252 byte " << b;
        }
        // Needs no guard like the one above, since CP850 defines all 256 bytes.
        EXPECT_EQ(fromOem(one), iconvDecode("CP850", b)) << "CP850 byte " << b;
    }
}

TEST(CodePages, EveryByteSurvivesARoundTrip)
{
    const QByteArray bytes = allBytes();
    EXPECT_EQ(toAnsi(fromAnsi(bytes)), bytes);
    EXPECT_EQ(toOem(fromOem(bytes)), bytes);
    // Bytes undefined in CP1252 become the control character of the same number, which is what
    // lets them survive the round trip.
    EXPECT_EQ(fromAnsi(QByteArrayView("\x81\x8D", 2)), QString(QChar(0x81)) + QChar(0x8D));
}

TEST(CodePages, KnownCharactersAndUnmappable)
{
    struct Case { QString text; QByteArray ansi; QByteArray oem; };
    // Some literals are split because a hex escape takes every hex digit that follows: without the
    // split, the "e" after \xDF would join the escape.
    const Case cases[] = {
        {QStringLiteral("SYS:PUBLIC"), "SYS:PUBLIC", "SYS:PUBLIC"},
        {QStringLiteral(u"Grüße €"), "Gr\xFC\xDF" "e \x80", "Gr\x81\xE1" "e ?"},
        {QStringLiteral(u"ÄÖÜ"), "\xC4\xD6\xDC", "\x8E\x99\x9A"},
        {QStringLiteral(u"│─┼"), "???", "\xB3\xC4\xC5"},
        {QStringLiteral(u"日本"), "??", "??"},
        {QStringLiteral(u"a\U0001F600b"), "a?b", "a?b"},   // one '?' for a surrogate pair
        {QString(), QByteArray(), QByteArray()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toAnsi(c.text), c.ansi) << c.text.toStdString();
        EXPECT_EQ(toOem(c.text), c.oem) << c.text.toStdString();
    }
    EXPECT_EQ(ansiToOem("\xC4rger"), QByteArray("\x8Erger"));
    EXPECT_EQ(oemToAnsi("\x8Erger"), QByteArray("\xC4rger"));
}

TEST(DelphiDateTime, KnownValuesBothWays)
{
    const QTimeZone utc = QTimeZone::utc();
    struct Case { double value; QDateTime dateTime; };
    // For negative values the fraction still counts forward from midnight: -1.25 is one day before
    // the base date, at 0.25 of a day, so 29 December 06:00.
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0), utc)},
        {2.75, QDateTime(QDate(1900, 1, 1), QTime(18, 0), utc)},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0), utc)},
        {35065.0, QDateTime(QDate(1996, 1, 1), QTime(0, 0), utc)},
        {46006.5, QDateTime(QDate(2025, 12, 15), QTime(12, 0), utc)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fromDelphiDateTime(c.value, Qt::UTC), c.dateTime) << c.value;
        EXPECT_DOUBLE_EQ(toDelphiDateTime(c.dateTime), c.value) << c.value;
    }
}

TEST(DelphiDateTime, RoundTripsToTheMillisecondAndRejectsNonsense)
{
    const QDateTime t(QDate(2026, 12, 15), QTime(23, 59, 59, 999), Qt::LocalTime);
    // A millisecond is about 1.2e-8 of a day, far coarser than a double's steps at this size, so
    // rounding to the millisecond restores the exact time.
    EXPECT_EQ(fromDelphiDateTime(toDelphiDateTime(t)), t);
    // A value a hair below midnight rounds to the next day, not to 24:00.
    EXPECT_EQ(fromDelphiDateTime(1.0 - 1e-12, Qt::UTC),
              QDateTime(QDate(1899, 12, 31), QTime(0, 0), QTimeZone::utc()));
    for (double bad : {std::nan(""), double(INFINITY), -1e9, 1e9})
        EXPECT_FALSE(fromDelphiDateTime(bad).isValid()) << bad;
    // An invalid date gives the same number as the base date, so converting back does not give an
    // invalid one.
    EXPECT_EQ(toDelphiDateTime(QDateTime()), 0.0);
}
