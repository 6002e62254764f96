// The report engine against Qt's own text layout: a 100-page table report
// (page header, column header, 6 columns of text and numbers, page footer
// "Page %d of %d") laid out and written to PDF, and the same rows as an
// HTML table in a QTextDocument printed to a QPdfWriter. Goal: the ratio
// ours / reference at most 1.0, judged at the end on turns of the two.
#include "PairedTurns.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/ReportTableFeed.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

// 50 rows of 5 mm fill an A4 page under the headers.
constexpr int kRows = 5000;

// Every value is computed from the row number, so each call builds identical content and both
// engines get the same work. The model takes ownership of the items through appendRow.
void FillModel(QStandardItemModel& model)
{
    model.setHorizontalHeaderLabels({"Connection", "User", "Server", "Files", "Read KB", "Written KB"});
    for (int i = 0; i < kRows; ++i) {
        QList<QStandardItem*> row;
        row << new QStandardItem(QString::number(i + 1));
        row << new QStandardItem(QStringLiteral("CN=user%1.OU=Staff.O=Tovik").arg(i % 97));
        row << new QStandardItem(QStringLiteral("FS%1").arg(i % 4 + 1));
        for (int c = 0; c < 3; ++c) {
            auto* number = new QStandardItem;
            // Stored as an integer, not text. The modulo keeps it below 100000: row 2703 in the
            // first number column gives 100011 and so 11.
            number->setData((i * 37 + c * 1009) % 100000, Qt::DisplayRole);
            row << number;
        }
        model.appendRow(row);
    }
}

// Builds the whole table as one string. Header and cell text is escaped so that a character such
// as < stays text, and the thead lets Qt repeat the header row on each page.
QString HtmlTable(const QStandardItemModel& model)
{
    QString html = QStringLiteral("<html><body><h3>List of Connections</h3><table border=\"1\" cellspacing=\"0\" "
                                  "cellpadding=\"2\" width=\"100%\"><thead><tr>");
    for (int c = 0; c < model.columnCount(); ++c)
        html += QStringLiteral("<th>%1</th>").arg(model.headerData(c, Qt::Horizontal).toString().toHtmlEscaped());
    html += QStringLiteral("</tr></thead>");
    for (int r = 0; r < model.rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        // The two-argument arg() fills both places in one pass, so a %1 inside a cell's text is
        // left as it is. Columns 3 to 5 hold the numbers and are right-aligned.
        for (int c = 0; c < model.columnCount(); ++c)
            html += QStringLiteral("<td%1>%2</td>")
                        .arg(c >= 3 ? QStringLiteral(" align=\"right\"") : QString(),
                             model.index(r, c).data().toString().toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table></body></html>");
}

// Ours: the table laid out and written to PDF; the pages, or -1 with the
// error.
int OursOnce(const QStandardItemModel& model, const QString& file, QString& error)
{
    TReport report;
    report.title = QStringLiteral("List of Connections");
    TReportTableFeed feed(&model);
    // The widths add up to 184.6, which is A4's 210 mm less the two 12.7 mm side margins set for
    // the reference.
    feed.BuildTable(report, {20, 60, 25, 25, 27, 27.6});
    const TReportDocument doc = LayOutReport(report);
    return WriteReportPdf(doc, file, &error) ? doc.PageCount() : -1;
}

// The HTML is built anew on each call, so its cost counts for the reference just as building the
// table counts for ours.
void ReferenceOnce(const QStandardItemModel& model, const QString& file)
{
    QTextDocument text;
    text.setHtml(HtmlTable(model));
    QPdfWriter writer(file);
    // Resolution, page size and margins must be set before print(), which paginates for the
    // writer's page because the document has no page size of its own.
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter);
    text.print(&writer);
}

// One iteration runs both sides, so the framework's own time covers the two together; the separate
// timings are in the counters.
void BM_ReportVersusTextDocument(benchmark::State& state)
{
    QStandardItemModel model;
    FillModel(model);
    QTemporaryDir dir;
    double oursMs = 0;
    double referenceMs = 0;
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QString error;
        pages = OursOnce(model, dir.filePath(QStringLiteral("ours.pdf")), error);
        if (pages < 0)
            state.SkipWithError(error.toUtf8().constData());
        oursMs += timer.nsecsElapsed() / 1e6;
        timer.restart();
        ReferenceOnce(model, dir.filePath(QStringLiteral("reference.pdf")));
        referenceMs += timer.nsecsElapsed() / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["ours_ms"] = oursMs / n;
    state.counters["reference_ms"] = referenceMs / n;
    // A ratio of summed times: 300 ms against 400 ms gives 0.75, which meets the goal.
    state.counters["ratio"] = referenceMs > 0 ? oursMs / referenceMs : 0;
}

void JudgePairs()
{
    QStandardItemModel model;
    FillModel(model);
    QTemporaryDir dir;
    QString error;
    // Both callables capture by reference, so the model, directory and error string have to
    // outlive this call.
    PairedTurns::Judge("report engine against QTextDocument printing", PairedTurns::Goal::AtMost, 1.0,
                       PairedTurns::WallSeconds([&] { OursOnce(model, dir.filePath(QStringLiteral("ours.pdf")), error); }),
                       PairedTurns::WallSeconds([&] { ReferenceOnce(model, dir.filePath(QStringLiteral("reference.pdf"))); }));
    if (!error.isEmpty())
        std::printf("report engine: %s\n", qPrintable(error));
}
BENCHMARK(BM_ReportVersusTextDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen when the application object is constructed, so the default
    // must be set before it. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Runs whatever benchmarks were selected, and while the application object that text layout
    // relies on still exists.
    JudgePairs();
    benchmark::Shutdown();
    return 0;
}
