// Matching a report to the printer's page.
#include "ui/report/SetupReport.h"
#include "ui/report/preview/ReportPrinting.h"

#include <gtest/gtest.h>

#include <QPrinter>

namespace {

// Answers with fixed values, so paper matching can be tested for sizes no installed printer has to
// offer.
class FakePrinter : public TPrinterFacts {
public:
    FakePrinter(QPageLayout::Orientation orientation, QSizeF mm) : orientation_(orientation), mm_(mm) {}
    QPageLayout::Orientation Orientation() const override { return orientation_; }
    QSizeF PrintableMm() const override { return mm_; }

private:
    QPageLayout::Orientation orientation_;
    QSizeF mm_;
};

} // namespace

TEST(SetupReport, PaperOrientationAndFontFollowThePrinter)
{
    struct Case {
        QSizeF printable;
        QPageLayout::Orientation orientation;
        QPageSize::PageSizeId paper;
        // The expected size is the upright one even for a landscape printer: 297 x 210 in
        // landscape is still A4 paper of 210 x 297, with the turn kept in the orientation.
        QSizeF portraitMm;
    };
    const QPageLayout::Orientation portrait = QPageLayout::Portrait;
    const QPageLayout::Orientation landscape = QPageLayout::Landscape;
    // Sizes are matched in whole millimetres: 210.3 x 296.8 rounds to 210 x 297, and Letter, 215.9
    // x 279.4, is found from 216 x 279. 200 x 250 fits no known paper and stays a custom size.
    const std::vector<Case> cases = {
        {{210, 297}, portrait, QPageSize::A4, {210, 297}},
        {{210.3, 296.8}, portrait, QPageSize::A4, {210, 297}},  // whole millimetres
        {{216, 279}, portrait, QPageSize::Letter, {215.9, 279.4}},
        {{200, 250}, portrait, QPageSize::Custom, {200, 250}},
        {{297, 210}, landscape, QPageSize::A4, {210, 297}},
        {{250, 200}, landscape, QPageSize::Custom, {200, 250}},
    };
    for (const Case& c : cases) {
        TReport report;
        // Starts from a different family, so that Arial below must come from SetupReport, while
        // the size of 12 shows that the point size is kept.
        report.font = QFont(QStringLiteral("Courier"), 12);
        SetupReport(report, FakePrinter(c.orientation, c.printable));
        const QString what = QStringLiteral("%1 x %2").arg(c.printable.width()).arg(c.printable.height());
        EXPECT_EQ(report.page.paper.id(), c.paper) << what.toStdString();
        EXPECT_EQ(report.page.orientation, c.orientation) << what.toStdString();
        const QSizeF size = report.page.paper.size(QPageSize::Millimeter);
        // The tolerance absorbs small conversion differences but still tells 215.9 from the 216
        // that was passed in.
        EXPECT_NEAR(size.width(), c.portraitMm.width(), 0.05) << what.toStdString();
        EXPECT_NEAR(size.height(), c.portraitMm.height(), 0.05) << what.toStdString();
        EXPECT_EQ(report.font.family(), QStringLiteral("Arial"));
        EXPECT_EQ(report.font.pointSizeF(), 12);
    }
    // A landscape page is turned: the sheet is wider than high.
    TReport report;
    // paper keeps the upright size, so the turned sheet is visible only through SizeMm().
    SetupReport(report, FakePrinter(QPageLayout::Landscape, {297, 210}));
    EXPECT_GT(report.page.SizeMm().width(), report.page.SizeMm().height());
    // A printer that tells no size leaves a usable paper.
    EXPECT_EQ(MatchPaper(QSizeF(0, 0)).id(), QPageSize::A4);
}

TEST(SetupReport, ReadsARealPrinter)
{
    // PDF output lets a QPrinter be used without a physical device.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Zero margins make the printable area as large as the sheet. With margins the area would be
    // smaller, and its size would no longer be that of Letter.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    TReport report;
    SetupReport(report, TQPrinterFacts(printer));
    EXPECT_EQ(report.page.paper.id(), QPageSize::Letter);
    EXPECT_EQ(report.page.orientation, QPageLayout::Landscape);
}
