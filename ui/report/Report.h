#pragma once
// A band report: page settings, the bands in their roles and the groups.
// Laying it out (ReportLayout.h) asks the data bands for their rows and
// places the bands on pages; the result is a TReportDocument.
#include "ui/report/PageSettings.h"
#include "ui/report/ReportBand.h"

#include <QFont>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// A group: a header when the key of the current detail row changes, a
// footer when it changes again or the rows end.
struct TReportGroup {
    std::function<QVariant()> key;
    std::unique_ptr<TReportBand> header;
    std::unique_ptr<TReportBand> footer;
    // The group's header begins a page (unless the page has no body yet).
    bool startsPage = false;
    // The header is printed again at the top of a page the group runs on to.
    bool repeatHeader = false;
};

class TReport {
public:
    TReport();

    QString title;
    QFont font;
    TPageSettings page;

    // Runs before the layout pass; false prints nothing (no pages).
    std::function<bool()> BeforePrint;

    // A report whose rows never end stops at this many pages (the
    // document says it was truncated).
    int maxPages = 10000;

    // Objects the report's callbacks use, kept as long as the report.
    std::vector<std::shared_ptr<void>> keepAlive;

    TReportBand& Title() { return Ensure(title_, TBandKind::Title); }
    TReportBand& PageHeader() { return Ensure(pageHeader_, TBandKind::PageHeader); }
    TReportBand& ColumnHeader() { return Ensure(columnHeader_, TBandKind::ColumnHeader); }
    TReportBand& Detail() { return Ensure(detail_, TBandKind::Detail); }
    TReportBand& Summary() { return Ensure(summary_, TBandKind::Summary); }
    TReportBand& PageFooter() { return Ensure(pageFooter_, TBandKind::PageFooter); }
    // Sub-detail bands print their rows under each detail row, in order.
    TReportBand& AddSubDetail(double heightMm = 6);
    // Groups nest in the order added (outermost first).
    TReportGroup& AddGroup(std::function<QVariant()> key, double headerMm = 6, double footerMm = 6);

    TReportBand* TitleBand() const { return title_.get(); }
    TReportBand* PageHeaderBand() const { return pageHeader_.get(); }
    TReportBand* ColumnHeaderBand() const { return columnHeader_.get(); }
    TReportBand* DetailBand() const { return detail_.get(); }
    TReportBand* SummaryBand() const { return summary_.get(); }
    TReportBand* PageFooterBand() const { return pageFooter_.get(); }
    const std::vector<std::unique_ptr<TReportBand>>& SubDetails() const { return subDetails_; }
    std::vector<TReportGroup>& Groups() { return groups_; }

private:
    TReportBand& Ensure(std::unique_ptr<TReportBand>& band, TBandKind kind);

    std::unique_ptr<TReportBand> title_, pageHeader_, columnHeader_, detail_, summary_, pageFooter_;
    std::vector<std::unique_ptr<TReportBand>> subDetails_;
    std::vector<TReportGroup> groups_;
};
