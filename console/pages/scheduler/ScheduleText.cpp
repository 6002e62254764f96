/*
 * Turns the stored fields of one scheduled event into the display strings of its row. ScheduleText
 * builds one sentence from left to right: the time of day or repetition, then the recurrence, then
 * the start and optional end date. The other functions handle run times and status, and put a
 * fixed word where a stamp is no valid date. Nothing here changes the event or keeps state between
 * calls.
 */
#include "console/pages/scheduler/ScheduleText.h"

#include <QLocale>
#include <QStringList>

using namespace zelm;

namespace {

// Pads the hour with a space and the minute with a zero, so 8 and 5 give " 8:05".
QString TwoDigitHour(int hour, int minute)
{
    return QString::asprintf("%2d:%.2d", hour, minute);
}

// Bit i selects names[i], so with the day names 62 (bits 1 to 5) gives "Mon,Tue,Wed,Thu,Fri". No
// bits give an empty string.
QString Names(std::uint32_t bits, const char* const* names, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        if (bits & (1u << i))
            parts << QString::fromLatin1(names[i]);
    return parts.join(QLatin1Char(','));
}

} // namespace

QString ShortDateText(const QDate& date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString DateTimeText(const QDateTime& value)
{
    return QLocale().toString(value, QLocale::ShortFormat);
}

// Scans from bit 0 and stops at the first set bit: 0x4000 has bit 14 set and gives 15. Higher bits
// are ignored.
int MonthDayOf(std::uint32_t monthDays)
{
    for (int n = 0; n < 32; ++n)
        if (monthDays & (1u << n))
            return n + 1;
    return 1;
}

QString ScheduleText(const TSchEventObj& e)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime start = e.Stamp(at::Start);
    // An invalid start stamp is shown as 0:00 in the time part.
    const int startHour = start.isValid() ? start.time().hour() : 0;
    const int startMinute = start.isValid() ? start.time().minute() : 0;
    QString s;
    if (e.U8(at::Repeat) != 0) {
        const std::uint32_t interval = e.U32(at::RepeatInterval);
        const std::uint32_t minutes = interval % 60;
        s = QStringLiteral("Every");
        // The interval is in minutes: 90 gives " 1 hours", " and", " 30 minutes"; 120 leaves no
        // remainder and stops after " 2 hours"; 45 skips the hours part.
        if (interval >= 60) {
            s += QString::asprintf(" %2u hours", interval / 60);
            if (minutes)
                s += QStringLiteral(" and");
        }
        if (minutes)
            s += QString::asprintf(" %2u minutes", minutes);
        const QTime end = e.RepeatEnd();
        s += QStringLiteral(" from ") + TwoDigitHour(startHour, startMinute) + QStringLiteral(" to ") +
             TwoDigitHour(end.isValid() ? end.hour() : 0, end.isValid() ? end.minute() : 0);
    } else {
        s = QStringLiteral("At ") + TwoDigitHour(startHour, startMinute);
    }
    const std::uint32_t interval = e.U32(at::Interval);
    switch (e.EventKind()) {
    case Daily:
        s += interval == 1 ? QStringLiteral(" every day") : QStringLiteral(" every %1 days").arg(interval);
        break;
    case Weekly: {
        const QString list = Names(e.U8(at::WeekDays), days, 7);
        s += interval == 1 ? QStringLiteral(" every %1").arg(list)
                           : QStringLiteral(" every %1 of every %2 weeks").arg(list).arg(interval);
        break;
    }
    case Monthly:
        s += QStringLiteral(" on day %1 of ").arg(MonthDayOf(e.U32(at::MonthDays)));
        // 4095 is all twelve month bits set, so the list of names is replaced by "every month".
        s += e.U16(at::Months) == 4095 ? QStringLiteral("every month") : Names(e.U16(at::Months), months, 12);
        break;
    case OneTime:
        s += QStringLiteral(" on %1").arg(ShortDateText(start.date()));
        break;
    }
    if (e.EventKind() != OneTime) {
        s += QStringLiteral(" starting %1").arg(ShortDateText(start.date()));
        if (e.HasEndDate())
            s += QStringLiteral(" and ending %1").arg(ShortDateText(e.Date(at::EndDate)));
    }
    return s;
}

QString NextRunText(const TSchEventObj& e)
{
    if (e.State() == StateInvalid)
        return QStringLiteral("Invalid");
    const QDateTime next = e.Stamp(at::NextRun);
    return next.isValid() ? DateTimeText(next) : QStringLiteral("Unknown");
}

QString LastRunText(const TSchEventObj& e)
{
    const QDateTime last = e.Stamp(at::LastRun);
    return last.isValid() ? DateTimeText(last) : QStringLiteral("Never");
}

QString StatusText(const TSchEventObj& e)
{
    // Invalid is matched against the whole state value and expired by its bits, so invalid is
    // settled first.
    if (e.State() == StateInvalid)
        return QStringLiteral("Invalid");
    return (e.State() & StateExpired) ? QStringLiteral("Expired") : QString();
}
