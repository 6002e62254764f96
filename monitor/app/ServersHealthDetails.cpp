/*
 * Imports one health page per server, keeps the pages that hold at least one row, and shows them
 * together in a modal window. The constructor does all the reading; Prepare only hands the
 * finished list to the form. The page set owns the page data, while the list given to the form
 * holds raw pointers into it.
 */
#include "monitor/app/ServersHealthDetails.h"

#include "counters/NWPortalHealthMonitorPageData.h"
#include "shell/health/HealthInfoForm.h"
#include "shell/health/KlMonitorHealthProvider.h"

TServersHealthPages::TServersHealthPages(const QList<KlMonitorPtr>& servers)
{
    for (const KlMonitorPtr& server : servers) {
        if (!server)
            continue;
        // The provider holds the monitor weakly: a server removed while the
        // window is open only has no more detail pages.
        std::weak_ptr<TKlMonitor> weak = server;
        auto source = std::make_shared<TklMonitorHealthProvider>([weak]() -> IKlMonitorPtr { return weak.lock(); });
        auto page = std::make_unique<TNWPortalHealthMonitorPageData>(source);
        if (!page->Import() || page->RowCount() <= 0)
            continue;
        // The raw pointer is taken before the move below empties page; the object keeps its
        // address inside owned_.
        pages_.append({server->GetName(), page.get()});
        owned_.push_back(std::move(page));
    }
}

// Defined here because the header only forward-declares the page type, which unique_ptr must see
// complete to delete it.
TServersHealthPages::~TServersHealthPages() = default;

void TServersHealthPages::Prepare(THealthInfoForm& form, const QString& current) const
{
    form.Prepare(pages_, false);
    if (!current.isEmpty())
        form.FocusServer(current);
}

void ShowServersHealthDetails(QWidget* owner, const QList<KlMonitorPtr>& servers, const QString& current)
{
    // Declared before the form, so it is destroyed after it and the raw page pointers outlast the
    // window.
    const TServersHealthPages pages(servers);
    THealthInfoForm form(owner ? owner->window() : nullptr);
    pages.Prepare(form, current);
    form.exec();
}
