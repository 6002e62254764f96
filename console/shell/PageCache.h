#pragma once
// The pages the main window has made, one per page number, kept for the
// window's life. The cache does not own the pages: the main window does,
// and frees them through IKlView::FreePage.
#include <QList>
#include <QPointer>
#include <cstdint>

class TBasePage;

class TKlPageCache {
public:
    // Appends the page unless a page with that number is cached; false then.
    bool Add(std::uint8_t pageNo, TBasePage* page);
    // The first page with that number, or null.
    TBasePage* Find(std::uint8_t pageNo) const;
    TBasePage* GetPage(int index) const;
    std::uint8_t PageNoAt(int index) const;
    int Count() const { return int(items_.size()); }
    // Takes the item at index out and returns its page.
    TBasePage* Take(int index);
    // OptionsChanged of every cached page, in list order.
    void OptionsChanged();

private:
    struct TCacheItem {
        QPointer<TBasePage> page;
        std::uint8_t pageNo;
    };
    QList<TCacheItem> items_;
};
