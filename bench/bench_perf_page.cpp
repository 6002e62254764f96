// The performance page's chart area at work: 20 boxes of 60 values fed by
// an in-process monitor object. One tick appends a value to every box,
// follows the monitor's list and renders the whole area into an image, as
// the page does once a second. Beside it, in the same run, the floor: the
// same 20 x 60-point antialiased polylines drawn with a plain painter into
// an image of the same size. Printed: processor time per tick against the
// one-second refresh, and the tick against the floor.
#include "console/performance/ChartForm.h"
#include "console/performance/ControlMgr.h"
#include "console/performance/tests/FakeChartHost.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kBoxes = 20;
constexpr int kPoints = 60;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Totals {
    double cpu = 0;
    long ticks = 0;
    QSize size;
};
Totals page, floorTotals;

struct Area {
    Area()
        : form(host)
    {
        form.resize(1000, 800);
        form.show();
        QCoreApplication::processEvents();
        for (int b = 0; b < kBoxes; ++b) {
            const QString path = QStringLiteral("Bench|Counter%1").arg(b);
            host.monitor->monitored << path;
            QList<qint64> history;
            for (int i = 0; i < kPoints; ++i)
                history << QRandomGenerator::global()->bounded(1000);
            host.monitor->history[path] = history;
        }
        form.RefreshValues();
        QCoreApplication::processEvents();
    }
    void Tick()
    {
        for (const QString& path : host.monitor->monitored)
            host.monitor->last[path] = QRandomGenerator::global()->bounded(1000);
        form.RefreshValues();
        const QImage image = form.RenderArea();
        benchmark::DoNotOptimize(image.constBits());
    }

    FakeHost host;
    TChartForm form;
};

void BM_PerfPageTick(benchmark::State& state)
{
    Area area;
    page.size = area.form.Manager()->size();
    const double start = CpuSeconds();
    long ticks = 0;
    for (auto _ : state) {
        area.Tick();
        ++ticks;
    }
    page.cpu += CpuSeconds() - start;
    page.ticks += ticks;
    state.counters["boxes"] = double(area.form.Charts().size());
}
BENCHMARK(BM_PerfPageTick)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_PlainPolylinesFloor(benchmark::State& state)
{
    const QSize size = page.size.isValid() ? page.size : QSize(1000, 800);
    floorTotals.size = size;
    QList<QPolygonF> lines;
    for (int b = 0; b < kBoxes; ++b) {
        // Laid out like the boxes: 150 x 125 cells, 10 apart.
        const int perRow = std::max(1, (size.width() - 10) / 161);
        const QPointF origin(10 + (b % perRow) * 161 + 40, 10 + (b / perRow) * 136 + 20);
        QPolygonF line;
        for (int i = 0; i < kPoints; ++i)
            line << origin + QPointF(i * 1.7, QRandomGenerator::global()->bounded(80));
        lines << line;
    }
    const double start = CpuSeconds();
    long ticks = 0;
    for (auto _ : state) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 128, 0), 1.0));
        for (const QPolygonF& line : lines)
            painter.drawPolyline(line);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        ++ticks;
    }
    floorTotals.cpu += CpuSeconds() - start;
    floorTotals.ticks += ticks;
}
BENCHMARK(BM_PlainPolylinesFloor)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (page.ticks > 0 && floorTotals.ticks > 0) {
        const double tick = page.cpu / page.ticks * 1000.0;
        const double floorMs = floorTotals.cpu / floorTotals.ticks * 1000.0;
        std::printf("\nArea %dx%d, %d boxes of %d points\n", page.size.width(), page.size.height(), kBoxes, kPoints);
        std::printf("Tick: %.3f ms of processor time = %.2f %% of one core at one tick per 1000 ms (goal < 5 %%)\n",
                    tick, tick / 10.0);
        std::printf("Floor (plain antialiased polylines): %.3f ms = %.2f %% of one core\n", floorMs, floorMs / 10.0);
        std::printf("Tick against the floor: %.1f x\n", tick / floorMs);
    }
    return 0;
}
