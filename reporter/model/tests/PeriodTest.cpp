/*
 * Checks how a reporting period becomes a first and a last moment. Most tests fill a TTrendParam
 * with kind and mode, call ComputePeriod with a reference date and compare From and To; one goes
 * through TChartDesc, which picks the reference date itself. The expected ends are inclusive, the
 * last millisecond of a day. One test switches the process's time zone and puts it back before it
 * ends.
 */
#include "ModelTestSupport.h"

#include "reporter/model/ChartDesc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

QDateTime At(int y, int m, int d, int h = 0) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }
QDateTime EndOf(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(23, 59, 59, 999)); }

struct PeriodCase {
    const char* what;
    quint8 kind;
    quint8 mode;
    QDateTime reference;
    QDateTime from;
    QDateTime to;
};

TEST(ComputePeriod, RelativePeriodsContainTheReferenceDate)
{
    // Weeks run from Monday to Sunday, so Sunday 11 February still belongs to the week of the 5th.
    // Going back from 31 May must give the whole of April, although there is no 31 April. February
    // 2024 ends on the 29th, as it is a leap year.
    const PeriodCase cases[] = {
        {"week, Wednesday 7 February", pkWeek, pmCurrent, At(2024, 2, 7, 10), At(2024, 2, 5), EndOf(2024, 2, 11)},
        {"week on a Sunday", pkWeek, pmCurrent, At(2024, 2, 11, 10), At(2024, 2, 5), EndOf(2024, 2, 11)},
        {"previous week", pkWeek, pmPrevious, At(2024, 2, 7), At(2024, 1, 29), EndOf(2024, 2, 4)},
        {"previous month on 15 March", pkMonth, pmPrevious, At(2024, 3, 15), At(2024, 2, 1), EndOf(2024, 2, 29)},
        {"previous month on 31 May", pkMonth, pmPrevious, At(2024, 5, 31), At(2024, 4, 1), EndOf(2024, 4, 30)},
        {"previous month on 15 April", pkMonth, pmPrevious, At(2024, 4, 15), At(2024, 3, 1), EndOf(2024, 3, 31)},
        {"current month", pkMonth, pmCurrent, At(2024, 2, 10), At(2024, 2, 1), EndOf(2024, 2, 29)},
        {"quarter on 20 August", pkQuarter, pmCurrent, At(2024, 8, 20), At(2024, 7, 1), EndOf(2024, 9, 30)},
        {"previous quarter on 15 May", pkQuarter, pmPrevious, At(2024, 5, 15), At(2024, 1, 1), EndOf(2024, 3, 31)},
        {"previous quarter in January", pkQuarter, pmPrevious, At(2024, 1, 15), At(2023, 10, 1),
         EndOf(2023, 12, 31)},
        {"previous day on 10 May 14:00", pkDay, pmPrevious, At(2024, 5, 10, 14), At(2024, 5, 9), EndOf(2024, 5, 9)},
        {"current day", pkDay, pmCurrent, At(2024, 5, 10, 14), At(2024, 5, 10), EndOf(2024, 5, 10)},
        {"previous year", pkYear, pmPrevious, At(2024, 5, 10), At(2023, 1, 1), EndOf(2023, 12, 31)},
    };
    for (const PeriodCase& c : cases) {
        // A new object for each case, so no dates from the case before can stand in for a result.
        TTrendParam p;
        p.PeriodKind = c.kind;
        p.PeriodMode = c.mode;
        p.ComputePeriod(c.reference);
        EXPECT_EQ(p.From, c.from) << c.what;
        EXPECT_EQ(p.To, c.to) << c.what;
    }
}

TEST(ComputePeriod, FixedPeriods)
{
    TTrendParam p;
    p.PeriodMode = pmFixed;

    // A week chosen in the date frame (Monday to Sunday) keeps its 7 days.
    p.PeriodKind = pkWeek;
    p.From = At(2024, 2, 5);
    p.To = EndOf(2024, 2, 11);
    // The reference lies in another year on purpose: for fixed weeks the dates already in From and
    // To count, not the reference.
    p.ComputePeriod(At(2025, 6, 1));
    EXPECT_EQ(p.From, At(2024, 2, 5));
    EXPECT_EQ(p.To, EndOf(2024, 2, 11));
    // Any days inside weeks widen to whole weeks.
    p.From = At(2024, 2, 7, 9);
    // 7 February is a Wednesday and goes back to Monday the 5th; 14 February goes forward to
    // Sunday the 18th.
    p.To = At(2024, 2, 14);
    p.ComputePeriod(At(2025, 6, 1));
    EXPECT_EQ(p.From, At(2024, 2, 5));
    EXPECT_EQ(p.To, EndOf(2024, 2, 18));

    // Fixed months and quarters lie in the reference date's year: a report
    // of March 2023 stays in 2023 when analysed again later.
    p.PeriodKind = pkMonth;
    p.PeriodFromNumber = 3;
    p.PeriodToNumber = 3;
    p.ComputePeriod(At(2023, 4, 1));
    EXPECT_EQ(p.From, At(2023, 3, 1));
    EXPECT_EQ(p.To, EndOf(2023, 3, 31));
    // A month number over 12 leaves both dates as they were.
    p.PeriodToNumber = 13;
    p.ComputePeriod(At(2024, 4, 1));
    EXPECT_EQ(p.From, At(2023, 3, 1));
    EXPECT_EQ(p.To, EndOf(2023, 3, 31));

    p.PeriodKind = pkQuarter;
    // Quarters count from 0, so 2 is July to September. PeriodToNumber still holds the 13 from the
    // step before, which does not matter here.
    p.PeriodFromNumber = 2;
    p.ComputePeriod(At(2024, 1, 10));
    EXPECT_EQ(p.From, At(2024, 7, 1));
    EXPECT_EQ(p.To, EndOf(2024, 9, 30));

    p.PeriodKind = pkYear;
    // Years count from 1900: 1900 + 123 = 2023. The year of the reference plays no part.
    p.PeriodFromNumber = 123;
    p.ComputePeriod(At(2024, 1, 10));
    EXPECT_EQ(p.From, At(2023, 1, 1));
    EXPECT_EQ(p.To, EndOf(2023, 12, 31));
}

TEST(ComputePeriod, TheReportDateIsTheReference)
{
    TChartDesc chart(FixedClock(At(2026, 12, 16, 9)));
    chart.Params.PeriodKind = pkMonth;
    chart.Params.PeriodMode = pmFixed;
    chart.Params.PeriodFromNumber = 3;
    chart.Params.PeriodToNumber = 3;
    chart.ComputePeriod(); // a template: the present year
    EXPECT_EQ(chart.Params.From, At(2026, 3, 1));

    // The callback both supplies the date and tells by its result whether there is one.
    chart.ReportDate = [](QDateTime& date) {
        date = At(2023, 3, 20);
        return true;
    };
    chart.ComputePeriod(); // a generated report keeps its own year
    EXPECT_EQ(chart.Params.From, At(2023, 3, 1));
    EXPECT_EQ(chart.Params.To, EndOf(2023, 3, 31));

    // With false the chart falls back to its clock, so March is that of 2026 again.
    chart.ReportDate = [](QDateTime&) { return false; };
    chart.ComputePeriod();
    EXPECT_EQ(chart.Params.From, At(2026, 3, 1));
}

TEST(ComputePeriod, TheMarchClockChangeWeekInBerlin)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read TZ again; setting the variable alone need not change local time.
    tzset();
    TTrendParam p;
    p.PeriodKind = pkWeek;
    p.PeriodMode = pmCurrent;
    p.ComputePeriod(At(2024, 3, 27, 12)); // clocks went forward on 31 March
    EXPECT_EQ(p.From, At(2024, 3, 25));
    EXPECT_EQ(p.To, EndOf(2024, 3, 31));
    // Seven days less the hour lost on 31 March, 604800 - 3600, and less one more second because
    // the period ends at 23:59:59.999 and secsTo drops the fraction: 601199.
    EXPECT_EQ(p.From.secsTo(p.To), 7 * 86400 - 3600 - 1);
    EXPECT_EQ(p.From.offsetFromUtc(), 3600);
    EXPECT_EQ(p.To.offsetFromUtc(), 7200);
    // An unset TZ reads as empty, so it is removed again rather than set to an empty text.
    if (oldTz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST(ComputePeriod, DefaultGranularities)
{
    // Each row holds the two arguments and the expected result. With 0 as the first argument the
    // result is the second plus one; with 1 it is 2 for both values tried.
    const int table[][3] = {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5},
                            {1, 0, 2}, {1, 4, 2}, {2, 0, 3}, {4, 3, 3}};
    for (const auto& row : table)
        EXPECT_EQ(DefaultGranularity(row[0], row[1]), row[2]) << row[0] << "," << row[1];
}

} // namespace
