// The file view over a generated 200 MB text file (lines of mixed length):
// opening it and producing its first and last screens (the 60 lines a
// window shows) beside reading the whole file once in 1 MiB blocks, in
// the same run; then the view's share of the reference's time (goal: at
// most 0.05) and the bytes the byte source touched before both screens
// were out (goal: at most 1 MiB; the background line count is not waited
// for).
//   KAL_BENCH_VIEW_MB=50 bench/bench_file_view   (a smaller file)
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

double viewSeconds = 0;
double readSeconds = 0;
qint64 touched = 0;

void BM_ViewFirstAndLastScreens(benchmark::State& state)
{
    TTextFileView view;
    view.resize(800, kRows * view.fontMetrics().lineSpacing());
    for (auto _ : state) {
        view.Close();
        const auto start = std::chrono::steady_clock::now();
        QString error;
        view.SetSource(OpenByteSource(FilePath(), &error));
        const QStringList first = view.ScreenLines(kRows);
        view.MoveToEnd();
        const QStringList last = view.ScreenLines(kRows);
        touched = view.Source()->Touched();
        viewSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(last);
        state.SetIterationTime(viewSeconds);
    }
    state.counters["touched_KiB"] = double(touched) / 1024.0;
}

void BM_ReadWholeFile(benchmark::State& state)
{
    std::vector<char> block(1 << 20);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::FILE* f = std::fopen(qPrintable(FilePath()), "rb");
        qint64 sum = 0;
        while (size_t n = std::fread(block.data(), 1, block.size(), f))
            sum += qint64(n) + block[0];
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
        readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(readSeconds);
    }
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("view/read time: %.4f (goal <= 0.05); touched before both screens: %lld bytes (goal <= %d)\n",
                readSeconds > 0 ? viewSeconds / readSeconds : 0.0, static_cast<long long>(touched), 1 << 20);
    return 0;
}
