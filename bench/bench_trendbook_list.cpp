// Trendbook with long lists of trends: the main window (offscreen, shown)
// against the monitor's local server in this process, over a trend
// database whose counters each carry a morning of today. Three ways to
// many trends, each for 100, 1,000 and 3,000 of them: loading a counter
// list (".tvc"), adding them (as the wizard's OK does for one server and
// many counters), and opening another saved view with them loaded. The
// time is the process's processor time (the local server's threads
// included). Goal: 3,000 trends within 2 s of processor time.
#include "foundation/KlMonClient.h"
#include "foundation/RemoteClient.h"
#include "foundation/ServerPort.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "monitor/trenddb/TrendTime.h"
#include "trendcommon/TrendQuery.h"
#include "trendviewer/CounterListFile.h"
#include "trendviewer/MainTrendbook.h"
#include "trendviewer/TrendChartManager.h"
#include "trendviewer/TrendSeriesDataSource.h"
#include "trendviewer/TrendbookFrame.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Also the number of counters given samples in the database, so a larger benchmark argument would
// ask for counters that have no data.
constexpr int MostTrends = 3000;
const QString Set = QStringLiteral("FS1");

QString BenchFolder() { return QStringLiteral(KAL_BENCH_TEMP_DIR); }

// Distinct for each i, 100 counters to an object: 100 gives "Object 1|Counter 0" and 2999 gives
// "Object 29|Counter 99". The samples, the list files and BM_AddTrends must all use this form, or
// the trends would name counters without samples.
QString CounterName(int i) { return QStringLiteral("Object %1|Counter %2").arg(i / 100).arg(i % 100); }

// The database, its local server, and the window started against them.
class ServedTrendbook {
public:
    // The samples are flushed before the server starts, and the window is set up last, once the
    // server, the clock and the script are in place. A failure only clears ok; the window is still
    // made, so the destructor and Ready work either way.
    ServedTrendbook()
    {
        const QString trends = BenchFolder() + QStringLiteral("/trends/");
        server->SetTrendsFolder(trends);
        db = OpenTrendDB(trends);
        const QDate today = QDate::currentDate();
        // The date is captured once, so the clock stays on the day the samples were written even
        // when the run passes midnight.
        SetTrendClock([today] { return QDateTime(today, QTime(23, 59)); });
        for (int i = 0; i < MostTrends; ++i)
            db->AddSample(Set, CounterName(i), 6 * 60, 6 * 60, (i * 7) % 100);
        db->Flush();
        WriteServerPort(KlMonServerPortKey, 0);
        ok = server->Start();
        // A stand-in "klmon" that ends at once: the window finds the
        // monitor started and connects to the server above.
        QDir().mkpath(BenchFolder() + QStringLiteral("/programs"));
        QFile script(BenchFolder() + QStringLiteral("/programs/klmon"));
        ok = ok && script.open(QIODevice::WriteOnly) && script.write("#!/bin/sh\nexit 0\n") > 0;
        // Closed before the window can run it: Linux refuses to execute a file that is still open
        // for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        window = std::make_unique<TMainTrendbook>();
        window->SetMonitorFolder(BenchFolder() + QStringLiteral("/programs"));
        window->SetHistoryFile(QStringLiteral(KAL_SOURCE_DIR "/share/history.xml"));
        // Keeps the latest error text for Check. Nothing here clears it, so one error also fails
        // the benchmarks that are checked later.
        window->ShowError = [this](const QString& text) { error = text; };
        window->resize(1000, 750);
        window->show();
        window->InitTrendViewer();
        ok = ok && window->Initialized();
        window->ViewBox()->setCurrentText(QStringLiteral("Day"));
        QCoreApplication::processEvents();
    }
    ~ServedTrendbook()
    {
        // The window goes first because it is a client of the server, and the server stops before
        // the database it reads is released.
        window.reset();
        server->Stop();
        ReleaseTrendDB(db);
        CloseAllTrendDBs();
        SetTrendClock({});
    }
    // A counter list of the first n counters.
    QString ListFile(int n)
    {
        TCounterList list;
        list.rangeType = QStringLiteral("Day");
        list.value = PeriodValueText(QDate::currentDate().startOfDay());
        // One series per counter, each in a colour of its own: 0x000080 for the first, 0x000C37
        // for counter 2999.
        for (int i = 0; i < n; ++i)
            list.counters.push_back({CounterName(i), Set, {{FunctionName(0), true, TColor(0x000080 + i)}}});
        const QString path = BenchFolder() + QStringLiteral("/list-%1.tvc").arg(n);
        WriteCounterList(path, list);
        return path;
    }
    int Trends() const { return window->Frame()->Manager()->TrendCount(); }

    std::shared_ptr<TKlMonServer> server = std::make_shared<TKlMonServer>();
    TrendDBPtr db;
    std::unique_ptr<TMainTrendbook> window;
    QString error;
    bool ok = false;
};

// Made on first use, ended before the application.
std::unique_ptr<ServedTrendbook> viewer;

// The first call must come after main has made the QApplication, since it creates widgets. All
// benchmarks share the one window, so each starts with the trends the one before left in it.
ServedTrendbook& Viewer()
{
    if (!viewer)
        viewer = std::make_unique<ServedTrendbook>();
    return *viewer;
}

// Processor seconds per iteration by full benchmark name, filled by Recorder during the runs and
// read by main afterwards.
std::map<std::string, double> seconds;

// Called ahead of the timed loop, so the cost of building the viewer on first use is in no
// measurement.
bool Ready(benchmark::State& state)
{
    if (!Viewer().ok)
        state.SkipWithError("the viewer did not start against the local server");
    return Viewer().ok;
}

// Both counts must equal n. BM_LoadCounterList loads the same list twice, so a load that appended
// instead of replacing would leave 2n trends and fail here.
void Check(benchmark::State& state, int n)
{
    QCoreApplication::processEvents();
    if (!Viewer().error.isEmpty())
        state.SkipWithError(qPrintable(Viewer().error));
    else if (Viewer().Trends() != n || Viewer().window->Frame()->FieldCount() != n)
        state.SkipWithError("not every trend was shown");
    state.counters["trends"] = n;
}

void BM_LoadCounterList(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const int n = int(state.range(0));
    const QString path = Viewer().ListFile(n);
    for (auto _ : state) {
        Viewer().window->LoadCounterList(path);
        // Inside the timed loop, so work the window posts to the event loop, such as repainting,
        // is counted too.
        QCoreApplication::processEvents();
    }
    Check(state, n);
}

void BM_AddTrends(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const int n = int(state.range(0));
    QStringList counters;
    for (int i = 0; i < n; ++i)
        counters << CounterName(i);
    for (auto _ : state) {
        // Emptying the window is not timed. Its events are processed before the timer resumes, or
        // their cost would fall on the adding.
        state.PauseTiming();
        Viewer().window->DataSource()->RemoveAllTrends();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        Viewer().window->AddTrends({Set}, counters);
        QCoreApplication::processEvents();
    }
    Check(state, n);
}

void BM_OpenView(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const int n = int(state.range(0));
    // A known starting view, so that the first switch to "Week" is a real change; a combo box set
    // to the text it already shows signals nothing.
    Viewer().window->ViewBox()->setCurrentText(QStringLiteral("Day"));
    Viewer().window->LoadCounterList(Viewer().ListFile(n));
    QCoreApplication::processEvents();
    // Flipped after each pass so that every iteration changes the view: of the two, the first
    // opens "Week" and the second "Day".
    bool week = true;
    for (auto _ : state) {
        Viewer().window->ViewBox()->setCurrentText(week ? QStringLiteral("Week") : QStringLiteral("Day"));
        QCoreApplication::processEvents();
        week = !week;
    }
    Check(state, n);
}

class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Failed runs are left out, so main prints no time for them. The adjusted time is per
        // iteration in the benchmark's unit: 3 s over two iterations is stored as 1.5.
        for (const Run& run : runs)
            if (!run.error_occurred)
                seconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

// The iteration count and the process time setting become part of the benchmark's name, which main
// looks up; changing either here without changing the lookup drops the summary line silently.
BENCHMARK(BM_LoadCounterList)->Arg(100)->Arg(1000)->Arg(MostTrends)->Iterations(2)->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_AddTrends)->Arg(100)->Arg(1000)->Arg(MostTrends)->Iterations(2)->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_OpenView)->Arg(100)->Arg(1000)->Arg(MostTrends)->Iterations(2)->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    // The bench's own home: the window's state and the registry stay here.
    const QByteArray home = QByteArray(KAL_BENCH_TEMP_DIR) + "/home";
    QDir(QString::fromUtf8(home)).removeRecursively();
    QDir().mkpath(QString::fromUtf8(home));
    // The environment is set before the QApplication is made, because Qt picks its platform plugin
    // at construction.
    qputenv("KALMORA_HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/config");
    qputenv("XDG_DATA_HOME", home + "/data");
    qputenv("XDG_RUNTIME_DIR", home + "/runtime");
    QDir().mkpath(QString::fromUtf8(home + "/runtime"));
    // Qt expects the runtime directory to be accessible to its owner only.
    QFile::setPermissions(QString::fromUtf8(home + "/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    for (const char* name : {"BM_LoadCounterList", "BM_AddTrends", "BM_OpenView"}) {
        // The full name as the library builds it, for example
        // "BM_AddTrends/3000/iterations:2/process_time". A benchmark that was filtered out or
        // failed has no entry and is passed over.
        const auto found = seconds.find(std::string(name) + "/" + std::to_string(MostTrends)
                                        + "/iterations:2/process_time");
        if (found != seconds.end())
            std::printf("%s, %d trends: %.2f s of processor time (goal: within 2 s)\n", name, MostTrends,
                        found->second);
    }
    benchmark::Shutdown();
    // Left to static destruction, the window would outlive app, which is local to main, and
    // widgets must not outlive their QApplication.
    viewer.reset();
    QDir(QString::fromUtf8(home)).removeRecursively();
    return 0;
}
