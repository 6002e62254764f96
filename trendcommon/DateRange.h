#pragma once
// Periods of the trend programs' date selection: the last N hours, a day,
// a week (Monday to Sunday), a month, a quarter, a year or a custom range.
// A period ends on its last millisecond (23:59:59.999 of its last day).
// Month names and date formats come from the default QLocale.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

enum TDateKind : std::uint8_t {
    dkLastHours = 0,
    dkDay = 1,
    dkWeek = 2,
    dkMonth = 3,
    dkQuarter = 4,
    dkYear = 5,
    dkCustom = 6,
};
inline constexpr int kDateKindCount = 7;

struct TDateRange {
    QDateTime Start;
    QDateTime End;
    bool operator==(const TDateRange&) const = default;
};

QDateTime StartOfDay(QDate date);
// 23:59:59.999 of the day.
QDateTime EndOfDay(QDate date);
// The Monday of the date's week.
QDate StartOfWeek(QDate date);
QDate StartOfMonth(QDate date);
QDate EndOfMonth(QDate date);
// 0..3: (month - 1) / 3.
int QuarterIndexOf(QDate date);
inline int QuarterIndexOf(const QDateTime& dateTime) { return QuarterIndexOf(dateTime.date()); }

// The period a range frame means by its values (kind 0: hours before Now
// up to a minute after it; kind 6: start's day to end's day).
TDateRange FramePeriod(TDateKind kind, int hours, const QDateTime& start, const QDateTime& end,
                       const QDateTime& now);
// The period of the kind that contains Now (today, this week, ...); kinds
// 0 and 6 keep start and end.
TDateRange CurrentPeriod(TDateKind kind, const QDateTime& start, const QDateTime& end, const QDateTime& now);

// Moves a period by n of its kind: days and weeks move both ends; a month,
// quarter or year moves the start and ends the range at the end of the
// shifted period, so that 1-31 March moved back by a month is 1-28 (29)
// February, not 1 February to 31 March minus a month. Kinds 0 and 6 stay.
void ShiftDateRange(TDateKind kind, int n, QDateTime& start, QDateTime& end);

// The period as text: "Last 48 hours", a day in the short date format,
// "a to b" for weeks, quarters and custom ranges, "March, 2024" for a
// month, "2024" for a year. The end comes before the start, as the
// callers of the trend programs pass them.
QString DateRangeText(TDateKind kind, int hours, const QDateTime& end, const QDateTime& start);

// The Mondays of the week list of a month: the Monday of the week holding
// the month's first day (in the month before unless the month starts on a
// Monday), then every Monday inside the month.
QList<QDate> WeekStartsOfMonth(int year, int month);
// The twelve long month names, January first.
QStringList MonthNames();
// "January - March", ... "October - December".
QStringList QuarterNames();
// "March, 2024".
QString MonthYearText(QDate date);

// A spin edit's text as its value: text that is no whole number gives the
// minimum; numbers are clamped to minimum..maximum.
int ValidateSpinText(const QString& text, int minimum, int maximum);
