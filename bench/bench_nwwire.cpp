// The simulator's frame reader: a 1 MiB frame arriving in small pieces must
// cost time linear in its bytes (the goal: well under 10 ms per MiB, in
// any piece size), and wildcard scans with hostile masks stay bounded.
#include "platform/nwwire/FrameReader.h"
#include "platform/nwwire/WildcardMatch.h"

#include <benchmark/benchmark.h>

namespace {

void largeFrameInPieces(benchmark::State& state)
{
    const qsizetype piece = state.range(0);
    const QByteArray stream = nwwire::frame(QByteArray(nwwire::MaxFrameSize, 'x'));
    for (auto _ : state) {
        nwwire::FrameReader reader(2);
        std::optional<QByteArray> body;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            reader.append(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
            if (auto b = reader.next())
                body = std::move(b);
        }
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(largeFrameInPieces)->Arg(128)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

void manySmallFrames(benchmark::State& state)
{
    QByteArray stream;
    for (int i = 0; i < 10000; ++i)
        stream += nwwire::frame(QByteArray(12, 'r'));
    for (auto _ : state) {
        nwwire::FrameReader reader(2);
        reader.append(stream);
        int n = 0;
        while (reader.next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(manySmallFrames)->Unit(benchmark::kMicrosecond);

void hostileWildcard(benchmark::State& state)
{
    const QString name(255, u'A');
    const QString mask = QStringLiteral("*A").repeated(60) + u'B';
    for (auto _ : state)
        benchmark::DoNotOptimize(nwwire::matchesWildcard(name, mask, nwwire::ServerPattern));
}
BENCHMARK(hostileWildcard)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
