#pragma once
// Time and names of the trend database: day keys, minutes of the day, the
// no-value marker, and the local clock every trend operation reads (tests
// and the crash test run it fast or fixed).
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QtGlobal>

#include <functional>
#include <mutex>

// A minute without a value, wherever 1440 minute values are handed out.
inline constexpr qint32 NoTrendValue = qint32(0x80000000);
inline constexpr int MinutesPerDay = 1440;

// The local time trend operations use; the real clock unless a test set one.
QDateTime TrendNow();
// The local date (as a Julian day) and minute of the day of TrendNow(),
// cheap enough for every sample.
struct TTrendMinute {
    qint64 julianDay = 0;
    int minute = 0;
};
TTrendMinute TrendLocalMinute();
// Replaces the clock (an empty function restores the real one).
void SetTrendClock(std::function<QDateTime()> clock);

// Holds the trend clock at the time last set while it lives (tests and
// benchmarks); the real clock returns with it.
class TFixedTrendClock {
public:
    explicit TFixedTrendClock(const QDateTime& start = {})
    {
        Set(start);
        SetTrendClock([this] { return Now(); });
    }
    ~TFixedTrendClock() { SetTrendClock({}); }
    TFixedTrendClock(const TFixedTrendClock&) = delete;
    TFixedTrendClock& operator=(const TFixedTrendClock&) = delete;
    void Set(const QDateTime& now)
    {
        std::lock_guard guard(lock_);
        now_ = now;
    }
    QDateTime Now()
    {
        std::lock_guard guard(lock_);
        return now_;
    }

private:
    std::mutex lock_;
    QDateTime now_;
};

// The local date as "%4d%2d%2d": month and day right-aligned in two
// characters, padded with a blank ("2009 6 5"), so that byte order is date
// order.
QByteArray DayKey(const QDate& date);
// The reverse: 1900, month 1 or day 1 for a part that is no number.
QDate DayKeyDate(const QByteArrayView key);
// hour x 60 + minute.
int MinuteOfDay(const QTime& time);

// A set name can become a folder name: not empty, not "." or "..", no "/"
// or "\" and no control characters.
bool IsPlainSetName(const QString& name);
