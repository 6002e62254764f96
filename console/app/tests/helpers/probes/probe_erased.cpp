/*
 * Takes one file through write, delete, list and salvage on the server behind the Disk Manager
 * page, then runs the statistics window once over SYS:. WatchErasedFiles hands the work to
 * RunErasedSteps when the page shows, and the steps follow each other in one straight call. Where
 * they have to wait, WaitUntil keeps the event loop turning, so the console's own timers and
 * repaints go on meanwhile. The statistics window is the exception: a timer set up beforehand
 * answers it while the command that opened it is still running.
 */
#include "console/app/tests/helpers/probes/probe_erased.h"
#include "console/app/tests/helpers/probes/ProbeSteps.h"

#include "console/app/tests/helpers/probes/DiskManProbe.h"

#include "console/app/KLMainForm.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/erased/DirStatForm.h"
#include "console/files/erased/DirStats.h"
#include "console/files/erased/ErasedCommands.h"
#include "console/files/erased/ErasedFilesForm.h"
#include "console/files/erased/ErasedListView.h"
#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "shell/KLConnection.h"
#include "shell/PageNumbers.h"
#include "netware/Connections.h"
#include "netware/client/ServerFiles.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

const QString kFolder = QStringLiteral("DATA:PROJECTS\\Website Redesign");
const QString kFile = QStringLiteral("Minutes.txt");

using probe::Say;

// Runs the event loop in slices of at most 50 ms until done() holds or the time is up. done() is
// asked once more at the end, so a condition that came true in the last slice still counts as met.
// Events are handled in here, so timers and slots of the caller can run before it returns.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return done();
}

// Selects the path in the tree and lets the file list catch up. A path that is not found is only
// said: the steps go on with whatever folder is selected then.
void Go(TDiskManForm& page, const QString& path)
{
    if (!page.DiskView()->SelectPath(path))
        Say(QStringLiteral("Erased probe: no ") + path + QStringLiteral(" in the tree"));
    page.RefreshSelection();
    page.FileView()->WaitForList();
    QCoreApplication::processEvents();
}

// Shows the "Deleted" tab and waits for its list.
TErasedFilesForm* ShowDeleted(TDiskManForm& page)
{
    // The pane is opened and the tab brought to the front before the form is asked for. A null
    // result means that the page has no such form.
    page.SetDetailsPane(true);
    page.SetActiveInfoTab(page.Sheet(QStringLiteral("SalvageSheet")));
    TErasedFilesForm* form = ErasedFormOf(page);
    if (!form)
        return nullptr;
    QThread::msleep(20);
    WaitUntil([form] { return !form->View()->IsScanning(); }, 15000);
    QCoreApplication::processEvents();
    return form;
}

// Gives the row of the first entry with that name, whatever its case, or -1: "MINUTES.TXT" matches
// "Minutes.txt".
int FindEntry(TNWErasedListView& view, const QString& name)
{
    for (int i = 0; i < view.ItemCount(); ++i)
        if (view.GetItemName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Answers the statistics window once it is open: a scan, its picture, Close.
void AnswerStatistics(const QString& folder)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, folder] {
        auto* form = qobject_cast<TDirStatForm*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        // Stopped before the waits below, because they handle events: a timer still running would
        // fire again inside them and press Start a second time.
        poll->stop();
        poll->deleteLater();
        form->btnStartClick();
        WaitUntil([form] { return !form->DirStats()->IsScanning(); }, 30000);
        QThread::msleep(100);
        QCoreApplication::processEvents();
        form->grab().save(QDir(folder).filePath(QStringLiteral("kltools-statistics.png")));
        Say(QStringLiteral("Statistics: %1 files %2 rows %3")
                .arg(form->windowTitle(), form->DirStats()->TotalFiles()->text())
                .arg(form->DirStats()->UsageModel()->rowCount()));
        // Ends the modal window, which lets the command that opened it return to RunErasedSteps.
        form->accept();
    });
    poll->start(100);
}

void RunErasedSteps(TKLMainForm& window, TDiskManForm& page, const QString& folder)
{
    const ConnRef ref = page.PropsConnRef();
    // The same file as kFolder and kFile name, in the form the client calls take: on a server FS1
    // it is \\FS1\DATA\PROJECTS\Website Redesign\Minutes.txt.
    const QString unc = QStringLiteral("\\\\%1\\DATA\\PROJECTS\\Website Redesign\\%2").arg(page.PropsServerName(), kFile);
    // Zero is success for these calls. The delete runs only after a write that succeeded, and both
    // come before the folder is opened so that the list has the erased file to show.
    if (nwclient::WriteServerFile(unc, "Minutes of the review", ref) != 0 || nwclient::DeleteServerFile(unc, ref) != 0) {
        Say(QStringLiteral("Erased probe: the file could not be written and deleted"));
        return;
    }
    Go(page, kFolder);
    TErasedFilesForm* form = ShowDeleted(page);
    if (!form) {
        Say(QStringLiteral("Erased probe: no Deleted tab"));
        return;
    }
    TNWErasedListView& view = *form->View();
    // The row is looked up before the picture but judged after it, so picture and count are there
    // even when the file is not listed.
    const int row = FindEntry(view, kFile);
    QThread::msleep(100);
    QCoreApplication::processEvents();
    window.grab().save(QDir(folder).filePath(QStringLiteral("kltools-deleted.png")));
    Say(QStringLiteral("Deleted tab: %1 entries").arg(view.ItemCount()));
    if (row < 0) {
        Say(QStringLiteral("Erased probe: ") + kFile + QStringLiteral(" is not listed"));
        return;
    }
    // Clears what was selected before, so that the salvage command is given this one row.
    view.clearSelection();
    view.SetSelected(row, true);
    QCoreApplication::processEvents();
    page.Action(QStringLiteral("mm_Salvage"))->trigger();
    WaitUntil([&view] { return !view.IsScanning(); }, 15000);
    QByteArray content;
    // Reading by the old path shows that the file is back with its content. When the read fails
    // the "Salvaged:" line is left out.
    if (nwclient::ReadServerFile(unc, content, ref) == 0)
        Say(QStringLiteral("Salvaged: ") + kFile + u' ' + QString::fromLatin1(content));
    Say(QStringLiteral("Deleted tab after salvage: %1 entries").arg(view.ItemCount()));

    Go(page, QStringLiteral("SYS:"));
    // Has to come before the command: the timer answers the window from inside the window's own
    // event loop, and the line after the command is reached only once the window is closed.
    AnswerStatistics(folder);
    page.Action(QStringLiteral("mm_Statistics"))->trigger();
    Say(QStringLiteral("Statistics closed"));
}

} // namespace

void WatchErasedFiles(TKLMainForm& window, const QString& folder)
{
    // The folder is captured by value because the steps run later, when the caller's string may be
    // gone.
    WhenDiskManagerShows(window, [folder](TKLMainForm& window, TDiskManForm& page) { RunErasedSteps(window, page, folder); });
}
