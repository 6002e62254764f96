/*
 * Finds run times by walking forward day by day: NextRunTimes asks StartsOn whether a start falls
 * on the day, then expands that start into its repetitions. The runs go through an ordered set,
 * which sorts them, drops duplicates and keeps the earliest count of them. The rest turns the
 * record's plain number fields into dates, day masks and an English description. Nothing is kept
 * between calls; a result depends on the arguments alone.
 */
#include "foundation/scheduler/TaskTrigger.h"

#include <algorithm>
#include <set>

namespace scheduler {

namespace {

// Ends the day loop for a trigger that never matches, such as day 31 in February alone.
constexpr int LookAheadDays = 40 * 366;

// Sunday 1 ... Saturday 64 for a date.
unsigned WeekDayBit(const QDate& date)
{
    // Qt counts Monday 1 to Sunday 7; the remainder moves Sunday to bit 0, so Monday gives 2 and
    // Saturday 64.
    return 1u << (date.dayOfWeek() % 7);
}

// Weeks since a fixed Sunday: consecutive Sunday-to-Saturday weeks differ by one.
qint64 WeekNumber(const QDate& date)
{
    // Julian day numbers divide by 7 on Mondays. Adding 1 moves the step to Sunday: Saturday
    // 2451545 gives 350220, Sunday 2451546 gives 350221.
    return (date.toJulianDay() + 1) / 7;
}

bool MonthInMask(const QDate& date, unsigned mask)
{
    return (mask >> (date.month() - 1)) & 1u;
}

// The date is the whichWeek-th (5: last) of its weekday in its month.
bool IsWhichWeek(const QDate& date, int whichWeek)
{
    // Days 1-7 are the first of their weekday, 8-14 the second; day 15 gives 14 / 7 + 1 = 3.
    if (whichWeek >= 1 && whichWeek <= 4)
        return (date.day() - 1) / 7 + 1 == whichWeek;
    // No same weekday follows in this month: days 24-30 of a 30-day month. The fourth can also be
    // the last, as on 22 February of a 28-day year.
    if (whichWeek == 5)
        return date.day() + 7 > date.daysInMonth();
    return false;
}

// A start of the trigger falls on the day.
bool StartsOn(const TTaskTrigger& t, const QDate& day, const QDate& begin)
{
    switch (t.TriggerType) {
    case ttOnce:
        return day == begin;
    case ttDaily: {
        const qint64 every = std::max<int>(1, t.DaysInterval);
        // Begin on the 10th with an interval of 3 gives the 10th, 13th and 16th. The max above
        // keeps an interval of 0 from dividing by zero.
        return (day.toJulianDay() - begin.toJulianDay()) % every == 0;
    }
    case ttWeekly: {
        const qint64 every = std::max<int>(1, t.WeeksInterval);
        // Whole weeks are counted, not 7-day spans from the begin date. With a Wednesday begin,
        // every 2 weeks on Monday and Wednesday, the next Monday is one week on and is skipped;
        // the Monday after it runs.
        return (WeekDayBit(day) & t.DaysOfTheWeek) && (WeekNumber(day) - WeekNumber(begin)) % every == 0;
    }
    case ttMonthlyDate:
        return MonthInMask(day, t.MonthsMask) && ((t.DaysMask >> (day.day() - 1)) & 1u);
    case ttMonthlyDow:
        return MonthInMask(day, t.MonthsMask) && (WeekDayBit(day) & t.DaysOfTheWeek) && IsWhichWeek(day, t.WhichWeek);
    default:
        return false;
    }
}

} // namespace

QDate TTaskTrigger::BeginDate() const
{
    // Fields left at 0 give an invalid date, for which NextRunTimes returns no runs.
    return QDate(BeginYear, BeginMonth, BeginDay);
}

void TTaskTrigger::SetBeginDate(const QDate& date)
{
    BeginYear = static_cast<std::uint16_t>(date.year());
    BeginMonth = static_cast<std::uint16_t>(date.month());
    BeginDay = static_cast<std::uint16_t>(date.day());
}

QDate TTaskTrigger::EndDate() const
{
    // An invalid end date leaves the trigger unbounded in NextRunTimes, even with tfHasEndDate
    // set.
    return QDate(EndYear, EndMonth, EndDay);
}

std::uint32_t DayToMonthDayMask(int day)
{
    // The range check comes first because a shift by a negative or too large count is undefined.
    return day >= 1 && day <= 31 ? 1u << (day - 1) : 0u;
}

int MonthDayMaskToDay(std::uint32_t mask)
{
    for (int bit = 0; bit < 32; ++bit)
        if ((mask >> bit) & 1u)
            return bit + 1;
    return 0;
}

QList<QDateTime> NextRunTimes(const TTaskTrigger& t, const QDateTime& from, int count)
{
    QList<QDateTime> result;
    const QDate begin = t.BeginDate();
    if (count <= 0 || !t.IsCalendarType() || !begin.isValid() || t.StartHour > 23 || t.StartMinute > 59)
        return result;
    const bool bounded = (t.Flags & tfHasEndDate) && t.EndDate().isValid();
    const QTime start(t.StartHour, t.StartMinute);
    // Offsets in minutes of the runs of one start.
    const qint64 span = t.HasRepetition() ? t.MinutesDuration : 1;
    // Without a repetition, span and step of 1 leave only offset 0. Interval 20 and duration 60
    // give offsets 0, 20 and 40.
    const qint64 step = t.HasRepetition() ? t.MinutesInterval : 1;

    // A start up to span minutes before from still has runs after it.
    QDate day = std::max(begin, from.date().addDays(-(span / 1440 + 1)));
    const QDate last = from.date().addDays(LookAheadDays);
    // Long repetitions overlap later starts: a daily start repeated hourly for 1500 minutes meets
    // the next day's start at offset 1440. The set keeps that time once.
    std::set<QDateTime> runs;
    for (; day <= last; day = day.addDays(1)) {
        // The end date limits starts; repetitions of the last start may still run past midnight.
        if (bounded && day > t.EndDate())
            break;
        if (t.TriggerType == ttOnce && day > begin)
            break;
        const QDateTime first(day, start);
        // Every run of later starts comes after this one: once count runs
        // are in hand and this start is past the last of them, stop.
        if (static_cast<int>(runs.size()) >= count && first > *std::prev(runs.end()))
            break;
        if (!StartsOn(t, day, begin))
            continue;
        // Skip the runs of this start that are not after from.
        qint64 offset = 0;
        const qint64 behind = first.secsTo(from);
        // Rounds down to the last repetition not after from: start 09:00, step 20 and from 09:50
        // give offset 40. That run, 09:40, is dropped below and 10:00 is next. A start still ahead
        // keeps offset 0.
        if (behind >= 0)
            offset = (behind / 60 / step) * step;
        for (; offset < span; offset += step) {
            const QDateTime run = first.addSecs(offset * 60);
            if (run <= from)
                continue;
            if (static_cast<int>(runs.size()) >= count && run > *std::prev(runs.end()))
                break;
            runs.insert(run);
            // An earlier start's repetitions can lie later than this run, so the latest one is
            // dropped, not the newest.
            if (static_cast<int>(runs.size()) > count)
                runs.erase(std::prev(runs.end()));
        }
    }
    for (const QDateTime& run : runs)
        result.append(run);
    return result;
}

QString TriggerText(const TTaskTrigger& t)
{
    static const char* const dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const weekNames[] = {"first", "second", "third", "fourth", "last"};
    // Lists the names of the set bits from bit 0 up: a day mask of 2 | 8 gives "Mon, Wed".
    const auto names = [](unsigned mask, const char* const* table, int size) {
        QStringList list;
        for (int i = 0; i < size; ++i)
            if ((mask >> i) & 1u)
                list << QString::fromLatin1(table[i]);
        return list.join(QStringLiteral(", "));
    };
    const QString at = QStringLiteral("At %1:%2")
                           .arg(t.StartHour, 2, 10, QLatin1Char('0'))
                           .arg(t.StartMinute, 2, 10, QLatin1Char('0'));
    const QString starting = QStringLiteral(", starting ") + t.BeginDate().toString(Qt::ISODate);
    QString text;
    switch (t.TriggerType) {
    case ttOnce:
        text = at + QStringLiteral(" on ") + t.BeginDate().toString(Qt::ISODate);
        break;
    case ttDaily:
        text = at + (t.DaysInterval > 1 ? QStringLiteral(" every %1 days").arg(t.DaysInterval)
                                        : QStringLiteral(" every day")) + starting;
        break;
    case ttWeekly:
        text = at + QStringLiteral(" every ")
               + (t.WeeksInterval > 1 ? QStringLiteral("%1 weeks on ").arg(t.WeeksInterval) : QStringLiteral("week on "))
               + names(t.DaysOfTheWeek, dayNames, 7) + starting;
        break;
    case ttMonthlyDate: {
        QStringList days;
        for (int d = 1; d <= 32; ++d)
            if (DayToMonthDayMask(d) & t.DaysMask)
                days << QString::number(d);
        text = at + QStringLiteral(" on day ") + days.join(QStringLiteral(", ")) + QStringLiteral(" of ")
               + names(t.MonthsMask, monthNames, 12) + starting;
        break;
    }
    case ttMonthlyDow:
        text = at + QStringLiteral(" on the ") + QString::fromLatin1(weekNames[std::clamp<int>(t.WhichWeek, 1, 5) - 1])
               + QLatin1Char(' ') + names(t.DaysOfTheWeek, dayNames, 7) + QStringLiteral(" of ")
               + names(t.MonthsMask, monthNames, 12) + starting;
        break;
    case ttOnIdle:
        // The non-calendar types return at once, so no repetition text is added to them.
        return QStringLiteral("Run when idle");
    case ttAtSystemStart:
        return QStringLiteral("Run at system startup");
    case ttAtLogon:
        return QStringLiteral("Run at user logon");
    default:
        return QStringLiteral("Unknown trigger type %1").arg(t.TriggerType);
    }
    if (t.HasRepetition())
        text += QStringLiteral(", every %1 minutes for %2 minutes").arg(t.MinutesInterval).arg(t.MinutesDuration);
    return text;
}

} // namespace scheduler
