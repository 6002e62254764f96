/*
 * Keeps a query's five-minute bits in one flat word vector that SetBit and Test index alike. Rows
 * must be sized first, since Assign and SetBit drop whatever lies beyond them.
 */
#include "monitor/trenddb/TrendMask.h"

#include <QtEndian>

#include <algorithm>

TTrendMask::TTrendMask(int dayCount) { SetDayCount(dayCount); }

void TTrendMask::SetDayCount(int dayCount)
{
    dayCount_ = std::max(dayCount, 0);
    words_.assign(size_t(dayCount_) * RowWords, 0);
}

void TTrendMask::Assign(const QByteArray& rows)
{
    std::fill(words_.begin(), words_.end(), 0);
    const qsizetype words = std::min<qsizetype>(rows.size() / 4, qsizetype(words_.size()));
    for (qsizetype n = 0; n < words; ++n)
        words_[size_t(n)] = qFromLittleEndian<quint32>(rows.constData() + n * 4);
}

void TTrendMask::SetBit(int dayIndex, int minuteOfDay)
{
    if (dayIndex < 0 || dayIndex >= dayCount_ || minuteOfDay < 0 || minuteOfDay >= 1440)
        return;
    const int bit = minuteOfDay / 5;
    // Minute 725 is bit 145, so bit 17 of the row's word 4.
    words_[size_t(dayIndex) * RowWords + size_t(bit / 32)] |= quint32(1) << (bit % 32);
}

bool TTrendMask::Test(int minuteOfDay, int dayIndex) const
{
    if (dayCount_ == 0 || minuteOfDay < 0 || minuteOfDay >= 1440)
        return false;
    // With 3 rows, day 5 reads row 2 and a negative day reads row 0.
    const int row = std::clamp(dayIndex, 0, dayCount_ - 1);
    const int bit = minuteOfDay / 5;
    return (words_[size_t(row) * RowWords + size_t(bit / 32)] >> (bit % 32)) & 1;
}
