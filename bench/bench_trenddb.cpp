// The trend database against librrd, both in this process, on the same
// disk, in a temporary folder under the build folder (removed after).
//
// Write: one simulated day, one sample a minute for 1000 servers x 50
// counters through AddSample until flushed, against one RRD per server
// (50 GAUGE sources, 60 s step) updated once per server and minute.
// Read: one counter's month (ReadDay x 30: 29 archived days and today)
// against one rrd_fetch_r of those 30 days.
//
// KAL_BENCH_SERVERS scales the write down for a quick run. The ratios are
// judged at the end on turns of the two sides.
#include "PairedTurns.h"
#include "monitor/trenddb/TrendDB.h"
#include "monitor/trenddb/TrendTime.h"

#include <benchmark/benchmark.h>
#include <rrd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <mutex>
#include <sys/statvfs.h>
#include <vector>

namespace {

constexpr int Counters = 50;
constexpr int Minutes = 1440;
constexpr int MonthDays = 30;
// The shift is done in qint64 because 2500 MiB is 2,621,440,000 bytes, more than a 32-bit int
// holds. The figure is for 1000 servers; EnoughSpace scales it, so 100 servers need a tenth.
constexpr qint64 NeededBytes = qint64(2500) << 20;

int Servers()
{
    const int servers = qEnvironmentVariableIntValue("KAL_BENCH_SERVERS");
    return servers > 0 ? servers : 1000;
}

QString BenchFolder() { return QStringLiteral(KAL_BENCH_TEMP_DIR); }

bool EnoughSpace(benchmark::State& state)
{
    // The folder is made first because statvfs fails on a path that does not exist, and a failure
    // there counts as too little space.
    QDir().mkpath(BenchFolder());
    struct statvfs info {};
    const qint64 needed = NeededBytes * Servers() / 1000;
    if (::statvfs(QFile::encodeName(BenchFolder()).constData(), &info) != 0 ||
        qint64(info.f_bavail) * qint64(info.f_frsize) < needed) {
        state.SkipWithError("not enough free space under the build folder");
        return false;
    }
    return true;
}

using SimulatedClock = TFixedTrendClock;

const QDate Day(2024, 3, 4);

QStringList CounterNames()
{
    QStringList names;
    for (int c = 0; c < Counters; ++c)
        names.append(QStringLiteral("Server|Counter %1").arg(c));
    return names;
}

// A value from 0 to 999 that can be worked out again from its place, so nothing is stored for the
// read check. Server 2, counter 7, minute 100 gives 62 + 49 + 100 = 211. MonthOfTrends and
// RrdMonth pass the day's index in place of the server.
qint32 Value(int server, int counter, int minute) { return (server * 31 + counter * 7 + minute) % 1000; }

QStringList ServerNames()
{
    QStringList servers;
    for (int s = 0; s < Servers(); ++s)
        servers.append(QStringLiteral("SRV%1").arg(s));
    return servers;
}

// 72,000,000 for the full run (1000 x 50 x 1440). The first factor is a double, so the product
// cannot overflow an int when more servers are asked for.
double SamplesInADay() { return double(Servers()) * Counters * Minutes; }

// One day of every server through the trend database, in a fresh folder;
// the seconds of the write alone.
double TrendDBWriteDay()
{
    const QString folder = BenchFolder() + QStringLiteral("/trends-write/");
    const QStringList counters = CounterNames();
    const QStringList servers = ServerNames();
    QDir(folder).removeRecursively();
    SimulatedClock clock;
    TrendDBPtr db = OpenTrendDB(folder);
    const auto start = std::chrono::steady_clock::now();
    for (int minute = 0; minute < Minutes; ++minute) {
        // AddSample is given a minute but no date, so the clock is moved before the samples of
        // that minute go in; minute 75 becomes 01:15.
        clock.Set(QDateTime(Day, QTime(minute / 60, minute % 60)));
        for (int s = 0; s < servers.size(); ++s) {
            for (int c = 0; c < Counters; ++c)
                db->AddSample(servers[s], counters[c], minute, 1, Value(s, c, minute));
        }
    }
    // Inside the measured span, so samples not yet flushed do not count as written for free;
    // closing and deleting come after the time is taken.
    db->Flush();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ReleaseTrendDB(db);
    CloseAllTrendDBs();
    QDir(folder).removeRecursively();
    return seconds;
}

void BM_TrendDBWriteDay(benchmark::State& state)
{
    if (!EnoughSpace(state))
        return;
    // The function times itself and reports through SetIterationTime, which UseManualTime in the
    // registration makes the benchmark's time; folder set-up and clean-up stay out of it.
    for (auto _ : state)
        state.SetIterationTime(TrendDBWriteDay());
    state.counters["samples/s"] =
        benchmark::Counter(SamplesInADay() * double(state.iterations()), benchmark::Counter::kIsRate);
}

time_t DayStart() { return QDateTime(Day, QTime(0, 0)).toSecsSinceEpoch(); }

bool CreateRrd(const QByteArray& file, int rows)
{
    // args holds bare pointers into these strings, so definitions has to live until rrd_create_r
    // returns.
    std::vector<QByteArray> definitions;
    for (int c = 0; c < Counters; ++c)
        definitions.push_back("DS:c" + QByteArray::number(c) + ":GAUGE:120:U:U");
    // One step per row, so no samples are averaged together: 1440 rows keep a day at one row a
    // minute.
    definitions.push_back("RRA:AVERAGE:0.5:1:" + QByteArray::number(rows));
    std::vector<const char*> args;
    for (const auto& definition : definitions)
        args.push_back(definition.constData());
    rrd_clear_error();
    // librrd refuses an update that is not later than the file's last one, so the file starts a
    // step before the first sample at midnight.
    return rrd_create_r(file.constData(), 60, DayStart() - 60, int(args.size()), args.data()) == 0;
}

// Builds one "time:v0:v1:...:v49" line. With no template given, librrd takes the values in the
// order CreateRrd defined the sources, so both loops must run over the counters alike.
bool UpdateRrd(const QByteArray& file, time_t at, int server, int minute)
{
    QByteArray line = QByteArray::number(qint64(at));
    for (int c = 0; c < Counters; ++c)
        line += ':' + QByteArray::number(Value(server, c, minute));
    const char* args[] = {line.constData()};
    return rrd_update_r(file.constData(), nullptr, 1, args) == 0;
}

// The same day through one RRD per server, the files' creation included
// (as the trend database's first samples create its day files); the
// seconds, or -1 with librrd's error.
double RrdWriteDay(std::string& error)
{
    const QString folder = BenchFolder() + QStringLiteral("/rrd-write");
    std::vector<QByteArray> files;
    for (int s = 0; s < Servers(); ++s)
        files.push_back(QFile::encodeName(folder + QStringLiteral("/SRV%1.rrd").arg(s)));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    // ok comes first in the condition, so after one failure no further librrd call is made and
    // rrd_get_error below still tells of that failure.
    for (const auto& file : files)
        ok = ok && CreateRrd(file, Minutes);
    for (int minute = 0; ok && minute < Minutes; ++minute) {
        const time_t at = DayStart() + minute * 60;
        for (int s = 0; ok && s < Servers(); ++s)
            ok = UpdateRrd(files[size_t(s)], at, s, minute);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok)
        error = rrd_get_error();
    QDir(folder).removeRecursively();
    return ok ? seconds : -1;
}

void BM_RrdWriteDay(benchmark::State& state)
{
    if (!EnoughSpace(state))
        return;
    for (auto _ : state) {
        std::string error;
        const double seconds = RrdWriteDay(error);
        if (seconds < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["samples/s"] =
        benchmark::Counter(SamplesInADay() * double(state.iterations()), benchmark::Counter::kIsRate);
}

// A month of one server: 29 archived days and today, written once.
class MonthOfTrends {
public:
    // Fills the days oldest first: d = 0 is 4 February 2024 and d = 29 is Day. The members
    // declared below are initialised before this body runs, so folder, counters, first and clock
    // are ready here.
    MonthOfTrends()
    {
        QDir(folder).removeRecursively();
        db = OpenTrendDB(folder);
        for (int d = 0; d < MonthDays; ++d) {
            for (int minute = 0; minute < Minutes; ++minute) {
                clock.Set(QDateTime(first.addDays(d), QTime(minute / 60, minute % 60)));
                for (int c = 0; c < Counters; ++c)
                    db->AddSample(QStringLiteral("SRV0"), counters[c], minute, 1, Value(d, c, minute));
            }
            // The last day is left out, so it is never archived and the reads meet both forms.
            // After each archive run the clock steps back from 01:00 to 00:00 as the next day's
            // loop starts.
            if (d + 1 < MonthDays) {
                // The hourly run the next morning, the day's file closed.
                clock.Set(QDateTime(first.addDays(d + 1), QTime(1, 0)));
                db->Flush();
                db->ArchiveSet(QStringLiteral("SRV0"), 0);
            }
        }
        clock.Set(QDateTime(Day, QTime(23, 59)));
        db->Flush();
    }
    ~MonthOfTrends()
    {
        ReleaseTrendDB(db);
        CloseAllTrendDBs();
        QDir(folder).removeRecursively();
    }
    // values must hold Minutes entries, since ReadDay gets just its data pointer. The check looks
    // at one entry: day 3 expects 93 + 49 + 100 = 242. The 30 days have different values there, so
    // a buffer still holding another day's data fails it.
    bool Read(int day, std::vector<qint32>& values)
    {
        db->ReadDay(QStringLiteral("SRV0"), counters[7], DayKey(first.addDays(day)), values.data());
        return values[100] == Value(day, 7, 100);
    }

    const QString folder = BenchFolder() + QStringLiteral("/trends-read/");
    const QStringList counters = CounterNames();
    const QDate first = Day.addDays(-(MonthDays - 1));
    SimulatedClock clock;
    TrendDBPtr db;
};

void BM_TrendDBReadMonth(benchmark::State& state)
{
    MonthOfTrends month;
    std::vector<qint32> values(Minutes);
    bool ok = true;
    for (auto _ : state) {
        for (int d = 0; d < MonthDays; ++d) {
            // Read stands before ok so that it runs even after a mismatch; each pass then does the
            // same 30 reads, and the failure is reported after the loop.
            ok = month.Read(d, values) && ok;
            benchmark::DoNotOptimize(values.data());
        }
    }
    if (!ok)
        state.SkipWithError("the values did not read back");
    state.counters["days/s"] = benchmark::Counter(double(state.iterations()) * MonthDays, benchmark::Counter::kIsRate);
}

// Its parts: one archived day, and today from the day file.
void BM_TrendDBReadOneDay(benchmark::State& state)
{
    MonthOfTrends month;
    std::vector<qint32> values(Minutes);
    // The day's index from the registration: 0 is the oldest archived day, 28 is yesterday and 29
    // is today.
    const int day = int(state.range(0));
    for (auto _ : state)
        month.Read(day, values);
}

// The same month in one RRD, filled a day per call (each call maps and
// unmaps the whole file).
class RrdMonth {
public:
    RrdMonth()
    {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        std::vector<QByteArray> definitions;
        std::vector<const char*> args;
        for (int c = 0; c < Counters; ++c)
            definitions.push_back("DS:c" + QByteArray::number(c) + ":GAUGE:120:U:U");
        // 30 x 1440 = 43,200 rows, enough to keep the first day when the last one is written.
        definitions.push_back("RRA:AVERAGE:0.5:1:" + QByteArray::number(MonthDays * Minutes));
        for (const auto& definition : definitions)
            args.push_back(definition.constData());
        ok = rrd_create_r(file.constData(), 60, start - 60, int(args.size()), args.data()) == 0;
        // Each day goes in as one call of 1440 lines. A failed create or update stops the loop and
        // leaves ok false, which callers look at before Fetch.
        for (int d = 0; ok && d < MonthDays; ++d) {
            std::vector<QByteArray> lines;
            std::vector<const char*> updates;
            for (int minute = 0; minute < Minutes; ++minute) {
                QByteArray line = QByteArray::number(qint64(start + time_t(d) * 86400 + minute * 60));
                for (int c = 0; c < Counters; ++c)
                    line += ':' + QByteArray::number(Value(d, c, minute));
                lines.push_back(line);
            }
            for (const auto& line : lines)
                updates.push_back(line.constData());
            ok = rrd_update_r(file.constData(), nullptr, int(updates.size()), updates.data()) == 0;
        }
    }
    ~RrdMonth() { QDir(folder).removeRecursively(); }
    bool Fetch()
    {
        // librrd may change the range and the step it is given, so each call starts from fresh
        // local copies.
        time_t from = start;
        time_t to = start + time_t(MonthDays) * 86400 - 60;
        unsigned long step = 60;
        unsigned long sources = 0;
        char** names = nullptr;
        rrd_value_t* data = nullptr;
        if (rrd_fetch_r(file.constData(), "AVERAGE", &from, &to, &step, &sources, &names, &data) != 0)
            return false;
        benchmark::DoNotOptimize(data);
        // The caller owns what the fetch returns: each name, then the array that held them, then
        // the data.
        for (unsigned long n = 0; n < sources; ++n)
            rrd_freemem(names[n]);
        rrd_freemem(names);
        rrd_freemem(data);
        return true;
    }

    // Members are initialised in the order they are declared: file is built from folder, so folder
    // has to come first.
    const QString folder = BenchFolder() + QStringLiteral("/rrd-read");
    const QByteArray file = QFile::encodeName(folder + QStringLiteral("/SRV0.rrd"));
    const time_t start = DayStart() - time_t(MonthDays - 1) * 86400;
    bool ok = false;
};

void BM_RrdFetchMonth(benchmark::State& state)
{
    RrdMonth month;
    if (!month.ok) {
        state.SkipWithError(rrd_get_error());
        return;
    }
    for (auto _ : state) {
        if (!month.Fetch()) {
            state.SkipWithError(rrd_get_error());
            return;
        }
    }
    state.counters["months/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TrendDBWriteDay)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_RrdWriteDay)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_TrendDBReadMonth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrendDBReadOneDay)->Arg(0)->Arg(3)->Arg(15)->Arg(27)->Arg(28)->Arg(MonthDays - 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RrdFetchMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    {
        std::string error;
        const auto trend = [] { return SamplesInADay() / TrendDBWriteDay(); };
        const auto rrd = [&] {
            const double seconds = RrdWriteDay(error);
            // A failed write returns -1 and counts as 0 samples per second instead of a negative
            // rate.
            return seconds > 0 ? SamplesInADay() / seconds : 0;
        };
        PairedTurns::Judge("write: the trend database's samples per second against librrd's",
                           PairedTurns::Goal::AtLeast, 5, trend, rrd);
        if (!error.empty())
            std::printf("librrd: %s\n", error.c_str());
    }
    {
        // Both months are filled here, before any turn is timed, and removed when the block ends.
        MonthOfTrends trends;
        RrdMonth rrd;
        std::vector<qint32> values(Minutes);
        const auto trendMonth = PairedTurns::WallSeconds([&] {
            for (int d = 0; d < MonthDays; ++d)
                trends.Read(d, values);
        });
        const auto rrdMonth = [&] {
            const auto start = std::chrono::steady_clock::now();
            const bool ok = rrd.ok && rrd.Fetch();
            return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : 0;
        };
        // The sides are seconds here, so lower is better: the trend database may take at most 8 ms
        // where the fetch takes 10.
        PairedTurns::Judge("read: a month from the trend database against librrd's fetch", PairedTurns::Goal::AtMost,
                           0.8, trendMonth, rrdMonth, 21);
    }
    // Runs after the blocks above have closed, so the two month objects have already let go of
    // their folders.
    QDir(BenchFolder()).removeRecursively();
    benchmark::Shutdown();
    return 0;
}
