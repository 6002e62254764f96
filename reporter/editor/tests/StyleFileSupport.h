#pragma once
// The editor tests' style files: one in the user's Styles folder whose
// chart colour tells where it went.
#include "reporter/ReporterState.h"
#include "trendcommon/ui/TrendChartStyle.h"
#include "ui/Chart.h"

#include <QDir>

inline void WriteStyle(const QString& name, TColor color)
{
    TChart chart;
    chart.UpdateLook([color](TChartLook& l) { l.Color = color; });
    TTrendChartStyle style;
    style.ReadFromChart(chart);
    QDir().mkpath(reporter::StylesFolder());
    style.SaveToFile(QDir(reporter::StylesFolder()).filePath(name + QStringLiteral(".sty")));
}
