/*
 * Writes a starter set of chart files: one style file, and a definition for each pair of counter
 * and period. DefinitionNames and WriteShippedCharts loop over the same two tables in the same
 * order, so a new table row appears in both the names and the files. The style is read from a
 * freshly made chart and two settings are replaced; each definition starts from a new template,
 * holds one series and is saved in its category's folder.
 */
#include "reporter/editor/ShippedCharts.h"

#include "foundation/ColorNames.h"
#include "reporter/model/ChartTemplate.h"
#include "reporter/model/SeriesDescription.h"
#include "trendcommon/ui/TrendChartStyle.h"
#include "ui/Chart.h"

#include <QDir>

namespace shippedcharts {

namespace {

struct TShippedCounter {
    const char* category;
    const char* counter;
    const char* axis;
    qint32 color;
};
const TShippedCounter kCounters[] = {
    {"Utilization", "Server|% Utilization", "% Utilization", clRed},
    {"Memory", "Server|% Memory used", "% Memory used", clBlue},
};

struct TShippedPeriod {
    const char* name;
    quint8 periodKind;
    quint8 analysisKind;
    quint8 chartType;
};
// The name is both the file name and, in lower case, part of the description.
const TShippedPeriod kPeriods[] = {
    {"Daily", pkDay, akByHours, 2},
    {"Weekly", pkWeek, akTrends, 0},
    {"Monthly", pkMonth, akByDaysOfMonth, 2},
};

} // namespace

QStringList DefinitionNames()
{
    QStringList names;
    // Gives Utilization/Daily to Memory/Monthly, six names: the paths below Templates without the
    // .ctm ending.
    for (const TShippedCounter& c : kCounters)
        for (const TShippedPeriod& p : kPeriods)
            names << QStringLiteral("%1/%2").arg(QLatin1String(c.category), QLatin1String(p.name));
    return names;
}

void WriteShippedCharts(const QString& folder)
{
    const QDir root(folder);
    root.mkpath(QStringLiteral("Styles"));
    TChart chart;
    TTrendChartStyle style;
    style.ReadFromChart(chart);
    style.SetInt(QStringLiteral("ChartStyle"), 0);
    style.SetText(QStringLiteral("MultiBar"), QStringLiteral("mbSide"));
    style.SaveToFile(root.filePath(QStringLiteral("Styles/Default.sty")));

    for (const TShippedCounter& c : kCounters) {
        const QString category = QStringLiteral("Templates/%1").arg(QLatin1String(c.category));
        root.mkpath(category);
        for (const TShippedPeriod& p : kPeriods) {
            TChartTemplate definition;
            TSeriesDescription series;
            series.Path = QLatin1String(c.counter);
            series.Color = c.color;
            definition.SeriesDescriptions = {series.ToText()};
            // Gives, for example, "% Utilization daily"; both values go into one arg call, so a
            // percent sign in the axis text is not searched for placeholders.
            definition.Description = {QStringLiteral("%1 %2").arg(QLatin1String(c.axis), QString::fromLatin1(p.name).toLower())};
            definition.Params.PeriodKind = p.periodKind;
            definition.Params.PeriodMode = pmCurrent;
            definition.Params.AnalysisKind = p.analysisKind;
            // Derived from the two kinds, so it follows when a period row is changed.
            definition.Params.Granularity = DefaultGranularity(p.analysisKind, p.periodKind);
            definition.Params.ChartStyle = p.chartType;
            definition.Params.Title = {QStringLiteral("$Analyze"), QStringLiteral("$Range")};
            definition.Params.AxisDescription = QLatin1String(c.axis);
            definition.SaveToFile(root.filePath(category + QLatin1Char('/') + QLatin1String(p.name) + QStringLiteral(".ctm")));
        }
    }
}

} // namespace shippedcharts
