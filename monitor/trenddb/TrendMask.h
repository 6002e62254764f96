#pragma once
// Which minutes of a trend query count: a per-day mask of five-minute
// bits, one row of 288 bits (9 little-endian 32-bit words) per day of the
// range counted from its first day. Days past the last row use the last
// row; a mask without rows lets no minute count.
#include <QByteArray>
#include <QtGlobal>

#include <vector>

class TTrendMask {
public:
    static constexpr int RowBytes = 36;
    static constexpr int RowWords = RowBytes / 4;

    explicit TTrendMask(int dayCount = 0);

    int DayCount() const { return dayCount_; }
    // Reallocates the rows, all zero.
    void SetDayCount(int dayCount);
    // The rows as they travel: DayCount() x 36 bytes (shorter data leaves
    // the rest zero).
    void Assign(const QByteArray& rows);
    void SetBit(int dayIndex, int minuteOfDay);

    // Whether minute (0-1439) of day dayIndex counts.
    bool Test(int minuteOfDay, int dayIndex) const;

private:
    int dayCount_ = 0;
    std::vector<quint32> words_;
};
