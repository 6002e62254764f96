/*
 * Packs local date-times into DOS words and back by shifting bit fields; packing clamps what the
 * fields cannot hold, unpacking answers an invalid value.
 */
#include "platform/nwwire/DosDateTime.h"

namespace nwwire::dosdate {

DosStamp fromDateTime(const QDateTime& dateTime)
{
    QDateTime local = dateTime.toLocalTime();
    QDate d = local.date();
    QTime t = local.time();
    // An invalid date also lands here. Seven year bits reach 1980 + 127 = 2107.
    if (!d.isValid() || d.year() < 1980) {
        d = QDate(1980, 1, 1);
        t = QTime(0, 0);
    } else if (d.year() > 2107) {
        d = QDate(2107, 12, 31);
        t = QTime(23, 59, 58);
    }
    DosStamp s;
    // 2024-03-15 13:45:31 gives 0x586F and 0x6DAF, which unpacks to 13:45:30.
    s.date = static_cast<std::uint16_t>(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    s.time = static_cast<std::uint16_t>((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    return s;
}

QDate toDate(std::uint16_t date)
{
    return QDate(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
}

QTime toTime(std::uint16_t time)
{
    int h = time >> 11, m = (time >> 5) & 0x3F, s = (time & 0x1F) * 2;
    if (h > 23 || m > 59 || s > 59)
        return {};
    return QTime(h, m, s);
}

QDateTime toDateTime(std::uint16_t date, std::uint16_t time)
{
    QDate d = toDate(date);
    QTime t = toTime(time);
    // QDateTime would turn an invalid time into midnight, so both halves are tested first.
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

} // namespace nwwire::dosdate
