#pragma once
// DOS dates and times as directory entries carry them: a date of 16 bits
// (year since 1980 in bits 9-15, month 5-8, day 0-4) and a time of 16 bits
// (hours 11-15, minutes 5-10, seconds / 2 in 0-4), in the server's local
// time.
#include <QDateTime>
#include <cstdint>

namespace nwwire::dosdate {

struct DosStamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

// The stamp of a local date-time; dates before 1980 give 1980-01-01 and
// after 2107 the last day of 2107. Seconds are rounded down to even.
DosStamp fromDateTime(const QDateTime& dateTime);
// Invalid when the date or the time does not exist (month 13, second 60).
QDate toDate(std::uint16_t date);
QTime toTime(std::uint16_t time);
// Invalid when either half is invalid.
QDateTime toDateTime(std::uint16_t date, std::uint16_t time);

} // namespace nwwire::dosdate
