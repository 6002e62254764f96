/*
 * Writes the text of the systemd service and timer units for a job. A trigger becomes OnCalendar
 * lines in one of two ways: as a repeating pattern when systemd's calendar syntax can express it,
 * or else as a list of dated runs worked out from the current time. The pattern never runs out,
 * while the list covers a limited stretch and is only renewed when the timer text is built again.
 * Names, paths and arguments pass through the quoting helpers on their way into the text, each
 * following the rules of the setting it is meant for.
 */
#include "foundation/scheduler/SystemdUnits.h"

#include <QMap>
#include <QSet>

#include <set>

namespace scheduler {

namespace {

// Limits of the dated list; whichever is reached first ends it.
constexpr int ExplicitYears = 3;
constexpr int ExplicitRuns = 2000;

QString Two(int value)
{
    // Pads to two digits, so 9 gives "09".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// "01,15" for the values, "*" when they are all of first..last.
QString ListText(const std::set<int>& values, int first, int last)
{
    // Comparing sizes is enough because callers pass only values inside first..last: 12 months
    // against 12 - 1 + 1.
    if (static_cast<int>(values.size()) == last - first + 1)
        return QStringLiteral("*");
    QStringList parts;
    for (int value : values)
        parts << Two(value);
    return parts.join(QLatin1Char(','));
}

QString EscapeControl(QChar c)
{
    switch (c.unicode()) {
    case '\n':
        return QStringLiteral("\\n");
    case '\t':
        return QStringLiteral("\\t");
    case '\r':
        return QStringLiteral("\\r");
    default:
        // Two hex digits suffice, as Quoted sends only characters below 0x20 and 0x7f here: 0x1b
        // gives "\x1b".
        return QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
}

// The time part per hour: "09:00,30:00"; offsets in minutes after start.
QStringList TimeParts(const QMap<int, std::set<int>>& minutesByHour)
{
    // Each hour gets its own part because a calendar line combines all its hours with all its
    // minutes. Runs at 09:30 and 10:00 give "09:30:00" and "10:00:00"; joined as "09,10:00,30:00"
    // they would also fire at 09:00 and 10:30.
    QStringList parts;
    for (auto it = minutesByHour.begin(); it != minutesByHour.end(); ++it) {
        QStringList minutes;
        for (int minute : it.value())
            minutes << Two(minute);
        parts << Two(it.key()) + QLatin1Char(':') + minutes.join(QLatin1Char(',')) + QStringLiteral(":00");
    }
    return parts;
}

// The minute offsets of one start's runs.
QList<qint64> RunOffsets(const TTaskTrigger& t)
{
    QList<qint64> offsets;
    if (!t.HasRepetition()) {
        offsets << 0;
        return offsets;
    }
    // The end is left out: a duration of 60 with an interval of 15 gives 0, 15, 30 and 45. The
    // interval must be above zero for the loop to end, and FitsDayPattern needs at least one
    // offset in the list.
    for (qint64 offset = 0; offset < t.MinutesDuration; offset += t.MinutesInterval)
        offsets << offset;
    return offsets;
}

// The calendar says "on these days from the begin date on" for these types.
bool FitsDayPattern(const TTaskTrigger& t, const QList<qint64>& offsets)
{
    // A repeating calendar line has no last day, so a trigger with an end date needs the dated
    // list.
    if (t.Flags & tfHasEndDate)
        return false;
    switch (t.TriggerType) {
    case ttDaily:
        // Every second or third day counts on across month ends, which a list of days in the month
        // cannot express. The same holds below for weeks.
        if (t.DaysInterval > 1)
            return false;
        break;
    case ttWeekly:
        if (t.WeeksInterval > 1)
            return false;
        break;
    case ttMonthlyDate:
        break;
    case ttMonthlyDow:
        // Weeks 1 to 4 cover fixed days of the month; other values have no such range.
        if (t.WhichWeek < 1 || t.WhichWeek > 4)
            return false;
        break;
    default:
        return false;
    }
    // Every run on its start's day.
    return t.StartHour * 60 + t.StartMinute + offsets.last() < 24 * 60;
}

QStringList PatternLines(const TTaskTrigger& t, const QList<qint64>& offsets)
{
    static const char* const dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QString weekDays;
    std::set<int> months;
    std::set<int> days;
    // Bit 0 of the mask is January. Types up to ttWeekly have no month mask and run in all twelve,
    // which relies on the order of the type values.
    for (int m = 1; m <= 12; ++m)
        if (t.TriggerType <= ttWeekly || ((t.MonthsMask >> (m - 1)) & 1u))
            months.insert(m);
    if (t.TriggerType == ttMonthlyDate) {
        for (int d = 1; d <= 31; ++d)
            if (DayToMonthDayMask(d) & t.DaysMask)
                days.insert(d);
    } else if (t.TriggerType == ttMonthlyDow) {
        // The nth weekday of a month falls in its nth block of seven days: week 2 gives days 8 to
        // 14. With "Tue" in front, systemd requires both to match, which leaves the second
        // Tuesday.
        for (int d = 7 * (t.WhichWeek - 1) + 1; d <= 7 * t.WhichWeek; ++d)
            days.insert(d);
    } else {
        for (int d = 1; d <= 31; ++d)
            days.insert(d);
    }
    if (t.TriggerType == ttWeekly || t.TriggerType == ttMonthlyDow) {
        QStringList names;
        for (int i = 0; i < 7; ++i)
            if ((t.DaysOfTheWeek >> i) & 1u)
                names << QString::fromLatin1(dayNames[i]);
        // A line without weekdays would mean every day, so a trigger with none chosen gives no
        // lines.
        if (names.isEmpty())
            return {};
        weekDays = names.join(QLatin1Char(',')) + QLatin1Char(' ');
    }
    if (months.empty() || days.empty())
        return {};

    QMap<int, std::set<int>> minutesByHour;
    for (qint64 offset : offsets) {
        // Stays below 1440, as FitsDayPattern has checked the last offset, so the hour is at most
        // 23.
        const int minute = t.StartHour * 60 + t.StartMinute + static_cast<int>(offset);
        minutesByHour[minute / 60].insert(minute % 60);
    }
    const QStringList times = TimeParts(minutesByHour);

    // From the begin date on: the rest of its month, the rest of its year,
    // then every later year.
    const QDate begin = t.BeginDate();
    // A daily trigger beginning on 2024-11-15 gives "2024-11-15,16,...,31", "2024-12-*" and
    // "2025/1-*-*"; the "/1" repeats every year from 2025 on.
    QStringList dates;
    if (months.count(begin.month())) {
        std::set<int> rest;
        for (int d : days)
            if (d >= begin.day())
                rest.insert(d);
        // Empty when the chosen days of the begin month are already over, as with the 10th and a
        // begin date on the 15th.
        if (!rest.empty())
            dates << QStringLiteral("%1-%2-%3").arg(begin.year()).arg(Two(begin.month()), ListText(rest, 1, 31));
    }
    std::set<int> laterMonths;
    for (int m : months)
        if (m > begin.month())
            laterMonths.insert(m);
    // Empty for a begin date in December, where the next year's line takes over.
    if (!laterMonths.empty()) {
        QStringList names;
        for (int m : laterMonths)
            names << Two(m);
        dates << QStringLiteral("%1-%2-%3").arg(begin.year()).arg(names.join(QLatin1Char(',')), ListText(days, 1, 31));
    }
    dates << QStringLiteral("%1/1-%2-%3").arg(begin.year() + 1).arg(ListText(months, 1, 12), ListText(days, 1, 31));

    QStringList lines;
    // Every date is paired with every hour: three dates and two hours give six lines.
    for (const QString& date : dates)
        for (const QString& time : times)
            lines << weekDays + date + QLatin1Char(' ') + time;
    return lines;
}

QStringList ExplicitLines(const TTaskTrigger& t, const QDateTime& now)
{
    const QDateTime horizon = now.addYears(ExplicitYears);
    // Per day, the minutes of each hour.
    QMap<QDate, QMap<int, std::set<int>>> byDay;
    for (const QDateTime& run : NextRunTimes(t, now, ExplicitRuns)) {
        // Stopping at the first run past the horizon relies on NextRunTimes giving the runs in
        // ascending order.
        if (run > horizon)
            break;
        // The set merges runs that fall on the same minute, and the maps put days and hours in
        // order.
        byDay[run.date()][run.time().hour()].insert(run.time().minute());
    }
    QStringList lines;
    for (auto it = byDay.begin(); it != byDay.end(); ++it)
        for (const QString& time : TimeParts(it.value()))
            lines << it.key().toString(Qt::ISODate) + QLatin1Char(' ') + time;
    return lines;
}

// In double quotes, '\' and '"' escaped, '%' doubled, '$' too where
// variables are expanded, control characters as C escapes.
QString Quoted(const QString& text, bool doubleDollars)
{
    // Goes through the text once, so an escape just added is never escaped again: 50% "x" becomes
    // "50%% \"x\"".
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            quoted += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('%'))
            quoted += QStringLiteral("%%");
        else if (c == QLatin1Char('$') && doubleDollars)
            quoted += QStringLiteral("$$");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            quoted += EscapeControl(c);
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString Described(const TSchedulerJob& job)
{
    QString name = job.Name;
    if (name.endsWith(QLatin1String(".job"), Qt::CaseInsensitive))
        name.chop(4);
    return EscapeSpecifiers(name);
}

} // namespace

QString QuoteExecArgument(const QString& argument)
{
    // systemd expands variables in the arguments of ExecStart, so "$HOME" is written "$$HOME" to
    // reach the program unchanged.
    return Quoted(argument, true);
}

QString QuoteExecProgram(const QString& program)
{
    // Throws instead of escaping. SaveJob builds the service text before it writes anything, so a
    // job refused here leaves no trace on disk.
    for (const QChar c : program)
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('\'') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            throw ESchedulerError(
                QStringLiteral("The program \"%1\" cannot be scheduled: its path holds a quote, a backslash or a control character")
                    .arg(program));
    QString quoted = program;
    // A '$' stays single, because systemd does not expand variables in the program's path.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString QuoteEnvironmentAssignment(const QString& name, const QString& value)
{
    // Environment= expands specifiers but no variables.
    return Quoted(name + QLatin1Char('=') + value, false);
}

QString EscapeSpecifiers(const QString& value)
{
    // For settings written without quotes, where backslashes and quotes are left alone.
    QString escaped = value;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // A line break would end the setting.
    escaped.replace(QLatin1Char('\n'), QLatin1Char(' '));
    escaped.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return escaped;
}

QString JobUnitName(const QString& jobName)
{
    QString name = jobName;
    if (name.endsWith(QLatin1String(".job"), Qt::CaseInsensitive))
        name.chop(4);
    // Escapes the UTF-8 bytes the way systemd escapes unit names. "kltsk 1.job" becomes
    // "kalmora-job-kltsk\x201". A '-' in the name turns into "\x2d", since a plain one stands for
    // '/'. Saving, deleting and the timer's Unit= all rely on this result; if it changed, units
    // already on disk would no longer be found.
    const QByteArray bytes = name.toUtf8();
    QString escaped;
    for (int i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':'
                           || c == '_' || (c == '.' && i > 0);
        if (c == '/')
            escaped += QLatin1Char('-');
        else if (plain)
            escaped += QLatin1Char(static_cast<char>(c));
        else
            escaped += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return QStringLiteral("kalmora-job-") + escaped;
}

QStringList OnCalendarLines(const TTaskTrigger& t, const QDateTime& now)
{
    // An empty list means "no timer": TimerUnitText then returns an empty text, and SaveJob
    // removes a timer left from before.
    if (!t.IsCalendarType() || (t.Flags & tfDisabled) || !t.BeginDate().isValid())
        return {};
    const QList<qint64> offsets = RunOffsets(t);
    if (FitsDayPattern(t, offsets))
        return PatternLines(t, offsets);
    return ExplicitLines(t, now);
}

QString ServiceUnitText(const TSchedulerJob& job, const QString& kalmoraHome)
{
    QString text;
    text += QStringLiteral("[Unit]\nDescription=Kalmora scheduled job %1\n\n[Service]\nType=oneshot\n").arg(Described(job));
    if (!job.WorkingFolder.isEmpty())
        text += QStringLiteral("WorkingDirectory=") + EscapeSpecifiers(job.WorkingFolder) + QLatin1Char('\n');
    if (!kalmoraHome.isEmpty())
        text += QStringLiteral("Environment=") + QuoteEnvironmentAssignment(QStringLiteral("KALMORA_HOME"), kalmoraHome)
                + QLatin1Char('\n');
    // The program goes first and is quoted by its own rules; each argument is quoted singly, so a
    // name with blanks stays one argument.
    QStringList command{QuoteExecProgram(job.Application)};
    for (const QString& argument : JobArguments(job.Parameters))
        command << QuoteExecArgument(argument);
    text += QStringLiteral("ExecStart=") + command.join(QLatin1Char(' ')) + QLatin1Char('\n');
    // "At system start" and "At logon": started with the user manager.
    if (job.HasTrigger && !(job.Trigger.Flags & tfDisabled)
        && (job.Trigger.TriggerType == ttAtSystemStart || job.Trigger.TriggerType == ttAtLogon))
        text += QStringLiteral("\n[Install]\nWantedBy=default.target\n");
    return text;
}

QString TimerUnitText(const TSchedulerJob& job, const QDateTime& now)
{
    if (!job.HasTrigger)
        return {};
    const QStringList lines = OnCalendarLines(job.Trigger, now);
    if (lines.isEmpty())
        return {};
    QString text = QStringLiteral("[Unit]\nDescription=Timer of the Kalmora scheduled job %1\n\n[Timer]\n").arg(Described(job));
    // Several OnCalendar lines add up: the timer fires when any of them matches.
    for (const QString& line : lines)
        text += QStringLiteral("OnCalendar=") + line + QLatin1Char('\n');
    // By default systemd may delay a timer by up to a minute; AccuracySec=1s keeps runs close to
    // their time. The [Install] section is what "enable" uses to link the timer to timers.target.
    text += QStringLiteral("AccuracySec=1s\nUnit=%1.service\n\n[Install]\nWantedBy=timers.target\n").arg(JobUnitName(job.Name));
    return text;
}

} // namespace scheduler
