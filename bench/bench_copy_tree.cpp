// Copying a tree of 2,000 files (200 MB, mixed sizes) with CopyDirectories
// from FS1 to APPS beside a plain loop of 16384-byte client-library reads
// and writes of the same files, then from FS1 to FS1 (another volume, so
// the server copies the data) against the same loop. Prints each copy's
// time against its loop, then judges each on turns of the two sides, and
// the copy on one server on turns against cp -r of the same tree in the
// simulator's own files. Goals: across servers at most 1.2 times the loop;
// on one server below it, and at most 10 times cp -r.
//   KAL_BENCH_FILES: the number of files (default 2000; 100 KB on average).
#include "PairedTurns.h"
#include "foundation/EAbort.h"
#include "netware/filescore/CopyEngine.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/SimProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

int fileCount()
{
    bool ok = false;
    int n = qEnvironmentVariableIntValue("KAL_BENCH_FILES", &ok);
    return ok && n > 0 ? n : 2000;
}

// 1 KB to 300 KB; 100 KB on average.
int sizeOf(int i)
{
    static const int sizes[] = {1024, 10 * 1024, 50 * 1024, 139 * 1024, 300 * 1024};
    return sizes[i % 5];
}

QString folderOf(int i)
{
    return QStringLiteral("D%1").arg(i / 100, 2, 10, QLatin1Char('0'));
}

QString fileOf(int i)
{
    return QStringLiteral("F%1.DAT").arg(i, 5, 10, QLatin1Char('0'));
}

// A progress window that never asks and never aborts.
class Silent : public TCopyInteraction {
public:
    void CheckAbort() override {}
    void ShowScanning(const QString&) override {}
    void ShowCopying() override {}
    void ShowFiles(const QString&, const QString&) override {}
    void SetTotalProgress(int) override {}
    void SetFileProgress(qint64, qint64) override {}
    Answer Confirm(const QString&, const QString&, bool&) override { return Answer::Yes; }
    Answer FileError(const QString& text) override
    {
        std::fprintf(stderr, "copy error: %s\n", qPrintable(text));
        return Answer::Abort;
    }
    Answer Failure(const QString&) override { return Answer::Abort; }
    void BeginChanges(const QString&) override {}
    void EndChanges(const QString&) override {}
    void NotifyChange(TCopyChange, const QString&) override {}
    void Finish() override {}
};

struct Bench {
    QTemporaryDir dir;
    nwclient::SimProcess sim;
    ConnRef fs1 = 0;
    bool ready = false;

    Bench()
    {
        if (!sim.start(KAL_NWSIM_PATH, KAL_NWSIM_SCENARIO, dir.filePath("data"), {"--reset"}))
            return;
        qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
        const QString root = dir.filePath("data/volumes/FS1/DATA/BENCH");
        QByteArray data(300 * 1024, Qt::Uninitialized);
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 31 + i / 977);
        for (int i = 0; i < fileCount(); ++i) {
            QDir().mkpath(root + u'/' + folderOf(i));
            QFile f(root + u'/' + folderOf(i) + u'/' + fileOf(i));
            if (!f.open(QIODevice::WriteOnly) || f.write(data.constData(), sizeOf(i)) != sizeOf(i))
                return;
        }
        fs1 = FindConnRefByServer(QStringLiteral("FS1"), true);
        ConnRef apps = 0;
        ready = fs1 != 0 && nwclient::AttachToServer(QStringLiteral("APPS"), QStringLiteral("admin.corp"), apps) == 0;
    }

    // The reference: each file read and written in 16384-byte pieces.
    bool loop(const QString& destRoot)
    {
        QByteArray chunk;
        for (int i = 0; i < fileCount(); ++i) {
            const QString folder = destRoot + u'\\' + folderOf(i);
            if (i % 100 == 0)
                nwclient::CreateServerDirectory(folder);
            nwclient::ServerFile in;
            nwclient::ServerFile out;
            if (in.open(QStringLiteral("\\\\FS1\\DATA\\BENCH\\") + folderOf(i) + u'\\' + fileOf(i),
                        nwwire::openflags::Read) != 0 ||
                out.open(folder + u'\\' + fileOf(i),
                         nwwire::openflags::Write | nwwire::openflags::Create | nwwire::openflags::Truncate) != 0)
                return false;
            for (;;) {
                if (in.read(chunk, CopyBufferSize) != 0)
                    return false;
                if (!chunk.isEmpty() && out.write(chunk) != 0)
                    return false;
                if (chunk.size() < CopyBufferSize)
                    break;
            }
        }
        return true;
    }

    void copy(const QString& dest)
    {
        Silent ui;
        TCopyJob job;
        InitCopyJob(fs1, job);
        job.Source = QStringLiteral("FS1/DATA:BENCH");
        job.Dest = dest;
        job.IncludeSubdirs = true;
        job.Progress = &ui;
        CopyDirectories(job);
    }
};

Bench& bench()
{
    static Bench b;
    return b;
}

// Each turn writes to a folder of its own, so that no turn overwrites
// another's files.
QString Fresh(const QString& root)
{
    static int turn = 0;
    return root + QString::number(++turn);
}

double LoopSeconds(const QString& root)
{
    const QString folder = Fresh(root);
    nwclient::CreateServerDirectory(folder);
    QElapsedTimer t;
    t.start();
    const bool looped = bench().loop(folder);
    const double seconds = t.elapsed() / 1000.0;
    if (!looped)
        std::fprintf(stderr, "the plain loop failed\n");
    return looped ? seconds : 0;
}

double CopySeconds(const QString& dest)
{
    const QString folder = Fresh(dest);
    QElapsedTimer t;
    t.start();
    bench().copy(folder);
    return t.elapsed() / 1000.0;
}

// cp -r of the same tree in the simulator's own files, within one disk.
double CpSeconds()
{
    const QString copy = Fresh(bench().dir.filePath("cp-copy"));
    QElapsedTimer t;
    t.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), bench().dir.filePath("data/volumes/FS1/DATA/BENCH"), copy});
    const bool ok = cp.waitForFinished(-1) && cp.exitCode() == 0;
    const double seconds = t.elapsed() / 1000.0;
    QDir(copy).removeRecursively();
    return ok ? seconds : 0;
}

void Pair(benchmark::State& state, const char* name, const QString& loopRoot, const QString& copyDest)
{
    if (!bench().ready) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    for (auto _ : state) {
        const double loopSeconds = LoopSeconds(loopRoot);
        const double copySeconds = CopySeconds(copyDest);
        if (loopSeconds <= 0)
            state.SkipWithError("the plain loop failed");
        state.counters["x_loop"] = loopSeconds > 0 ? copySeconds / loopSeconds : 0;
        std::printf("%s: CopyDirectories %.2f s, plain loop %.2f s: %.2f times the loop (%d files)\n", name,
                    copySeconds, loopSeconds, loopSeconds > 0 ? copySeconds / loopSeconds : 0.0, fileCount());
    }
}

const QString AppsLoop = QStringLiteral("\\\\APPS\\APPS\\LOOP");
const QString AppsCopy = QStringLiteral("APPS/APPS:COPY");
const QString Fs1Loop = QStringLiteral("\\\\FS1\\SYS\\LOOP");
const QString Fs1Copy = QStringLiteral("FS1/SYS:COPY");

void AcrossServers(benchmark::State& state)
{
    Pair(state, "FS1 to APPS", AppsLoop, AppsCopy);
}

void OneServer(benchmark::State& state)
{
    Pair(state, "FS1 to FS1", Fs1Loop, Fs1Copy);
}

void JudgePairs()
{
    using PairedTurns::Goal;
    PairedTurns::Judge("copy FS1 to APPS against the plain loop", Goal::AtMost, 1.2,
                       [] { return CopySeconds(AppsCopy); }, [] { return LoopSeconds(AppsLoop); });
    PairedTurns::Judge("copy FS1 to FS1 against the plain loop", Goal::AtMost, 1.0,
                       [] { return CopySeconds(Fs1Copy); }, [] { return LoopSeconds(Fs1Loop); });
    PairedTurns::Judge("copy FS1 to FS1 against cp -r", Goal::AtMost, 10, [] { return CopySeconds(Fs1Copy); },
                       CpSeconds);
}

} // namespace

BENCHMARK(AcrossServers)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OneServer)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (bench().ready)
        JudgePairs();
    benchmark::Shutdown();
    return 0;
}
