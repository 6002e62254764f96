#pragma once
// Printing draws copies of the charts on screen: the copy takes every
// series of the source with its look and points (gaps, labels, colours).
class TChart;

// Replaces target's series by copies of source's.
void CopyChartSeries(const TChart& source, TChart& target);
