/*
 * Supplies the clock, the day keys and the set name check of the trend database. SetTrendClock and
 * TrendNow share one replaceable clock function under a mutex, while an atomic flag lets
 * TrendLocalMinute pass by that mutex as long as the real clock runs. DayKey and DayKeyDate
 * convert between dates and the eight-character keys.
 */
#include "monitor/trenddb/TrendTime.h"

#include <QString>

#include <cstdio>

#include <atomic>
#include <mutex>

namespace {
std::mutex& clockLock()
{
    static std::mutex lock;
    return lock;
}
std::function<QDateTime()>& clockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}

std::atomic<bool> clockInstalled{false};

// Trimming lets blank-padded parts through: " 6" gives 6, while a part of blanks alone gives the
// fallback.
int keyNumber(QByteArrayView part, int fallback)
{
    bool ok = false;
    const int value = part.toByteArray().trimmed().toInt(&ok);
    return ok ? value : fallback;
}
} // namespace

QDateTime TrendNow()
{
    std::function<QDateTime()> clock;
    {
        std::lock_guard guard(clockLock());
        clock = clockFunction();
    }
    // Called on a copy after the lock is released, so a clock function may take locks of its own
    // or even set another clock.
    return clock ? clock() : QDateTime::currentDateTime();
}

void SetTrendClock(std::function<QDateTime()> clock)
{
    std::lock_guard guard(clockLock());
    // Read before the move below, which may leave clock empty. A thread that sees the flag early
    // waits for the lock in TrendNow and then finds the new function.
    clockInstalled = bool(clock);
    clockFunction() = std::move(clock);
}

TTrendMinute TrendLocalMinute()
{
    if (clockInstalled.load(std::memory_order_relaxed)) {
        const QDateTime now = TrendNow();
        return {now.date().toJulianDay(), MinuteOfDay(now.time())};
    }
    // The local date and minute change only when the UTC minute does.
    thread_local qint64 cachedUtcMinute = -1;
    thread_local TTrendMinute cached;
    const qint64 utcMinute = QDateTime::currentMSecsSinceEpoch() / 60000;
    // The cache belongs to one thread and needs no lock. Its start value of -1 makes the first
    // call fill it; after that the conversion to local time runs at most once a minute per thread.
    if (utcMinute != cachedUtcMinute) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMinute * 60000);
        cached = {local.date().toJulianDay(), MinuteOfDay(local.time())};
        cachedUtcMinute = utcMinute;
    }
    return cached;
}

QByteArray DayKey(const QDate& date)
{
    const int year = date.year(), month = date.month(), day = date.day();
    // An invalid date has year, month and day 0 and also comes this way, giving "   0 0 0".
    if (year < 1000 || year > 9999 || month < 1 || day < 1) {
        // Outside the four-digit years the printf form decides the widths.
        char text[32];
        const int length = std::snprintf(text, sizeof text, "%4d%2d%2d", year, month, day);
        return QByteArray(text, length);
    }
    // Every query makes keys for its days: formatted by hand, blanks
    // padding month and day to two places.
    const auto digitOrBlank = [](int tens) { return tens == 0 ? ' ' : char('0' + tens); };
    // 5 June 2009 becomes "2009 6 5": the tens of month and day are 0 and turn into blanks. No
    // terminating zero is stored, hence the explicit length below.
    const char text[8] = {char('0' + year / 1000),      char('0' + year / 100 % 10), char('0' + year / 10 % 10),
                          char('0' + year % 10),        digitOrBlank(month / 10),    char('0' + month % 10),
                          digitOrBlank(day / 10),       char('0' + day % 10)};
    return QByteArray(text, 8);
}

// Short keys are accepted: "2009" gives 1 January 2009 and "2009 6" gives 1 June. Numbers out of
// range, such as month 13, are not replaced and yield an invalid date.
QDate DayKeyDate(const QByteArrayView key)
{
    const int year = keyNumber(key.sliced(0, qMin<qsizetype>(4, key.size())), 1900);
    const int month = key.size() > 4 ? keyNumber(key.sliced(4, qMin<qsizetype>(2, key.size() - 4)), 1) : 1;
    const int day = key.size() > 6 ? keyNumber(key.sliced(6, qMin<qsizetype>(2, key.size() - 6)), 1) : 1;
    return QDate(year, month, day);
}

int MinuteOfDay(const QTime& time) { return time.hour() * 60 + time.minute(); }

// Dots within a longer name pass, so "a..b" is plain.
bool IsPlainSetName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}
