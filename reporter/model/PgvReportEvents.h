#pragma once
// What a template or report tells the windows that show it, and the page
// layouts every part of the reporter shares.
#include <QString>

class TPgvCustomReport;
class TPgvCustomChart;

enum TPgvChartChange : int { ccAdded = 0, ccRemoving = 1, ccChanged = 2 };

// A window registers while it shows the object and unregisters before it
// goes. Listeners are called last added first; one may remove itself or
// another during a call.
class IPgvReportEvents {
public:
    virtual ~IPgvReportEvents() = default;
    // kind: a TPgvChartChange.
    virtual void ChartChanged(TPgvCustomReport* report, int kind, TPgvCustomChart* chart) = 0;
    virtual void ReportChanged(TPgvCustomReport* report) = 0;
    virtual void ChartMoved(TPgvCustomReport* report, int fromIndex, int toIndex) = 0;
};

// Layouts 0..5: "Single chart on page", "Single chart rotated", "1 x 2",
// "2 x 1", "2 x 2", "2 x 3".
inline constexpr int kPgvLayoutCount = 6;
// Empty for any other value.
QString PgvLayoutName(int layout);
// 1, 1, 2, 2, 4, 6; 0 for any other value.
int ChartsPerSheet(int layout);
