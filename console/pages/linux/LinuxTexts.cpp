/*
 * Turns raw numbers from the Linux lists into the texts the grids show. Sizes are written with one
 * decimal in the locale's style and then pass through one grouping step; durations are cut into
 * days, hours, minutes and seconds; codes are looked up by value. The functions keep no state, and
 * codes outside the known ranges get a fallback text.
 */
#include "console/pages/linux/LinuxTexts.h"

#include <QLocale>

#include <cmath>

namespace {

// Group separators into the digits before the last four characters.
QString Grouped(const QString& text)
{
    // The last four characters of a scaled size are its decimal and unit, as ".5 K", and must stay
    // out of the grouping.
    if (text.size() <= 4)
        return text;
    QString head = text.left(text.size() - 4);
    const QString tail = text.right(4);
    const bool negative = head.startsWith(QLatin1Char('-'));
    if (negative)
        head.remove(0, 1);
    const QString separator = QLocale().groupSeparator();
    // Works from the right so that earlier insertions don't shift later positions: "1234567" gets
    // separators at 4 and then at 1, giving 1,234,567 where the separator is a comma.
    for (qsizetype at = head.size() - 3; at > 0; at -= 3)
        head.insert(at, separator);
    return (negative ? QStringLiteral("-") : QString()) + head + tail;
}

QString OneDecimal(double value, const char* unit)
{
    // The separators go in afterwards, in one place.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(unit);
}

} // namespace

QString FormatSizeText(qint64 bigUnit, qint64 smallUnit, qint64 value)
{
    // At least 1, so the divisions below never divide by zero.
    bigUnit = qMax<qint64>(bigUnit, 1);
    smallUnit = qMax<qint64>(smallUnit, 1);
    // With units 1048576 and 1024, 1536 gives "1.5 K", 1048576 gives "1.0 M" and 1023 stays
    // "1023".
    if (value >= bigUnit)
        return Grouped(OneDecimal(double(value) / double(bigUnit), "M"));
    if (value < smallUnit)
        return Grouped(QString::number(value));
    return Grouped(OneDecimal(double(value) / double(smallUnit), "K"));
}

QString FormatDurationText(double spanDays)
{
    // Written as a negated comparison because not-a-number fails every comparison; infinity is
    // caught by the second test.
    if (!(spanDays > 0) || !std::isfinite(spanDays))
        spanDays = 0;
    // Whole seconds; spans beyond what a number holds stop at its limit.
    const double seconds = std::floor(spanDays * 86400.0 + 1e-6);
    // The limit is applied before the cast, since converting a double beyond the range of qint64
    // is undefined.
    const qint64 total = seconds >= 9.0e15 ? qint64(9.0e15) : qint64(seconds);
    const qint64 days = total / 86400;
    // A span of 1.5 days is 129600 seconds: 1 day, 36 % 24 = 12 hours, 0 min, 0 sec.
    const qint64 hours = total / 3600 % 24;
    const qint64 minutes = total / 60 % 60;
    const qint64 secs = total % 60;
    if (days > 0)
        return QStringLiteral("%1 days %2 hours %3 min %4 sec").arg(days).arg(hours).arg(minutes).arg(secs);
    if (hours > 0)
        return QStringLiteral("%1 hours %2 min %3 sec").arg(hours).arg(minutes).arg(secs);
    if (minutes > 0)
        return QStringLiteral("%1 min %2 sec").arg(minutes).arg(secs);
    return QStringLiteral("%1 sec").arg(secs);
}

QString FileDescriptorText(qint64 descriptor)
{
    if (descriptor >= 0)
        return QString::number(descriptor);
    switch (descriptor) {
    case -3: return QStringLiteral("Current Directory");
    case -4: return QStringLiteral("Root Directory");
    case -5: return QStringLiteral("Executable");
    case -6: return QStringLiteral("Memory Mapped File");
    case -7: return QStringLiteral("Jail Directory");
    case -8: return QStringLiteral("Shared Library");
    case -9: return QStringLiteral("Memory Mapped Device");
    case -10: return QStringLiteral("Parent Directory");
    case -11: return QStringLiteral("Kernel Trace File");
    default: return QStringLiteral("Unknown");
    }
}

QString ConnectionStateText(qint64 state)
{
    static const char* const names[] = {"CLOSED",         "LISTENING",      "SYN_SENT",   "SYN_RECVD",
                                        "ESTABLISHED",    "TCP_FIN_WAIT_1", "TCP_FIN_WAIT_2", "CLOSE_WAIT",
                                        "CLOSING",        "LAST_ACK",       "TIME_WAIT"};
    // The state indexes the table directly, so this range must match its eleven entries.
    if (state < 0 || state > 10)
        return QStringLiteral("UNKNOWN");
    return QLatin1String(names[state]);
}

QString ProtocolText(qint64 protocol)
{
    return protocol == 0 ? QStringLiteral("TCP") : protocol == 1 ? QStringLiteral("UDP") : QStringLiteral("Unknown");
}
