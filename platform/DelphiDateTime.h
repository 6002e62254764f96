#pragma once
// Date-times as the suite's files and wire carry them: a double counting
// days since 1899-12-30 00:00, the fraction being the time of day. Before
// the epoch the integer part counts days back and the fraction still runs
// forward from midnight (-1.25 is 1899-12-29 06:00).
#include <QDateTime>

namespace platform {

// Midnight of day 0.
QDate delphiEpoch();

double toDelphiDateTime(const QDateTime& dateTime);
// Rounded to the millisecond; an invalid QDateTime for NaN, infinities and
// values outside the years 1 to 9999.
QDateTime fromDelphiDateTime(double value, Qt::TimeSpec spec = Qt::LocalTime);
// The date and time of day of a value, rounded as above, with no time zone
// looked up (cheap for many values); false where fromDelphiDateTime gives
// an invalid QDateTime.
bool splitDelphiDateTime(double value, QDate& date, QTime& time);

} // namespace platform
