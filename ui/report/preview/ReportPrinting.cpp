/*
 * Turns laid-out pages into printer output and keeps one printer for the whole process, whose page
 * layout reports can borrow. Page setup and UseCurrentPrinterPage both work on CurrentPrinter,
 * while the print dialog and PrintReportDocument take whichever printer the caller passes. The
 * dialog leaves the range and copies in that printer and printing reads them back from it, so the
 * dialog has to run first for the choices to count.
 */
#include "ui/report/preview/ReportPrinting.h"

#include "ui/report/ReportExport.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

QPageLayout::Orientation TQPrinterFacts::Orientation() const
{
    return printer_.pageLayout().orientation();
}

QSizeF TQPrinterFacts::PrintableMm() const
{
    return printer_.pageLayout().paintRect(QPageLayout::Millimeter).size();
}

bool PrintReportDocument(const TReportDocument& doc, QPrinter& printer)
{
    if (doc.PageCount() == 0)
        return false;
    printer.setDocName(doc.title);
    printer.setCreator(QLatin1String(ReportCreator()));
    // Item positions count from the paper's corner, margins included, so the painter's origin has
    // to sit there too.
    printer.setFullPage(true);
    int from = 1;
    int to = doc.PageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // Both ends are clamped to the document: 3 to 9 of 5 pages prints 3 to 5, and an end of 0
        // runs to the last page.
        from = qBound(1, printer.fromPage(), doc.PageCount());
        to = qBound(from, printer.toPage() > 0 ? printer.toPage() : doc.PageCount(), doc.PageCount());
    }
    // A printer that makes copies itself gets the pages once; otherwise the loop plays the whole
    // range per copy, which keeps the copies collated.
    const int copies = printer.supportsMultipleCopies() ? 1 : qMax(1, printer.copyCount());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    bool first = true;
    for (int copy = 0; copy < copies; ++copy)
        for (int page = from; page <= to; ++page) {
            // begin() has already opened the first sheet, so newPage() goes between pages.
            if (!first)
                printer.newPage();
            first = false;
            doc.Play(painter, page - 1);
        }
    return painter.end();
}

bool RunPrintDialog(QPrinter& printer, int pageCount, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, qMax(1, pageCount));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted;
}

QPrinter& CurrentPrinter()
{
    // Made once and kept to the end of the process, as the set-up is.
    static QPrinter* printer = [] {
        auto* made = new QPrinter(QPrinter::HighResolution);
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            made->setOutputFormat(QPrinter::PdfFormat);
        made->setPageLayout(TPageSettings().PrinterLayout());
        return made;
    }();
    return *printer;
}

void UseCurrentPrinterPage(TReport& report)
{
    const QPageLayout layout = CurrentPrinter().pageLayout();
    report.page.paper = layout.pageSize();
    report.page.orientation = layout.orientation();
    report.page.marginsMm = layout.margins(QPageLayout::Millimeter);
}

bool RunPageSetup(QWidget* parent)
{
    QPageSetupDialog dialog(&CurrentPrinter(), parent);
    dialog.setWindowTitle(QObject::tr("Print Setup"));
    return dialog.exec() == QDialog::Accepted;
}
