// The monitor polling many servers: KAL_BENCH_SERVERS servers of the
// simulator (500 by default) in the monitor's list, each checked every
// second with one monitored counter, for KAL_BENCH_SECONDS (60). Reported:
// the monitor's processor time against the wall time (goal below 1.0, less
// than one core), its processor time per server per poll, the late checks
// (a server waiting more than 1.5 s between two checks, measured between
// the ticks the checks noted; goal none), and
// beside it two floors, each judged on turns against windows of the
// monitor's polling: a plain loop making the same client-library requests
// (connection information, one statistics record) for every server, and
// the same requests a poll makes sent over a plain socket to the simulator
// (goal: the monitor's processor time per server poll at most 2 times
// that floor's). KAL_BENCH_SETTLE_SECONDS
// (900) bounds the wait for every server's first login. Beside them: the
// time the first logins took, and the pool as seen every 50 ms (workers,
// those running a check, queued runs and their worst wait).
//
// The monitor core runs in this process (the pool, the list, the servers,
// their collectors and counters, the trend database), so its processor
// time is what getrusage counts here; the simulator runs as its own
// process and is not counted in it, but its own processor time against
// the wall time is reported beside (one thread serves every server).
#include "NwsimLink.h"
#include "PairedTurns.h"
#include "monitor/settings/ConfigStorage.h"
#include "monitor/polling/DefaultCounterList.h"
#include "monitor/polling/KlMonitorList.h"
#include "monitor/jobs/MonitorThreadPool.h"
#include "monitor/polling/ServerConnInfo.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "netware/Connections.h"
#include "netware/NWStatistics.h"
#include "platform/Registry.h"
#include "platform/Ticks.h"
#include "foundation/credentials/KlPassDB.h"
#include "netware/client/SimProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <utility>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The calling thread's processor time: a floor runs on this thread while
// the monitor's workers go on.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The kernel's part of this process's processor time.
double SystemCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

// Processor time of another process of ours (the simulator), from /proc;
// 0 when it cannot be read.
double ProcessCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing bracket: state is field 3,
    // utime and stime are fields 14 and 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

// A server checked each second is late when more than this passes between
// two of its checks.
constexpr qint64 LateGapMs = 1500;

QString ServerName(int i) { return QStringLiteral("NW%1").arg(i, 4, 10, QLatin1Char('0')); }

struct Setup {
    QTemporaryDir dir;
    nwclient::SimProcess sim;
    int servers = 0;
    QString error;
    // The database of the trends folder the list's servers record into.
    TrendDBPtr trendDB;

    bool Start(int count)
    {
        servers = count;
        qputenv("KALMORA_HOME", QFile::encodeName(dir.path()));
        platform::Registry::reopen();
        // The demo with count more servers, beside the demo's seed files.
        const QString share = QStringLiteral(KAL_SHARE_DIR "/nwsim");
        QProcess generate;
        generate.start(QStringLiteral(KAL_NWSIM_PATH),
                       {QStringLiteral("--scenario"), share + QStringLiteral("/demo.json"), QStringLiteral("--generate"),
                        QString::number(count)});
        if (!generate.waitForFinished(60000) || generate.exitCode() != 0)
            return Fail(QStringLiteral("the scenario was not made"));
        const QString scenario = dir.filePath(QStringLiteral("scenario.json"));
        QFile out(scenario);
        if (!out.open(QIODevice::WriteOnly) || out.write(generate.readAllStandardOutput()) < 0)
            return Fail(QStringLiteral("the scenario was not written"));
        out.close();
        // Every seed file the demo names ("demo-*.json") lies beside it.
        const QStringList seeds = QDir(share).entryList({QStringLiteral("demo-*.json")}, QDir::Files);
        for (const QString& seed : seeds)
            QFile::copy(share + QLatin1Char('/') + seed, dir.filePath(seed));
        if (!sim.start(QStringLiteral(KAL_NWSIM_PATH), scenario, dir.filePath(QStringLiteral("nwsim")),
                       {QStringLiteral("--reset")}, 120000))
            return Fail(sim.errorText());
        qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());

        SetPasswordDatabase(std::make_shared<TKlPassDB>(PasswordDatabaseKey()));
        StoreCredentials(QStringLiteral("DEMO_TREE"), QStringLiteral("admin"), QStringLiteral("corp"),
                         QStringLiteral("Kalmora-Admin1"));
        for (int i = 1; i <= count; ++i) {
            auto key = platform::RegistryKey::create(platform::RegRoot::CurrentUser,
                                                     TKlMonitor::ServersKeyPath() + ServerName(i));
            key.writeInteger(QStringLiteral("Id"), i);
            key.writeString(QStringLiteral("Tree"), QStringLiteral("DEMO_TREE"));
            auto trends = key.createSubKey(QStringLiteral("Trends"));
            trends.writeInteger(QStringLiteral("Count"), 1);
            trends.writeString(QStringLiteral("0"), QStringLiteral("Server|% Utilization"));
        }
        const QString trendsFolder = dir.filePath(QStringLiteral("trends/"));
        QDir().mkpath(trendsFolder);
        trendDB = OpenTrendDB(trendsFolder);
        return true;
    }
    bool Fail(const QString& text)
    {
        error = text;
        return false;
    }
};

// The checks the servers noted, seen at each look: how many, and the gaps
// between two checks of one server, measured between the ticks the checks
// themselves noted (so that the looks' own delays, a loaded machine
// oversleeping, add nothing).
class CheckWatch {
public:
    explicit CheckWatch(const std::vector<KlMonitorPtr>& servers) : servers_(servers), lastSeen_(servers.size())
    {
        for (size_t i = 0; i < servers_.size(); ++i)
            lastSeen_[i] = servers_[i]->LastCheckTick();
    }
    void Look()
    {
        for (size_t i = 0; i < servers_.size(); ++i) {
            const quint32 tick = servers_[i]->LastCheckTick();
            if (tick == lastSeen_[i])
                continue;
            const qint64 gap = platform::ticks::elapsedSince(lastSeen_[i], tick);
            lastSeen_[i] = tick;
            ++checks;
            worstGapMs = std::max(worstGapMs, gap);
            if (gap > LateGapMs)
                ++late;
        }
    }
    // A server whose check has not come by the end is late as well.
    void End()
    {
        for (size_t i = 0; i < servers_.size(); ++i) {
            const qint64 waiting = platform::ticks::elapsedSince(lastSeen_[i]);
            worstGapMs = std::max(worstGapMs, waiting);
            if (waiting > LateGapMs)
                ++late;
        }
    }

    qint64 checks = 0, late = 0, worstGapMs = 0;

private:
    const std::vector<KlMonitorPtr>& servers_;
    std::vector<quint32> lastSeen_;
};

// One turn of the monitor at work: its processor time per server poll
// over a few seconds (0 when no check came).
double MonitorCpuPerPoll(const std::vector<KlMonitorPtr>& servers, qint64 windowMs)
{
    CheckWatch watch(servers);
    const double cpuStart = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < windowMs) {
        QThread::msleep(50);
        watch.Look();
    }
    const double cpu = CpuSeconds() - cpuStart;
    return watch.checks > 0 ? cpu / double(watch.checks) : 0;
}

// The client-library floor: the same requests in a plain loop, on this
// thread; its processor time per server poll.
double LibraryCpuPerPoll(const std::vector<ConnRef>& refs, int rounds)
{
    const double start = ThreadCpuSeconds();
    for (int r = 0; r < rounds; ++r)
        for (ConnRef ref : refs) {
            TNWServerConnInfo info;
            ClearServerConnInfo(info);
            info.connection = ref;
            TNWClientConnInfo client;
            ReadServerConnInfo(info, client);
            ConnHandleScope handle(ref);
            QByteArray record;
            if (handle.isOpen())
                NWGetFileServerInfo(handle.handle(), record);
        }
    return (ThreadCpuSeconds() - start) / double(std::max<size_t>(1, size_t(rounds) * refs.size()));
}

// The plain-socket floor: one link of its own to the simulator, a
// connection to every server attached once, then per server poll the
// requests a poll makes, sent bare; its processor time per server poll.
class PlainFloor {
public:
    bool Start(quint16 port, int count)
    {
        using namespace nwsimlink;
        if (!link_.connect(port) || !link_.hello(account()))
            return Fail("no link to the simulator");
        for (int i = 1; i <= count; ++i) {
            std::int32_t code = 0;
            const std::uint32_t ref = link_.callU32(kAttach, Args().name(ServerName(i).toLatin1()).name("admin.corp"), code);
            if (code != 0)
                return Fail("an attach was refused");
            // The user's id, the last four bytes of the item's value.
            Connection connection{ref, 0};
            QByteArray value;
            if (link_.call(kConnInfoByRef, Args().u32(ref).u32(6), &value) == 0 && value.size() >= 4)
                std::memcpy(&connection.userId, value.constData() + value.size() - 4, 4);
            connections_.push_back(connection);
        }
        return true;
    }
    double CpuPerPoll(int rounds)
    {
        const double start = ThreadCpuSeconds();
        for (int r = 0; r < rounds; ++r)
            for (const Connection& connection : connections_)
                if (!Poll(connection))
                    return 0;
        return (ThreadCpuSeconds() - start) / double(std::max<size_t>(1, size_t(rounds) * connections_.size()));
    }
    std::string error;

private:
    struct Connection {
        std::uint32_t ref;
        std::uint32_t userId;
    };

    bool Poll(const Connection& connection)
    {
        using namespace nwsimlink;
        // As a check sends them: the connection's twelve information
        // items; on one handle its address, the tree's context and the
        // user's name; on another the server's information and clock; on a
        // third the statistics groups of the monitored counter.
        const std::uint32_t ref = connection.ref;
        Args items = Args().u32(ref).u32(12);
        for (std::uint32_t item = 1; item <= 12; ++item)
            items.u32(item);
        bool linked = link_.call(kConnInfoItemsByRef, items) != -1;
        linked = linked && OnHandle(ref, [&](std::uint32_t handle) {
            return link_.call(kConnAddress, Args().u32(handle).u32(0)) != -1 &&
                   link_.call(kDirTreeContext, Args().name(PaddedTree())) != -1 &&
                   link_.call(kDirIdToName, Args().u32(handle).u32(connection.userId)) != -1;
        });
        linked = linked && OnHandle(ref, [&](std::uint32_t handle) {
            return link_.call(kServerInformation, Args().u32(handle)) != -1 &&
                   link_.call(kServerDateTime, Args().u32(handle)) != -1;
        });
        return linked && OnHandle(ref, [&](std::uint32_t handle) {
                   return link_.call(kFileServerInfo, Args().u32(handle).u32(0)) != -1 &&
                          link_.call(kCacheInfo, Args().u32(handle).u32(0)) != -1;
               });
    }
    // A handle opened on the connection for the requests, then closed.
    template <typename Requests>
    bool OnHandle(std::uint32_t ref, Requests requests)
    {
        using namespace nwsimlink;
        std::int32_t code = 0;
        const std::uint32_t handle = link_.callU32(kOpenConnByRef, Args().u32(ref).u32(1), code);
        if (code != 0)
            return false;
        const bool linked = requests(handle);
        return link_.call(kCloseConn, Args().u32(handle)) != -1 && linked;
    }
    // The tree's name as the connection's record holds it: 32 characters,
    // padded with '_'.
    static QByteArray PaddedTree() { return QByteArray("DEMO_TREE").leftJustified(32, '_'); }
    bool Fail(const char* text)
    {
        error = text;
        return false;
    }
    nwsimlink::Link link_;
    std::vector<Connection> connections_;
};

void BM_MonitorPoll(benchmark::State& state)
{
    const int count = EnvInt("KAL_BENCH_SERVERS", 500);
    const int seconds = EnvInt("KAL_BENCH_SECONDS", 60);
    Setup setup;
    if (!setup.Start(count)) {
        state.SkipWithError(setup.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const std::shared_ptr<TMonitorThreadPool> pool = MakeMonitorThreadPool(nullptr);
        CreateDefaultCounterList();
        const auto list = std::make_shared<TKlMonitorList>(nullptr, pool);
        list->SetTrendDatabase(setup.trendDB);
        pool->SetEnabled(true);
        pool->SetMonitoringStarted(true);
        list->Load();
        std::vector<KlMonitorPtr> servers;
        for (int i = 1; i <= count; ++i)
            servers.push_back(list->GetServerById(i));

        // Every server logged in before the clock starts.
        QElapsedTimer settle;
        settle.start();
        auto loggedIn = [&] {
            int n = 0;
            for (const KlMonitorPtr& m : servers)
                n += m && IsWorkingState(m->StateValue()) ? 1 : 0;
            return n;
        };
        // The first checks log every server in to its tree, one login of a
        // tree at a time: that takes a while for many servers (reported as
        // the first logins' time).
        const qint64 settleMs = qint64(EnvInt("KAL_BENCH_SETTLE_SECONDS", 900)) * 1000;
        while (loggedIn() < count && settle.elapsed() < settleMs) {
            QThread::msleep(200);
            if (qEnvironmentVariableIsSet("KAL_BENCH_VERBOSE") && settle.elapsed() % 5000 < 200)
                std::printf("%lld s: %d logged in\n", (long long)settle.elapsed() / 1000, loggedIn());
        }
        const double settleSeconds = double(settle.elapsed()) / 1000.0;
        if (loggedIn() < count) {
            std::map<int, int> states;
            for (const KlMonitorPtr& m : servers)
                ++states[m ? m->GetState() : -1];
            for (const auto& [value, n] : states)
                std::printf("state %d: %d servers\n", value, n);
            state.SkipWithError("not every server logged in in time");
            break;
        }

        CheckWatch watch(servers);
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = CpuSeconds();
        const double systemStart = SystemCpuSeconds();
        const qint64 simPid = setup.sim.processId();
        const double simStart = ProcessCpuSeconds(simPid);
        // The pool seen at each look: how long runs wait in its queue, how
        // many workers it has and how many of them run a check.
        qint64 looks = 0, workersSum = 0, busySum = 0, queuedSum = 0;
        int worstQueueWaitMs = 0, mostQueued = 0;
        while (wall.elapsed() < qint64(seconds) * 1000) {
            QThread::msleep(50);
            const TMonitorPoolStatistics poolNow = pool->Statistics();
            ++looks;
            workersSum += poolNow.Total;
            busySum += poolNow.PendingJobs;
            queuedSum += poolNow.WaitingJobs;
            mostQueued = std::max(mostQueued, poolNow.WaitingJobs);
            worstQueueWaitMs = std::max(worstQueueWaitMs, poolNow.MaximumWaitMs);
            watch.Look();
        }
        watch.End();
        const qint64 checks = watch.checks, late = watch.late, worstGapMs = watch.worstGapMs;
        const double cpu = CpuSeconds() - cpuStart;
        const double systemCpu = SystemCpuSeconds() - systemStart;
        const double simCpu = ProcessCpuSeconds(simPid) - simStart;
        const double wallSeconds = double(wall.elapsed()) / 1000.0;

        // The floors, each in turns with windows of the monitor at work.
        std::vector<ConnRef> refs;
        for (const KlMonitorPtr& m : servers)
            refs.push_back(ConnRef(m->GetConnRef()));
        const qint64 turnMs = 5000;
        const auto monitorTurn = [&] { return MonitorCpuPerPoll(servers, turnMs); };
        PairedTurns::Judge("monitor CPU per server poll against the client-library loop",
                           PairedTurns::Goal::AtMost, 2.0, monitorTurn, [&] { return LibraryCpuPerPoll(refs, 3); });
        PlainFloor plain;
        if (plain.Start(setup.sim.port(), count))
            PairedTurns::Judge("monitor CPU per server poll against the plain-socket floor", PairedTurns::Goal::AtMost,
                               2.0, monitorTurn, [&] { return plain.CpuPerPoll(3); });
        else
            std::printf("plain-socket floor: not measured (%s)\n", plain.error.c_str());
        pool->StopAll();
        const double floorPerPoll = LibraryCpuPerPoll(refs, 10);

        const double perPoll = checks ? cpu / double(checks) : 0;
        state.counters["servers"] = count;
        state.counters["checks"] = double(checks);
        state.counters["cpu_per_wall"] = cpu / wallSeconds;
        state.counters["cpu_us_per_server_poll"] = perPoll * 1e6;
        state.counters["late_checks"] = double(late);
        state.counters["worst_gap_ms"] = double(worstGapMs);
        state.counters["floor_cpu_us_per_server_poll"] = floorPerPoll * 1e6;
        state.counters["ratio_to_floor"] = floorPerPoll > 0 ? perPoll / floorPerPoll : 0;
        state.counters["first_logins_s"] = settleSeconds;
        state.counters["worst_queue_wait_ms"] = worstQueueWaitMs;
        state.counters["system_share"] = cpu > 0 ? systemCpu / cpu : 0;
        state.counters["simulator_cpu_per_wall"] = simCpu / wallSeconds;
        std::printf("monitor: %d servers, %.0f s, %lld checks, CPU/wall %.3f (goal < 1.0), %.1f us CPU per server "
                    "poll, %lld late checks (goal 0, worst gap %lld ms); floor %.1f us per server poll; ratio %.2f\n",
                    count, wallSeconds, (long long)checks, cpu / wallSeconds, perPoll * 1e6, (long long)late,
                    (long long)worstGapMs, floorPerPoll * 1e6, floorPerPoll > 0 ? perPoll / floorPerPoll : 0.0);
        const double lookCount = double(std::max<qint64>(looks, 1));
        std::printf("first logins %.1f s; pool: %.1f workers, %.1f running, %.1f queued on average, at most %d "
                    "queued, worst queue wait %d ms\n",
                    settleSeconds, double(workersSum) / lookCount, double(busySum) / lookCount,
                    double(queuedSum) / lookCount, mostQueued, worstQueueWaitMs);
        // A run's average length follows from the runs in progress at each
        // look and the checks made per second.
        const double checksPerSecond = double(checks) / wallSeconds;
        std::printf("kernel share of the monitor's CPU %.0f %%; simulator CPU/wall %.3f; average run %.1f ms\n",
                    cpu > 0 ? systemCpu / cpu * 100.0 : 0.0, simCpu / wallSeconds,
                    checksPerSecond > 0 ? double(busySum) / lookCount / checksPerSecond * 1000.0 : 0.0);

        list->Clear();
        FreeDefaultCounterList();
    }
    TrendDBPtr db = std::exchange(setup.trendDB, nullptr);
    if (db)
        ReleaseTrendDB(db);
    CloseAllTrendDBs();
    SetPasswordDatabase(nullptr);
}

BENCHMARK(BM_MonitorPoll)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
