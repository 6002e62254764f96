// One counter's month by hour, as the trend programs ask for it: the trend
// query client (trendcommon) against the monitor's class 512 over loopback
// in this process, on a database of 30 days (29 archived and today),
// against librrd fetching the same month at one-hour resolution (what
// "rrdtool fetch -r 3600" does), both on the same disk in a temporary
// folder under the build folder. The ratio is printed at the end.
//
// The same for a year by day from a year of minutes (364 archived days and
// today) against librrd fetching a year at one-day resolution. Both goals
// are judged at the end on turns of the two sides.
//
// Beside each pair, the floor: the bytes of one query as the client and the
// local server traded them (recorded by a relay), played over a bare socket
// pair, against librrd's fetch and against the query itself.
#include "PairedTurns.h"
#include "RecordedTurns.h"
#include "ServedTrendMonth.h"
#include "foundation/KlMonClient.h"
#include "foundation/RemoteClient.h"
#include "foundation/ServerPort.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "monitor/trenddb/TrendTime.h"
#include "trendcommon/TrendQuery.h"

#include <benchmark/benchmark.h>
#include <rrd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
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

// The period from the first day's start to today's last minute, made once
// as a caller holds it: librrd's side gets its ends worked out beforehand
// too, and each local QDateTime made asks the C library for the zone.
struct TPeriod {
    explicit TPeriod(int days) : first(Today.addDays(-(days - 1)), QTime(0, 0)), last(Today, QTime(23, 59)) {}
    const QDateTime first, last;
};

// One query of the counter over the period; the points it gave, or -1
// when it was refused.
int QueryPoints(TTrendQuery& query, TTrendResolution range, const TPeriod& period)
{
    if (!query.Open(Set, Counter, range, 1, period.first, period.last, tkAverage, DefaultWeekMask()))
        return -1;
    int points = 0;
    while (query.NextPoint()) {
        benchmark::DoNotOptimize(query.Average());
        ++points;
    }
    query.Close();
    return points;
}

void RunQuery(benchmark::State& state, TServedTrendMonth& served, TTrendResolution range, int days, int expected)
{
    if (!served.ok) {
        state.SkipWithError("the local server did not start");
        return;
    }
    TTrendQuery query(served.client, served.db->GetBasePath());
    const TPeriod period(days);
    int points = 0;
    for (auto _ : state) {
        points = QueryPoints(query, range, period);
        if (points < 0) {
            state.SkipWithError("the query was refused");
            return;
        }
    }
    if (points != expected)
        state.SkipWithError("the range did not come back whole");
    state.counters["points"] = points;
}

void BM_TrendQueryYearByDay(benchmark::State& state)
{
    ServedYear year;
    RunQuery(state, year, trDay, YearDays, YearDays);
}

void BM_TrendQueryMonthByHour(benchmark::State& state)
{
    ServedMonth month;
    RunQuery(state, month, trHour, MonthDays, MonthDays * 24);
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
class RrdStore {
public:
    RrdStore(int days, int stepSeconds)
        : days_(days), step_(stepSeconds),
          start_(QDateTime(Today.addDays(-(days - 1)), QTime(0, 0)).toSecsSinceEpoch())
    {
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        const int perRow = stepSeconds / 60;
        const QByteArray minutes = "RRA:AVERAGE:0.5:1:" + QByteArray::number(days * Minutes);
        const QByteArray rows = "RRA:AVERAGE:0.5:" + QByteArray::number(perRow) + ":"
                                + QByteArray::number(qint64(days) * Minutes / perRow);
        const char* args[] = {"DS:u:GAUGE:120:U:U", minutes.constData(), rows.constData()};
        ok = rrd_create_r(file_.constData(), 60, start_ - 60, 3, args) == 0;
        for (int d = 0; ok && d < days; ++d) {
            std::vector<QByteArray> lines;
            std::vector<const char*> updates;
            for (int minute = 0; minute < Minutes; ++minute)
                lines.push_back(QByteArray::number(qint64(start_ + time_t(d) * 86400 + minute * 60)) + ':'
                                + QByteArray::number(Value(d, minute)));
            for (const auto& line : lines)
                updates.push_back(line.constData());
            ok = rrd_update_r(file_.constData(), nullptr, int(updates.size()), updates.data()) == 0;
        }
    }
    ~RrdStore() { QDir(folder_).removeRecursively(); }

    // The rows fetched, or -1 with librrd's error.
    long Fetch()
    {
        time_t from = start_;
        time_t to = start_ + time_t(days_) * 86400 - step_;
        unsigned long step = (unsigned long)step_;
        unsigned long sources = 0;
        char** names = nullptr;
        rrd_value_t* data = nullptr;
        if (rrd_fetch_r(file_.constData(), "AVERAGE", &from, &to, &step, &sources, &names, &data) != 0)
            return -1;
        benchmark::DoNotOptimize(data);
        for (unsigned long n = 0; n < sources; ++n)
            rrd_freemem(names[n]);
        rrd_freemem(names);
        rrd_freemem(data);
        return long((to - from) / time_t(step));
    }

    bool ok = false;

private:
    const int days_;
    const int step_;
    const time_t start_;
    const QString folder_ = BenchFolder() + QStringLiteral("/rrd");
    const QByteArray file_ = QFile::encodeName(folder_ + QStringLiteral("/SRV0.rrd"));
};

void RrdFetch(benchmark::State& state, int days, int stepSeconds)
{
    RrdStore store(days, stepSeconds);
    if (!store.ok) {
        state.SkipWithError(rrd_get_error());
        return;
    }
    long rows = 0;
    for (auto _ : state) {
        rows = store.Fetch();
        if (rows < 0) {
            state.SkipWithError(rrd_get_error());
            return;
        }
    }
    state.counters["points"] = double(rows);
}

void BM_RrdFetchMonthByHour(benchmark::State& state) { RrdFetch(state, MonthDays, 3600); }
void BM_RrdFetchYearByDay(benchmark::State& state) { RrdFetch(state, YearDays, 86400); }

// The turns of one query in the steady state, as a relay between a client
// of its own and the local server saw them: of three queries in a row the
// second, from the turn that released the first and created it.
std::vector<RecordedTurns::Turn> QueryTurns(const QString& folder, TTrendResolution range, int days)
{
    std::vector<RecordedTurns::Turn> turns;
    {
        RecordedTurns::Relay relay(quint16(ReadServerPort(KlMonServerPortKey, KlMonDefaultPort)));
        std::shared_ptr<IRemoteClientEx> client =
            CreateMonitorClient(QString::fromLatin1(LocalHostText), QString::number(relay.Port()));
        if (client->Connect()) {
            TTrendQuery query(client, folder);
            const TPeriod period(days);
            for (int n = 0; n < 3; ++n)
                QueryPoints(query, range, period);
            query.Close();
        }
        client.reset();
        turns = relay.Finish();
    }
    // Each query's turns, then the last release alone.
    const size_t each = turns.empty() ? 0 : (turns.size() - 1) / 3;
    if (each == 0 || turns.size() != 3 * each + 1)
        return {};
    return std::vector<RecordedTurns::Turn>(turns.begin() + qsizetype(each), turns.begin() + qsizetype(2 * each));
}

// Queries (or fetches, or replays) per turn.
constexpr int TurnBatch = 50;

// The query against librrd's fetch of the same days, in turns.
void JudgeQuery(const char* what, double goal, TServedTrendMonth& served, TTrendResolution range, int days,
                int stepSeconds)
{
    RrdStore store(days, stepSeconds);
    if (!served.ok || !store.ok) {
        std::printf("%s: not measured (%s)\n", what, served.ok ? rrd_get_error() : "the local server did not start");
        return;
    }
    TTrendQuery query(served.client, served.db->GetBasePath());
    const TPeriod period(days);
    // A turn of one query lasts some tens of microseconds, about what it
    // takes to wake a sleeping thread: each side's turn runs a batch, so
    // the pair compares the work and not one wake-up.
    const auto ours = PairedTurns::WallSeconds([&] {
        for (int i = 0; i < TurnBatch; ++i)
            QueryPoints(query, range, period);
    });
    const auto rrd = PairedTurns::WallSeconds([&] {
        for (int i = 0; i < TurnBatch; ++i)
            store.Fetch();
    });
    PairedTurns::Judge(what, PairedTurns::Goal::AtMost, goal, ours, rrd, 21);

    std::vector<RecordedTurns::Turn> turns = QueryTurns(served.db->GetBasePath(), range, days);
    if (turns.empty()) {
        std::printf("%s: the floor not measured (the relay recorded nothing)\n", what);
        return;
    }
    qsizetype bytes = 0;
    for (const RecordedTurns::Turn& turn : turns)
        bytes += turn.request.size() + turn.reply.size();
    RecordedTurns::Replay replay(turns);
    bool played = true;
    const auto floor = PairedTurns::WallSeconds([&] {
        for (int i = 0; i < TurnBatch; ++i)
            played = replay.Play() && played;
    });
    std::printf("%s: one query is %d round trips of %lld bytes in all\n", what, int(turns.size()),
                (long long)bytes);
    PairedTurns::Judge(std::string(what) + ", its bytes over a bare socket pair (the floor)", PairedTurns::Goal::AtMost,
                       goal, floor, rrd, 21);
    const PairedTurns::Result above = PairedTurns::Run(ours, floor, 21);
    std::printf("%s, against the floor: median ratio %.2f of %d pairs (spread %.2f..%.2f, load %.2f-%.2f)%s\n", what,
                above.Median(), int(above.ratios.size()), above.ratios.empty() ? 0 : above.ratios.front(),
                above.ratios.empty() ? 0 : above.ratios.back(), above.loadAtStart, above.loadAtEnd,
                played ? "" : " (a replay failed)");
    std::fflush(stdout);
}

BENCHMARK(BM_TrendQueryMonthByHour)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrendReadMonthDays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RrdFetchMonthByHour)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrendQueryYearByDay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RrdFetchYearByDay)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The local server's port goes to a registry of the run's own.
    QTemporaryDir home;
    qputenv("KALMORA_HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    {
        ServedMonth month;
        JudgeQuery("month by hour: the trend query against librrd's fetch", 0.5, month, trHour, MonthDays, 3600);
    }
    {
        ServedYear year;
        JudgeQuery("year by day: the trend query against librrd's fetch", 1.0, year, trDay, YearDays, 86400);
    }
    QDir(BenchFolder()).removeRecursively();
    benchmark::Shutdown();
    return 0;
}
