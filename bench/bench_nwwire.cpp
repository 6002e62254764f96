// The one wildcard matcher under a hostile mask: a client's scan pattern
// must not cost more than name length times mask length (the goal: well
// under 1 ms for a 255-character name and a 121-character mask).
#include "platform/nwwire/WildcardMatch.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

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
