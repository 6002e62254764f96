// One counter's month by hour, as the trend programs ask for it: the trend
// query client (trendcommon) against the monitor's class 512 over loopback
// in this process, on a database of 30 days (29 archived and today),
// against librrd fetching the same month at one-hour resolution (what
// "rrdtool fetch -r 3600" does), both on the same disk in a temporary
// folder under the build folder. The ratio is printed at the end.
//
// The same for a year by day from a year of minutes (364 archived days and
// today) against librrd fetching a year at one-day resolution.
#include "ServedTrendMonth.h"
#include "foundation/KlMonClient.h"
#include "foundation/RemoteClient.h"
#include "foundation/ServerPort.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/core/TrendDBIntf.h"
#include "monitor/core/TrendTime.h"
#include "trendcommon/TrendQuery.h"

#include <benchmark/benchmark.h>
#include <rrd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr int MonthDays = 30;
constexpr int YearDays = 365;
constexpr int Minutes = 1440;
const QDate Today(2009, 6, 30);
const QDate First = Today.addDays(-(MonthDays - 1));
const QString Set = QStringLiteral("SRV0");
const QString Counter = QStringLiteral("Server|% Utilization");

QString BenchFolder() { return QStringLiteral(KAL_BENCH_TEMP_DIR); }

qint32 Value(int day, int minute) { return (day * 31 + minute * 7) % 100; }

// The month in the trend database, served by the monitor's local server.
class ServedMonth : public TServedTrendMonth {
public:
    ServedMonth()
        : TServedTrendMonth(BenchFolder() + QStringLiteral("/trends/"), Set, {Counter}, Today, MonthDays,
                            [](int, int day, int minute) { return Value(day, minute); })
    {
    }
};

// A year of minutes, served the same way.
class ServedYear : public TServedTrendMonth {
public:
    ServedYear()
        : TServedTrendMonth(BenchFolder() + QStringLiteral("/trends-year/"), Set, {Counter}, Today, YearDays,
                            [](int, int day, int minute) { return Value(day, minute); })
    {
    }
};

void BM_TrendQueryYearByDay(benchmark::State& state)
{
    ServedYear year;
    if (!year.ok) {
        state.SkipWithError("the local server did not start");
        return;
    }
    TTrendQuery query(year.client);
    const QDate first = Today.addDays(-(YearDays - 1));
    int points = 0;
    for (auto _ : state) {
        if (!query.Open(Set, Counter, trDay, 1, QDateTime(first, QTime(0, 0)), QDateTime(Today, QTime(23, 59)),
                        tkAverage, DefaultWeekMask())) {
            state.SkipWithError("the query was refused");
            return;
        }
        points = 0;
        while (query.NextPoint()) {
            benchmark::DoNotOptimize(query.Average());
            ++points;
        }
        query.Close();
    }
    if (points != YearDays)
        state.SkipWithError("the year did not come back whole");
    state.counters["points"] = points;
}

void BM_TrendQueryMonthByHour(benchmark::State& state)
{
    ServedMonth month;
    if (!month.ok) {
        state.SkipWithError("the local server did not start");
        return;
    }
    TTrendQuery query(month.client);
    int points = 0;
    for (auto _ : state) {
        if (!query.Open(Set, Counter, trHour, 1, QDateTime(First, QTime(0, 0)), QDateTime(Today, QTime(23, 59)),
                        tkAverage, DefaultWeekMask())) {
            state.SkipWithError("the query was refused");
            return;
        }
        points = 0;
        while (query.NextPoint()) {
            benchmark::DoNotOptimize(query.Average());
            ++points;
        }
        query.Close();
    }
    if (points != MonthDays * 24)
        state.SkipWithError("the month did not come back whole");
    state.counters["points"] = points;
}

// The part of the query that reads the database: its 30 days.
void BM_TrendReadMonthDays(benchmark::State& state)
{
    ServedMonth month;
    std::vector<qint32> values(Minutes);
    for (auto _ : state)
        for (int d = 0; d < MonthDays; ++d)
            month.db->ReadDay(Set, Counter, DayKey(First.addDays(d)), values.data());
}

// librrd holding the days' minutes and their consolidation by step
// seconds, fetched at that step.
void RrdFetch(benchmark::State& state, int days, int stepSeconds)
{
    const QString folder = BenchFolder() + QStringLiteral("/rrd");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QByteArray file = QFile::encodeName(folder + QStringLiteral("/SRV0.rrd"));
    const QDate first = Today.addDays(-(days - 1));
    const time_t start = QDateTime(first, QTime(0, 0)).toSecsSinceEpoch();
    const int perRow = stepSeconds / 60;
    {
        const QByteArray minutes = "RRA:AVERAGE:0.5:1:" + QByteArray::number(days * Minutes);
        const QByteArray rows = "RRA:AVERAGE:0.5:" + QByteArray::number(perRow) + ":"
                                + QByteArray::number(qint64(days) * Minutes / perRow);
        const char* args[] = {"DS:u:GAUGE:120:U:U", minutes.constData(), rows.constData()};
        if (rrd_create_r(file.constData(), 60, start - 60, 3, args) != 0) {
            state.SkipWithError(rrd_get_error());
            return;
        }
    }
    for (int d = 0; d < days; ++d) {
        std::vector<QByteArray> lines;
        std::vector<const char*> args;
        for (int minute = 0; minute < Minutes; ++minute)
            lines.push_back(QByteArray::number(qint64(start + time_t(d) * 86400 + minute * 60)) + ':'
                            + QByteArray::number(Value(d, minute)));
        for (const auto& line : lines)
            args.push_back(line.constData());
        if (rrd_update_r(file.constData(), nullptr, int(args.size()), args.data()) != 0) {
            state.SkipWithError(rrd_get_error());
            return;
        }
    }
    unsigned long rows = 0;
    for (auto _ : state) {
        time_t from = start;
        time_t to = start + time_t(days) * 86400 - stepSeconds;
        unsigned long step = (unsigned long)stepSeconds;
        unsigned long sources = 0;
        char** names = nullptr;
        rrd_value_t* data = nullptr;
        if (rrd_fetch_r(file.constData(), "AVERAGE", &from, &to, &step, &sources, &names, &data) != 0) {
            state.SkipWithError(rrd_get_error());
            return;
        }
        rows = (to - from) / step;
        benchmark::DoNotOptimize(data);
        for (unsigned long n = 0; n < sources; ++n)
            rrd_freemem(names[n]);
        rrd_freemem(names);
        rrd_freemem(data);
    }
    state.counters["points"] = double(rows);
    QDir(folder).removeRecursively();
}

void BM_RrdFetchMonthByHour(benchmark::State& state) { RrdFetch(state, MonthDays, 3600); }
void BM_RrdFetchYearByDay(benchmark::State& state) { RrdFetch(state, YearDays, 86400); }

BENCHMARK(BM_TrendQueryMonthByHour)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrendReadMonthDays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RrdFetchMonthByHour)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrendQueryYearByDay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RrdFetchYearByDay)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds; // per iteration, in the runs' unit (ms)
};

} // namespace

int main(int argc, char** argv)
{
    // The local server's port goes to a registry of the run's own.
    QTemporaryDir home;
    qputenv("KALMORA_HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    QDir(BenchFolder()).removeRecursively();
    const double query = reporter.seconds["BM_TrendQueryMonthByHour/real_time"];
    const double rrd = reporter.seconds["BM_RrdFetchMonthByHour/real_time"];
    if (query > 0 && rrd > 0)
        std::printf("month by hour: the trend query takes %.2fx librrd's fetch time (goal: at most 0.5)\n", query / rrd);
    const double yearQuery = reporter.seconds["BM_TrendQueryYearByDay/real_time"];
    const double yearRrd = reporter.seconds["BM_RrdFetchYearByDay/real_time"];
    if (yearQuery > 0 && yearRrd > 0)
        std::printf("year by day: the trend query takes %.2fx librrd's fetch time (goal: at most 1)\n",
                    yearQuery / yearRrd);
    benchmark::Shutdown();
    return 0;
}
