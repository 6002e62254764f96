#include "console/performance/counters/TickUtils.h"

namespace {

// The server's timer constants: whole seconds take 18.205 ticks, tenths
// 18.2; the larger units are rounded multiples of those.
constexpr long double TicksPerSecond = 18.205L;
constexpr long double TicksPerTenthBase = 18.2L;
constexpr long double TicksPerMinute = 1092.3L;
constexpr long double TicksPerHour = 65538.0L;
constexpr long double TicksPerDay = 1572912.0L;

long double whole(long double value)
{
    return value < 0 ? -static_cast<long double>(static_cast<qint64>(-value))
                     : static_cast<long double>(static_cast<qint64>(value));
}

} // namespace

qint64 TicksToMs(quint32 ticks)
{
    // ticks x 1000 / 18.2 = ticks x 5000 / 91; 91 is odd, so no result is
    // ever exactly halfway and adding half the divisor rounds correctly.
    return (qint64(ticks) * 5000 + 45) / 91;
}

QString TicksToText(qint32 ticks)
{
    long double rest = ticks;
    long double days = whole(rest / TicksPerDay);
    rest -= whole(days * TicksPerDay);
    long double hours = whole(rest / TicksPerHour);
    rest -= whole(hours * TicksPerHour);
    long double minutes = whole(rest / TicksPerMinute);
    rest -= whole(minutes * TicksPerMinute);
    long double seconds = whole(rest / TicksPerSecond);
    rest -= whole(seconds * TicksPerSecond);

    if (rest < 0)
        rest = 0;
    days = qMax<long double>(days, 0);
    hours = qMax<long double>(hours, 0);
    minutes = qMax<long double>(minutes, 0);
    seconds = qMax<long double>(seconds, 0);
    // A rest of 18 ticks or more is nearer the next second than 0.9 of it.
    if (rest > 17) {
        seconds += 1;
        rest = 0;
    }
    if (seconds > 59) {
        minutes += 1;
        seconds = 0;
    }
    if (minutes > 59) {
        hours += 1;
        minutes = 0;
    }
    if (hours > 23) {
        days += 1;
        hours = 0;
    }

    QString text;
    if (days > 0)
        text += QString::number(qint64(days)) + QStringLiteral(" Days ");
    if (hours > 0)
        text += QString::number(qint64(hours)) + QStringLiteral(" Hours ");
    if (minutes > 0)
        text += QString::number(qint64(minutes)) + QStringLiteral(" Min ");
    seconds += whole(rest / TicksPerTenthBase * 10) / 10;
    if (seconds > 0)
        text += QString::number(double(seconds), 'g', 15) + QStringLiteral(" Sec ");
    if (text.isEmpty())
        text = QStringLiteral("0");
    return text;
}
