// Servers put under the real klmon's watch: KAL_BENCH_SERVERS servers of the
// simulator (500 by default, the demo's scenario with that many more,
// publishing its XML files as the demo does), half added by
// kal_monitor_setup and half through the client services (class 1536),
// in a home of the benchmark's own. Reported: the time of each half and of
// all, against the goal of 60 s for all, and how many were refused.
#include "foundation/MonitorConnection.h"
#include "foundation/MonitorInstance.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "platform/Process.h"
#include "netware/client/SimProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

namespace {

// The goal is only printed beside the measured time; missing it neither fails the benchmark nor
// changes the exit code.
constexpr double GoalSeconds = 60;

// Falls back when the variable is unset, not a whole number, zero or negative, so the callers get
// a positive count as long as the fallback is one.
int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

// Four digits are a minimum width: 7 gives NW0007, 500 gives NW0500, and 10000 would give NW10000.
QString ServerName(int i) { return QStringLiteral("NW%1").arg(i, 4, 10, QLatin1Char('0')); }

// The demo with count more servers, beside the demo's seed files; the
// scenario's path, empty when it was not made.
QString MakeScenario(const QTemporaryDir& dir, int count)
{
    const QString share = QStringLiteral(KAL_SHARE_DIR "/nwsim");
    QProcess generate;
    generate.start(QStringLiteral(KAL_NWSIM_PATH), {QStringLiteral("--scenario"), share + QStringLiteral("/demo.json"),
                                                    QStringLiteral("--generate"), QString::number(count)});
    // Waits up to two minutes; the generator's standard output is the scenario itself, collected
    // by QProcess until it is read below.
    if (!generate.waitForFinished(120000) || generate.exitCode() != 0)
        return {};
    const QString path = dir.filePath(QStringLiteral("scenario.json"));
    QFile out(path);
    // An empty output counts as a failure too, since a write of 0 bytes is refused here along with
    // an error.
    if (!out.open(QIODevice::WriteOnly) || out.write(generate.readAllStandardOutput()) <= 0)
        return {};
    for (const QString& seed : QDir(share).entryList({QStringLiteral("demo-*.json")}, QDir::Files))
        QFile::copy(share + QLatin1Char('/') + seed, dir.filePath(seed));
    return path;
}

void StopMonitor()
{
    // The check for a positive number matters: kill() with pid 0 would signal this process's own
    // group, and with -1 every process it may signal.
    const qint64 pid = RunningMonitorPid();
    if (pid <= 0)
        return;
    ::kill(pid_t(pid), SIGTERM);
    // SIGTERM gives the monitor 15 seconds to end by itself before it is killed outright.
    if (!platform::process::waitForExit(pid, 15000))
        ::kill(pid_t(pid), SIGKILL);
}

void BM_MonitorAdd(benchmark::State& state)
{
    const int count = EnvInt("KAL_BENCH_SERVERS", 500);
    QTemporaryDir dir;
    // Must come before the simulator and the monitor start, because child processes inherit the
    // environment as it stands then. Each variable gets a folder of its own, open to the owner
    // only, as the XDG rules demand of the runtime directory.
    for (const char* name : {"KALMORA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = dir.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(folder));
    }
    const QString scenario = MakeScenario(dir, count);
    nwclient::SimProcess sim;
    if (scenario.isEmpty() ||
        !sim.start(QStringLiteral(KAL_NWSIM_PATH), scenario, dir.filePath(QStringLiteral("nwsim")),
                   {QStringLiteral("--reset"), QStringLiteral("--portal"), QStringLiteral("--xml-files")}, 300000)) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    // The endpoint is known only once the simulator runs, and it has to be in the environment
    // before the monitor and kal_monitor_setup are started.
    qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
    for (auto _ : state) {
        std::shared_ptr<IRemoteClientEx> client;
        std::shared_ptr<TRemoteKlClient> services;
        if (!ConnectMonitorClient(client, services, {}, QFileInfo(QStringLiteral(KAL_KLMON_PATH)).absolutePath())) {
            state.SkipWithError("klmon did not start");
            break;
        }
        // With an odd count the services take the extra server: 501 gives 250 to the setup program
        // and 251 to the services.
        const int half = count / 2;
        QStringList first;
        for (int i = 1; i <= half; ++i)
            first << ServerName(i);
        // Started after the connection is made, so the time klmon needs to come up is not counted.
        QElapsedTimer all;
        all.start();
        QProcess setup;
        setup.start(QStringLiteral(KAL_MONITOR_SETUP_PATH), QStringList{"DEMO_TREE", "admin.corp"} + first);
        setup.write("Kalmora-Admin1\n");
        // Closing the channel gives the program end of file after its one line of input, so it
        // cannot wait for more.
        setup.closeWriteChannel();
        setup.waitForFinished(-1);
        const double setupSeconds = double(all.elapsed()) / 1000.0;
        // Refusals are counted from the program's error output, one for each line that contains ":
        // not added".
        const int setupRefused =
            int(QString::fromLocal8Bit(setup.readAllStandardError()).split(QLatin1Char('\n')).filter(QStringLiteral(": not added")).size());
        // Times the services' half alone, while the first timer runs on to cover both halves.
        QElapsedTimer second;
        second.start();
        int servicesRefused = 0;
        // Continues where the setup list ended, 251 to 500 by default, so no server is asked for
        // twice.
        for (int i = half + 1; i <= count; ++i) {
            IKlMonitorPtr monitor;
            if (!services->FindOrAddServer(QStringLiteral("DEMO_TREE"), ServerName(i), monitor, true))
                ++servicesRefused;
        }
        const double servicesSeconds = double(second.elapsed()) / 1000.0;
        const double allSeconds = double(all.elapsed()) / 1000.0;
        std::printf("%d servers: kal_monitor_setup %d in %.1f s (%d refused), class 1536 %d in %.1f s (%d refused); "
                    "all %.1f s against the goal of %.0f s\n",
                    count, half, setupSeconds, setupRefused, count - half, servicesSeconds, servicesRefused, allSeconds,
                    GoalSeconds);
        state.counters["seconds"] = allSeconds;
        state.counters["refused"] = setupRefused + servicesRefused;
        // Both references are let go while the monitor still runs, before it is told to end.
        services.reset();
        client.reset();
        StopMonitor();
    }
    sim.stop();
}

// Real time is reported because the work is done largely in other processes, whose CPU time would
// not show in this one's.
BENCHMARK(BM_MonitorAdd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
