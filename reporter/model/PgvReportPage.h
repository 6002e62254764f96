#pragma once
// The pages of a template or report. A page has a page view and lists the
// charts on it (the report owns the charts). A report's page owns its
// view; a template's page shows the view inside its chart's template.
// A page whose last chart leaves removes itself from its list and is
// freed.
#include <memory>
#include <vector>

class TPgvChartPageView;
class TPgvCustomChart;
class TPgvCustomReport;
class TPgvReportPageList;

class TPgvReportPage {
public:
    ~TPgvReportPage();
    TPgvReportPage(const TPgvReportPage&) = delete;
    TPgvReportPage& operator=(const TPgvReportPage&) = delete;

    TPgvReportPageList* Owner() const { return owner_; }
    TPgvChartPageView* View() const { return view_; }
    bool OwnsView() const { return ownedView_ != nullptr; }
    // 1, 2, ... in the order pages were made since the list's last Clear.
    int Number() const { return number_; }

    int ChartCount() const { return int(charts_.size()); }
    TPgvCustomChart* Chart(int index) const { return charts_.at(std::size_t(index)); }
    const std::vector<TPgvCustomChart*>& Charts() const { return charts_; }
    int IndexOfChart(const TPgvCustomChart* chart) const;

    // The chart's SetPage with this page, or with none when it lies here;
    // removing the last chart frees this page.
    void AddChart(TPgvCustomChart* chart);
    void RemoveChart(TPgvCustomChart* chart);

private:
    friend class TPgvReportPageList;
    friend class TPgvCustomChart;
    TPgvReportPage(TPgvReportPageList* owner, TPgvChartPageView* view, std::unique_ptr<TPgvChartPageView> owned,
                   int number);
    void Attach(TPgvCustomChart* chart);
    // Frees this page when it was the last chart.
    void Detach(TPgvCustomChart* chart);

    TPgvReportPageList* owner_;
    std::unique_ptr<TPgvChartPageView> ownedView_;
    TPgvChartPageView* view_;
    std::vector<TPgvCustomChart*> charts_;
    int number_;
};

class TPgvReportPageList {
public:
    explicit TPgvReportPageList(TPgvCustomReport* report);
    ~TPgvReportPageList();
    TPgvReportPageList(const TPgvReportPageList&) = delete;
    TPgvReportPageList& operator=(const TPgvReportPageList&) = delete;

    TPgvCustomReport* Report() const { return report_; }

    // A page showing a view that someone else owns.
    TPgvReportPage* AddPage(TPgvChartPageView* view);
    // A page owning a copy of the view (a new view for none).
    TPgvReportPage* AddOwnedPage(const TPgvChartPageView* copyOf);

    int PageCount() const { return int(pages_.size()); }
    TPgvReportPage* Page(int index) const { return pages_.at(std::size_t(index)).get(); }
    int IndexOfPage(const TPgvReportPage* page) const;
    // Out-of-range positions do nothing.
    void MovePage(int from, int to);
    // Removes and frees the page; its charts lie on no page then.
    void RemovePage(TPgvReportPage* page);
    // Frees every page; numbering starts again at 1.
    void Clear();

private:
    TPgvReportPage* Append(TPgvChartPageView* view, std::unique_ptr<TPgvChartPageView> owned);

    TPgvCustomReport* report_;
    std::vector<std::unique_ptr<TPgvReportPage>> pages_;
    int nextNumber_ = 1;
};
