/*
 * Sets a report's font, orientation and paper from the printer's facts, finding the paper by a
 * linear search on rounded millimetres.
 */
#include "ui/report/SetupReport.h"

#include <utility>

QPageSize MatchPaper(const QSizeF& printableMm)
{
    int width = qRound(printableMm.width());
    int height = qRound(printableMm.height());
    // An area of 297 x 210 is looked up as 210 x 297 and so still matches A4.
    if (width > height)
        std::swap(width, height);
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto pageId = QPageSize::PageSizeId(id);
        if (pageId == QPageSize::Custom)
            continue;
        const QSizeF size = QPageSize(pageId).size(QPageSize::Millimeter);
        if (qRound(size.width()) == width && qRound(size.height()) == height)
            return QPageSize(pageId);
    }
    // A size without area cannot make a custom paper.
    if (width <= 0 || height <= 0)
        return QPageSize(QPageSize::A4);
    return QPageSize(QSizeF(width, height), QPageSize::Millimeter, QStringLiteral("Custom"), QPageSize::ExactMatch);
}

void SetupReport(TReport& report, const TPrinterFacts& printer)
{
    const double size = report.font.pointSizeF();
    report.font = QFont(QStringLiteral("Arial"));
    // pointSizeF() is -1 for a font set in pixels; Arial then keeps its default size.
    if (size > 0)
        report.font.setPointSizeF(size);
    report.page.orientation = printer.Orientation();
    report.page.paper = MatchPaper(printer.PrintableMm());
}
