/*
 * Walks the erased-files view once and purges or recovers each selected entry through the client
 * library. Entries dealt with leave the view, while skipped and failed ones stay. Questions go to
 * the caller's callbacks, or to modal dialogs where a callback is empty. Scope guards undo the
 * busy cursor, progress display and view lock on each way out, so the loop may return or break at
 * any point.
 */
#include "console/files/erased/SalvageOrPurge.h"

#include "console/files/erased/ErasedListView.h"
#include "console/files/erased/RenDlg.h"
#include "netware/ConnHandleScope.h"
#include "netware/DirEntries.h"
#include "netware/filescore/ErasedFiles.h"
#include "netware/filescore/FileNotificator.h"
#include "netware/NWErrors.h"
#include "netware/Volumes.h"
#include "netware/client/ErasedEntries.h"
#include "platform/nwwire/Records.h"
#include "ui/BusyCursor.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>

#include <cmath>
#include <cstring>

namespace {

bool AskError(const TSalvageQuestions& questions, const QString& message)
{
    if (questions.error)
        return questions.error(message);
    return QMessageBox::critical(nullptr, QString(), message, QMessageBox::Ok | QMessageBox::Abort) ==
           QMessageBox::Ok;
}

// newName is filled in after Skip and Cancel too, so the caller has to look at the answer before
// using it.
int AskName(const TSalvageQuestions& questions, const QString& name, QString& newName)
{
    if (questions.rename)
        return questions.rename(name, newName);
    TRenDlg dlg;
    dlg.FileNameEdit()->setText(name);
    const int answer = dlg.exec();
    newName = dlg.FileNameEdit()->text();
    return answer;
}

} // namespace

bool AskErasedConfirmation(const TSalvageQuestions& questions, const QString& question)
{
    if (questions.confirm)
        return questions.confirm(question);
    return QMessageBox::question(nullptr, QString(), question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// progressBar and infoLabel may each be null; the view is required.
bool SalvageOrPurgeFiles(ConnRef connRef, const QString& dirPath, TNWErasedListView& view, bool purge,
                         bool restoreCreator, QProgressBar* progressBar, QLabel* infoLabel,
                         const TSalvageQuestions& questions)
{
    const QString savedInfo = infoLabel ? infoLabel->text() : QString();
    PushCursor();
    if (progressBar) {
        progressBar->setValue(0);
        progressBar->setVisible(true);
    }
    QElapsedTimer tick;
    tick.start();
    bool result = true;
    view.SetLockUpdates(true);
    // Set up before the connection is opened, so the early returns below also pop the cursor,
    // restore the label and unlock the view.
    const auto always = qScopeGuard([&] {
        PopCursor();
        if (infoLabel)
            infoLabel->setText(savedInfo);
        if (progressBar)
            progressBar->setVisible(false);
        view.SetLockUpdates(false);
    });

    ConnHandleScope conn(connRef);
    if (!conn.isOpen())
        return result;
    const ConnHandle handle = conn.handle();
    const int nameSpace = GetPathNameSpace(handle, dirPath);
    std::uint8_t dh = 0;
    if (erased::AllocFolderHandle(handle, dirPath, dh) != 0)
        return result;
    DirHandleScope dirScope(handle, dh);
    const int total = int(view.SelectedIndexes().size());
    // Up to five selected entries are taken out of the view one by one with RemoveFile's second
    // argument true. From six on it is false, and the list is cleared and read again at the end.
    const bool rebuild = total > 5;
    view.StoreSelection();
    // Declared after the first guard and therefore run before it: the list is refilled while the
    // view is still locked.
    const auto cleanUp = qScopeGuard([&] {
        if (rebuild) {
            view.ClearItems();
            view.UpdateList(false);
        }
    });

    int done = 0;
    // The header has no increment because RemoveFile(i) moves the next entry to i. With A and B
    // selected out of A, B, C, both are removed at index 0; then C, unselected, raises i to 1,
    // which equals the count, and the loop ends.
    for (int i = 0; i < view.ItemCount();) {
        // A reference into the view's own list: it must not be used once RemoveFile has run, which
        // is why both removals are followed at once by continue.
        erased::TErasedFileObject& e = view.GetFile(i);
        if (!e.Selected) {
            ++i;
            continue;
        }
        ++done;
        // Progress is drawn at most once in 300 ms. repaint() paints immediately, as this loop
        // does not return to the event loop between entries.
        if (tick.elapsed() >= 300) {
            if (infoLabel) {
                infoLabel->setText((purge ? QStringLiteral("Purging file: %1") : QStringLiteral("Restoring file: %1"))
                                       .arg(e.Name));
                infoLabel->repaint();
            }
            if (progressBar && total > 0) {
                // done already counts the entry about to be handled: the third of eight gives
                // 37.5, rounded to 38.
                progressBar->setValue(int(std::lround(double(done) / total * 100)));
                progressBar->repaint();
            }
            tick.restart();
        }
        std::int32_t code = 0;
        if (purge) {
            code = nwclient::PurgeSalvageableFile(handle, dh, e.Sequence, e.VolumeNumber, e.DirectoryBase, e.Name);
            if (code == 0) {
                view.RemoveFile(i, !rebuild);
                continue;
            }
        } else {
            QString target = e.Name;
            // Each typed name is tested again, so a second name in use brings the question back
            // with that name in the field.
            while (EntryExists(handle, dirPath, target)) {
                // The busy cursor is lifted while the user answers and pushed again before any
                // branch is taken, which keeps it balanced for the guard's PopCursor.
                PopCursor();
                QString typed;
                const int answer = AskName(questions, target, typed);
                PushCursor();
                if (answer == TRenDlg::Ok) {
                    target = typed;
                } else if (answer == TRenDlg::Skip) {
                    // break leaves only the inner loop; the empty target tells the check below to
                    // pass over this entry.
                    target.clear();
                    break;
                } else if (answer == TRenDlg::Cancel) {
                    // Ends the whole run, not just this entry. Files recovered so far stay
                    // recovered, and an earlier error still makes the result false.
                    return result;
                }
            }
            if (target.isEmpty()) {
                ++i;
                continue;
            }
            code = nwclient::RecoverSalvageableFile(handle, dh, e.Sequence, e.VolumeNumber, e.DirectoryBase, e.Name,
                                                    target);
            if (code == 0) {
                if (restoreCreator) {
                    if (nameSpace == nwwire::ns::Dos)
                        target = target.toUpper();
                    nwwire::DosInfoRecord info;
                    std::memset(&info, 0, sizeof info);
                    // The packed value holds the DOS date in its high half and the time in its low
                    // half: 0x57816000 splits into 0x5781 (1 December 2023) and 0x6000 (12:00).
                    info.creationDate = std::uint16_t(e.CreationDateTime >> 16);
                    info.creationTime = std::uint16_t(e.CreationDateTime & 0xFFFF);
                    info.creatorId = e.OwnerID;
                    // The outcome is not stored in code, whose 0 stands for the recovery alone.
                    CheckNWError(QStringLiteral("Error setting NSEntry"),
                                 nwclient::SetNSEntryDOSInfo(handle, dh, target, std::uint8_t(nameSpace), 6, 0x1C,
                                                             info));
                }
                FileNotificator().NotifyChange(FileChangeKind::Added, dirPath + u'\\' + target);
                view.RemoveFile(i, !rebuild);
                continue;
            }
        }
        // The code is shown in hexadecimal, 0x899C as "899c". Both values go into one arg() call,
        // so a "%1" inside a file name is not taken for a placeholder.
        const QString message = (purge ? QStringLiteral("Error purging file (%1): %2")
                                       : QStringLiteral("Error recovering file (%1): %2"))
                                    .arg(QString::number(std::uint32_t(code), 16), e.Name);
        // Abort leaves result as it stands, so it is false only if an earlier error was answered
        // with OK. After OK the failed entry stays listed and the index steps past it.
        if (!AskError(questions, message))
            break;
        result = false;
        ++i;
    }
    return result;
}
