// Printing the sheets through the report engine into a real PDF, looked at
// with pdfinfo, pdftotext and pdftoppm.
#include "reporter/view/ReportChartManager.h"
#include "reporter/view/ReportPrint.h"
#include "reporter/view/tests/ViewTestSupport.h"
#include "ui/Chart.h"
#include "ui/report/ReportExport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>

namespace {

// Gives the tool's standard output, or an empty string when it does not start, runs past 60
// seconds or ends with a non-zero code. A check that some text is absent would also pass on that
// empty string, so it needs a positive check beside it.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool HaveTool(const QString& program)
{
    QProcess process;
    process.start(program, {QStringLiteral("-v")});
    // Only starting and finishing within 10 seconds counts; the exit code of the version call is
    // ignored.
    return process.waitForFinished(10000);
}

// Page n (1-based) of the PDF as an image at 50 dpi.
QImage PageImage(const QString& pdf, int page, const QString& stem)
{
    // With -singlefile the tool writes exactly stem.png, without a page number in the name. If it
    // fails, the image loads as null, which callers can test.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                     QString::number(page), QStringLiteral("-singlefile"), pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
}

// Share of non-white pixels in a rectangle of the image.
double Ink(const QImage& image, const QRect& rect)
{
    // QRect's right and bottom are the last pixels inside, hence the inclusive loops. The
    // rectangle must lie within the image; an empty one gives 0.
    int ink = 0, all = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x, ++all)
            if (qGray(image.pixel(x, y)) < 235)
                ++ink;
    return all ? double(ink) / all : 0;
}

struct PrintTest : ::testing::Test {
    QTemporaryDir dir;
    QScrollArea box;
    TPgvReportChartManager* manager = new TPgvReportChartManager(&box);
    std::unique_ptr<TPgvReport> report;

    void SetUp() override
    {
        if (!HaveTool(QStringLiteral("pdftoppm")) || !HaveTool(QStringLiteral("pdfinfo")))
            GTEST_SKIP() << "poppler-utils are not installed";
        box.resize(900, 700);
    }
    // This body runs before the members are destroyed, so the manager lets go of the report while
    // it still exists.
    ~PrintTest() override { manager->SetReport(nullptr); }

    QString Print(const QString& name)
    {
        const TReportDocument doc = LayOutReportPrint(*manager);
        const QString file = dir.filePath(name);
        QString error;
        EXPECT_TRUE(WriteReportPdf(doc, file, &error)) << qPrintable(error);
        return file;
    }
};

TEST_F(PrintTest, ALandscapeReportOfTwoSheets)
{
    report = MakeViewReport({4, 4}, 4, true);
    manager->SetReport(report.get());
    ASSERT_EQ(manager->SheetCount(), 2);
    const QString pdf = Print(QStringLiteral("two.pdf"));

    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << qPrintable(info);
    // A4 on its side is 297 by 210 mm, about 841.9 by 595.3 points; the pattern allows the width
    // to be written as 841 or 842.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)"))))
        << qPrintable(info);

    auto text = [&](int page) {
        return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                 QString::number(page), pdf, QStringLiteral("-")});
    };
    EXPECT_TRUE(text(1).contains(QStringLiteral("Quarterly Load")));
    // The heading belongs to the first page alone. The "Chart 5" check that follows also proves
    // that text was read from page 2 at all.
    EXPECT_FALSE(text(2).contains(QStringLiteral("Quarterly Load")));
    EXPECT_TRUE(text(2).contains(QStringLiteral("Chart 5"))) << "chart titles print as text";

    // Ink inside each of the four cells of both pages, white between them.
    for (int page = 1; page <= 2; ++page) {
        const QImage image = PageImage(pdf, page, dir.filePath(QStringLiteral("p%1").arg(page)));
        ASSERT_FALSE(image.isNull());
        // The sheet at zoom 1 maps onto the printable area: 12.7 mm margins,
        // 5.08 mm header, at 50 dpi.
        const double dpmm = 50 / 25.4;
        const double left = 12.7 * dpmm, top = (12.7 + 5.08) * dpmm;
        // The sheet is 1014 by 719 units at zoom 1. Its width covers 297 mm less both margins,
        // about 535 pixels, so one unit is about 0.53 pixel. The height also loses two bands of
        // 5.08 mm and another 0.5 mm.
        const double sx = (297 - 25.4) * dpmm / 1014, sy = (210 - 25.4 - 10.16 - 0.5) * dpmm / 719;
        const auto g = sheet::LayOutSheet(1, true, 4, 0);
        const auto places = sheet::PlaceCells(g, 4, 4);
        for (const QRect& cell : places) {
            // Each cell is drawn in by 20 units on every side, so a frame alone can't pass as
            // chart content.
            const QRect inner(int(left + (cell.x() + 20) * sx), int(top + (cell.y() + 20) * sy),
                              int((cell.width() - 40) * sx), int((cell.height() - 40) * sy));
            EXPECT_GT(Ink(image, inner), 0.02) << "page " << page << " cell " << cell.x() << "," << cell.y();
        }
        // Between the two columns, and between the rows.
        const int midX = int(left + (g.chartArea.left() + g.cell.width()) * sx);
        // A strip two pixels wide over the boundary between the columns; up to 5 % ink is let
        // through.
        const QRect gap(midX - 1, int(top + g.chartArea.top() * sy), 2, int(g.chartArea.height() * sy));
        EXPECT_LT(Ink(image, gap), 0.05) << "page " << page;
        const int midY = int(top + (g.chartArea.top() + g.cell.height()) * sy);
        const QRect rowGap(int(left + g.chartArea.left() * sx), midY - 1, int(g.chartArea.width() * sx), 2);
        EXPECT_LT(Ink(image, rowGap), 0.05) << "page " << page;
    }

    // The print does not depend on the window's zoom.
    const QImage atOne = PageImage(pdf, 1, dir.filePath(QStringLiteral("z1")));
    for (double zoom : {0.5, 2.0}) {
        manager->SetZoom(zoom);
        const QString other = Print(QStringLiteral("zoom%1.pdf").arg(zoom));
        // The sheets are laid out and printed anew at each zoom, and the page must match the first
        // one pixel for pixel.
        EXPECT_EQ(PageImage(other, 1, dir.filePath(QStringLiteral("z%1").arg(zoom))), atOne) << zoom;
    }
}

TEST_F(PrintTest, ARotatedSheetPrintsItsChartTurned)
{
    report = MakeViewReport({1}, 1, false, QString());
    report->Charts(0)->Template().Series(0)->Color = 0xFF0000; // blue bars
    manager->SetReport(report.get());
    // A green title tells where the chart's top edge went.
    manager->Sheet(0)->Cells()[0]->ChartWindow()->GetChart()->UpdateLook(
        [](TChartLook& l) { l.Title.Font.Color = clLime; l.Title.Font.Size = 16; });
    const QString pdf = Print(QStringLiteral("turned.pdf"));
    const QImage image = PageImage(pdf, 1, dir.filePath(QStringLiteral("turned")));
    ASSERT_FALSE(image.isNull());
    const double dpmm = 50 / 25.4;
    const double left = 12.7 * dpmm, top = (12.7 + 5.08) * dpmm;
    // Portrait swaps both pairs of numbers: 210 mm now carries 719 units and 297 mm carries 1014.
    const double sx = (210 - 25.4) * dpmm / 719, sy = (297 - 25.4 - 10.16 - 0.5) * dpmm / 1014;
    const auto g = sheet::LayOutSheet(1, false, 1, 0);
    const QRect cell = sheet::PlaceCells(g, 1, 1).at(0).adjusted(4, 4, -4, -4);
    const QRect onPage(int(left + cell.x() * sx), int(top + cell.y() * sy), int(cell.width() * sx),
                       int(cell.height() * sy));
    // Grows into the bounding box of all greenish pixels. The loose limits also take in the paler
    // edges of the letters.
    QRect green;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 150 && c.red() < 120 && c.blue() < 120)
                green |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(green.isEmpty()) << "the title prints";
    // Along the cell's right edge, reading from top to bottom.
    EXPECT_GT(green.left(), onPage.left() + onPage.width() * 3 / 4) << green.x() << " in " << onPage.x();
    // The chart is turned a quarter clockwise, so its title lies in the right quarter of the cell
    // and is taller than it is wide.
    EXPECT_GT(green.height(), green.width());
    // Two pixels of slack cover the truncation to int in onPage.
    EXPECT_TRUE(onPage.adjusted(-2, -2, 2, 2).contains(green));
}

} // namespace
