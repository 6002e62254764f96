#pragma once
// Matches a report to the printer: the report font "Arial" (the desktop
// substitutes its own), the printer's orientation, and the paper whose
// size equals the printer's printable width and height in whole
// millimetres, tried in QPageSize's order, else a custom size of those
// dimensions.
#include "ui/report/Report.h"

#include <QPageLayout>
#include <QSizeF>

// What SetupReport needs to know of a printer (tests feed it without one).
class TPrinterFacts {
public:
    virtual ~TPrinterFacts() = default;
    virtual QPageLayout::Orientation Orientation() const = 0;
    // The printable area as the printer holds it (turned in landscape).
    virtual QSizeF PrintableMm() const = 0;
};

// The paper for a printable size: the first QPageSize of the same whole
// millimetres (either way round), else a custom size.
QPageSize MatchPaper(const QSizeF& printableMm);

void SetupReport(TReport& report, const TPrinterFacts& printer);
