/*
 * Computes the limits of calendar periods, moves them and puts them into words. StartOfDay and
 * EndOfDay turn dates into local times through the process-wide zone memo; the period functions
 * work out dates first and then pass them to these two. PeriodEnd is the shared rule for where a
 * period stops: FramePeriod, CurrentPeriod and ShiftDateRange use it, so a change there reaches
 * all three.
 */
#include "trendcommon/DateRange.h"

#include "foundation/LocalZoneMemo.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 DayMs = 86400000;

// The local date-time of a day's first or last millisecond.
QDateTime LocalDayTime(QDate date, qint64 msOfDay)
{
    // Days too far off for wall-clock milliseconds are made directly.
    constexpr qint64 FarthestDay = std::numeric_limits<qint64>::max() / DayMs - 1;
    // Checked before the product below, which could overflow: the Julian day of an invalid date is
    // the smallest 64-bit number. The one day taken off FarthestDay leaves room for msOfDay.
    if (!date.isValid() || date.toJulianDay() > FarthestDay || date.toJulianDay() < -FarthestDay)
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msOfDay)));
    // Wall-clock milliseconds counted from Julian day 0, not from 1970: 1 January 1970 is day
    // 2440588, so its midnight is 210866803200000.
    const qint64 localMs = date.toJulianDay() * DayMs + msOfDay;
    QDateTime made;
    TLocalZoneMemo::Process().ToDateTimes({&localMs, 1}, &made);
    return made;
}

} // namespace

QDateTime StartOfDay(QDate date) { return LocalDayTime(date, 0); }

QDateTime EndOfDay(QDate date) { return LocalDayTime(date, DayMs - 1); }

// dayOfWeek runs from 1 (Monday) to 7 (Sunday): a Wednesday goes back 2 days, a Sunday 6.
QDate StartOfWeek(QDate date) { return date.addDays(1 - date.dayOfWeek()); }

QDate StartOfMonth(QDate date) { return QDate(date.year(), date.month(), 1); }

QDate EndOfMonth(QDate date) { return QDate(date.year(), date.month(), date.daysInMonth()); }

int QuarterIndexOf(QDate date) { return (date.month() - 1) / 3; }

namespace {

// The end of the period of a kind that starts on the given day.
QDateTime PeriodEnd(TDateKind kind, QDate start)
{
    switch (kind) {
    case dkDay: return EndOfDay(start);
    case dkWeek: return EndOfDay(StartOfWeek(start).addDays(6));
    case dkMonth: return EndOfDay(EndOfMonth(start));
    // Counts two months on from start's own month, so start must lie in the quarter's first month:
    // 15 January goes to 1 January, then 1 March, then 31 March.
    case dkQuarter: return EndOfDay(EndOfMonth(StartOfMonth(start).addMonths(2)));
    case dkYear: return EndOfDay(QDate(start.year(), 12, 31));
    default: return EndOfDay(start);
    }
}

} // namespace

TDateRange FramePeriod(TDateKind kind, int hours, const QDateTime& start, const QDateTime& end,
                       const QDateTime& now)
{
    const QDate day = start.date();
    switch (kind) {
    // Widened first, so that hours * 3600 cannot overflow an int.
    case dkLastHours: return {now.addSecs(-qint64(hours) * 3600), now.addSecs(60)};
    case dkDay: return {StartOfDay(day), PeriodEnd(kind, day)};
    case dkWeek: return {StartOfDay(StartOfWeek(day)), PeriodEnd(kind, day)};
    case dkMonth:
    case dkQuarter: return {StartOfDay(StartOfMonth(day)), PeriodEnd(kind, day)};
    case dkYear: return {StartOfDay(QDate(day.year(), 1, 1)), PeriodEnd(kind, day)};
    case dkCustom: return {StartOfDay(day), EndOfDay(end.date())};
    }
    // Reached only by a value outside the enumerators.
    return {start, end};
}

TDateRange CurrentPeriod(TDateKind kind, const QDateTime& start, const QDateTime& end, const QDateTime& now)
{
    const QDate today = now.date();
    switch (kind) {
    case dkDay: return {StartOfDay(today), EndOfDay(today)};
    case dkWeek: return {StartOfDay(StartOfWeek(today)), PeriodEnd(dkWeek, today)};
    case dkMonth: return {StartOfDay(StartOfMonth(today)), PeriodEnd(dkMonth, today)};
    case dkQuarter: {
        // November has index 3, so its quarter starts in month 3 * 3 + 1 = 10, October.
        const QDate first(today.year(), 3 * QuarterIndexOf(today) + 1, 1);
        return {StartOfDay(first), PeriodEnd(dkQuarter, first)};
    }
    case dkYear: return {StartOfDay(QDate(today.year(), 1, 1)), PeriodEnd(dkYear, today)};
    default: return {start, end};
    }
}

void ShiftDateRange(TDateKind kind, int n, QDateTime& start, QDateTime& end)
{
    switch (kind) {
    case dkDay:
        start = start.addDays(n);
        end = end.addDays(n);
        break;
    case dkWeek:
        start = start.addDays(7 * qint64(n));
        end = end.addDays(7 * qint64(n));
        break;
    // Months differ in length: moving the end by months too would turn
    // 1-29 February into 1-29 January; the end is the end of the period
    // the moved start lies in.
    case dkMonth:
        start = start.addMonths(n);
        end = PeriodEnd(kind, start.date());
        break;
    case dkQuarter:
        // The start must move first, since the end is worked out from it: one quarter back from 1
        // January gives 1 October, and the end becomes 31 December.
        start = start.addMonths(3 * n);
        end = PeriodEnd(kind, start.date());
        break;
    case dkYear:
        start = start.addYears(n);
        end = PeriodEnd(kind, start.date());
        break;
    default: break;
    }
}

QString MonthYearText(QDate date)
{
    // The standalone form is the month's name without a day beside it, which differs in some
    // languages. The year is padded to four digits, 987 to "0987".
    return QStringLiteral("%1, %2")
        .arg(QLocale().standaloneMonthName(date.month(), QLocale::LongFormat))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString DateRangeText(TDateKind kind, int hours, const QDateTime& end, const QDateTime& start)
{
    const QLocale locale;
    auto shortDate = [&locale](QDate date) { return locale.toString(date, QLocale::ShortFormat); };
    const QString range = QStringLiteral("%1 to %2");
    switch (kind) {
    case dkLastHours: return QStringLiteral("Last %1 hours").arg(hours);
    case dkDay: return shortDate(start.date());
    case dkWeek: {
        // Both dates come from start alone; end plays no part for a week.
        const QDate monday = StartOfWeek(start.date());
        return range.arg(shortDate(monday), shortDate(monday.addDays(6)));
    }
    case dkMonth: return MonthYearText(start.date());
    case dkQuarter: return range.arg(MonthYearText(start.date()), MonthYearText(end.date()));
    case dkYear: return QString::number(start.date().year());
    case dkCustom: return range.arg(shortDate(start.date()), shortDate(end.date()));
    }
    return QString();
}

QList<QDate> WeekStartsOfMonth(int year, int month)
{
    QList<QDate> weeks;
    const QDate first(year, month, 1);
    if (!first.isValid())
        return weeks;
    // May 2024 starts on a Wednesday, so b is Monday 29 April, and the list becomes 29 April, then
    // 6, 13, 20 and 27 May.
    QDate b = StartOfWeek(first);
    auto inMonth = [&](QDate d) { return d.year() == year && d.month() == month; };
    // At most the one week that began in the month before.
    while (!inMonth(b) && b < first) {
        weeks.append(b);
        b = b.addDays(7);
    }
    while (inMonth(b)) {
        weeks.append(b);
        b = b.addDays(7);
    }
    return weeks;
}

QStringList MonthNames()
{
    const QLocale locale;
    QStringList names;
    for (int m = 1; m <= 12; ++m)
        names.append(locale.standaloneMonthName(m, QLocale::LongFormat));
    return names;
}

QStringList QuarterNames()
{
    const QStringList months = MonthNames();
    QStringList names;
    // q = 1 takes months[3] and months[5], April and June.
    for (int q = 0; q < 4; ++q)
        names.append(QStringLiteral("%1 - %2").arg(months[3 * q], months[3 * q + 2]));
    return names;
}

int ValidateSpinText(const QString& text, int minimum, int maximum)
{
    bool ok = false;
    // Parsed as 64 bits, so that a number beyond int, such as 3000000000, is clamped to the
    // maximum and not taken for bad text.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return minimum;
    // clamp needs minimum <= maximum. With 1 and 100, "250" gives 100; the cast loses nothing, as
    // both bounds are ints.
    return int(std::clamp<qlonglong>(value, minimum, maximum));
}
