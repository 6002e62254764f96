/*
 * Drives two pages of the console that work through the server's portal, and says and pictures
 * what each one shows. WalkPortalPages waits for the server, then runs ShowNlmUtilization and, as
 * its continuation, ForceClose; they go one after the other because each brings its own page to
 * the front. Each step waits with Await and hands on through the next callback it was given.
 * Windows and pages are held by QPointer across the waits, and a step whose window has gone does
 * nothing more with it.
 */
#include "console/app/tests/helpers/probes/probe_portal.h"
#include "console/app/tests/helpers/probes/ProbeSteps.h"

#include "console/app/KLMainForm.h"
#include "console/app/tests/helpers/probes/probe_roads.h"
#include "console/pages/connections/OpenFilesPage.h"
#include "console/pages/connections/SelectCloseOpDlg.h"
#include "console/pages/nlm/NlmList.h"
#include "console/pages/nlm/NlmListForm.h"
#include "shell/PageNumbers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QTreeView>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using probe::Say;

using probe::Await;

// Pending events are handled first so that the picture shows the repaints already due.
void Picture(TKLMainForm& window, const QString& folder, const QString& name)
{
    QCoreApplication::processEvents();
    window.grab().save(QDir(folder).filePath(name));
}

// Calls next both when a share was found and when none was. Only when the window or the page
// disappears during the second wait does the walk end here without it.
void ShowNlmUtilization(QPointer<TKLMainForm> window, const QString& folder, const std::function<void()>& next)
{
    window->ShowPage(pageno::NlmList);
    // Looks the page up afresh at each call and gives null until it is visible and lists at least
    // one module, so no pointer to a page is kept over the wait.
    auto listed = [window] {
        auto* page = window ? window->findChild<TNlmListForm*>() : nullptr;
        return page && page->isVisible() && page->List().Count() > 0 ? page : nullptr;
    };
    // The callback ignores its flag and asks listed() again, which covers both a timeout and a
    // page that went away in between.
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
        // Up to 90 s pass before the share arrives, and the page can be closed in that time; the
        // pointer then turns null.
        QPointer<TNlmListForm> shown(page);
        Await(
            page, [shown] { return shown && shown->List().LargestUtilization() > 0; }, 90000,
            [window, shown, folder, next](bool profiled) {
                if (!window || !shown)
                    return;
                // Finds the module with the largest share. The comparison is strict, so the first
                // of equals stays: shares of 5, 12 and 12 give the second module.
                const TNlmObject* busiest = nullptr;
                for (const TNlmObject& module : shown->List().Objects())
                    if (!busiest || module.Utilization > busiest->Utilization)
                        busiest = &module;
                // A busiest module exists as soon as the list has one, even with all shares at
                // zero, so the flag of the wait is needed as well to tell a real share from none.
                if (profiled && busiest)
                    Say(QStringLiteral("Portal NLM utilization: %1 %2").arg(busiest->Name).arg(busiest->Utilization));
                else
                    Say(QStringLiteral("Portal NLM utilization: none"));
                Picture(*window, folder, QStringLiteral("nlm-utilization.png"));
                next();
            });
    });
}

// The top-level row of the Opened Files tree whose text holds the name.
QModelIndex FileRow(TOpenFilesForm& page, const QString& name)
{
    // A tree without a model has no rows here. The invalid index returned at the end stands for
    // "not listed", which both waits of ForceClose rely on.
    QAbstractItemModel* model = page.Tree()->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (model->data(index).toString().contains(name, Qt::CaseInsensitive))
            return index;
    }
    return {};
}

// Answers the windows the close opens as a user does: "Close file" in the
// choice of operation, Yes to each question, OK to an error (said as
// "Portal forced close error: <text>").
void AnswerCloseWindows()
{
    // Handles one window per call, the modal one in front. With no modal window both casts give
    // null and nothing happens, so it can be called from a timer at any time.
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* choice = qobject_cast<TSelectClosingFileOperationDlg*>(modal)) {
        choice->CloseFile()->setChecked(true);
        choice->accept();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // A Yes button is what marks a box as a question; a box without one is taken for an error,
        // and its text is said before it is closed.
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            yes->click();
        } else {
            Say(QStringLiteral("Portal forced close error: ") + QString(box->text()).replace(QLatin1Char('\r'), QLatin1Char(' ')));
            box->accept();
        }
    }
}

// Closes the demo's quarterly report, which another connection holds open,
// through the portal from the Opened Files page, and says
// "Portal forced close: closed" once the page lists it no more (or
// "Portal forced close: still open").
void ForceClose(QPointer<TKLMainForm> window, const QString& folder, const std::function<void()>& next)
{
    window->ShowPage(pageno::OpenedFiles);
    // A part of the name, compared without regard to case, so that "Quarterly.doc" and
    // "QUARTERL.DOC" would both be found.
    const QString name = QStringLiteral("QUARTERL");
    auto listed = [window, name]() -> TOpenFilesForm* {
        auto* page = window ? window->findChild<TOpenFilesForm*>() : nullptr;
        return page && page->isVisible() && FileRow(*page, name).isValid() ? page : nullptr;
    };
    Await(window, [listed] { return listed() != nullptr; }, 60000, [window, folder, name, listed, next](bool) {
        TOpenFilesForm* page = listed();
        if (!page) {
            Say(QStringLiteral("Portal forced close: no file listed"));
            next();
            return;
        }
        // Makes the file the current row before the command is triggered, so that the page has it
        // as the row to work on.
        page->Tree()->setCurrentIndex(FileRow(*page, name));
        // Started before the command, since the windows are modal and the trigger does not return
        // while they are up. It is stopped right afterwards so that it does not answer windows
        // that have nothing to do with this close.
        auto* answers = new QTimer(page);
        QObject::connect(answers, &QTimer::timeout, page, [] { AnswerCloseWindows(); });
        answers->start(300);
        page->findChild<QAction*>(QStringLiteral("AClearConns"))->trigger();
        answers->stop();
        answers->deleteLater();
        QPointer<TOpenFilesForm> shown(page);
        // Success is judged by the page's own list: the row has to be gone within 30 s. An error
        // box answered above does not end this wait.
        Await(
            page, [shown, name] { return shown && !FileRow(*shown, name).isValid(); }, 30000,
            [window, folder, next](bool closed) {
                Say(closed ? QStringLiteral("Portal forced close: closed") : QStringLiteral("Portal forced close: still open"));
                if (window)
                    Picture(*window, folder, QStringLiteral("forced-close.png"));
                next();
            });
    });
}

} // namespace

void WalkPortalPages(TKLMainForm& window, const QString& folder)
{
    QDir().mkpath(folder);
    // The first argument after the program's name; value() gives an empty string when there is
    // none.
    const QString server = QCoreApplication::arguments().value(1);
    QPointer<TKLMainForm> target(&window);
    Await(
        &window, [target, server] { return target && RoadsServerReady(*target, server); }, 90000,
        [target, folder, server](bool ready) {
            if (!target)
                return;
            // "Portal done" is said on a timeout too, so that a reader of the output sees an end.
            if (!ready) {
                Say(QStringLiteral("Portal timeout: server ") + server);
                Say(QStringLiteral("Portal done"));
                return;
            }
            ShowNlmUtilization(target, folder, [target, folder] {
                if (!target)
                    return;
                ForceClose(target, folder, [] { Say(QStringLiteral("Portal done")); });
            });
        });
}
