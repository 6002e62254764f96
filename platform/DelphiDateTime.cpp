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
    if (!dateTime.isValid())
        return 0.0;
    const qint64 days = delphiEpoch().daysTo(dateTime.date());
    const double dayFraction = dateTime.time().msecsSinceStartOfDay() / kMsPerDay;
    return days >= 0 ? double(days) + dayFraction : double(days) - dayFraction;
}

QDateTime fromDelphiDateTime(double value, Qt::TimeSpec spec)
{
    if (!std::isfinite(value) || value < kMinDays || value >= kMaxDays + 1.0)
        return {};
    double wholeDays = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - wholeDays) * kMsPerDay);
    if (ms >= qint64(kMsPerDay)) {          // rounded up to the next midnight
        ms -= qint64(kMsPerDay);
        wholeDays += 1.0;                   // the fraction always runs forward
    }
    const QDate date = delphiEpoch().addDays(qint64(wholeDays));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), spec);
}

} // namespace platform
