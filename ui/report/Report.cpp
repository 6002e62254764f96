/*
 * Creates the single bands on first request and holds every band through a pointer, so a band
 * reference stays valid while more bands are added.
 */
#include "ui/report/Report.h"

TReport::TReport()
{
    font = QFont(QStringLiteral("Arial"));
    font.setPointSizeF(10);
}

TReportBand& TReport::Ensure(std::unique_ptr<TReportBand>& band, TBandKind kind)
{
    if (!band)
        band = std::make_unique<TReportBand>(kind);
    return *band;
}

TReportBand& TReport::AddSubDetail(double heightMm)
{
    subDetails_.push_back(std::make_unique<TReportBand>(TBandKind::SubDetail, heightMm));
    return *subDetails_.back();
}

// The returned reference lasts only until the next group is added, since the vector may move its
// groups; the header and footer bands themselves stay where they are.
TReportGroup& TReport::AddGroup(std::function<QVariant()> key, double headerMm, double footerMm)
{
    TReportGroup group;
    group.key = std::move(key);
    group.header = std::make_unique<TReportBand>(TBandKind::GroupHeader, headerMm);
    group.footer = std::make_unique<TReportBand>(TBandKind::GroupFooter, footerMm);
    group.header->keepWithNext = true;
    groups_.push_back(std::move(group));
    return groups_.back();
}
