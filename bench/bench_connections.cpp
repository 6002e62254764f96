// Merging one scan of 10,000 connections (1 % changed, 1 % new, 1 % gone)
// into the connection list shown in the grid grouped by user, until the
// grid is laid out, beside resetting a QStandardItemModel of the same rows
// in a plain QTreeView. Offscreen; milliseconds per scan.
#include "console/pages/connections/NWConnObjList.h"
#include "ui/GridView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTreeView>

#include <memory>

namespace {

constexpr int Rows = 10000;
// With 10,000 rows this gives ten connections to each user, and so ten rows to a group.
constexpr int Users = 1000;

// Everything but the sample time follows from the number, so a connection that appears in two
// scans comes out the same unless the caller alters it.
TConnScanRecord MakeRecord(std::uint32_t number, std::uint32_t sampleMs)
{
    TConnScanRecord r;
    r.info.connNumber = number;
    // The id and the name use the same remainder, so they always agree: connections 1 and 1001
    // both belong to object 1001, USER0001.
    r.info.objectId = 1000 + number % Users;
    r.info.userName = QStringLiteral("USER%1").arg(number % Users, 4, 10, QLatin1Char('0'));
    r.info.loggedIn = 1;
    r.info.connType = 2;
    r.info.bytesRead = quint64(number) * 4096;
    r.info.bytesWritten = quint64(number) * 512;
    r.info.totalRequests = number * 10;
    r.info.address.bytes[0] = 10;
    // The low 16 bits of the number, high byte first, keep addresses apart up to 65535: connection
    // 258 gets 1 and 2.
    r.info.address.bytes[2] = std::uint8_t(number >> 8);
    r.info.address.bytes[3] = std::uint8_t(number);
    r.info.address.bytes[12] = 11;
    const std::uint8_t login[7] = {126, 1, 5, 8, 0, 0, 0};
    std::memcpy(r.info.loginTime, login, 7);
    r.sampleMs = sampleMs;
    return r;
}

// The connections of the next scan: the oldest 1 % gone, 1 % new numbers,
// 1 % of the others with more traffic.
struct ScanSource {
    // The live connections are the numbers from first up to but not including next, always 10,000
    // of them. The first call to Next yields 101 to 10100, so 9,900 are shared with the starting
    // rows 1 to 10000.
    std::uint32_t first = 1;
    std::uint32_t next = Rows + 1;
    std::uint32_t sample = 1000;

    TConnScanResult Next()
    {
        TConnScanResult result;
        result.serverName = QStringLiteral("FS1");
        sample += 1000;
        first += Rows / 100;
        next += Rows / 100;
        for (std::uint32_t n = first; n < next; ++n) {
            TConnScanRecord r = MakeRecord(n, sample);
            // Picks one remainder of 100 per scan, which is 100 rows. The first scan has sample
            // 2000, so 2000 / 1000 = 2 and the rows 102, 202, 302 and so on gain 1 MiB.
            if (n % 100 == sample / 1000 % 100)
                r.info.bytesRead += 1 << 20;
            result.records << r;
        }
        return result;
    }
};

void Merge(benchmark::State& state)
{
    TNWConnObjList list;
    TGridView grid;
    grid.resize(1200, 800);
    grid.SetSourceModel(&list);
    grid.SetGroupColumns({conncol::ObjectName});
    grid.SetSummary(conncol::ConnNo, TSummaryKind::Count);
    grid.SetSummary(conncol::BytesReadPerSec, TSummaryKind::Sum);
    grid.show();
    ScanSource source;
    TConnScanResult first;
    first.serverName = QStringLiteral("FS1");
    // The same numbers and sample time that ScanSource starts from, so the first timed scan is
    // already a small step and not a first fill.
    for (std::uint32_t n = 1; n <= Rows; ++n)
        first.records << MakeRecord(n, 1000);
    list.MarkServer(first.serverName);
    list.ApplyScan(first);
    grid.expand(grid.GroupModel()->index(0, 0));
    // Finishes the layout and pending events of the first fill before the loop, so they are not
    // charged to the first timed scan.
    grid.doItemsLayout();
    QApplication::processEvents();
    for (auto _ : state) {
        // Built before the timer starts: only the merge and the view's work are measured.
        TConnScanResult scan = source.Next();
        QElapsedTimer timer;
        timer.start();
        list.MarkServer(scan.serverName);
        list.ApplyScan(scan);
        // Item views put off their layout; forcing it here and then running the pending events
        // brings that work inside the timed span.
        grid.doItemsLayout();
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = list.RowCount();
}

// Takes the same sequence of scans as Merge but rebuilds every row. It needs no first fill, since
// each pass discards what the model held.
void StandardModelReset(benchmark::State& state)
{
    QStandardItemModel model;
    QTreeView view;
    view.resize(1200, 800);
    view.setModel(&model);
    view.show();
    ScanSource source;
    for (auto _ : state) {
        TConnScanResult scan = source.Next();
        QElapsedTimer timer;
        timer.start();
        model.clear();
        // clear() drops the columns along with the rows, so the count is set again each time.
        model.setColumnCount(conncol::Count);
        for (const TConnScanRecord& r : scan.records) {
            TNWConnObject row;
            row.Assign(r);
            QList<QStandardItem*> items;
            // The text comes from the list's own DisplayText, so formatting the cells is part of
            // this side's time. appendRow hands the items to the model, which deletes them at the
            // next clear().
            for (int c = 0; c < conncol::Count; ++c)
                items << new QStandardItem(TNWConnObjList::DisplayText(c, row.Value(c, 0, QDateTime())));
            model.appendRow(items);
        }
        view.doItemsLayout();
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = model.rowCount();
}

} // namespace

// The fixed 20 iterations give both benchmarks the same scans, the last one holding connections
// 2001 to 12000.
BENCHMARK(Merge)->Name("MergeScanIntoGroupedGrid/10000")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(StandardModelReset)
    ->Name("StandardModelResetPlainTree/10000")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, because the platform plugin is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
