// A month of one-minute samples of 20 FS1 counters in the trend database,
// served by the monitor's local server in this process, and a "2 x 2"
// template of 20 charts for "Month" ("Report Current"): 8 trends, 6 by
// hours, 6 by weekdays. One benchmark generates the report as pgview does
// (the report built, every chart analysed and drawn by the report window
// offscreen, the .pgr saved); the other runs the same 20 trend queries
// alone through class 512 with an empty AddValue. The ratio is printed at
// the end (goal: at most 1.5).
#include "ServedTrendMonth.h"
#include "foundation/KlMonClient.h"
#include "foundation/RemoteClient.h"
#include "foundation/ServerPort.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/core/TrendDBIntf.h"
#include "monitor/core/TrendTime.h"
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
#include <map>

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

// The month served, with the reporter's state pointing at it.
class ServedMonth : public TServedTrendMonth {
public:
    ServedMonth()
        : TServedTrendMonth(BenchFolder() + QStringLiteral("/trends/"), Set, CounterNames(), Today, MonthDays, Value)
    {
        reporter::SetTrendsBasePath(db->GetBasePath());
        reporter::MonitorClient() = client;
        SetPeriodClock([] { return QDateTime(Today, QTime(23, 59)); });
    }
    ~ServedMonth()
    {
        SetPeriodClock({});
        reporter::MonitorClient().reset();
    }
};

ServedMonth& Month()
{
    static ServedMonth month;
    return month;
}

std::map<std::string, double> seconds;

void FillMonthTemplate(TPgvReportTemplate& source)
{
    source.SetId(101);
    source.SetName(QStringLiteral("Month of FS1"));
    source.SetLayout(4); // "2 x 2"
    for (int i = 0; i < Counters; ++i) {
        TChartTemplate chart;
        chart.SeriesDescriptions = {CounterName(i)};
        chart.Params.AnalysisKind = KindOf(i);
        chart.Params.PeriodKind = pkMonth;
        chart.Params.PeriodMode = pmCurrent;
        chart.Params.Granularity = DefaultGranularity(KindOf(i), pkMonth);
        chart.Params.Title = {QStringLiteral("Chart %1").arg(i + 1)};
        source.AddChart(chart);
    }
}

void BM_GenerateReport(benchmark::State& state)
{
    if (!Month().ok) {
        state.SkipWithError("the local server did not start");
        return;
    }
    TPgvReportTemplate source;
    FillMonthTemplate(source);
    const QString file = BenchFolder() + QStringLiteral("/month.pgr");
    QStringList messages;
    SetTrendMessageHandler([&](const QString& text) { messages << text; });
    for (auto _ : state) {
        TPgvReportForm form;
        form.resize(1200, 900);
        auto* report = new TPgvReport;
        report->Generate(&source, {{Set, 1}}, QDateTime(Today, QTime(0, 0)));
        form.SetReport(report);
        report->NotifyGenerated();
        if (!form.SaveAs(file)) {
            state.SkipWithError("the report was not saved");
            break;
        }
    }
    SetTrendMessageHandler(nullptr);
    if (!messages.isEmpty())
        state.SkipWithError(qPrintable(messages.first()));
}

// The same queries alone: what the charts ask of the monitor.
class EmptyTrend : public TTrendData {
public:
    using TTrendData::TTrendData;
    void AddValue(qint32, qint32, double, qint32, qint32) override { ++points; }
    int points = 0;
};

void BM_TrendQueriesAlone(benchmark::State& state)
{
    if (!Month().ok) {
        state.SkipWithError("the local server did not start");
        return;
    }
    int points = 0;
    for (auto _ : state) {
        points = 0;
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
            if (!trend.Load()) {
                state.SkipWithError("a query was refused");
                return;
            }
            points += trend.points;
        }
    }
    state.counters["points"] = points;
}

class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(BM_GenerateReport)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TrendQueriesAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    const double generate = seconds["BM_GenerateReport/iterations:5"];
    const double alone = seconds["BM_TrendQueriesAlone/iterations:5"];
    if (generate > 0 && alone > 0)
        std::printf("report generation / trend queries alone: %.3f s / %.3f s = %.2f (goal: at most 1.5)\n", generate,
                    alone, generate / alone);
    benchmark::Shutdown();
    return 0;
}
