#include "netware/TickUtils.h"

#include "foundation/Exception.h"

#include <cmath>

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
    return FormatTicks(ticks, true);
}

QString FormatTicks(qint32 ticks, bool)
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

namespace {

// One part of a time text: the number before keyword, and the tenths
// between a "." and the keyword. Consumes the text up to the keyword and
// one character after it; a missing keyword leaves the text as it was.
class TimeTextReader {
public:
    explicit TimeTextReader(QString text) : text_(std::move(text)) {}

    qint64 ReadPart(const QString& keyword)
    {
        qsizetype at = text_.indexOf(keyword);
        qsizetype dot = text_.indexOf(QLatin1Char('.'));
        tenths_ = 0;
        if (dot >= 0 && at >= 0 && dot < at) {
            tenths_ = ToInt(text_.mid(dot + 1, at - dot - 1));
            text_.truncate(dot);
            at = dot;
        }
        if (at < 0)
            return 0;
        qint64 part = ToInt(text_.left(at));
        text_ = text_.mid(at + keyword.size() + 1);
        return part;
    }
    qint64 Tenths() const { return tenths_; }

private:
    static qint64 ToInt(const QString& raw)
    {
        QString text = raw.trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        qint64 value = text.toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return value;
    }

    QString text_;
    qint64 tenths_ = 0;
};

} // namespace

qint32 TextToTicks(const QString& text)
{
    TimeTextReader reader(text.toUpper());
    long double days = reader.ReadPart(QStringLiteral("DAYS"));
    long double hours = reader.ReadPart(QStringLiteral("HOURS"));
    long double minutes = reader.ReadPart(QStringLiteral("MIN"));
    long double seconds = reader.ReadPart(QStringLiteral("SEC"));
    // nearbyint rounds halves to the even neighbour in the default mode.
    long double tenthTicks = std::nearbyint(reader.Tenths() * TicksPerTenthBase / 10);
    long double total = seconds * TicksPerSecond + tenthTicks + minutes * TicksPerMinute + hours * TicksPerHour +
                        days * TicksPerDay;
    return static_cast<qint32>(std::nearbyint(total));
}
