// A month of one-minute samples of 20 FS1 counters in the trend database,
// served by the monitor's local server in this process, and a "2 x 2"
// template of 20 charts for "Month" ("Report Current"): 8 trends, 6 by
// hours, 6 by weekdays. One benchmark generates the report as pgview does
// (the report built into a report window, every chart analysed, the .pgr
// saved), once in a window shown offscreen before the report comes, as
// pgview shows it, with its tool bars and the chart windows of the sheets
// in view drawn when the events after the generation come, and once in a
// window not shown, which makes neither. The
// other runs the same 20 trend queries alone through class 512 with an
// empty AddValue. Each ratio is judged at the end on turns of the two
// (goal: at most 1.5).
#include "PairedTurns.h"
#include "ServedTrendMonth.h"
#include "foundation/KlMonClient.h"
#include "foundation/RemoteClient.h"
#include "foundation/ServerPort.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "monitor/trenddb/TrendTime.h"
#include "reporter/ReporterState.h"
#include "reporter/model/PgvReport.h"
#include "reporter/model/TrendMessages.h"
#include "reporter/model/TrendParam.h"
#include "reporter/model/TrendSource.h"
#include "reporter/view/PgvReportForm.h"
#include "trendcommon/TrendData.h"
#include "trendcommon/TrendQuery.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

constexpr int MonthDays = 30;
constexpr int Minutes = 1440;
constexpr int Counters = 20;
const QDate Today(2009, 6, 30);
const QString Set = QStringLiteral("FS1");

QString BenchFolder() { return QStringLiteral(KAL_BENCH_TEMP_DIR); }

QString CounterName(int i)
{
    return i == 0 ? QStringLiteral("Server|% Utilization") : QStringLiteral("Server|Counter %1").arg(i, 2, 10, QLatin1Char('0'));
}

qint32 Value(int counter, int day, int minute) { return (counter * 13 + day * 31 + minute * 7) % 100; }

// The chart of index i: 8 trends, 6 by hours, 6 by weekdays.
quint8 KindOf(int i) { return i < 8 ? akTrends : i < 14 ? akByHours : akByWeekdays; }

QStringList CounterNames()
{
    QStringList names;
    for (int i = 0; i < Counters; ++i)
        names << CounterName(i);
    return names;
}

// The month served, with the reporter's monitor client pointing at it.
class ServedMonth : public TServedTrendMonth {
public:
    ServedMonth()
        : TServedTrendMonth(BenchFolder() + QStringLiteral("/trends/"), Set, CounterNames(), Today, MonthDays, Value)
    {
        reporter::MonitorClient() = client;
    }
    ~ServedMonth()
    {
        reporter::MonitorClient().reset();
    }
};

ServedMonth& Month()
{
    static ServedMonth month;
    return month;
}

// The present of the template and the report: the last minute of the
// month served.
TPeriodClock MonthClock()
{
    return TPeriodClock([] { return QDateTime(Today, QTime(23, 59)); });
}

void FillMonthTemplate(TPgvReportTemplate& source)
{
    source.SetId(101);
    source.SetName(QStringLiteral("Month of FS1"));
    source.SetLayout(4); // "2 x 2"
    for (int i = 0; i < Counters; ++i) {
        TChartTemplate chart(MonthClock());
        chart.SeriesDescriptions = {CounterName(i)};
        chart.Params.AnalysisKind = KindOf(i);
        chart.Params.PeriodKind = pkMonth;
        chart.Params.PeriodMode = pmCurrent;
        chart.Params.Granularity = DefaultGranularity(KindOf(i), pkMonth);
        chart.Params.Title = {QStringLiteral("Chart %1").arg(i + 1)};
        source.AddChart(chart);
    }
}

enum class Window { Shown, NotShown };

// One report generated and saved, and drawn when its window is shown; an
// empty text, or what went wrong.
QString GenerateOnce(TPgvReportTemplate& source, const QString& file, Window window = Window::Shown)
{
    QStringList messages;
    const QString trendsBasePath = Month().db->GetBasePath();
    TPgvReportForm form;
    form.SetTrendsBasePath(trendsBasePath);
    form.SetTrendMessages(std::make_shared<TTrendMessages>([&](const QString& text) { messages << text; }));
    form.resize(1200, 900);
    if (window == Window::Shown)
        form.show();
    auto* report = new TPgvReport(MonthClock());
    report->SetTrendsBasePath(trendsBasePath);
    report->Generate(&source, {{Set, 1}}, QDateTime(Today, QTime(0, 0)));
    form.SetReport(report);
    report->NotifyGenerated();
    const bool saved = form.SaveAs(file);
    // pgview generates and saves without returning to its event loop; the
    // window is exposed and drawn when the loop runs next. A repaint here
    // would draw nothing: the window is not exposed before its events come.
    if (window == Window::Shown)
        QCoreApplication::processEvents();
    if (!saved)
        return QStringLiteral("the report was not saved");
    return messages.isEmpty() ? QString() : messages.first();
}

QString ReportFile() { return BenchFolder() + QStringLiteral("/month.pgr"); }

void BM_GenerateReport(benchmark::State& state)
{
    if (!Month().ok) {
        state.SkipWithError("the local server did not start");
        return;
    }
    TPgvReportTemplate source(MonthClock());
    FillMonthTemplate(source);
    for (auto _ : state) {
        const QString error = GenerateOnce(source, ReportFile());
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
}

// The same queries alone: what the charts ask of the monitor.
class EmptyTrend : public TTrendData {
public:
    using TTrendData::TTrendData;
    void AddValue(qint32, qint32, double, qint32, qint32) override { ++points; }
    int points = 0;
};

// The points of all charts' queries, or -1 when one was refused.
int QueriesOnce()
{
    int points = 0;
    for (int i = 0; i < Counters; ++i) {
        EmptyTrend trend(Month().client);
        trend.Query().SetBasePath(Month().db->GetBasePath());
        TTrendResolution resolution;
        int step;
        GranularityResolution(DefaultGranularity(KindOf(i), pkMonth), resolution, step);
        trend.SetName = Set;
        trend.CounterName = CounterName(i);
        trend.Start = QDateTime(QDate(Today.year(), Today.month(), 1), QTime(0, 0));
        trend.End = QDateTime(Today, QTime(23, 59, 59));
        trend.Resolution = resolution;
        trend.Step = step;
        trend.SetAnalysisKind(taPoints);
        trend.SetValueKinds(tkAverage | tkMinimum | tkMaximum);
        if (!trend.Load())
            return -1;
        points += trend.points;
    }
    return points;
}

void BM_TrendQueriesAlone(benchmark::State& state)
{
    if (!Month().ok) {
        state.SkipWithError("the local server did not start");
        return;
    }
    int points = 0;
    for (auto _ : state) {
        points = QueriesOnce();
        if (points < 0) {
            state.SkipWithError("a query was refused");
            return;
        }
    }
    state.counters["points"] = points;
}

} // namespace
BENCHMARK(BM_GenerateReport)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TrendQueriesAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (Month().ok) {
        TPgvReportTemplate source(MonthClock());
        FillMonthTemplate(source);
        QString error;
        PairedTurns::Judge("report generation in a shown window against the trend queries alone",
                           PairedTurns::Goal::AtMost, 1.5,
                           PairedTurns::WallSeconds([&] { error = GenerateOnce(source, ReportFile()); }),
                           PairedTurns::WallSeconds([] { QueriesOnce(); }));
        PairedTurns::Judge("report generation in a window not shown against the trend queries alone",
                           PairedTurns::Goal::AtMost, 1.5,
                           PairedTurns::WallSeconds([&] { error = GenerateOnce(source, ReportFile(), Window::NotShown); }),
                           PairedTurns::WallSeconds([] { QueriesOnce(); }));
        if (!error.isEmpty())
            std::printf("report generation: %s\n", qPrintable(error));
    } else {
        std::printf("report generation: not measured (the local server did not start)\n");
    }
    benchmark::Shutdown();
    return 0;
}
