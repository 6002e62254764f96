// Counter paths and the tick conversions.
#include "counters/CounterPath.h"
#include "netware/TickUtils.h"

#include <gtest/gtest.h>

namespace {

// An empty instance drops its bar as well, so two parts give one bar and three parts give two.
TEST(CounterPathTest, MakeAndSplit)
{
    EXPECT_EQ(MakeCounterPath(QStringLiteral("Server"), QStringLiteral("% Utilization"), {}, false),
              QStringLiteral("Server|% Utilization"));
    EXPECT_EQ(MakeCounterPath(QStringLiteral("Server"), QStringLiteral("% Utilization"), {}, true),
              QStringLiteral("Server|% Utilization/sec"));
    EXPECT_EQ(MakeCounterPath(QStringLiteral("LAN"), QStringLiteral("Tx"), QStringLiteral("0"), false),
              QStringLiteral("LAN|Tx|0"));
    // With all parts empty no bar is left, but the rate suffix is still added.
    EXPECT_EQ(MakeCounterPath({}, {}, {}, true), QStringLiteral("/sec"));

    struct Case {
        const char* path;
        const char *object, *counter, *instance;
        bool perSec;
    };
    // Only a closing "/sec" marks a rate; the slash in "Cache/secondary" belongs to the name.
    // Empty parts are skipped, so "a||b" has counter b and no instance, and in "|a|b|c|d" the
    // fourth word is dropped.
    const Case cases[] = {
        {"LAN|TotalTxPacketCount|0,1/sec", "LAN", "TotalTxPacketCount", "0,1", true},
        {"Cache/secondary|x", "Cache/secondary", "x", "", false},
        {"a||b", "a", "b", "", false},
        {"|a|b|c|d", "a", "b", "c", false},
        {"", "", "", "", false},
    };
    for (const Case& c : cases) {
        const TCounterPathParts parts = SplitCounterPath(QString::fromUtf8(c.path));
        EXPECT_EQ(parts.object, QString::fromUtf8(c.object)) << c.path;
        EXPECT_EQ(parts.counter, QString::fromUtf8(c.counter)) << c.path;
        EXPECT_EQ(parts.instance, QString::fromUtf8(c.instance)) << c.path;
        EXPECT_EQ(parts.perSec, c.perSec) << c.path;
    }
    // Each part has a length limit: of the 300 characters of the object, 256 remain.
    const QString longWord(300, QLatin1Char('w'));
    EXPECT_EQ(SplitCounterPath(longWord + QStringLiteral("|c")).object.size(), 256);
}

TEST(CounterPathTest, DisplayForms)
{
    struct Case {
        const char* path;
        bool withPerSec;
        const char* text;
    };
    // The instance moves into brackets behind the object, its levels parted by a comma and a
    // blank. An empty level vanishes, so "0,,1" reads (0, 1), and a path that is only the suffix
    // gives no text even when the suffix is wanted.
    const Case cases[] = {
        {"LAN|TotalTxPacketCount|0,1/sec", true, "LAN(0, 1)\\TotalTxPacketCount/sec"},
        {"LAN|TotalTxPacketCount|0,1/sec", false, "LAN(0, 1)\\TotalTxPacketCount"},
        {"LAN|Tx|0,,1", false, "LAN(0, 1)\\Tx"},
        {"Server|% Utilization", true, "Server\\% Utilization"},
        {"Cache/secondary|x", true, "Cache/secondary\\x"},
        {"/sec", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCounterPath(QString::fromUtf8(c.path), c.withPerSec), QString::fromUtf8(c.text)) << c.path;

    EXPECT_EQ(AppendPerSec(QStringLiteral("Reads"), true), QStringLiteral("Reads/sec"));
    EXPECT_EQ(AppendPerSec(QStringLiteral("Reads"), false), QStringLiteral("Reads"));
    // The dot and the backslash both turn into bars.
    EXPECT_EQ(DottedToCounterPath(QStringLiteral("OES.Memory\\Free")), QStringLiteral("OES|Memory|Free"));
}

TEST(TickUtilsTest, TicksAsTextAndMilliseconds)
{
    // Units that come to zero are left out. 1091 ticks are the last value shown in seconds alone
    // and 1092 make the first full minute. Zero and negative counts give a bare "0", without the
    // closing blank the other texts carry.
    const std::pair<qint32, const char*> texts[] = {
        {0, "0"},          {17, "0.9 Sec "},        {18, "1 Sec "},  {100, "5.4 Sec "},
        {10000, "9 Min 9.3 Sec "}, {1091, "59.9 Sec "}, {1092, "1 Min "}, {65537, "1 Hours "},
        {1572912, "1 Days "},       {-5, "0"}, {1092 + 546 + 8, "1 Min 30.4 Sec "},
    };
    for (const auto& [ticks, text] : texts)
        EXPECT_EQ(TicksToText(ticks), QString::fromUtf8(text)) << ticks;

    // The values fit 18.2 ticks a second, rounded to the nearest millisecond: 1 tick is 54.9 ms
    // and gives 55, and 91 ticks are exactly 5000. The largest 32-bit count needs a 64-bit result.
    const std::pair<quint32, qint64> ms[] = {{1, 55}, {18, 989}, {91, 5000}, {0, 0}, {0xFFFFFFFFu, 235987214011LL}};
    for (const auto& [ticks, expected] : ms)
        EXPECT_EQ(TicksToMs(ticks), expected) << ticks;
}

} // namespace
