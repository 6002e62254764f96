// The server simulator with 500 servers, each like the demo's FS1, side by
// side in one run: the start from saved state, the latency of an attach, a
// hello and a console SET (p50/p99 in microseconds), the server-statistics
// throughput of 8 clients alone and while a ninth attaches and detaches
// all the time, and the resident memory next to the state on disk.
//
// The simulator runs as the real program (bin/nwsim) on loopback; the
// clients speak its wire with plain sockets. The throughput kept under
// churn is judged at the end on turns of the two windows.
#include "NwsimLink.h"
#include "PairedTurns.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

// Builds a scenario from the demo, runs the simulator on it as a child process and times requests
// sent to its port. One Simulator object, made at first use, seeds its data folder with a reset
// start and stops again; later starts reuse that folder. The start benchmark starts and stops the
// child itself, so it must come before the first running() call, which starts the child once and
// leaves it up for what follows. The latency and throughput code opens its own links to that port.
// The child ends when the static object is destroyed at exit.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Sizes the scenario and bounds the random server picks. statisticsRate() attaches to servers up
// to FS421, so a value below 421 would leave some of its clients without a server.
constexpr int kServers = 500;

using namespace nwsimlink;

// A file that cannot be read or parsed gives an empty object, so callers then see missing keys,
// not an error.
QJsonObject readJson(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

// 500 copies of the demo's FS1 (named FS1 to FS500) with its files inline.
QByteArray scenarioOf500()
{
    QJsonObject demo = readJson(QStringLiteral(KAL_NWSIM_SCENARIO));
    // The demo names its seed files relative to its own folder; the first one holds, under "FS1",
    // the files keyed by volume name.
    QJsonObject files = readJson(QFileInfo(QStringLiteral(KAL_NWSIM_SCENARIO)).absolutePath() +
                                 QStringLiteral("/") + demo.value("seedFiles").toArray().first().toString())
                            .value("FS1")
                            .toObject();
    QJsonObject fs1;
    for (const QJsonValue& s : demo.value("servers").toArray())
        if (s.toObject().value("name").toString() == "FS1")
            fs1 = s.toObject();
    QJsonArray volumes;
    for (const QJsonValue& v : fs1.value("volumes").toArray()) {
        QJsonObject vo = v.toObject();
        // The files go into the volume itself because the scenario written below has no
        // "seedFiles" entry to find them by.
        if (files.contains(vo.value("name").toString()))
            vo.insert("files", files.value(vo.value("name").toString()));
        volumes << vo;
    }
    fs1.insert("volumes", volumes);
    QJsonArray servers;
    for (int i = 1; i <= kServers; ++i) {
        QJsonObject s = fs1;
        s.insert("name", QStringLiteral("FS%1").arg(i));
        s.insert("address", QStringLiteral("127.1.%1.%2").arg(i / 250).arg(i % 250 + 1));
        servers << s;
    }
    QJsonObject workstation = demo.value("workstation").toObject();
    // Replaces the demo's connection list, since of the demo's servers only the copies of FS1 are
    // carried over.
    workstation.insert("connections", QJsonArray{QJsonObject{{"server", "FS1"}, {"user", "admin.corp"}}});
    QJsonObject scenario{{"trees", demo.value("trees")}, {"servers", servers}, {"workstation", workstation}};
    return QJsonDocument(scenario).toJson(QJsonDocument::Compact);
}

// Sums file sizes through all subfolders. With names in only, just files of exactly those names
// count, wherever they lie; an empty list counts every file.
qint64 folderBytes(const QString& folder, const QStringList& only = {})
{
    qint64 total = 0;
    // Qt leaves hidden and system files out unless asked, which would make the total too small.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (only.isEmpty() || only.contains(it.fileName()))
            total += it.fileInfo().size();
    }
    return total;
}

// The simulator program on a data folder.
class Simulator {
public:
    // Writes the scenario, then does the one start with --reset, which seeds the data folder the
    // later starts load from. The simulator is stopped again at the end, so a new object has no
    // process running.
    Simulator()
    {
        scenario_ = dir_.filePath("scenario500.json");
        QFile f(scenario_);
        f.open(QIODevice::WriteOnly);
        f.write(scenarioOf500());
        f.close();
        data_ = dir_.filePath("data");
        auto t0 = Clock::now();
        start(true);
        freshStartSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        stop();
    }
    // Runs before the members are destroyed, so the process has ended by the time dir_ removes the
    // folder it works in.
    ~Simulator() { stop(); }

    // Seconds until the port is there; 0 on failure.
    double start(bool reset)
    {
        QString portFile = dir_.filePath("port");
        // The wait below ends as soon as this file exists, so one left by an earlier start would
        // end it at once with the old port.
        QFile::remove(portFile);
        QList<QByteArray> args{KAL_NWSIM_PATH, "--scenario", scenario_.toLocal8Bit(), "--data", data_.toLocal8Bit(),
                               "--port", "0", "--port-file", portFile.toLocal8Bit()};
        if (reset)
            args << "--reset";
        if (testControl())
            args << "--test-control";
        // argv only points into the byte arrays of args, so args must stay alive and unchanged
        // until the spawn; the closing null marks the end of the list.
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Taken after the arguments are built, so the --help probe that testControl() makes at its
        // first call is not in the returned time.
        auto t0 = Clock::now();
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return 0;
        // Seeding the 500 servers' files takes minutes on a busy machine.
        while (!QFileInfo::exists(portFile)) {
            // With WNOHANG the call returns 0 while the child runs and its pid once it has exited.
            // That also reaps it, so pid_ is cleared to keep stop() from signalling a pid that may
            // by then belong to another process.
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = 0;
                return 0;
            }
            if (Clock::now() - t0 > std::chrono::seconds(600)) {
                stop(); // never left running on the data folder
                return 0;
            }
            // The pause sets how finely a start is timed: the port file is noticed up to about one
            // pause late.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        QFile f(portFile);
        f.open(QIODevice::ReadOnly);
        port = quint16(f.readLine().trimmed().toUInt());
        return seconds;
    }
    // Does nothing when no process is held, so it may be called repeatedly.
    void stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            // Waits for the real end of the process, so that a following start never shares the
            // data folder with the old one.
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }
    // Reads the VmRSS line, whose number is in kB: "VmRSS: 2048 kB" gives 2048 * 1024 = 2097152
    // bytes. Without such a line the result is 0.
    qint64 residentBytes() const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(pid_));
        f.open(QIODevice::ReadOnly);
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        return 0;
    }
    // The write-ahead log is counted too, as it can hold changes not yet moved into the database
    // file.
    qint64 stateBytes() const { return folderBytes(data_, {"state.db", "state.db-wal"}); }
    qint64 dataBytes() const { return folderBytes(data_); }

    quint16 port = 0;
    double freshStartSeconds = 0;

private:
    // Whether this build gates the test roles behind --test-control.
    static bool testControl()
    {
        // Asked of the program only once, by looking for the option in its --help text; a help
        // call that fails counts as not having it. The shell is needed for the redirection into
        // the file.
        static const bool gated = [] {
            QTemporaryDir probe;
            QString out = probe.filePath("help");
            QByteArray cmd = QByteArray(KAL_NWSIM_PATH) + " --help > " + out.toLocal8Bit() + " 2>&1";
            if (std::system(cmd.constData()) != 0)
                return false;
            QFile f(out);
            f.open(QIODevice::ReadOnly);
            return f.readAll().contains("--test-control");
        }();
        return gated;
    }

    QTemporaryDir dir_;
    QString scenario_, data_;
    pid_t pid_ = 0;
};

Simulator& simulator()
{
    // Built at the first call, so the seeding is paid for only when something needs the simulator.
    static Simulator sim;
    return sim;
}

// The simulator started from its saved state, shared by the latency and
// throughput benchmarks.
Simulator& running()
{
    // The initializer runs once only: a simulator stopped later is not started again here.
    static bool started = [] { return simulator().start(false) > 0; }();
    (void)started;
    return simulator();
}

// Sorts the caller's samples in place and reads the percentiles by position.
void report(benchmark::State& state, std::vector<double>& micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    // With 2000 samples p50 is the element at index 1000 and p99 the one at 1980; the bound keeps
    // a q near 1 inside the vector.
    auto at = [&](double q) { return micros[std::min(micros.size() - 1, size_t(q * double(micros.size())))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

void BM_StartFromSavedState(benchmark::State& state)
{
    Simulator& sim = simulator();
    sim.stop();
    for (auto _ : state) {
        double seconds = sim.start(false);
        if (seconds <= 0) {
            state.SkipWithError("the simulator did not start");
            return;
        }
        // Only the time start() measured counts as the iteration, so the stop that follows is left
        // out of it.
        state.SetIterationTime(seconds);
        sim.stop();
    }
    state.counters["fresh_start_s"] = sim.freshStartSeconds;
}
BENCHMARK(BM_StartFromSavedState)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Times each call from start to return, including whatever the callable does to build its
// arguments. A false result ends the benchmark as skipped, without percentiles.
template <typename Call>
void latency(benchmark::State& state, Call call)
{
    std::vector<double> micros;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!call()) {
            state.SkipWithError("a request failed");
            return;
        }
        double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    report(state, micros);
}

void BM_Attach(benchmark::State& state)
{
    Link link;
    if (!link.connect(running().port) || !link.hello(account())) {
        state.SkipWithError("no link");
        return;
    }
    // The fixed seed gives the same sequence of servers in every run.
    std::mt19937 random(1);
    std::vector<std::uint32_t> refs;
    latency(state, [&] {
        std::int32_t code = 0;
        QByteArray server = "FS" + QByteArray::number(int(random() % kServers) + 1);
        refs.push_back(link.callU32(kAttach, Args().name(server).name(""), code));
        return code == 0;
    });
    std::int32_t code = 0;
    // Detaching waits until the timing is over, so the connections pile up during the run: the
    // last attach is made with 1999 others held.
    for (std::uint32_t ref : refs)
        link.callU32(kDetach, Args().u32(ref), code);
}
BENCHMARK(BM_Attach)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Hello(benchmark::State& state)
{
    quint16 port = running().port;
    std::vector<double> micros;
    for (auto _ : state) {
        // Each hello needs a fresh link. The connect lies before t0 and so outside the sample,
        // which latency() could not do, as it times the whole call.
        Link link;
        if (!link.connect(port)) {
            state.SkipWithError("no link");
            return;
        }
        auto t0 = Clock::now();
        if (!link.hello(account())) {
            state.SkipWithError("hello refused");
            return;
        }
        double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    report(state, micros);
}
BENCHMARK(BM_Hello)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ConsoleSet(benchmark::State& state)
{
    Link link;
    if (!link.connect(running().port) || !link.hello(account())) {
        state.SkipWithError("no link");
        return;
    }
    std::mt19937 random(2);
    latency(state, [&] {
        QByteArray server = "FS" + QByteArray::number(int(random() % kServers) + 1);
        // Values run from 100 to 4099.
        QByteArray command = "SET Maximum Packet Receive Buffers = " + QByteArray::number(int(random() % 4000) + 100);
        return link.call(kConsoleCommand, Args().name(server).name(command)) == 0;
    });
}
BENCHMARK(BM_ConsoleSet)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Statistics requests per second of 8 clients over the window, with or
// without a ninth client attaching (and detaching, where the simulator
// has that role) without a pause.
double statisticsRate(quint16 port, bool withChurn, std::chrono::milliseconds window, bool& detaches)
{
    constexpr int clients = 8;
    std::atomic<bool> stop{false};
    std::atomic<long> requests{0};
    // Clients send requests from the moment all are ready, but only replies that arrive while this
    // is set are counted, which keeps the warm-up out of the rate.
    std::atomic<bool> counting{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            Link link;
            std::int32_t code = 0;
            if (!link.connect(port) || !link.hello(account())) {
                // A client that fails still reports ready; otherwise the other clients and the
                // caller would spin for ever. It adds no requests to the rate.
                ++ready;
                return;
            }
            // Spreads the clients over separate servers: FS1, FS61 and so on to FS421.
            QByteArray server = "FS" + QByteArray::number(i * 60 + 1);
            std::uint32_t ref = link.callU32(kAttach, Args().name(server).name("admin.corp"), code);
            std::uint32_t handle = link.callU32(kOpenConnByRef, Args().u32(ref).u32(1), code);
            ++ready;
            while (ready < clients)
                std::this_thread::yield();
            while (!stop && link.call(kServerStatistics, Args().u32(handle)) == 0)
                if (counting.load(std::memory_order_relaxed))
                    requests.fetch_add(1, std::memory_order_relaxed);
            link.callU32(kDetach, Args().u32(ref), code);
        });
    while (ready < clients)
        std::this_thread::yield();
    std::thread churn;
    if (withChurn)
        churn = std::thread([&] {
            Link link;
            if (!link.connect(port) || !link.hello(account()))
                return;
            std::mt19937 random(3);
            while (!stop) {
                std::int32_t code = 0;
                QByteArray server = "FS" + QByteArray::number(int(random() % kServers) + 1);
                std::uint32_t ref = link.callU32(kAttach, Args().name(server).name(""), code);
                if (code != 0)
                    break;
                link.callU32(kDetach, Args().u32(ref), code);
                // Tells whether the simulator knows the detach request, from the latest reply. It
                // writes to the caller's variable, which is to be read only after the join below.
                detaches = code != kUnknownRequest;
            }
        });
    // A moment for the churn to run before counting starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto t0 = Clock::now();
    counting = true;
    std::this_thread::sleep_for(window);
    counting = false;
    // Divides by the measured time, not the nominal window, because a sleep can last longer than
    // asked.
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    long counted = requests;
    stop = true;
    // The threads hold references to this function's locals, so all must be joined before it
    // returns.
    for (std::thread& t : threads)
        t.join();
    if (churn.joinable())
        churn.join();
    return double(counted) / seconds;
}

void BM_StatisticsUnderAttachChurn(benchmark::State& state)
{
    quint16 port = running().port;
    double alone = 0, churned = 0;
    bool detaches = false;
    for (auto _ : state) {
        alone = statisticsRate(port, false, std::chrono::milliseconds(2000), detaches);
        churned = statisticsRate(port, true, std::chrono::milliseconds(2000), detaches);
    }
    state.counters["alone_per_s"] = alone;
    state.counters["with_churn_per_s"] = churned;
    // The share of throughput kept: 9000 per second under churn against 10000 alone gives 0.9.
    state.counters["kept_ratio"] = alone > 0 ? churned / alone : 0;
    state.counters["churn_detaches"] = detaches ? 1 : 0;
}
BENCHMARK(BM_StatisticsUnderAttachChurn)->Iterations(1)->Unit(benchmark::kMillisecond);

// Registered last, so in a full run the figure includes what the simulator still holds from the
// earlier benchmarks.
void BM_ResidentMemory(benchmark::State& state)
{
    Simulator& sim = running();
    for (auto _ : state)
        benchmark::DoNotOptimize(sim.residentBytes());
    double rss = double(sim.residentBytes());
    state.counters["rss_MiB"] = rss / (1 << 20);
    state.counters["state_MiB"] = double(sim.stateBytes()) / (1 << 20);
    state.counters["data_folder_MiB"] = double(sim.dataBytes()) / (1 << 20);
    // The lower bound of 1 avoids a division by zero when no state file is found.
    state.counters["rss_per_state"] = rss / double(std::max<qint64>(1, sim.stateBytes()));
    state.counters["rss_per_data_folder"] = rss / double(std::max<qint64>(1, sim.dataBytes()));
}
BENCHMARK(BM_ResidentMemory)->Iterations(1);

void JudgeChurn()
{
    const quint16 port = running().port;
    bool detaches = false;
    const auto window = std::chrono::milliseconds(2000);
    // The order of the two callables matters: the churned rate is judged against the one alone, so
    // 9000 against 10000 meets the goal and 7000 does not.
    PairedTurns::Judge("statistics throughput under attach churn against alone", PairedTurns::Goal::AtLeast, 0.8,
                       [&] { return statisticsRate(port, true, window, detaches); },
                       [&] { return statisticsRate(port, false, window, detaches); });
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // This call starts the simulator even when a filter left out every benchmark that uses it.
    if (running().port != 0)
        JudgeChurn();
    benchmark::Shutdown();
    return 0;
}
