// The system error analyser over a generated 100 MB SYS$LOG.ERR beside a
// bare PCRE2 pass of its separator over the same bytes, in one run; then
// the analyser's share of the bare pass's MB/s (goal: at least 0.3), also
// judged on turns of the two; turns against grep -c counting the record
// headers of the same file are shown beside (grep only counts lines);
// and its peak memory above the process's resident size before the run
// (goal: within 2 MB of the buffer, whatever the log's size).
//   KAL_BENCH_LOG_MB=20 bench/bench_log_analyzer   (a smaller log)
#include "PairedTurns.h"
#include "console/pages/logs/analyzer/LogAnalyzers.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

QString LogPath()
{
    return QDir(QStringLiteral(KAL_BENCH_TEMP_DIR)).filePath(QStringLiteral("SYS$LOG.ERR"));
}

qint64 LogBytes()
{
    const int mb = qEnvironmentVariableIntValue("KAL_BENCH_LOG_MB");
    return qint64(mb > 0 ? mb : 100) * 1024 * 1024;
}

// Records in the server's format; every tenth without Locus, every
// hundredth without Severity (rejected).
void WriteLog(const QString& path, qint64 bytes)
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
        char record[512];
        const int s = n % 60, m = (n / 60) % 60, h = (n / 3600) % 12 + 1;
        const char* numbers = n % 100 == 0 ? "Locus = 3  Class = 2"
                              : n % 10 == 0 ? "Severity = 4  Class = 2"
                                            : "Severity = 1  Locus = 17  Class = 5";
        const int length = std::snprintf(record, sizeof record,
                                         "4-15-2024  %d:%02d:%02d %s:    SERVER-5.70-%d [nmID=B00%02d]\r\n"
                                         "     %s\r\n"
                                         "     Cache memory allocator exceeded the minimum cache buffer limit (%d).\r\n"
                                         "\r\n",
                                         h, m, s, (n / 43200) % 2 ? "pm" : "am", n % 9000, n % 100, numbers, n);
        chunk.append(record, length);
        if (chunk.size() > (1 << 20)) {
            const QByteArray piece = chunk.left(int(std::min<qint64>(chunk.size(), bytes - written)));
            file.write(piece);
            written += piece.size();
            chunk.clear();
        }
    }
}

void EnsureLog()
{
    static bool made = false;
    if (!made) {
        WriteLog(LogPath(), LogBytes());
        made = true;
    }
}

// The bare pass: the separator's leftmost matches, one after the other,
// over every buffer of the log.
class BarePass {
public:
    BarePass()
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("\r\n\r\n"), 4, PCRE2_DOTALL, &error, &offset, nullptr);
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
        match_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    }
    ~BarePass()
    {
        pcre2_match_data_free(match_);
        pcre2_code_free(code_);
    }
    void Run()
    {
        QFile file(LogPath());
        file.open(QIODevice::ReadOnly);
        for (;;) {
            const qint64 got = file.read(buffer_.data(), qint64(buffer_.size()));
            if (got <= 0)
                break;
            PCRE2_SIZE start = 0;
            while (pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(buffer_.data()), size_t(got), start, 0, match_,
                               nullptr) > 0) {
                ++separators_;
                start = pcre2_get_ovector_pointer(match_)[1];
            }
        }
        benchmark::DoNotOptimize(separators_);
    }

private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* match_ = nullptr;
    std::vector<char> buffer_ = std::vector<char>(TRecordLogAnalyzer::DefaultBufferLength);
    qint64 separators_ = 0;
};

void BM_BareSeparatorPass(benchmark::State& state)
{
    EnsureLog();
    BarePass pass;
    for (auto _ : state)
        pass.Run();
    state.SetBytesProcessed(state.iterations() * LogBytes());
}

long ProcStatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field) + 1));
    return -1;
}

long peakAboveBaselineKb = -1;

void BM_SysErrorAnalyzer(benchmark::State& state)
{
    EnsureLog();
    qint64 records = 0, errors = 0;
    TSysErrorLogAnalyzer analyzer;
    analyzer.OnRecord = [&](TCommonLogAnalyzer&) { ++records; };
    analyzer.OnError = [&](TCommonLogAnalyzer&, const QString&) { ++errors; };
    for (auto _ : state) {
        QFile file(LogPath());
        file.open(QIODevice::ReadOnly);
        // The peak resident size is reset, so that only the analysis counts.
        std::ofstream(std::string("/proc/self/clear_refs")) << "5";
        const long baseline = ProcStatusKb("VmRSS:");
        analyzer.Analyze(file);
        peakAboveBaselineKb = std::max(peakAboveBaselineKb, ProcStatusKb("VmHWM:") - baseline);
    }
    state.counters["records"] = double(records) / double(state.iterations());
    state.counters["rejected"] = double(errors) / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * LogBytes());
}

void AnalyzeOnce(TSysErrorLogAnalyzer& analyzer)
{
    QFile file(LogPath());
    file.open(QIODevice::ReadOnly);
    analyzer.Analyze(file);
}

// grep counting the lines that start a record, in the C locale, its
// process start included.
void GrepCountOnce()
{
    QProcess grep;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    grep.setProcessEnvironment(environment);
    grep.setStandardOutputFile(QProcess::nullDevice());
    grep.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("-E"),
                                        QStringLiteral("^[0-9]+-[0-9]+-[0-9]{4} "), LogPath()});
    grep.waitForFinished(-1);
    benchmark::DoNotOptimize(grep.exitCode());
}

BENCHMARK(BM_BareSeparatorPass)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SysErrorAnalyzer)->Unit(benchmark::kMillisecond)->MinTime(2);

// Keeps each run's bytes per second for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                speeds[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> speeds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.speeds["BM_BareSeparatorPass/min_time:2.000"];
    const double analyzer = reporter.speeds["BM_SysErrorAnalyzer/min_time:2.000"];
    if (bare > 0 && analyzer > 0)
        std::printf("System error analyser: %.1f MB/s, bare separator pass: %.1f MB/s, ratio %.2f (goal >= 0.30)\n",
                    analyzer / 1048576.0, bare / 1048576.0, analyzer / bare);
    {
        EnsureLog();
        BarePass barePass;
        TSysErrorLogAnalyzer sysErrors;
        const double bytes = double(LogBytes());
        const auto analyzerSpeed = PairedTurns::PerSecond(bytes, [&] { AnalyzeOnce(sysErrors); });
        PairedTurns::Judge("system error analyser against the bare separator pass", PairedTurns::Goal::AtLeast, 0.30,
                           analyzerSpeed, PairedTurns::PerSecond(bytes, [&] { barePass.Run(); }), 7);
        PairedTurns::Show("system error analyser against grep -c",
                          PairedTurns::Run(analyzerSpeed, PairedTurns::PerSecond(bytes, GrepCountOnce), 7));
    }
    if (peakAboveBaselineKb >= 0)
        std::printf("Peak memory of the analysis above the resident size before it: %ld KB (goal <= %d KB)\n",
                    peakAboveBaselineKb, 2048 + TRecordLogAnalyzer::DefaultBufferLength / 1024);
    benchmark::Shutdown();
    return 0;
}
