#pragma once
// The pages the main window has made, one per page number, kept for the
// window's life. The cache does not own the pages: the main window does,
// and frees them through IKlView::FreePage.
#include <QList>
#include <QPointer>
#include <cstdint>
#include <memory>

class IKLConnection;
class IKlView;
class QWidget;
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

    // The page of that number, made through the view plug-in and cached
    // when it is first asked for (so a page costs nothing until shown).
    // Null without a view plug-in or for a number no page has.
    TBasePage* Obtain(std::uint8_t pageNo, IKlView* view, QWidget* owner, std::shared_ptr<IKLConnection> connection);
    // Shutdown: takes the pages out one by one, from the first, and hands
    // each to the view plug-in, which stops and frees it.
    void FreePages(IKlView* view);

private:
    struct TCacheItem {
        QPointer<TBasePage> page;
        std::uint8_t pageNo;
    };
    QList<TCacheItem> items_;
};
