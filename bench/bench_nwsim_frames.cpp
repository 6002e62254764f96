// How the simulator cuts a link's byte stream into frames: a 1 MiB frame
// arriving in pieces of a few bytes must cost time in proportion to its
// size, as one arriving whole does.
#include "platform/nwwire/FrameAssembler.h"
#include "platform/nwwire/Wire.h"

#include <benchmark/benchmark.h>

namespace {

void FrameInPieces(benchmark::State& state)
{
    const qsizetype piece = state.range(0);
    const QByteArray body(nwwire::MaxFrameSize - 16, 'x');
    const QByteArray frame = nwwire::frame(body);
    for (auto _ : state) {
        nwwire::FrameAssembler frames(2, nwwire::MaxFrameSize);
        int bodies = 0;
        for (qsizetype at = 0; at < frame.size(); at += piece) {
            frames.append(frame.mid(at, piece));
            while (auto b = frames.next())
                ++bodies;
        }
        benchmark::DoNotOptimize(bodies);
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(FrameInPieces)->Arg(128)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
