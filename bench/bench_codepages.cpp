// Code-page conversion: every name and text that crosses the NetWare wire
// or a suite file goes through it.
#include "platform/CodePages.h"

#include <benchmark/benchmark.h>

namespace {

QString sampleText()
{
    QString text;
    for (int i = 0; i < 64; ++i)
        text += QStringLiteral(u"SYS:PUBLIC\\Grüße\\Ärger-%1.txt ").arg(i);
    return text;
}

void toOemText(benchmark::State& state)
{
    const QString text = sampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::codepages::toOem(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(toOemText);

void fromOemText(benchmark::State& state)
{
    const QByteArray bytes = platform::codepages::toOem(sampleText());
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::codepages::fromOem(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(fromOemText);

} // namespace

BENCHMARK_MAIN();
