// Periods of the date selection: week lists, frame periods, shifting and
// the period texts, with the locale pinned to English (United States).
#include "trendcommon/DateRange.h"
#include "testsupport/ZoneScope.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

class DateRangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default locale is process-wide, so the present one is kept before it is replaced.
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Runs even after a failed assertion and also undoes the German locale that one test sets.
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

TEST_F(DateRangeTest, WeekListStartsOnTheMondayBeforeTheMonth)
{
    // May 2024 begins on a Wednesday: the Monday two days before comes
    // first, then every Monday of May.
    ASSERT_EQ(QDate(2024, 5, 1).dayOfWeek(), Qt::Wednesday);
    // The list holds the Mondays whose week touches the month, so a week shared by two months is
    // in both lists: 29 April 2024 is the first entry for May and the last for April.
    const QList<QDate> may = WeekStartsOfMonth(2024, 5);
    const QList<QDate> expected{QDate(2024, 4, 29), QDate(2024, 5, 6), QDate(2024, 5, 13), QDate(2024, 5, 20),
                                QDate(2024, 5, 27)};
    EXPECT_EQ(may, expected);
    // April 2024 begins on a Monday: no week of March.
    const QList<QDate> april = WeekStartsOfMonth(2024, 4);
    ASSERT_FALSE(april.isEmpty());
    EXPECT_EQ(april.first(), QDate(2024, 4, 1));
    EXPECT_EQ(april.last(), QDate(2024, 4, 29));
    // There is no month 13; the answer is an empty list, not one for January of the next year.
    EXPECT_TRUE(WeekStartsOfMonth(2024, 13).isEmpty());
}

TEST_F(DateRangeTest, FramePeriodsByKind)
{
    const QDateTime now = At(2024, 3, 13, 10, 30);  // a Wednesday
    const QDateTime start = At(2024, 3, 13, 15, 0);
    const QDateTime end = At(2024, 3, 20, 8, 0);
    // The quarter here is three months beginning with the month of the start, 1 March to 31 May,
    // not the calendar quarter. The week runs from Monday 11 to Sunday 17 March around Wednesday
    // 13. The custom period keeps its dates but drops the times 15:00 and 08:00, so it covers
    // whole days. The last hours end 60 seconds after now.
    const struct {
        TDateKind kind;
        TDateRange expected;
    } cases[] = {
        {dkLastHours, {now.addSecs(-48 * 3600), now.addSecs(60)}},
        {dkDay, {At(2024, 3, 13), At(2024, 3, 13, 23, 59, 59, 999)}},
        {dkWeek, {At(2024, 3, 11), At(2024, 3, 17, 23, 59, 59, 999)}},
        {dkMonth, {At(2024, 3, 1), At(2024, 3, 31, 23, 59, 59, 999)}},
        {dkQuarter, {At(2024, 3, 1), At(2024, 5, 31, 23, 59, 59, 999)}},
        {dkYear, {At(2024, 1, 1), At(2024, 12, 31, 23, 59, 59, 999)}},
        {dkCustom, {At(2024, 3, 13), At(2024, 3, 20, 23, 59, 59, 999)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const TDateRange period = FramePeriod(c.kind, 48, start, end, now);
        EXPECT_EQ(period.Start, c.expected.Start);
        EXPECT_EQ(period.End, c.expected.End);
    }
}

TEST_F(DateRangeTest, CurrentAndPreviousPeriods)
{
    const QDateTime now = At(2024, 3, 13, 10, 30);
    const QDateTime keep = At(2000, 1, 1);
    // Unlike FramePeriod, this gives the calendar quarter: 13 March lies in January to March.
    EXPECT_EQ(CurrentPeriod(dkQuarter, keep, keep, now),
              (TDateRange{At(2024, 1, 1), At(2024, 3, 31, 23, 59, 59, 999)}));
    EXPECT_EQ(CurrentPeriod(dkWeek, keep, keep, now), (TDateRange{At(2024, 3, 11), At(2024, 3, 17, 23, 59, 59, 999)}));
    // These two kinds are not computed from now and return the start and end they were given.
    EXPECT_EQ(CurrentPeriod(dkLastHours, keep, keep, now), (TDateRange{keep, keep}));
    EXPECT_EQ(CurrentPeriod(dkCustom, keep, keep, now), (TDateRange{keep, keep}));

    // The previous period of each kind: the current one shifted back by one.
    const struct {
        TDateKind kind;
        QDateTime now;
        TDateRange expected;
    } cases[] = {
        // March gives all of February, 29 days in a leap year.
        {dkMonth, now, {At(2024, 2, 1), At(2024, 2, 29, 23, 59, 59, 999)}},
        {dkMonth, At(2023, 3, 31, 12), {At(2023, 2, 1), At(2023, 2, 28, 23, 59, 59, 999)}},
        // A leap-year February gives all 31 days of January, not 1-29.
        {dkMonth, At(2024, 2, 10), {At(2024, 1, 1), At(2024, 1, 31, 23, 59, 59, 999)}},
        // The second quarter gives the whole first one, ending on 31 March.
        {dkQuarter, At(2024, 5, 2), {At(2024, 1, 1), At(2024, 3, 31, 23, 59, 59, 999)}},
        {dkQuarter, At(2024, 2, 2), {At(2023, 10, 1), At(2023, 12, 31, 23, 59, 59, 999)}},
        {dkYear, now, {At(2023, 1, 1), At(2023, 12, 31, 23, 59, 59, 999)}},
        {dkDay, now, {At(2024, 3, 12), At(2024, 3, 12, 23, 59, 59, 999)}},
        {dkWeek, now, {At(2024, 3, 4), At(2024, 3, 10, 23, 59, 59, 999)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        TDateRange period = CurrentPeriod(c.kind, keep, keep, c.now);
        // Changes both ends in place. The unit is a calendar one, not a fixed number of days:
        // March 2023 less a month ends on the 28th, although the period being shifted ended on the
        // 31st.
        ShiftDateRange(c.kind, -1, period.Start, period.End);
        EXPECT_EQ(period.Start, c.expected.Start);
        EXPECT_EQ(period.End, c.expected.End);
    }

    QDateTime start = At(2024, 3, 1);
    QDateTime end = At(2024, 3, 31);
    // Neither kind can be shifted: both ends stay as they were, for a count of -1 as for 5.
    ShiftDateRange(dkCustom, -1, start, end);
    ShiftDateRange(dkLastHours, 5, start, end);
    EXPECT_EQ(start, At(2024, 3, 1));
    EXPECT_EQ(end, At(2024, 3, 31));
}

TEST_F(DateRangeTest, QuarterIndex)
{
    const int expected[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(QuarterIndexOf(QDate(2024, m, 15)), expected[m - 1]) << m;
}

TEST_F(DateRangeTest, TextOfEachKind)
{
    const QDateTime start = At(2024, 4, 3, 9);
    const QDateTime end = At(2024, 6, 30, 23, 59, 59, 999);
    const struct {
        TDateKind kind;
        const char* text;
    } cases[] = {
        {dkLastHours, "Last 48 hours"},
        {dkDay, "4/3/24"},
        {dkWeek, "4/1/24 to 4/7/24"},
        {dkMonth, "April, 2024"},
        {dkQuarter, "April, 2024 to June, 2024"},
        {dkYear, "2024"},
        {dkCustom, "4/3/24 to 6/30/24"},
    };
    // The end is passed before the start. For the week the text comes from the Monday and Sunday
    // around 3 April, not from the two dates given, and the quarter names April to June.
    for (const auto& c : cases)
        EXPECT_EQ(DateRangeText(c.kind, 48, end, start), QLatin1String(c.text)) << int(c.kind);
}

TEST_F(DateRangeTest, NamesFromTheLocale)
{
    const QStringList months = MonthNames();
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months.first(), QStringLiteral("January"));
    EXPECT_EQ(QuarterNames(),
              (QStringList{QStringLiteral("January - March"), QStringLiteral("April - June"),
                           QStringLiteral("July - September"), QStringLiteral("October - December")}));
    // The names were just read in English. German ones now show that they are looked up again and
    // not kept from the first call.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(MonthNames().at(2), QStringLiteral("M\u00e4rz"));
    EXPECT_EQ(DateRangeText(dkDay, 24, At(2024, 4, 3), At(2024, 4, 3)), QStringLiteral("03.04.24"));
}

TEST_F(DateRangeTest, SpinTextIsClampedToItsRange)
{
    // Text that is no whole number gives the minimum, and so does one too long for an int: twenty
    // nines yield 1900, not 3000. A number that can be read is clamped, 5000 to 3000 and -7 to
    // 1900; blanks around it are ignored.
    const struct {
        const char* text;
        int value;
    } cases[] = {{"abc", 1900}, {"", 1900}, {"12.5", 1900}, {"5000", 3000}, {"1899", 1900},
                 {"2024", 2024}, {" 2024 ", 2024}, {"-7", 1900}, {"99999999999999999999", 1900}};
    for (const auto& c : cases)
        EXPECT_EQ(ValidateSpinText(QLatin1String(c.text), 1900, 3000), c.value) << c.text;
}

} // namespace

// A day's first and last moments are the local date-times Qt makes of
// them, on the days daylight saving changes and far off, and follow a
// change of the zone (nothing of the one before is kept).
TEST_F(DateRangeTest, DayEndsAreTheLocalTimesOfTheZoneNow)
{
    // The first two days change the clocks in Berlin, the next two in New York. The far years and
    // the null date are there because some have no valid date-time, and StartOfDay and EndOfDay
    // must then be invalid too.
    const QDate days[] = {QDate(2024, 3, 31), QDate(2024, 10, 27), QDate(2024, 3, 10), QDate(2024, 11, 3),
                          QDate(2024, 7, 1),  QDate(1969, 12, 31), QDate(1, 1, 1),     QDate(-50000000, 1, 1), QDate(-2000000000, 1, 1), QDate(2000000000, 12, 31),
                          QDate(200000000, 12, 31), QDate()};
    ZoneScope zone("Europe/Berlin");
    // Berlin comes back after UTC, so a value kept from another zone would show. Each zone is gone
    // through twice so that repeated calls are compared as well.
    for (const char* name : {"Europe/Berlin", "America/New_York", "UTC", "Europe/Berlin"}) {
        zone.Set(name);
        for (int round = 0; round < 2; ++round) {
            for (const QDate& day : days) {
                SCOPED_TRACE(std::string(name) + " " + day.toString(Qt::ISODate).toStdString());
                const QDateTime first(day, QTime(0, 0)), last(day, QTime(23, 59, 59, 999));
                for (const auto& [made, fresh] : {std::pair{StartOfDay(day), first}, std::pair{EndOfDay(day), last}}) {
                    EXPECT_EQ(made.isValid(), fresh.isValid());
                    // Equality compares the moment only, so date, time and offset are checked
                    // separately.
                    EXPECT_EQ(made, fresh);
                    EXPECT_EQ(made.date(), fresh.date());
                    EXPECT_EQ(made.time(), fresh.time());
                    if (fresh.isValid())
                        EXPECT_EQ(made.offsetFromUtc(), fresh.offsetFromUtc());
                }
            }
        }
    }
}
