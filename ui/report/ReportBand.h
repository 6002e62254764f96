#pragma once
// A horizontal strip of a report page with its items. Data bands (detail
// and sub-detail) ask for their rows: NeedData fills the band's items for
// the next row and answers whether there was one. BeforePrint runs just
// before a band is placed and may skip it or ask for a new page after it.
#include "ui/report/ReportItem.h"

#include <QString>

#include <functional>
#include <vector>

enum class TBandKind { Title, PageHeader, ColumnHeader, GroupHeader, Detail, SubDetail, GroupFooter, Summary, PageFooter };

// What a band's BeforePrint hook may change.
struct TBandPrintChoice {
    bool print = true;
    bool newPageAfter = false;
};

class TReportBand {
public:
    explicit TReportBand(TBandKind kind, double heightMm = 6) : kind_(kind), height_(heightMm) {}

    TBandKind Kind() const { return kind_; }
    double Height() const { return height_; }
    void SetHeight(double mm) { height_ = mm; }

    std::vector<TReportItem>& Items() { return items_; }
    const std::vector<TReportItem>& Items() const { return items_; }
    TReportItem& Add(TReportItem item);
    void ClearItems() { items_.clear(); }
    // The first item of the name, or null.
    TReportItem* Item(const QString& name);
    // Sets the text of the named item; false when there is none.
    bool SetText(const QString& name, const QString& text);

    // Data bands: fills the items for the next row; false when no row is
    // left. A data band without it prints once.
    std::function<bool()> NeedData;
    std::function<void(TBandPrintChoice&)> BeforePrint;

    // Page headers: also on the first page. Page footers: also on the last.
    bool onFirstPage = true;
    bool onLastPage = true;
    // Goes to the next page with the band after it rather than stay alone
    // at the foot of a page (group headers, captions).
    bool keepWithNext = false;

private:
    TBandKind kind_;
    double height_;
    std::vector<TReportItem> items_;
};
