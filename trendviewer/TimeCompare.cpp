/*
 * Orders two cell texts by trying readings in turn: both hold a colon, then, if either lacks a
 * blank, both are whole numbers or weekday names, or else plain lower-cased text. Two texts with
 * blanks compare by what precedes the first blank, then by the number after it.
 */
#include "trendviewer/TimeCompare.h"

#include "trendviewer/TrendChartManager.h"

#include <QLocale>

namespace {

// Unreadable text counts as 0, so "9:" and "9:00" compare equal.
int IntOr0(QStringView text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

int Sign(qint64 value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// 0 Sunday .. 6 Saturday; -1 when the text is no short weekday name.
int WeekdayIndex(const QString& text)
{
    for (int bucket = 0; bucket < 7; ++bucket)
        if (text.compare(WeekdayLabel(bucket, 1), Qt::CaseInsensitive) == 0)
            return bucket;
    return -1;
}

} // namespace

int CompareTrendTimes(const QString& first, const QString& second)
{
    const QString a = first.trimmed();
    const QString b = second.trimmed();
    const qsizetype colonA = a.indexOf(QLatin1Char(':'));
    const qsizetype colonB = b.indexOf(QLatin1Char(':'));
    if (colonA >= 0 && colonB >= 0) {
        // Widened to 64 bits so that the difference cannot overflow; "9:05" against "10:00" gives
        // 9 - 10, hence -1, and the minutes are not looked at.
        const int hours = Sign(qint64(IntOr0(QStringView(a).left(colonA))) - IntOr0(QStringView(b).left(colonB)));
        if (hours != 0)
            return hours;
        return Sign(qint64(IntOr0(QStringView(a).mid(colonA + 1))) - IntOr0(QStringView(b).mid(colonB + 1)));
    }
    const qsizetype blankA = a.indexOf(QLatin1Char(' '));
    const qsizetype blankB = b.indexOf(QLatin1Char(' '));
    if (blankA < 0 || blankB < 0) {
        bool okA = false, okB = false;
        const int numberA = a.toInt(&okA);
        const int numberB = b.toInt(&okB);
        if (okA && okB)
            return Sign(qint64(numberA) - numberB);
        // Weekdays compare by bucket, not by spelling, so Sunday (0) precedes Monday (1).
        const int dayA = WeekdayIndex(a), dayB = WeekdayIndex(b);
        if (dayA >= 0 && dayB >= 0)
            return Sign(dayA - dayB);
        return Sign(QString::localeAwareCompare(a.toLower(), b.toLower()));
    }
    const int text = Sign(QString::localeAwareCompare(a.left(blankA).toLower(), b.left(blankB).toLower()));
    if (text != 0)
        return text;
    return Sign(qint64(IntOr0(QStringView(a).mid(blankA + 1))) - IntOr0(QStringView(b).mid(blankB + 1)));
}
