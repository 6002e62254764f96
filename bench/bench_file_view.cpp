// The file view over a generated 200 MB text file (lines of mixed length):
// opening it and producing its first and last screens (the 60 lines a
// window shows) beside reading the whole file once in 1 MiB blocks, in
// the same run; then the view's share of the reference's time (goal: at
// most 0.05, judged on turns of the two) and the bytes the byte source touched before both screens
// were out (goal: at most 1 MiB; the background line count is not waited
// for).
//   KAL_BENCH_VIEW_MB=50 bench/bench_file_view   (a smaller file)
#include "PairedTurns.h"
#include "console/pages/files/ByteSource.h"
#include "console/pages/files/TextFileView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kRows = 60;

QString FilePath()
{
    return QDir(QStringLiteral(KAL_BENCH_TEMP_DIR)).filePath(QStringLiteral("view.txt"));
}

qint64 FileBytes()
{
    const int mb = qEnvironmentVariableIntValue("KAL_BENCH_VIEW_MB");
    return qint64(mb > 0 ? mb : 200) * 1024 * 1024;
}

void WriteFile(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() == bytes)
        return;
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk;
    qint64 written = 0;
    for (int n = 0; written < bytes; ++n) {
        QByteArray line = "line " + QByteArray::number(n) + ' ' + QByteArray((n * 7919) % 211, 'a' + n % 26) + "\r\n";
        chunk += line;
        if (chunk.size() >= (1 << 20) || written + chunk.size() >= bytes) {
            chunk.truncate(int(std::min<qint64>(chunk.size(), bytes - written)));
            file.write(chunk);
            written += chunk.size();
            chunk.clear();
        }
    }
}

qint64 touched = 0;

// The file opened in the view and both screens produced; the seconds.
double ViewOnce(TTextFileView& view)
{
    view.Close();
    const auto start = std::chrono::steady_clock::now();
    QString error;
    view.SetSource(OpenByteSource(FilePath(), &error));
    const QStringList first = view.ScreenLines(kRows);
    view.MoveToEnd();
    const QStringList last = view.ScreenLines(kRows);
    touched = view.Source()->Touched();
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(last);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The whole file read once in 1 MiB blocks; the seconds.
double ReadOnce()
{
    std::vector<char> block(1 << 20);
    const auto start = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(qPrintable(FilePath()), "rb");
    if (!f)
        return 0;
    qint64 sum = 0;
    while (size_t n = std::fread(block.data(), 1, block.size(), f))
        sum += qint64(n) + block[0];
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The window's view, made in main while the application lives.
TTextFileView* shownView = nullptr;

TTextFileView& View() { return *shownView; }

void BM_ViewFirstAndLastScreens(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(ViewOnce(View()));
    state.counters["touched_KiB"] = double(touched) / 1024.0;
}

void BM_ReadWholeFile(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(ReadOnce());
}

BENCHMARK(BM_ReadWholeFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ViewFirstAndLastScreens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WriteFile(FilePath(), FileBytes());
    benchmark::Initialize(&argc, argv);
    TTextFileView view;
    view.resize(800, kRows * view.fontMetrics().lineSpacing());
    shownView = &view;
    benchmark::RunSpecifiedBenchmarks();
    PairedTurns::Judge("file view's both screens against one full read", PairedTurns::Goal::AtMost, 0.05,
                       [] { return ViewOnce(View()); }, ReadOnce);
    benchmark::Shutdown();
    std::printf("touched before both screens: %lld bytes (goal <= %d)\n", static_cast<long long>(touched), 1 << 20);
    return 0;
}
