// The viewer's files: counter lists (.tvc) written and read back, the
// view configuration's lookups, and the order of the table's "Time".
#include "trendviewer/CounterListFile.h"
#include "trendviewer/TimeCompare.h"
#include "trendviewer/TrendViewManager.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Exercises the viewer's file and text helpers without a window. The tests share nothing: those
// that need files make them in a QTemporaryDir of their own, which is removed when the test ends.
// The counter list is checked both as raw bytes and through ReadCounterList, so a mistake made
// alike by writer and reader still shows. WriteText plants the texts the writer would not produce,
// such as broken lists and the view configuration.
QString WriteText(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

} // namespace

TEST(CounterListFile, ARoundTripKeepsEveryValueInTheFileLayout)
{
    QTemporaryDir dir;
    TCounterList list;
    list.showMinMax = true;
    list.rangeType = RangeTypeName(2);
    list.value = PeriodValueText(QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    TCounterListEntry entry{QStringLiteral("Server|% Utilization"), QStringLiteral("FS1"), {}};
    // Only kind 1 is disabled and each kind has its own colour, 0x00123456 up to 0x00123459, so
    // functions that change places or lose their flag on the way are noticed.
    for (int kind = 0; kind < TrendKindCount; ++kind)
        entry.functions.push_back({FunctionName(kind), kind != 1, TColor(0x00123456 + kind)});
    list.counters = {entry, TCounterListEntry{QStringLiteral("Cache|Hits/sec"), QStringLiteral("OES1"), {}}};
    const QString path = dir.filePath(QStringLiteral("a.tvc"));
    WriteCounterList(path, list);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\"?>")) << text.constData();
    // The date is written day first: 2 March is "02-03-2026", where month first would give
    // "03-02-2026". A day and month that differ keep the two apart.
    EXPECT_TRUE(text.contains("RangeType=\"Week\"") && text.contains("Value=\"02-03-2026\""));
    EXPECT_TRUE(text.contains("Name=\"Availibility\"")) << "the files' own spelling";
    EXPECT_TRUE(text.contains("Color=\"$00123456\""));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(text));
    EXPECT_EQ(doc.documentElement().firstChildElement().tagName(), QStringLiteral("Date")) << "Date comes first";

    const TCounterList back = ReadCounterList(path);
    EXPECT_TRUE(back.showMinMax);
    EXPECT_EQ(back.rangeType, QStringLiteral("Week"));
    ASSERT_EQ(back.counters.size(), 2u);
    EXPECT_EQ(back.counters[0].counter, entry.counter);
    EXPECT_EQ(back.counters[0].server, QStringLiteral("FS1"));
    ASSERT_EQ(back.counters[0].functions.size(), 4u);
    for (int kind = 0; kind < TrendKindCount; ++kind) {
        EXPECT_EQ(back.counters[0].functions[size_t(kind)].enabled, kind != 1);
        EXPECT_EQ(back.counters[0].functions[size_t(kind)].color, TColor(0x00123456 + kind));
    }
    // An entry saved without functions comes back without them; the reader fills in no defaults.
    EXPECT_TRUE(back.counters[1].functions.empty());
}

TEST(CounterListFile, TextsReadAsTheyCanAndBadFilesSayWhy)
{
    struct Color {
        const char* text;
        TColor color;
    };
    // A dollar sign starts hexadecimal, bare digits are decimal, and all 32 bits set read as -1.
    // Whatever cannot be read, even an empty text or a lone "$", becomes 0xFF0000 instead of an
    // error.
    for (const Color& c : {Color{"$00FF8000", TColor(0x00FF8000)}, Color{"$FFFFFFFF", TColor(-1)},
                           Color{"255", TColor(255)}, Color{"clRed", TColor(0xFF0000)}, Color{"", TColor(0xFF0000)},
                           Color{"$", TColor(0xFF0000)}})
        EXPECT_EQ(ReadColorText(QLatin1String(c.text)), c.color) << c.text;
    EXPECT_EQ(ColorText(TColor(0x00ABCDEF)), QStringLiteral("$00ABCDEF"));
    EXPECT_EQ(RangeKindOfName(QStringLiteral("month")), 3);
    // An unknown range name gives 0, but an unknown function name gives -1, because 0 is already a
    // valid function kind.
    EXPECT_EQ(RangeKindOfName(QStringLiteral("Year")), 0);
    EXPECT_EQ(FunctionKind(QStringLiteral("MAXIMUM")), 2);
    // The proper spelling is unknown here: the files say "Availibility", so correcting the name in
    // the code would lose that function in existing lists.
    EXPECT_EQ(FunctionKind(QStringLiteral("Availability")), -1);
    QDateTime start;
    EXPECT_TRUE(ReadPeriodValue(QStringLiteral("31-01-2026 10:30:00"), start));
    EXPECT_EQ(start, QDateTime(QDate(2026, 1, 31), QTime(10, 30)));
    // Year-first text is refused and the output argument stays untouched, so a caller can pass in
    // its present start and simply go on with it.
    EXPECT_FALSE(ReadPeriodValue(QStringLiteral("2026-01-31"), start));
    EXPECT_EQ(start, QDateTime(QDate(2026, 1, 31), QTime(10, 30))) << "kept";

    QTemporaryDir dir;
    // The three texts are a tag that never closes, a well-formed document with the wrong root, and
    // an empty file. All share one path, since opening with WriteOnly truncates what the previous
    // round wrote.
    for (const QByteArray& bad : {QByteArray("<TrendViewCntList"), QByteArray("<Other/>"), QByteArray()}) {
        const QString path = WriteText(dir, QStringLiteral("bad.tvc"), bad);
        EXPECT_THROW(ReadCounterList(path), Exception) << bad.constData();
    }
    // A file that is not there throws as a damaged one does, so it cannot be mistaken for an empty
    // list.
    EXPECT_THROW(ReadCounterList(dir.filePath(QStringLiteral("none.tvc"))), Exception);
    EXPECT_THROW(WriteCounterList(dir.filePath(QStringLiteral("no/such/folder/a.tvc")), {}), Exception);
}

TEST(ViewManager, ItemsAreFoundByIdIgnoringCaseTheFirstOneWinning)
{
    QTemporaryDir dir;
    const QString path = WriteText(dir, QStringLiteral("history.xml"), R"(<?xml version="1.0"?>
<VCONFIG>
  <views>
    <item id="Day" range="1" detail="minutes"/>
    <item ID="day" range="2"/>
    <group><item id="Nested" range="3"/></group>
  </views>
  <details><item id="minutes" period="0" pcount="5"/></details>
  <graph-styles><item id="bars" type="bar"/></graph-styles>
</VCONFIG>)");
    TViewManager views(path);
    QStringList names;
    views.ListViews(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Day"), QStringLiteral("day")})) << "direct items only, twice";
    ASSERT_NE(views.GetView(QStringLiteral("DAY")), nullptr);
    // "DAY" matches both "Day" with range 1 and "day" with range 2; the earlier in the document is
    // taken, hence "1". The second item spells its attribute ID and is still listed above, so
    // attribute names ignore case too.
    EXPECT_EQ(views.GetView(QStringLiteral("DAY"))->GetValue(QStringLiteral("range")), QStringLiteral("1"));
    // GetView also reaches into groups, though ListViews leaves the grouped item out.
    ASSERT_NE(views.GetView(QStringLiteral("nested")), nullptr) << "searched depth first";
    EXPECT_EQ(views.GetDetail(QStringLiteral("Minutes"))->GetValue(QStringLiteral("pcount")), QStringLiteral("5"));
    EXPECT_EQ(views.GetGraphStyle(QStringLiteral("bars"))->GetValue(QStringLiteral("type")), QStringLiteral("bar"));
    // An unknown id gives a null pointer, which has to be tested before GetValue is called on it.
    EXPECT_EQ(views.GetGraphStyle(QStringLiteral("line")), nullptr);
}

TEST(TimeCompare, TimesNumbersWeekdaysAndDatedTimesSortAsTheyRead)
{
    // Weekday names come from the current locale, so the cases hold in any language. Qt counts
    // Monday as 1 and Sunday as 7, while the order tested puts Sunday first.
    const auto day = [](int qtDay) { return QLocale().dayName(qtDay, QLocale::ShortFormat); };
    struct Case {
        QString a, b;
        int sign;
    };
    // Plain text order would fail here: "9:05" sorts after "10:00" because '9' is greater than
    // '1'. The same goes for the hour behind a date, where 9 must come before 10.
    const Case cases[] = {
        {QStringLiteral("9:05"), QStringLiteral("10:00"), -1},
        {QStringLiteral(" 10:00"), QStringLiteral("10:00 "), 0},
        {QStringLiteral("10:05"), QStringLiteral("10:30"), -1},
        {QStringLiteral("9"), QStringLiteral("10"), -1},
        {day(7), day(1), -1}, // Sunday before Monday
        {day(1), day(6), -1}, // Monday before Saturday
        {day(6), day(7), 1},
        {QStringLiteral("05-03-2026 9"), QStringLiteral("05-03-2026 10"), -1},
        {QStringLiteral("04-03-2026 23"), QStringLiteral("05-03-2026 0"), -1},
    };
    for (const Case& c : cases) {
        const int result = CompareTrendTimes(c.a, c.b);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1: a result of 5 gives
        // 1 - 0 = 1, and -5 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a.toStdString() << " vs " << c.b.toStdString();
    }
}
