/*
 * Keeps page numbers with their pages in one list, in the order they were added, and looks them up
 * by scanning it. Obtain fills the list on demand and FreePages empties it at shutdown.
 */
#include "shell/PageCache.h"

#include "shell/BasePage.h"
#include "shell/KLViewIntf.h"

bool TKlPageCache::Add(std::uint8_t pageNo, TBasePage* page)
{
    for (const TCacheItem& item : items_)
        if (item.pageNo == pageNo)
            return false;
    items_.append(TCacheItem{page, pageNo});
    return true;
}

TBasePage* TKlPageCache::Find(std::uint8_t pageNo) const
{
    for (const TCacheItem& item : items_)
        if (item.pageNo == pageNo)
            return item.page;
    return nullptr;
}

TBasePage* TKlPageCache::GetPage(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index].page.data() : nullptr;
}

std::uint8_t TKlPageCache::PageNoAt(int index) const
{
    // An index out of range gives 0, which is pageno::None.
    return index >= 0 && index < items_.size() ? items_[index].pageNo : 0;
}

TBasePage* TKlPageCache::Take(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index).page;
}

void TKlPageCache::OptionsChanged()
{
    // A page may be gone already (its owner destroyed it): the QPointer says.
    const QList<TCacheItem> items = items_;
    // The loop runs over a copy, so a page that changes the cache while handling the call does not
    // disturb it.
    for (const TCacheItem& item : items)
        if (item.page)
            item.page->OptionsChanged();
}

TBasePage* TKlPageCache::Obtain(std::uint8_t pageNo, IKlView* view, QWidget* owner,
                                std::shared_ptr<IKLConnection> connection)
{
    if (TBasePage* page = Find(pageNo))
        return page;
    if (!view)
        return nullptr;
    TBasePage* page = view->CreatePage(pageNo, owner, std::move(connection));
    if (page)
        Add(pageNo, page);
    return page;
}

void TKlPageCache::FreePages(IKlView* view)
{
    while (!items_.isEmpty()) {
        // Each entry leaves the list before its page is freed, so the loop also ends without a
        // view.
        TBasePage* page = Take(0);
        if (view)
            view->FreePage(page);
    }
}
