/*
 * Converts disk sizes to text and back, and packed NetWare date-times to text, in the notation of
 * the user's locale. Negative sizes are written in parentheses, and ParseDiskSize reads that form
 * as well as the unit letters FormatDiskSize writes. Sizes are rounded to one decimal once they
 * carry a unit, so a round trip need not return the same number of bytes. Input that cannot be
 * read gives 0 for a size and the caller's default text for a date.
 */
#include "netware/DiskSizes.h"

#include "netware/client/WireTypes.h"

#include <QLocale>
#include <cmath>

namespace {

QString withUnit(double value, const char* unit)
{
    return QLocale().toString(value, 'f', 1) + u' ' + QLatin1String(unit);
}

} // namespace

QString FormatDiskSize(int unit, double value)
{
    double a = std::fabs(value);
    QString text;
    if (a == 0)
        return QStringLiteral("0");
    // The automatic unit changes at 500 of the smaller one: 524288000 is 500 MB and 512000 is 500
    // KB, so 614400 bytes show as 0.6 MB. The largest unit must be tested first, since a big value
    // passes the later tests too.
    if ((a > 524288000.0 && unit == dsuAuto) || unit == dsuGB) {
        text = withUnit(a / 1073741824.0, "GB");
    } else if ((a > 512000.0 && unit == dsuAuto) || unit == dsuMB) {
        text = withUnit(a / 1048576.0, "MB");
    } else if ((a > 1024.0 && unit == dsuAuto) || unit == dsuKB) {
        text = withUnit(a / 1024.0, "KB");
    } else {
        // Plain bytes carry no unit and no group separators; exactly 1024 still ends here in
        // automatic mode, as the test above is strict.
        QLocale plain;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        text = plain.toString(a, 'g', 15);
    }
    return value < 0 ? u'(' + text + u')' : text;
}

QString FormatDiskSize64(int unit, std::int64_t value)
{
    return FormatDiskSize(unit, static_cast<double>(value));
}

// "(1.5 KB)" loses its parentheses and is marked negative, K is found at 4, "1.5" is read and
// scaled by 1024, and the result is -1536. A missing ')' is accepted.
std::int64_t ParseDiskSize(const QString& input)
{
    QString text = input.toUpper().trimmed();
    if (text.isEmpty())
        return 0;
    bool negative = text.startsWith(u'(');
    if (negative) {
        text.remove(0, 1);
        qsizetype close = text.indexOf(u')');
        if (close >= 0)
            text.truncate(close);
    }
    // The first of the four letters ends the number and sets the scale, so "K" and "KB" mean the
    // same; whatever follows is ignored.
    qsizetype unitAt = -1;
    for (qsizetype i = 0; i < text.size() && unitAt < 0; ++i)
        if (QStringLiteral("BKMG").contains(text[i]))
            unitAt = i;
    QString number = (unitAt < 0 ? text : text.left(unitAt)).trimmed();
    double scale = 1;
    if (unitAt >= 0) {
        switch (text[unitAt].unicode()) {
        case u'G': scale = 1073741824.0; break;
        case u'M': scale = 1048576.0; break;
        case u'K': scale = 1024.0; break;
        default: break;
        }
    }
    // The locale's own notation first ("1.536,0" in German), then the
    // '.'-decimal one, then that without the locale's group separators
    // unless the locale groups with '.' (German "1.5" is 1.5, not 15).
    QLocale locale;
    bool ok = false;
    double v = locale.toDouble(number, &ok);
    if (!ok)
        v = QLocale::c().toDouble(number, &ok);
    if (!ok && locale.groupSeparator() != QLatin1String(".")) {
        QString plain = number;
        plain.remove(locale.groupSeparator());
        v = QLocale::c().toDouble(plain.trimmed(), &ok);
    }
    // NaN has to be caught here, because it would pass both range comparisons below and reach the
    // cast.
    if (!ok || !std::isfinite(v))
        return 0;
    double bytes = std::round(v * scale);
    // The bound lies just under the 64-bit limit of about 9.22e18, so both the cast and the later
    // negation stay in range.
    if (bytes > 9.2e18 || bytes < -9.2e18)
        return 0;
    auto result = static_cast<std::int64_t>(bytes);
    return negative ? -result : result;
}

QString NWDateTimeToText(std::uint32_t value, const QString& defaultText)
{
    if (value == 0)
        return defaultText;
    std::uint16_t dateHalf = value >> 16, timeHalf = value & 0xFFFF;
    QDate date = nwclient::dosdate::toDate(dateHalf);
    if (!date.isValid())
        return defaultText;
    // 0x0C5E encodes second 60; it stands for midnight.
    QTime time = timeHalf == 0x0C5E ? QTime(0, 0) : nwclient::dosdate::toTime(timeHalf);
    if (!time.isValid())
        return defaultText;
    QLocale locale;
    QString text = locale.toString(date, QLocale::ShortFormat);
    // Midnight is left out, so a time half of 0 or 0x0C5E shows the date alone.
    if (time != QTime(0, 0)) {
        QString format = locale.timeFormat(QLocale::LongFormat);
        // Drops the time zone mark from the long format; trimming then removes the space it
        // leaves, so "HH:mm:ss t" becomes "HH:mm:ss".
        format.remove(u't');
        text += u' ' + locale.toString(time, format.trimmed());
    }
    return text;
}
