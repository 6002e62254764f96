/*
 * Checks how byte counts become text, how such text is read back and how packed dates are shown,
 * by running tables of inputs and expected results. The text depends on Qt's default locale, so
 * each test first creates a LocaleScope, whose destructor puts the earlier default back. Without
 * it the expected separators and date order would depend on the machine's settings.
 */
#include "netware/DiskSizes.h"
#include "netware/DirEntries.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Sets the default locale for one test.
class LocaleScope {
public:
    // The current default is saved in the initializer, which runs before the body replaces it.
    explicit LocaleScope(const QLocale& locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

// Builds a value from plain date parts: years since 1980 from bit 9, the month from bit 5, then
// the day. Seconds are stored in steps of two, so an odd second is rounded down. 13:45:30 gives
// (13 << 11) | (45 << 5) | 15 = 0x6DAF.
std::uint32_t packed(int y, int mo, int d, int h, int mi, int s)
{
    std::uint16_t date = std::uint16_t(((y - 1980) << 9) | (mo << 5) | d);
    std::uint16_t time = std::uint16_t((h << 11) | (mi << 5) | (s / 2));
    return PackNWDateTime(date, time);
}

} // namespace

TEST(DiskSizes, FormatChoosesTheUnitAtItsBoundaries)
{
    LocaleScope locale(english);
    struct Case {
        // 0 lets the function choose the unit by magnitude; 1, 2 and 3 force KB, MB and GB. A size
        // of zero is plain "0" even with a forced unit.
        int unit;
        double bytes;
        const char* text;
    } cases[] = {
        {0, 0, "0"},
        {3, 0, "0"},
        {0, 1000, "1000"},
        {0, 1024, "1024"}, // KB only above 1,024
        {0, 1025, "1.0 KB"},
        {0, 512000, "500.0 KB"}, // MB only above 512,000
        {0, 512001, "0.5 MB"},
        {0, 524288000, "500.0 MB"}, // GB only above 524,288,000
        {0, 524288001, "0.5 GB"},
        {0, 5497558138880.0, "5,120.0 GB"},
        {3, 1048576, "0.0 GB"},
        {2, 1024, "0.0 MB"},
        {1, 100, "0.1 KB"},
        {0, -2048, "(2.0 KB)"},
        {0, -5, "(5)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDiskSize(c.unit, c.bytes), c.text) << c.bytes << " unit " << c.unit;
    // Sizes beyond what a 32-bit float holds keep their digits.
    EXPECT_EQ(FormatDiskSize64(0, 17592186044416LL + 1073741824LL * 1000), "17,384.0 GB");
}

TEST(DiskSizes, ParseReadsWhatFormatWrites)
{
    LocaleScope locale(english);
    struct Case {
        const char* text;
        // Text without a readable number gives 0, and so does a number too large for a double. The
        // unit may be a single letter in either case, with or without a space.
        std::int64_t bytes;
    } cases[] = {
        {"1.5 GB", 1610612736},
        {"12.5 KB", 12800},
        {"(1.0 MB)", -1048576},
        {"1,024", 1024}, // thousands separator of the locale
        {"100K", 102400},
        {"2 m", 2097152},
        {"5 B", 5},
        {"1,536.0 MB", 1610612736},
        {"", 0},
        {"   ", 0},
        {"GB", 0},
        {"abc", 0},
        {"1e400 GB", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDiskSize(c.text), c.bytes) << c.text;
    // One decimal is kept in the text, so the way back is inexact. 734003200 is written as "0.7
    // GB" and read as about 751619277, which is 17.6 million off and within the allowed twentieth
    // of 36.7 million.
    for (std::int64_t bytes : {0LL, 900LL, 4096LL, 1048576LL, 734003200LL, 5368709120LL, -1610612736LL}) {
        std::int64_t back = ParseDiskSize(FormatDiskSize64(0, bytes));
        EXPECT_LE(std::llabs(back - bytes), std::max<std::int64_t>(std::llabs(bytes) / 20, 1)) << bytes;
    }
}

TEST(DiskSizes, CommaLocalesRoundTripToo)
{
    // Comma and point swap roles here: the comma marks decimals and the point groups thousands.
    LocaleScope locale(german);
    EXPECT_EQ(FormatDiskSize(0, 1610612736), "1,5 GB");
    EXPECT_EQ(FormatDiskSize(0, 1536.0 * 1048576), "1,5 GB");
    EXPECT_EQ(FormatDiskSize(2, 1536.0 * 1048576), "1.536,0 MB");
    EXPECT_EQ(ParseDiskSize("1,5 GB"), 1610612736);
    EXPECT_EQ(ParseDiskSize("1.536,0 MB"), 1610612736);
    EXPECT_EQ(ParseDiskSize("1.5 GB"), 1610612736); // a point still reads as the decimal point
}

TEST(DiskSizes, PackedDatesAsText)
{
    LocaleScope locale(english);
    struct Case {
        std::uint32_t value;
        const char* text;
    } cases[] = {
        {0, "never"},
        {packed(2006, 7, 14, 13, 45, 30), "7/14/06 1:45:30 PM"},
        {packed(2006, 7, 14, 0, 0, 0), "7/14/06"}, // midnight: no time
        {PackNWDateTime(std::uint16_t(((2006 - 1980) << 9) | (7 << 5) | 14), 0x0C5E), "7/14/06"}, // second 60
        {PackNWDateTime(std::uint16_t(((2006 - 1980) << 9) | (13 << 5) | 14), 0), "never"}, // month 13
        {PackNWDateTime(std::uint16_t(((2006 - 1980) << 9) | (7 << 5) | 14), std::uint16_t(25 << 11)), "never"},
    };
    // A bad time is not treated uniformly. 0x0C5E unpacks to 1:34:60 and only loses the time,
    // while hour 25 turns the whole value into the fallback text.
    for (const Case& c : cases)
        EXPECT_EQ(NWDateTimeToText(c.value, "never"), c.text) << std::hex << c.value;
    // The date is the high 16 bits and the time the low 16 bits.
    std::uint16_t d = 0, t = 0;
    UnpackNWDateTime(0x12345678, d, t);
    EXPECT_EQ(d, 0x1234);
    EXPECT_EQ(t, 0x5678);
}
