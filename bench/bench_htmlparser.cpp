// The tag parser on a large page: the server's web portal serves health and
// lock pages of this shape, and the console parses them on every refresh.
#include "foundation/HTMLParser.h"

#include <benchmark/benchmark.h>

namespace {

// About 1 MB of HTML: a head, then a long table whose rows carry
// attributes, entities, omitted end tags, empty elements and comments.
QString generatedPage()
{
    QString page = QStringLiteral("<!DOCTYPE html>\r\n<html><head><title>Connections &amp; locks</title>"
                                  "<meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"/portal.css\"></head>\r\n"
                                  "<body><h1>Server FS1</h1><table class=\"grid\" border=\"1\">\r\n");
    for (int row = 0; page.size() < 1024 * 1024; ++row) {
        page += QStringLiteral("<tr class=\"%1\"><td><a href=\"/conn?id=%2&amp;view=full\" title='Connection %2'>"
                               "USER%2.OU=Sales.O=Tovik</a><td align=\"right\">%3&nbsp;KB<td>SYS:\\DATA\\file%2.dat"
                               "<br><td><input type=\"checkbox\" name=\"c%2\" checked><!-- row %2 --></tr>\r\n")
                    .arg(row % 2 ? QStringLiteral("odd") : QStringLiteral("even"))
                    .arg(row)
                    .arg(row * 37 % 100000);
    }
    page += QStringLiteral("</table><p>&copy; Tovik &#8212; portal</p></body></html>\r\n");
    return page;
}

const QString& page()
{
    static const QString text = generatedPage();
    return text;
}

void parsePage(benchmark::State& state)
{
    THTMLParser parser;
    for (auto _ : state) {
        parser.Parse(page());
        benchmark::DoNotOptimize(parser.Root().ChildCount());
    }
    state.SetBytesProcessed(state.iterations() * page().size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(parsePage)->Unit(benchmark::kMillisecond);

void parsePageTrimmed(benchmark::State& state)
{
    THTMLParser parser;
    for (auto _ : state) {
        parser.ParseEx(page(), true);
        benchmark::DoNotOptimize(parser.Root().ChildCount());
    }
    state.SetBytesProcessed(state.iterations() * page().size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(parsePageTrimmed)->Unit(benchmark::kMillisecond);

void findLinks(benchmark::State& state)
{
    THTMLParser parser;
    parser.Parse(page());
    TTagNodeList links;
    for (auto _ : state) {
        parser.Root().FindNodes(QStringLiteral("a"), links);
        benchmark::DoNotOptimize(links.Count());
    }
}
BENCHMARK(findLinks)->Unit(benchmark::kMillisecond);

void writePage(benchmark::State& state)
{
    THTMLParser parser;
    parser.Parse(page());
    for (auto _ : state)
        benchmark::DoNotOptimize(TagNodeToTextStrict(parser.Root(), true, false));
}
BENCHMARK(writePage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
