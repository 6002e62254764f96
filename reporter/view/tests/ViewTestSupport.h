#pragma once
// Reports for the view's tests: pages of "2 x 2" (or another layout)
// charts whose single series hold stored values, so the sheets draw
// without a monitor.
#include "reporter/model/PgvReport.h"

#include <memory>
#include <vector>

inline std::unique_ptr<TPgvReport> MakeViewReport(const std::vector<int>& chartsPerPage, int layout = 4,
                                                  bool landscape = false, const QString& title = QStringLiteral("Quarterly Load"))
{
    auto report = std::make_unique<TPgvReport>();
    report->SetLayout(quint8(layout));
    report->SetOrientation(landscape ? 1 : 0);
    report->Title().Text = title;
    int n = 0;
    for (int count : chartsPerPage) {
        TPgvChartPageView view;
        TPgvReportPage* page = report->Pages().AddOwnedPage(&view);
        for (int c = 0; c < count; ++c, ++n) {
            TPgvChart* chart = report->AddChartOn(page);
            TChartTemplate& t = chart->Template();
            t.Params.ChartStyle = 2; // vertical bars fill their cell with ink
            t.Params.AnalysisKind = 0;
            t.Params.Granularity = 3;
            t.Params.PeriodMode = 0;
            t.Params.From = QDateTime(QDate(2024, 2, 5), QTime(0, 0));
            t.Params.To = QDateTime(QDate(2024, 2, 11), QTime(23, 59, 59));
            t.Params.Title = {QStringLiteral("Chart %1").arg(n + 1)};
            TTSerie* serie = t.AddSeries();
            serie->Server = QStringLiteral("FS1");
            serie->Counter = QStringLiteral("Server|% Utilization");
            serie->Color = 0x0000FF;
            serie->Values = {40, 55, 70, 65, 80, 90, 75};
        }
    }
    return report;
}
