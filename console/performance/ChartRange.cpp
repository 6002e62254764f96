/*
 * Chooses the value axis of a chart so that its grid lines fall on round numbers. AutoChartRange
 * first widens the data to include zero, then NiceRange looks for the smallest round step whose
 * multiples enclose it.
 */
#include "console/performance/ChartRange.h"

#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

int Sign(qint64 v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

bool FitsInt64(Wide v)
{
    return v >= Wide(std::numeric_limits<qint64>::min()) && v <= Wide(std::numeric_limits<qint64>::max());
}

} // namespace

qint64 RoundEven(long double value)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return qint64(std::nearbyintl(value));
}

TChartRange NiceRange(qint64 lowest, qint64 highest, int divisions)
{
    const int d = divisions > 0 ? divisions : 5;
    const long double perDivision = (static_cast<long double>(highest) - static_cast<long double>(lowest)) / d;
    if (!(perDivision > 0))
        return {0, 10};
    const int firstExponent = int(std::floor(std::log10(perDivision)));
    if (firstExponent < 0)
        return {0, 10};
    // In 128 bits the lowest qint64 can be negated and the large steps multiplied without
    // overflow.
    const Wide a = lowest < 0 ? -Wide(lowest) : Wide(lowest);
    Wide power = 1;
    for (int i = 0; i < firstExponent && i < 18; ++i)
        power *= 10;
    // Tries steps of 1, 2, 3 and 5 times each power of ten, with k divisions below zero. For -30
    // to 100 in 5 divisions, 10, 20 and 30 fail and 50 gives -50 to 200.
    for (int e = firstExponent; e <= 18; ++e, power *= 10) {
        for (int multiplier : {1, 2, 3, 5}) {
            const Wide s = multiplier * power;
            Wide k = a / s;
            if (a % s != 0)
                ++k;
            if (k > d)
                continue;
            const Wide newLowest = Sign(lowest) * k * s;
            const Wide newHighest = Sign(highest) * (d - k) * s;
            // Strict comparison keeps data off the edge: 0 to 1000 becomes 0 to 1500.
            const bool lowOk = newLowest < Wide(lowest) || lowest == 0;
            const bool highOk = newHighest > Wide(highest) || highest == 0;
            if (lowOk && highOk && FitsInt64(newLowest) && FitsInt64(newHighest))
                return {qint64(newLowest), qint64(newHighest)};
        }
    }
    // Reached when no round range fits in 64 bits.
    return {lowest, highest};
}

TChartRange AutoChartRange(bool hasPoints, qint64 dataLowest, qint64 dataHighest, int divisions)
{
    if (!hasPoints)
        return {0, 100};
    const qint64 lowest = dataLowest < 0 ? dataLowest : 0;
    const qint64 highest = dataHighest > 0 ? dataHighest : 0;
    if (lowest == 0 && highest == 0)
        return {0, 10};
    return NiceRange(lowest, highest, divisions);
}
