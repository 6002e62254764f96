/*
 * Holds a chart's analysis settings, stores them in a stream and turns the period settings into
 * From and To. Read and Write must keep the same field order, as the stream carries no field
 * names. Read takes the stored dates as they are, so a relative period follows the present only
 * after ComputePeriod has run again.
 */
#include "reporter/model/TrendParam.h"

#include "reporter/model/PgvStream.h"
#include "trendcommon/DateRange.h"

#include <array>

namespace {

// Indexed by TAnalysisKind, so the order must follow the enum's values.
constexpr std::array<const char*, 5> kAnalysisNames = {"Trends", "Distribution by Hours", "Distribution by Weekdays",
                                                       "Distribution by Days of Month", "Summary Comparison"};

QDate EndOfQuarter(QDate start) { return EndOfMonth(start.addMonths(2)); }
// The quarter index counts from 0: a date in May has index 1, and 1 * 3 + 1 gives April.
QDate StartOfQuarter(QDate date) { return QDate(date.year(), QuarterIndexOf(date) * 3 + 1, 1); }

} // namespace

QString AnalysisKindName(int kind)
{
    if (kind < 0 || kind >= int(kAnalysisNames.size()))
        return {};
    return QString::fromLatin1(kAnalysisNames[kind]);
}

// For a plain trend the step grows with the period: ten minutes for a day, hours for a week, days
// for a month, weeks for a quarter, months for a year. A distribution by hours needs hourly
// points, since a daily point has no hour to sort by; the other kinds take days.
quint8 DefaultGranularity(int analysisKind, int periodKind)
{
    if (analysisKind == akTrends) {
        switch (periodKind) {
        case pkDay: return 1;
        case pkWeek: return 2;
        case pkMonth: return 3;
        case pkQuarter: return 4;
        case pkYear: return 5;
        default: return 3;
        }
    }
    return analysisKind == akByHours ? 2 : 3;
}

TTrendParam::TTrendParam() : TTrendParam(QDateTime::currentDateTime()) {}

// The member defaults are a week in current mode, so a new object covers the week that contains
// the reference date.
TTrendParam::TTrendParam(const QDateTime& reference) { ComputePeriod(reference); }

// Fields that an older version lacks keep the values the object had before: below 103 the axis
// description and MultiBar, below 104 the axis font.
void TTrendParam::Read(QIODevice& stream, int version)
{
    Text = pgvstream::ReadStreamString(stream);
    AnalysisKind = pgvstream::ReadByte(stream);
    Granularity = pgvstream::ReadByte(stream);
    ChartStyle = pgvstream::ReadByte(stream);
    PeriodKind = pgvstream::ReadByte(stream);
    PeriodMode = pgvstream::ReadByte(stream);
    From = pgvstream::ReadDateTime(stream);
    To = pgvstream::ReadDateTime(stream);
    PeriodFromNumber = pgvstream::ReadByte(stream);
    PeriodToNumber = pgvstream::ReadByte(stream);
    RangeAFirst = pgvstream::ReadByte(stream);
    RangeALast = pgvstream::ReadByte(stream);
    RangeBFirst = pgvstream::ReadByte(stream);
    RangeBLast = pgvstream::ReadByte(stream);
    View3D = pgvstream::ReadByte(stream) != 0;
    // The mask has no length in the stream; exactly kDayTimeMaskSize bytes belong to it, and the
    // title follows directly.
    QByteArray mask(kDayTimeMaskSize, Qt::Uninitialized);
    pgvstream::ReadExactly(stream, mask.data(), mask.size());
    Mask = mask;
    pgvstream::ReadStreamStrings(stream, Title);
    pgvstream::ReadStreamStrings(stream, Footer);
    if (version >= 103) {
        AxisDescription = pgvstream::ReadStreamString(stream);
        MultiBar = pgvstream::ReadByte(stream);
    }
    if (version >= 104)
        AxisFont = pgvstream::ReadStreamString(stream);
}

// Writes the fullest layout, with no version of its own, so the result must be read back with a
// version of at least 104.
void TTrendParam::Write(QIODevice& stream) const
{
    pgvstream::WriteStreamString(stream, Text);
    for (quint8 b : {AnalysisKind, Granularity, ChartStyle, PeriodKind, PeriodMode})
        pgvstream::WriteByte(stream, b);
    pgvstream::WriteDateTime(stream, From);
    pgvstream::WriteDateTime(stream, To);
    for (quint8 b : {PeriodFromNumber, PeriodToNumber, RangeAFirst, RangeALast, RangeBFirst, RangeBLast,
                     quint8(View3D ? 1 : 0)})
        pgvstream::WriteByte(stream, b);
    // Cut or padded to the fixed size Read expects; padded quarter-hours count as switched off.
    QByteArray mask = Mask.left(kDayTimeMaskSize);
    mask.resize(kDayTimeMaskSize, '\0');
    pgvstream::WriteExactly(stream, mask.constData(), mask.size());
    pgvstream::WriteStreamStrings(stream, Title);
    pgvstream::WriteStreamStrings(stream, Footer);
    pgvstream::WriteStreamString(stream, AxisDescription);
    pgvstream::WriteByte(stream, MultiBar);
    pgvstream::WriteStreamString(stream, AxisFont);
}

void TTrendParam::ComputePeriod(const QDateTime& reference)
{
    const QDate today = reference.date();
    // The year is stored as an offset from 1900: 124 means 2024. In current or previous mode the
    // block below replaces these dates.
    if (PeriodKind == pkYear) {
        const int year = 1900 + PeriodFromNumber;
        From = StartOfDay(QDate(year, 1, 1));
        To = EndOfDay(QDate(year, 12, 31));
    }

    if (PeriodMode == pmCurrent || PeriodMode == pmPrevious) {
        const bool previous = PeriodMode == pmPrevious;
        QDate from;
        QDate to;
        switch (PeriodKind) {
        case pkDay:
            from = previous ? today.addDays(-1) : today;
            to = from;
            break;
        case pkWeek:
            // With Wednesday 17 April 2024 as reference, the current week is 15-21 April and the
            // previous one 8-14 April.
            from = StartOfWeek(today).addDays(previous ? -7 : 0);
            to = from.addDays(6);
            break;
        case pkMonth:
            // The start moves back; the end is the end of the month it
            // lands in (15 April gives 1-31 March, not 1-30 March).
            from = StartOfMonth(today).addMonths(previous ? -1 : 0);
            to = EndOfMonth(from);
            break;
        case pkQuarter:
            // Going back three months also crosses the year: 10 February 2024 gives 1 January,
            // then 1 October 2023, and the end becomes 31 December 2023.
            from = StartOfQuarter(today).addMonths(previous ? -3 : 0);
            to = EndOfQuarter(from);
            break;
        case pkYear:
            from = QDate(today.year() - (previous ? 1 : 0), 1, 1);
            to = QDate(from.year(), 12, 31);
            break;
        default:
            // An unknown period kind leaves From and To as they were.
            return;
        }
        From = StartOfDay(from);
        To = EndOfDay(to);
        return;
    }

    // Fixed dates.
    switch (PeriodKind) {
    case pkWeek:
        // Widens the dates outward to whole weeks: From moves back to its Monday, To forward to
        // its Sunday.
        if (From.isValid() && To.isValid()) {
            From = StartOfDay(StartOfWeek(From.date()));
            To = EndOfDay(StartOfWeek(To.date()).addDays(6));
        }
        break;
    case pkMonth: {
        // Months count from 1. A number above 12 leaves both dates untouched.
        if (PeriodFromNumber > 12 || PeriodToNumber > 12)
            break;
        const QDate from(today.year(), PeriodFromNumber, 1);
        if (!from.isValid())
            break;
        From = StartOfDay(from);
        const QDate toMonth(today.year(), PeriodToNumber, 1);
        if (!toMonth.isValid())
            break;
        To = EndOfDay(EndOfMonth(toMonth));
        break;
    }
    case pkQuarter: {
        // Quarters count from 0, unlike months: 0 starts in January and 3 in October (3 * 3 + 1 =
        // 10). Only the first number is used, so a fixed period is a single quarter.
        if (PeriodFromNumber > 3)
            break;
        const QDate from(today.year(), PeriodFromNumber * 3 + 1, 1);
        From = StartOfDay(from);
        To = EndOfDay(EndOfQuarter(from));
        break;
    }
    default:
        // Day and year keep their dates (a year's were set above).
        break;
    }
}
