/*
 * Splits command output into lines and positioned words, and reads numbers and times from such
 * words. The number and time readers do not report errors: text they cannot use becomes 0, which a
 * caller cannot tell from a real zero. IsPsNumber looks at the form of a text without converting
 * it.
 */
#include "monitor/datalists/LinuxOutputScanner.h"

#include <cmath>
#include <limits>

namespace linuxoutput {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

QStringList Lines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString cleaned = line;
        // Only the line ending goes; leading blanks stay, so positions in the line still match the
        // output's columns.
        if (cleaned.endsWith(QLatin1Char('\r')))
            cleaned.chop(1);
        if (!cleaned.trimmed().isEmpty())
            lines << cleaned;
    }
    return lines;
}

QList<Token> Tokens(QStringView line)
{
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !isSeparator(line.at(i)))
            ++i;
        // Skips the empty word after trailing separators. "  12 ab" yields "12" at 2 and "ab" at
        // 5.
        if (i > start)
            tokens.append({line.mid(start, i - start), start});
    }
    return tokens;
}

qint32 Integer(QStringView text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    return ok ? value : 0;
}

qint32 RoundedNumber(QStringView text)
{
    QString number = text.toString();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok); // always the C locale
    if (!ok || !std::isfinite(value))
        return 0;
    // So "12,5" gives 12 and "13,5" gives 14.
    const double rounded = std::nearbyint(value); // the default mode rounds halves to even
    // Tested before the cast, whose result is undefined for a value outside the 32-bit range.
    if (rounded < double(std::numeric_limits<qint32>::min()) || rounded > double(std::numeric_limits<qint32>::max()))
        return 0;
    return qint32(rounded);
}

bool IsPsNumber(QStringView text)
{
    if (text.size() < 3)
        return false;
    for (QChar c : text) {
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char(','))
            return false;
    }
    return true;
}

namespace {

// Two digits at position, or 0 when they are no number.
int twoDigits(QStringView text, qsizetype position)
{
    bool ok = false;
    // "-5" parses as a number, hence the test for a negative value.
    const int value = text.mid(position, 2).toInt(&ok);
    return ok && value >= 0 ? value : 0;
}

} // namespace

double PsTime(QStringView text)
{
    if (text.size() < 8)
        return 0;
    int days = 0;
    qsizetype start = 0;
    // Eleven characters mean "dd-hh:mm:ss", with the time beginning at 3. The result is in days:
    // "01-12:00:00" is 36 hours and gives 1.5.
    if (text.size() == 11) {
        if (text.at(2) != QLatin1Char('-'))
            return 0;
        days = twoDigits(text, 0);
        start = 3;
    }
    if (text.size() < start + 8 || text.at(start + 2) != QLatin1Char(':') || text.at(start + 5) != QLatin1Char(':'))
        return 0;
    const int hours = twoDigits(text, start);
    const int minutes = twoDigits(text, start + 3);
    const int seconds = twoDigits(text, start + 6);
    return (((double(days) * 24 + hours) * 60 + minutes) * 60 + seconds) / 86400.0;
}

} // namespace linuxoutput
