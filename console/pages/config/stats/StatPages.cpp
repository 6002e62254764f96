/*
 * Ties the two sub-page kinds to factories that build the page when called. Each hands the owner
 * and the shared shell and connection on to the new page, which is returned as a plain pointer.
 */
#include "console/pages/config/stats/StatPages.h"

#include "console/pages/config/stats/KnownToServer.h"
#include "console/pages/config/stats/StatForm.h"

void RegisterStatisticsSubPages(TConfigSubPages& subPages)
{
    subPages.Register(subpage::Statistics, [](QWidget* owner, std::shared_ptr<IKLShell> shell,
                                              std::shared_ptr<IKLConnection> connection) {
        return new TStatForm(owner, std::move(shell), std::move(connection));
    });
    subPages.Register(subpage::KnownObjects, [](QWidget* owner, std::shared_ptr<IKLShell> shell,
                                                std::shared_ptr<IKLConnection> connection) {
        return new TKnownToServer(owner, std::move(shell), std::move(connection));
    });
}
