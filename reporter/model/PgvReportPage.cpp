/*
 * Keeps the ordered pages of a report or template and the page's side of the link between a page
 * and its charts. AddChart and RemoveChart hand over to the chart's SetPage, while Attach and
 * Detach change the page's list alone and leave the chart's page_ untouched. The list owns the
 * pages by unique_ptr, so page pointers stay good when pages are added or moved, until the page is
 * removed or the list cleared.
 */
#include "reporter/model/PgvReportPage.h"

#include "reporter/model/PgvChartPageView.h"
#include "reporter/model/PgvCustomChart.h"

#include <algorithm>

// ownedView_ is declared before view_ and so is initialised first; view_ can then point into it.
// The view parameter counts only when no owned view is given.
TPgvReportPage::TPgvReportPage(TPgvReportPageList* owner, TPgvChartPageView* view,
                               std::unique_ptr<TPgvChartPageView> owned, int number)
    : owner_(owner), ownedView_(std::move(owned)), view_(ownedView_ ? ownedView_.get() : view), number_(number)
{
}

// Writes to every chart still listed, so those charts must be alive when the page goes.
TPgvReportPage::~TPgvReportPage()
{
    // The charts stay with the report, on no page.
    for (TPgvCustomChart* chart : charts_)
        chart->page_ = nullptr;
}

int TPgvReportPage::IndexOfChart(const TPgvCustomChart* chart) const
{
    const auto it = std::find(charts_.begin(), charts_.end(), chart);
    return it == charts_.end() ? -1 : int(it - charts_.begin());
}

void TPgvReportPage::AddChart(TPgvCustomChart* chart)
{
    if (chart)
        chart->SetPage(this);
}

void TPgvReportPage::RemoveChart(TPgvCustomChart* chart)
{
    if (chart && chart->Page() == this)
        chart->SetPage(nullptr);
}

void TPgvReportPage::Attach(TPgvCustomChart* chart) { charts_.push_back(chart); }

void TPgvReportPage::Detach(TPgvCustomChart* chart)
{
    // Erased before the page can be freed, so the destructor no longer finds this chart and leaves
    // its page_ alone.
    std::erase(charts_, chart);
    if (charts_.empty()) {
        owner_->RemovePage(this); // frees this
        return;
    }
    // The view shown was that chart's: the page keeps a copy of its own.
    if (!ownedView_ && view_ == &chart->Template().PageView) {
        ownedView_ = std::make_unique<TPgvChartPageView>();
        ownedView_->Assign(view_);
        view_ = ownedView_.get();
    }
}

TPgvReportPageList::TPgvReportPageList(TPgvCustomReport* report) : report_(report) {}

TPgvReportPageList::~TPgvReportPageList() = default;

TPgvReportPage* TPgvReportPageList::Append(TPgvChartPageView* view, std::unique_ptr<TPgvChartPageView> owned)
{
    // Numbers are not reused after a removal: with pages 1, 2 and 3, removing 2 makes the next
    // page 4.
    pages_.push_back(std::unique_ptr<TPgvReportPage>(new TPgvReportPage(this, view, std::move(owned), nextNumber_++)));
    return pages_.back().get();
}

TPgvReportPage* TPgvReportPageList::AddPage(TPgvChartPageView* view) { return Append(view, nullptr); }

TPgvReportPage* TPgvReportPageList::AddOwnedPage(const TPgvChartPageView* copyOf)
{
    auto view = std::make_unique<TPgvChartPageView>();
    if (copyOf)
        view->Assign(copyOf);
    return Append(nullptr, std::move(view));
}

int TPgvReportPageList::IndexOfPage(const TPgvReportPage* page) const
{
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].get() == page)
            return int(i);
    return -1;
}

void TPgvReportPageList::MovePage(int from, int to)
{
    const int count = PageCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    auto page = std::move(pages_[std::size_t(from)]);
    pages_.erase(pages_.begin() + from);
    // The position counts in the list without the page, so the page ends at index to: A B C D with
    // from 0 and to 2 becomes B C D, then B C A D.
    pages_.insert(pages_.begin() + to, std::move(page));
}

void TPgvReportPageList::RemovePage(TPgvReportPage* page)
{
    const int index = IndexOfPage(page);
    if (index < 0)
        return;
    // Out of the list first: the page's destructor may run code that
    // looks at the list.
    auto owned = std::move(pages_[std::size_t(index)]);
    pages_.erase(pages_.begin() + index);
}

void TPgvReportPageList::Clear()
{
    // The list is already empty while the pages are destroyed, as in RemovePage.
    auto pages = std::move(pages_);
    pages_.clear();
    pages.clear();
    nextNumber_ = 1;
}
