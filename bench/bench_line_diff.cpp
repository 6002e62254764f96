// The text-difference viewer's alignment (two texts split, keyed, compared
// and aligned into view lines) against GNU diff on the same two files,
// started as a process with its output thrown away. Two pairs of 100,000
// lines of 20 to 80 characters: one with 1 % of the lines changed in
// blocks (inserted, deleted, replaced), one with no line in common. Goal:
// ours at most 2.0 times diff, judged on both pairs by turns of the two.
#include "PairedTurns.h"
#include "tasks/DiffAlignment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int LineCount = 100000;

QString RandomLine(QRandomGenerator& random, const char* alphabet)
{
    const int length = 20 + int(random.bounded(61));
    QString line;
    line.reserve(length);
    const int n = int(strlen(alphabet));
    for (int i = 0; i < length; ++i)
        line += QLatin1Char(alphabet[random.bounded(n)]);
    return line;
}

struct TextPair {
    QString left, right;
    QString leftFile, rightFile;
};

void Write(const QString& path, const QString& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toLatin1());
}

// The pair's texts, also written to files for diff.
TextPair MakePair(const QStringList& left, const QStringList& right, const QString& name)
{
    TextPair p{left.join("\n") + "\n", right.join("\n") + "\n", {}, {}};
    QDir().mkpath(KAL_BENCH_TEMP_DIR);
    p.leftFile = QStringLiteral(KAL_BENCH_TEMP_DIR "/") + name + "-left.txt";
    p.rightFile = QStringLiteral(KAL_BENCH_TEMP_DIR "/") + name + "-right.txt";
    Write(p.leftFile, p.left);
    Write(p.rightFile, p.right);
    return p;
}

// 1 % of the lines changed in blocks of 1 to 20 lines.
const TextPair& Changed()
{
    static const TextPair pair = [] {
        QRandomGenerator random(55);
        QStringList left, right;
        for (int i = 0; i < LineCount; ++i)
            left << RandomLine(random, "abcdefghijklmnopqrstuvwxyz =;:");
        right = left;
        int changed = 0;
        int at = 0;
        while (changed < LineCount / 100) {
            at = (at + 500 + int(random.bounded(1500))) % std::max(1, int(right.size()) - 30);
            const int block = 1 + int(random.bounded(20));
            switch (random.bounded(3)) {
            case 0:
                for (int k = 0; k < block; ++k)
                    right.insert(at, RandomLine(random, "ABCDEFGHIJ0123456789"));
                break;
            case 1: right.remove(at, block); break;
            default:
                for (int k = 0; k < block; ++k)
                    right[at + k] = RandomLine(random, "ABCDEFGHIJ0123456789");
                break;
            }
            changed += block;
        }
        return MakePair(left, right, "changed");
    }();
    return pair;
}

const TextPair& Disjoint()
{
    static const TextPair pair = [] {
        QRandomGenerator random(56);
        QStringList left, right;
        for (int i = 0; i < LineCount; ++i) {
            left << RandomLine(random, "abcdefghijklm");
            right << RandomLine(random, "nopqrstuvwxyz");
        }
        return MakePair(left, right, "disjoint");
    }();
    return pair;
}

int AlignOnce(const TextPair& pair)
{
    TDiffAlignment aligned = AlignTexts(pair.left, pair.right);
    benchmark::DoNotOptimize(aligned.left.size());
    return aligned.changed;
}

// Process start and the whole run, as our side includes everything too.
void GnuDiffOnce(const TextPair& pair)
{
    QProcess diff;
    diff.setStandardOutputFile(QProcess::nullDevice());
    diff.start(QStringLiteral("diff"), {pair.leftFile, pair.rightFile});
    diff.waitForFinished(-1);
    benchmark::DoNotOptimize(diff.exitCode());
}

void RunOurs(benchmark::State& state, const TextPair& pair)
{
    for (auto _ : state)
        state.counters["changed"] = AlignOnce(pair);
}

void RunGnuDiff(benchmark::State& state, const TextPair& pair)
{
    for (auto _ : state)
        GnuDiffOnce(pair);
}

void JudgePair(const char* what, const TextPair& pair)
{
    PairedTurns::Judge(what, PairedTurns::Goal::AtMost, 2.0, PairedTurns::WallSeconds([&] { AlignOnce(pair); }),
                       PairedTurns::WallSeconds([&] { GnuDiffOnce(pair); }), 7);
}

void BM_OursChanged(benchmark::State& state) { RunOurs(state, Changed()); }
void BM_GnuDiffChanged(benchmark::State& state) { RunGnuDiff(state, Changed()); }
void BM_OursDisjoint(benchmark::State& state) { RunOurs(state, Disjoint()); }
void BM_GnuDiffDisjoint(benchmark::State& state) { RunGnuDiff(state, Disjoint()); }

} // namespace

BENCHMARK(BM_OursChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GnuDiffChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursDisjoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GnuDiffDisjoint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    JudgePair("line difference, 1 % changed, against GNU diff", Changed());
    JudgePair("line difference, no line in common, against GNU diff", Disjoint());
    benchmark::Shutdown();
    return 0;
}
