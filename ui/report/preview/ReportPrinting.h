#pragma once
// Playing laid-out pages to a printer, and the printer facts SetupReport
// reads from a QPrinter.
#include "ui/report/ReportDocument.h"
#include "ui/report/SetupReport.h"

#include "ui/report/Report.h"

class QPrinter;
class QWidget;

class TQPrinterFacts : public TPrinterFacts {
public:
    explicit TQPrinterFacts(const QPrinter& printer) : printer_(printer) {}
    QPageLayout::Orientation Orientation() const override;
    QSizeF PrintableMm() const override;

private:
    const QPrinter& printer_;
};

// Prints the pages the printer's range asks for (all when it asks for
// none), as many copies as it asks for when it cannot make them itself.
// False when the printer could not be started.
bool PrintReportDocument(const TReportDocument& doc, QPrinter& printer);

// The print dialog (printer, copies, page range); true when confirmed.
bool RunPrintDialog(QPrinter& printer, int pageCount, QWidget* parent);

// The console's printer: what Print Setup chose (paper, orientation,
// margins, the printer itself). Without an installed printer it writes
// PDF, so set-up, preview and printing all work on a machine without one.
QPrinter& CurrentPrinter();

// The report takes the current printer's paper, orientation and margins.
void UseCurrentPrinterPage(TReport& report);

// The page set-up dialog for the current printer; true when confirmed.
bool RunPageSetup(QWidget* parent);
