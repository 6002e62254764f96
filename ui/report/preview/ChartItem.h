#pragma once
// A chart of the chart layer as a report item, drawn by the chart itself
// (turned by 90 degrees when rotated). The chart must live until the
// report is laid out; the pages keep its drawing.
#include "ui/report/ReportItem.h"

class TChart;

TReportItem ChartItem(const QRectF& rectMm, TChart* chart, bool rotated = false);
