#include "console/app/tests/helpers/probes/probe_portal.h"

#include "console/app/KLMainForm.h"
#include "console/app/tests/helpers/probes/probe_roads.h"
#include "console/pages/nlm/NlmList.h"
#include "console/pages/nlm/NlmListForm.h"
#include "console/shell/PageNumbers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

void Say(const QString& line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

// Polls until ready() holds or the time is up, then goes on with next(ready).
void Await(QObject* owner, const std::function<bool()>& ready, int timeoutMs, const std::function<void(bool)>& next)
{
    auto* timer = new QTimer(owner);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, owner, [=] {
        const bool done = ready();
        if (!done && clock->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        next(done);
    });
    timer->start(200);
}

void Picture(TKLMainForm& window, const QString& folder, const QString& name)
{
    QCoreApplication::processEvents();
    window.grab().save(QDir(folder).filePath(name));
}

void ShowNlmUtilization(QPointer<TKLMainForm> window, const QString& folder, const std::function<void()>& next)
{
    window->ShowPage(pageno::NlmList);
    auto listed = [window] {
        auto* page = window ? window->findChild<TNlmListForm*>() : nullptr;
        return page && page->isVisible() && page->List().Count() > 0 ? page : nullptr;
    };
    Await(window, [listed] { return listed() != nullptr; }, 60000, [window, folder, listed, next](bool) {
        TNlmListForm* page = listed();
        if (!page) {
            Say(QStringLiteral("Portal NLM utilization: none (no modules listed)"));
            next();
            return;
        }
        // As a user ticks it: the page profiles the modules through the portal.
        if (!page->ProfileBox()->isChecked())
            page->ProfileBox()->click();
        QPointer<TNlmListForm> shown(page);
        Await(
            page, [shown] { return shown && shown->List().LargestUtilization() > 0; }, 90000,
            [window, shown, folder, next](bool profiled) {
                if (!window || !shown)
                    return;
                const TNlmObject* busiest = nullptr;
                for (const TNlmObject& module : shown->List().Objects())
                    if (!busiest || module.Utilization > busiest->Utilization)
                        busiest = &module;
                if (profiled && busiest)
                    Say(QStringLiteral("Portal NLM utilization: %1 %2").arg(busiest->Name).arg(busiest->Utilization));
                else
                    Say(QStringLiteral("Portal NLM utilization: none"));
                Picture(*window, folder, QStringLiteral("nlm-utilization.png"));
                next();
            });
    });
}

} // namespace

void WalkPortalPages(TKLMainForm& window, const QString& folder)
{
    QDir().mkpath(folder);
    const QString server = QCoreApplication::arguments().value(1);
    QPointer<TKLMainForm> target(&window);
    Await(
        &window, [target, server] { return target && RoadsServerReady(*target, server); }, 90000,
        [target, folder, server](bool ready) {
            if (!target)
                return;
            if (!ready) {
                Say(QStringLiteral("Portal timeout: server ") + server);
                Say(QStringLiteral("Portal done"));
                return;
            }
            ShowNlmUtilization(target, folder, [] { Say(QStringLiteral("Portal done")); });
        });
}
