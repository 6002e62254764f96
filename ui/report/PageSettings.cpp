#include "ui/report/PageSettings.h"

QSizeF TPageSettings::SizeMm() const
{
    const QSizeF portrait = paper.size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

QPageLayout TPageSettings::Layout() const
{
    // Margins are the report's own business: the pages are drawn edge to edge.
    QPageLayout layout(paper, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

QPageLayout TPageSettings::PrinterLayout() const
{
    return QPageLayout(paper, orientation, marginsMm, QPageLayout::Millimeter);
}
