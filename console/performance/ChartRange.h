#pragma once
// The value axis of the line chart: the data range rounded outwards to
// D divisions of a "nice" step (1, 2, 3 or 5 times a power of ten).
#include <QtGlobal>

// Nearest integer, halves to even (the chart's rounding everywhere).
qint64 RoundEven(long double value);

struct TChartRange {
    qint64 lowest = 0;
    qint64 highest = 0;
    bool operator==(const TChartRange&) const = default;
};

// The axis for data from lowest to highest (lowest <= 0 <= highest, not
// both 0) with D divisions. The arithmetic is wider than 64 bits and the
// powers of ten stop at 10^18; when no step fits the 64-bit range the data
// range itself is kept.
TChartRange NiceRange(qint64 lowest, qint64 highest, int divisions);
// The axis for a data source's range: 0..100 without points, 0..10 when
// every value is 0, else NiceRange of the range widened to include 0.
TChartRange AutoChartRange(bool hasPoints, qint64 dataLowest, qint64 dataHighest, int divisions);
