// Loading one folder of 100,000 files from the simulator: a plain walk of
// the client library's entry scan (mask 0x18D) as the reference, then the
// file list thread by the client library and by the agent. Prints each
// road's time against the walk (goal: at most 1.2 times, judged on turns
// of the road and the walk) and when the first screen (40 rows) reached
// the update callback (goal: before the walk has ended).
//   KAL_BENCH_FILES: the number of files (default 100000).
#include "PairedTurns.h"
#include "netware/ConnHandleScope.h"
#include "netware/filescore/FileList.h"
#include "netware/Volumes.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/FileAgentControl.h"
#include "netware/client/SimProcess.h"
#include "netware/client/VolumeEntries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

int fileCount()
{
    bool ok = false;
    int n = qEnvironmentVariableIntValue("KAL_BENCH_FILES", &ok);
    return ok && n > 0 ? n : 100000;
}

struct Bench {
    QTemporaryDir dir;
    nwclient::SimProcess sim;
    ConnRef ref = 0;
    bool ready = false;

    Bench()
    {
        if (!sim.start(KAL_NWSIM_PATH, KAL_NWSIM_SCENARIO, dir.filePath("data"), {"--reset"}))
            return;
        qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
        // The bench folder, made by the simulator's tree generator.
        std::uint32_t entries = 0;
        if (nwclient::SimGenerateTree(QStringLiteral("FS1"), QStringLiteral("DATA"), QStringLiteral("BENCH100K"),
                                      std::uint32_t(fileCount()), 0, 0, 0, entries) != 0)
            return;
        ref = FindConnRefByServer(QStringLiteral("FS1"), true);
        ready = ref != 0;
        // The simulator gives new entries their metadata at the first
        // listing: one walk before the timed ones.
        walk();
    }

    int walk() const
    {
        ConnHandleScope scope(ref);
        std::uint8_t dh = AllocDirHandleEx(scope.handle(), QStringLiteral("DATA:BENCH100K"));
        DirHandleScope hold(scope.handle(), dh);
        std::uint32_t sequence = 0xFFFFFFFFu;
        int n = 0;
        for (;;) {
            nwclient::EntryInfoRecord info;
            std::memset(&info, 0, sizeof info);
            if (nwclient::ScanNSEntryInfo(scope.handle(), dh, 4, 6, sequence, QStringLiteral("*"), 0x18D, info) != 0)
                break;
            ++n;
        }
        return n;
    }
};

Bench& bench()
{
    static Bench b;
    return b;
}

double walkSeconds = 0;

void Walk(benchmark::State& state)
{
    if (!bench().ready) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        int n = bench().walk();
        walkSeconds = t.elapsed() / 1000.0;
        state.counters["entries"] = n;
    }
}

struct RoadRun {
    double seconds = 0;
    double firstScreen = -1; // when 40 rows had reached the update callback
    int entries = 0;
};

RoadRun LoadByRoad(bool agent)
{
    nwswitches::RP_DirScan = agent;
    RoadRun run;
    QElapsedTimer t;
    t.start();
    auto thread = TExThread::Create<filelist::TFileListThread>();
    thread->SetOnUpdate([&](filelist::TFileListThread& th) {
        run.entries += int(th.Cache().TakeNew().entries.size());
        // A screen of the list holds 40 rows.
        if (run.firstScreen < 0 && run.entries >= 40)
            run.firstScreen = t.elapsed() / 1000.0;
    });
    thread->Start(bench().ref, QStringLiteral("DATA:BENCH100K"), true, QStringLiteral("*.*"));
    thread->WaitActive(0);
    run.entries += int(thread->Cache().TakeNew().entries.size());
    run.seconds = t.elapsed() / 1000.0;
    return run;
}

void Road(benchmark::State& state, bool agent)
{
    if (!bench().ready) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    for (auto _ : state) {
        const RoadRun run = LoadByRoad(agent);
        state.counters["entries"] = run.entries;
        state.counters["x_walk"] = walkSeconds > 0 ? run.seconds / walkSeconds : 0;
        state.counters["first_screen_s"] = run.firstScreen;
        std::printf("%s: %.2f s, %.2f times the walk (%d entries); first 40 rows after %.3f s (walk %.2f s)\n",
                    agent ? "agent" : "client", run.seconds, walkSeconds > 0 ? run.seconds / walkSeconds : 0.0,
                    run.entries, run.firstScreen, walkSeconds);
    }
}

void JudgeRoad(const char* what, bool agent)
{
    PairedTurns::Judge(what, PairedTurns::Goal::AtMost, 1.2, [agent] { return LoadByRoad(agent).seconds; },
                       PairedTurns::WallSeconds([] { bench().walk(); }));
}

void ClientRoad(benchmark::State& state)
{
    Road(state, false);
}

void AgentRoad(benchmark::State& state)
{
    Road(state, true);
}

} // namespace

BENCHMARK(Walk)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientRoad)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(AgentRoad)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (bench().ready) {
        JudgeRoad("folder listing by the client road against the walk", false);
        JudgeRoad("folder listing by the agent road against the walk", true);
    }
    benchmark::Shutdown();
    return 0;
}
