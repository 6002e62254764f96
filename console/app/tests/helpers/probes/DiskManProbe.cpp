/*
 * Each timer tick checks how far the Disk Manager page has come and returns early if it isn't
 * ready, leaving the event loop free to bring it further before the next tick.
 */
#include "console/app/tests/helpers/probes/DiskManProbe.h"

#include "console/app/KLMainForm.h"
#include "console/files/diskman/DiskManPage.h"
#include "shell/files/views/NWDisksView.h"
#include "shell/KLConnection.h"
#include "shell/PageNumbers.h"
#include "netware/Connections.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <utility>

void WhenDiskManagerShows(TKLMainForm& window, std::function<void(TKLMainForm&, TDiskManForm&)> step)
{
    // As a child of the window the timer is destroyed with it, so the lambda can hold `poll` as a
    // plain pointer.
    auto* poll = new QTimer(&window);
    QPointer<TKLMainForm> target(&window);
    QObject::connect(poll, &QTimer::timeout, [target, poll, step = std::move(step)] {
        if (!target)
            return;
        if (target->CurrentPage() != pageno::DiskManager)
            target->ShowPage(pageno::DiskManager);
        auto* page = target->findChild<TDiskManForm*>();
        auto connection = page ? page->GetConnection() : nullptr;
        // While the name stays empty, each tick binds again.
        if (connection && connection->GetServerName().isEmpty()) {
            // The console's shared connection is bound to no server yet.
            connection->SetConnRef(int(FindConnRefByServer(QCoreApplication::arguments().value(1), true)));
            page->UpdateServer();
            return;
        }
        if (!page || !page->isVisible() || !connection || connection->GetServerName().isEmpty())
            return;
        TNWDisksView* tree = page->DiskView();
        // No time limit applies: with an empty tree the poll goes on and `step` doesn't run.
        if (!tree->model() || tree->model()->rowCount() == 0)
            return;
        // Stopped first, so that an event loop run inside the calls below can't tick again and
        // start `step` twice.
        poll->stop();
        tree->WaitForUpdate();
        step(*target, *page);
    });
    poll->start(100);
}
