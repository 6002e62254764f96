#pragma once
// Paper, orientation and margins of a report, in millimetres.
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

struct TPageSettings {
    QPageSize paper = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);

    // The sheet as printed (turned for landscape).
    QSizeF SizeMm() const;
    QPageLayout Layout() const;
    // The same paper and orientation with the margins kept apart, as a
    // printer's page set-up holds them.
    QPageLayout PrinterLayout() const;
};
