/*
 * Converts between QDateTime and day-count doubles, where the sign belongs to the whole days and
 * the fraction is a time of day in both directions.
 */
#include "platform/DelphiDateTime.h"

#include <cmath>

namespace platform {
namespace {

constexpr double kMsPerDay = 86400000.0;
// Days from 1899-12-30 to 0001-01-01 and to 9999-12-31 (inclusive range).
constexpr double kMinDays = -693593.0;
constexpr double kMaxDays = 2958465.0;

} // namespace

QDate delphiEpoch() { return QDate(1899, 12, 30); }

double toDelphiDateTime(const QDateTime& dateTime)
{
    // The same value as midnight of day 0, so a caller cannot tell the two apart afterwards.
    if (!dateTime.isValid())
        return 0.0;
    const qint64 days = delphiEpoch().daysTo(dateTime.date());
    const double dayFraction = dateTime.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction is subtracted: day -1 at 06:00 gives -1 - 0.25 = -1.25.
    return days >= 0 ? double(days) + dayFraction : double(days) - dayFraction;
}

bool splitDelphiDateTime(double value, QDate& date, QTime& time)
{
    if (!std::isfinite(value) || value < kMinDays || value >= kMaxDays + 1.0)
        return false;
    double wholeDays = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - wholeDays) * kMsPerDay);
    // For -1.9999999999 the rounding gives 86400000 ms, so the time becomes 00:00 and day -1
    // becomes day 0.
    if (ms >= qint64(kMsPerDay)) {          // rounded up to the next midnight
        ms -= qint64(kMsPerDay);
        wholeDays += 1.0;                   // the fraction always runs forward
    }
    date = delphiEpoch().addDays(qint64(wholeDays));
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
    return true;
}

QDateTime fromDelphiDateTime(double value, Qt::TimeSpec spec)
{
    QDate date;
    QTime time;
    if (!splitDelphiDateTime(value, date, time))
        return {};
    return QDateTime(date, time, spec);
}

} // namespace platform
