/*
 * Takes the main window from server to server and, on each, through every page its navigation bar
 * shows, saying and picturing what comes up. NextServer and NextPage call each other through
 * timers and callbacks until the servers run out; a shared Walk carries the position between them.
 * While a server is in turn, a fast timer looks for connection rows that belong to another one.
 * RoadsServerReady decides when a server can be used and also answers the windows that stand in
 * the way, and it is open to other walks.
 */
#include "console/app/tests/helpers/probes/probe_roads.h"
#include "console/app/tests/helpers/probes/ProbeSteps.h"

#include "console/app/KLMainForm.h"
#include "console/pages/connections/ConnsPage.h"
#include "console/pages/connections/NWConnObjList.h"
#include "console/pages/connections/NWConnObject.h"
#include "console/pages/connections/NWConnView.h"
#include "console/pages/linux/LinuxTextModel.h"
#include "console/pages/linux/OESOpenFilesPage.h"
#include "console/pages/linux/OESProcessesPage.h"
#include "shell/BasePage.h"
#include "shell/KLConnection.h"
#include "shell/NavBar.h"
#include "shell/PageNumbers.h"
#include "shell/selection/InstallNLMForm.h"
#include "foundation/KlMonitor.h"
#include "ui/FormViewer.h"
#include "ui/HelpViewAdapter.h"
#include "helpviewer/client/HelpViewClient.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using probe::Say;

// Polls until ready() holds, or says what it waited for in vain, then
// goes on with next.
void When(QObject* owner, const std::function<bool()>& ready, int timeoutMs, const QString& what,
          const std::function<void()>& next)
{
    probe::When(owner, ready, timeoutMs, QStringLiteral("Roads"), what, next);
}

// Tied to the owner: when the owner is destroyed first, the step is dropped.
void After(QObject* owner, int ms, const std::function<void()>& next) { QTimer::singleShot(ms, owner, next); }

// State of one walk, held through a shared pointer by each pending callback, so it lives as long
// as a step is still to come.
struct Walk {
    QPointer<TKLMainForm> window;
    QString folder;
    QString tree;
    QStringList servers;
    // Index of the server in turn. NextServer counts up before it reads, so -1 makes the first
    // call take server 0.
    int server = -1;
    QList<int> tags;
    // Index of the page to show next, not of the one in front: NextPage moves it on as it takes a
    // tag.
    int tag = 0;
    QTimer* rowWatch = nullptr;
    // Foreign servers already said. The timer sees the same rows many times a second, and this
    // keeps each server to one line.
    QSet<QString> foreign;
};

// Empty without a connection, so it matches no server that has a name.
QString CurrentServer(const TKLMainForm& window)
{
    return window.Connection() ? window.Connection()->GetServerName() : QString();
}

// Rows of another server than the one the window names.
void WatchRows(const std::shared_ptr<Walk>& walk, const QString& name)
{
    walk->rowWatch = new QTimer(walk->window);
    QObject::connect(walk->rowWatch, &QTimer::timeout, walk->window, [walk, name] {
        // Rows are judged only while the window itself names the expected server. During a switch
        // it may still name the old one, whose rows are rightly there.
        if (!walk->window || CurrentServer(*walk->window).compare(name, Qt::CaseInsensitive) != 0)
            return;
        auto* page = walk->window->findChild<TConnsForm*>();
        if (!page || !page->isVisible())
            return;
        const TNWConnObjList& list = *page->ConnView()->List();
        // With APPS in turn, a row of server FS1 gives "Roads foreign row: FS1 under APPS"; a row
        // of "apps" gives nothing, as case is ignored.
        for (int r = 0; r < list.RowCount(); ++r) {
            const QString server = list.Row(r)->Server;
            if (server.compare(name, Qt::CaseInsensitive) != 0 && !walk->foreign.contains(server)) {
                walk->foreign.insert(server);
                Say(QStringLiteral("Roads foreign row: %1 under %2").arg(server, name));
            }
        }
    });
    // A short interval, so that wrong rows are caught even if they are replaced soon afterwards.
    walk->rowWatch->start(20);
}

// Declared ahead because NextPage and NextServer call each other.
void NextServer(const std::shared_ptr<Walk>& walk);

// On a Linux page, the marked process of this machine (and the file it
// holds open), reached over SSH: "Roads linux: <server> <tag> shown|missing".
// KLTOOLS_PROBE_ROADS_LINUX_MARK is "<pid> <path>".
void CheckLinuxMark(TBasePage* page, const QString& server, int tag, const std::function<void()>& next)
{
    const QStringList mark = qEnvironmentVariable("KLTOOLS_PROBE_ROADS_LINUX_MARK").split(QLatin1Char(' '));
    auto* processes = qobject_cast<TOESProcessesPage*>(page);
    auto* files = qobject_cast<TOESOpenFilesPage*>(page);
    // Exactly two parts are needed. An unset variable splits into one empty part, and a path with
    // a space makes three; in both cases, as on any other page, the check is passed over and the
    // walk goes on.
    if (mark.size() != 2 || (!processes && !files)) {
        next();
        return;
    }
    const qint32 pid = mark[0].toInt();
    const QString path = mark[1];
    QPointer<TBasePage> held(page);
    // Each attempt refreshes the page first, since the process or file may show up only in a later
    // reading. The process page is asked to focus the pid; on the files page one row has to hold
    // both the pid and the path.
    const auto shown = [held, processes, files, pid, path] {
        if (!held)
            return false;
        held->Refresh(true);
        if (processes)
            return processes->FocusProcess(pid);
        const QAbstractItemModel* text = files->TextModel();
        for (int row = 0; text && row < text->rowCount(); ++row)
            if (text->index(row, TOESOpenFilesPage::cPid).data(Qt::EditRole).toInt() == pid &&
                text->index(row, TOESOpenFilesPage::cFileName).data().toString() == path)
                return true;
        return false;
    };
    probe::Await(
        page, shown, 90000,
        [server, tag, next, held, files, pid](bool done) {
            Say(QStringLiteral("Roads linux: %1 %2 %3").arg(server).arg(tag).arg(done ? "shown" : "missing"));
            // Only the files page has rows to tell, and only if it still exists after the wait.
            if (!done && held && files) {
                // What the page showed instead: its rows of the process.
                const QAbstractItemModel* text = files->TextModel();
                QStringList rows;
                for (int row = 0; text && row < text->rowCount(); ++row)
                    if (text->index(row, TOESOpenFilesPage::cPid).data(Qt::EditRole).toInt() == pid)
                        rows << text->index(row, TOESOpenFilesPage::cFileName).data().toString();
                // The first number counts all rows of the process, though at most 20 names are
                // listed; with 35 rows it says 35 and names 20. A total of -1 means that there was
                // no model.
                Say(QStringLiteral("Roads linux rows: %1 of %2: %3")
                        .arg(rows.size())
                        .arg(text ? text->rowCount() : -1)
                        .arg(rows.mid(0, 20).join(QStringLiteral("; "))));
            }
            next();
        },
        1000);
}

// F1 on the page in front, as a user presses it: the help viewer starts
// and shows a topic ("Roads help: <pid> <topic>").
void PressHelpKey(const std::shared_ptr<Walk>& walk, const std::function<void()>& next)
{
    TKLMainForm* window = walk->window;
    TBasePage* page = window->GetPage(window->CurrentPage(), window->Connection());
    // Without a page in front the key goes to the main window.
    QWidget* target = page ? static_cast<QWidget*>(page) : window;
    target->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    // The focus is asked for anew for each event, because the press may move it. It can be null
    // when no window is active, and the target then gets the key directly.
    QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &press);
    QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &release);
    When(
        window,
        [] { return CurrentHelpViewObject() && !CurrentHelpViewObject()->currentTopic().isEmpty(); }, 30000,
        QStringLiteral("help viewer"), [next] {
            if (helpview::HelpViewObject* viewer = CurrentHelpViewObject())
                Say(QStringLiteral("Roads help: %1 %2").arg(viewer->processId()).arg(viewer->currentTopic()));
            next();
        });
}

// Shows one page and arranges for the next. It returns after starting a timer, so that the chain
// of calls does not grow deeper with the number of pages.
void NextPage(const std::shared_ptr<Walk>& walk)
{
    TKLMainForm* window = walk->window;
    if (!window)
        return;
    const QString name = walk->servers.value(walk->server);
    if (walk->tag >= walk->tags.size()) {
        // The switch to the next server starts on the Connections page when
        // the server has one, with its rows shown.
        if (walk->tags.contains(pageno::Connections)) {
            window->ShowPage(pageno::Connections);
            After(window, 3000, [walk] { NextServer(walk); });
        } else {
            NextServer(walk);
        }
        return;
    }
    // With tags 3 and 7 and the index at 0 this takes 3 and leaves 1; after 7 the index is 2, the
    // size of the list, and the next call turns to the next server.
    const int tag = walk->tags[walk->tag++];
    window->ShowPage(tag);
    // The page gets 2.5 s to fill. The window may close in that time, so walk->window is tested
    // before the plain pointer is used.
    After(window, 2500, [walk, window, name, tag] {
        if (!walk->window)
            return;
        QCoreApplication::processEvents();
        TBasePage* page = window->GetPage(tag, window->Connection());
        // Taken from the page's own connection, not from the window, so that the line shows when a
        // page is tied to another server than the one in turn.
        const QString server = page && page->GetConnection() ? page->GetConnection()->GetServerName() : QString();
        Say(QStringLiteral("Roads page: %1 %2 server %3 current %4").arg(name).arg(tag).arg(server).arg(window->CurrentPage()));
        CheckLinuxMark(page, name, tag, [walk, window, name, tag] {
            if (!walk->window)
                return;
            // For server FS1 and tag 12 the picture is "FS1-page12.png". It is taken after the
            // Linux check, and so shows the page as that check left it.
            window->grab().save(QDir(walk->folder).filePath(QStringLiteral("%1-page%2.png").arg(name).arg(tag)));
            // F1 once, on the first server's Performance page (a page with
            // a topic of its own).
            if (walk->server == 0 && tag == pageno::Performance)
                PressHelpKey(walk, [walk] { NextPage(walk); });
            else
                NextPage(walk);
        });
    });
}

void NextServer(const std::shared_ptr<Walk>& walk)
{
    TKLMainForm* window = walk->window;
    if (!window)
        return;
    // The old watcher has to go before the next server is set: it compares with the name it was
    // started with.
    if (walk->rowWatch) {
        walk->rowWatch->stop();
        walk->rowWatch->deleteLater();
        walk->rowWatch = nullptr;
    }
    if (++walk->server >= walk->servers.size()) {
        Say(QStringLiteral("Roads done"));
        return;
    }
    const QString name = walk->servers[walk->server];
    WatchRows(walk, name);
    // A server the window is already on is not connected again. Otherwise the connect is put off
    // to the event loop, so that the wait below is in place before it starts.
    if (CurrentServer(*window).compare(name, Qt::CaseInsensitive) != 0)
        QTimer::singleShot(0, window, [window, name, tree = walk->tree] {
            Say(QStringLiteral("Roads connect: ") + name);
            window->ConnectToServer(name, tree);
        });
    // The polling does more than look: RoadsServerReady presses buttons on the windows that come
    // up while the server is being reached.
    When(
        window, [window, name] { return RoadsServerReady(*window, name); }, 90000, QStringLiteral("server ") + name,
        [walk, window, name] {
            // What the Connections page shows in the first seconds counts.
            After(window, 3000, [walk, window, name] {
                // Page number 0 is taken as no page in front; the line then names the class of the
                // form the global viewer shows instead, or "none".
                auto* global = window->findChild<TFormViewer*>(QStringLiteral("GlobalViewer"));
                if (window->CurrentPage() == 0)
                    Say(QStringLiteral("Roads no page: %1 global %2")
                            .arg(name)
                            .arg(global && global->Active() ? global->Active()->metaObject()->className() : "none"));
                TKLNavBar* nav = window->NavBar();
                // Built anew for each server, since the visible groups can differ from one to the
                // next. The index is set back to 0 along with it, before NextPage reads either.
                walk->tags.clear();
                QStringList tags;
                for (int group = 0; group < nav->GroupCount(); ++group)
                    if (nav->GroupVisible(group)) {
                        walk->tags << nav->GroupTag(group);
                        tags << QString::number(nav->GroupTag(group));
                    }
                walk->tag = 0;
                Say(QStringLiteral("Roads server: %1 linux %2 groups %3")
                        .arg(name)
                        .arg(window->IsLinuxServer() ? 1 : 0)
                        .arg(tags.join(QLatin1Char(' '))));
                NextPage(walk);
            });
        });
}

} // namespace

// Meant to be polled: one call answers at most one window and then gives false, so that the state
// is read at a later call, after the console has acted on the answer. True needs the named server
// as the current one and its monitor in state 3 or 4.
bool RoadsServerReady(TKLMainForm& window, const QString& name)
{
    // A missing viewer or an active form of another class gives null here, and the install step is
    // passed over.
    auto* global = window.findChild<TFormViewer*>(QStringLiteral("GlobalViewer"));
    if (auto* install = qobject_cast<TInstallNLMForm*>(global ? global->Active() : nullptr);
        install && install->isVisible()) {
        install->ContinueButton()->click();
        return false;
    }
    // A question of the server's choice (the agent's update) is answered
    // No, as a user would who wants the pages, and told.
    if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Say(QStringLiteral("Roads question: %1 %2").arg(name, question->text().simplified()));
        // A box without a No button is rejected instead, so that it does not stay up and hold back
        // the walk.
        if (QAbstractButton* no = question->button(QMessageBox::No))
            no->click();
        else
            question->reject();
        return false;
    }
    const auto monitor = window.GetMonitor();
    // Without a monitor the state counts as 0, which is not ready.
    const int state = monitor ? monitor->GetState() : 0;
    return CurrentServer(window).compare(name, Qt::CaseInsensitive) == 0 && (state == 3 || state == 4);
}

void WalkServerRoads(TKLMainForm& window, const QString& folder)
{
    auto walk = std::make_shared<Walk>();
    walk->window = &window;
    walk->folder = folder;
    walk->tree = qEnvironmentVariable("KLTOOLS_PROBE_ROADS_TREE");
    // Empty parts are dropped, so "FS1  APPS" with two spaces still gives two servers. An empty
    // list leads straight to "Roads done".
    walk->servers = qEnvironmentVariable("KLTOOLS_PROBE_ROADS_SERVERS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Pictures of an earlier walk would stand for pages not shown now.
    QDir(folder).removeRecursively();
    // Made again after the removal, as saving a picture does not create its folder.
    QDir().mkpath(folder);
    // The window comes up on the server of its command line first.
    After(&window, 500, [walk] { NextServer(walk); });
}
