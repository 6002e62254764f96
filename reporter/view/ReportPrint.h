#pragma once
// A report's sheets as a report of the report engine: one engine page per
// sheet on A4 in the report's orientation, margins 12.7 mm, header and
// footer 5.08 mm. The sheet at zoom 1 is mapped onto the printable area,
// so the print does not depend on the window's zoom; each chart is drawn
// by the chart layer into its cell (turned for "Single chart rotated"),
// and the strips print as the sheet shows them.
#include "ui/report/Report.h"
#include "ui/report/ReportDocument.h"

#include <memory>

class TPgvReportChartManager;

inline constexpr double kPrintMarginMm = 12.7;
inline constexpr double kPrintHeaderMm = 5.08;

// Fills the report (nothing for a manager without sheets); the copies of
// the charts it draws are kept in report.keepAlive.
void BuildReportPrint(const TPgvReportChartManager& manager, TReport& report);
TReportDocument LayOutReportPrint(const TPgvReportChartManager& manager);
