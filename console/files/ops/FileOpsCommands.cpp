/*
 * Connects the disk manager page's commands to the dialogs and operations behind them. A command
 * reads the selection or folder from the page, returns at once when there is none, lets a dialog
 * or question fill the job or options, and runs the operation only after a confirmation. Copy jobs
 * get paths with the server name in front, while deletions and property changes use the page's
 * bare path together with its connection. The volume display works apart from this: it is a form
 * that timers and tab changes cause to read again while it is visible.
 */
#include "console/files/ops/FileOpsCommands.h"

#include "console/files/diskman/DiskManCommands.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/ops/ConfirmDelDlg.h"
#include "console/files/ops/FileAttrProgressDlg.h"
#include "console/files/ops/FileCopyDlg.h"
#include "console/files/ops/FileOperations.h"
#include "console/files/ops/RenameDlg.h"
#include "console/files/ops/SetFileAttrDlg.h"
#include "console/files/ops/VolInfoForm.h"
#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "netware/DirEntries.h"
#include "netware/filescore/CopyJob.h"
#include "netware/filescore/SetFileAttrCtrl.h"
#include "netware/ServerPaths.h"

#include <QDialog>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How often the docked volume window reads its volume again.
constexpr int VolumeRefreshMs = 5000;

// Builds the job form of a path: server FS1 and "SYS:PUBLIC" give "FS1/SYS:PUBLIC". The path must
// not name a server already.
QString ServerSide(TDiskManForm& page, const QString& path)
{
    return page.ServerName() + u'/' + path;
}

// The folder a directory command acts on: the pop-up's, else the current.
QString DirTarget(TDiskManForm& page)
{
    return page.PopupTarget().isEmpty() ? page.GetCurrentDir() : page.PopupTarget();
}

// Copies or moves the folder dir (a path of the page's server).
void CopyOrMoveFolderAt(TDiskManForm& page, const QString& dir, bool move)
{
    if (dir.isEmpty())
        return;
    TCopyJob job;
    InitCopyJob(page.PropsConnRef(), job);
    job.Source = ServerSide(page, dir);
    // Set before the dialog runs, so that the dialog receives the target folder as part of the
    // job.
    if (!page.PopupTarget().isEmpty())
        job.Dest = ServerSide(page, page.PopupTarget());
    TFileCopyDlg dlg(&page);
    if (dlg.ExecuteDirs(move, job, page.ServerName()))
        RunCopyJob(job, true, &page);
}

// The source is the current folder even when a pop-up target is set. Here that target is the
// destination, unlike in DirTarget, where it is the folder acted on.
void CopyOrMoveFolder(TDiskManForm& page, bool move) { CopyOrMoveFolderAt(page, page.GetCurrentDir(), move); }

void CopyOrMoveFiles(TDiskManForm& page, bool move)
{
    const QStringList names = page.SelectedFileNames();
    if (names.isEmpty())
        return;
    // A folder chosen in the file list is copied as the folder it is.
    const QList<int> rows = page.FileView()->SelectedIndexes();
    // Applies to a single selected row only; with two or more rows the names go on as a file list.
    if (rows.size() == 1 && page.FileView()->GetFile(rows[0]).IsDirectory) {
        const QString dir = page.GetCurrentDir();
        // A volume root already ends in its colon and takes no backslash: "SYS:" and "DOC" give
        // "SYS:DOC", while "SYS:DOC" and "OLD" give "SYS:DOC\OLD".
        CopyOrMoveFolderAt(page, dir + (dir.endsWith(u':') ? QString() : QStringLiteral("\\")) + names[0], move);
        return;
    }
    TCopyJob job;
    InitCopyJob(page.PropsConnRef(), job);
    job.Source = ServerSide(page, page.GetCurrentDir());
    job.FileList = names;
    // A drop names its target folder.
    if (!page.PopupTarget().isEmpty())
        job.Dest = ServerSide(page, page.PopupTarget());
    TFileCopyDlg dlg(&page);
    if (dlg.ExecuteFiles(move, job, false, page.ServerName()))
        RunCopyJob(job, false, &page);
}


void DeleteFiles(TDiskManForm& page)
{
    const QStringList names = page.SelectedFileNames();
    if (names.isEmpty())
        return;
    const QString question = names.size() == 1
                                 ? QStringLiteral("Do you want to erase file: \r%1?").arg(names.first())
                                 : QStringLiteral("You have selected %1 files\rDo you want to delete them all?")
                                       .arg(names.size());
    if (page.Hooks().confirm && !page.Hooks().confirm(question))
        return;
    // The folder goes without its server name, because the connection already determines the
    // server.
    DeleteServerFiles(page.PropsConnRef(), page.GetCurrentDir(), names, &page);
}

void DeleteFolder(TDiskManForm& page)
{
    const QString dir = DirTarget(page);
    if (dir.isEmpty())
        return;
    TDeleteOptions options;
    if (!ConfirmDelete(dir, options, &page))
        return;
    // The result is not needed: the check below asks the server whether the folder is gone, which
    // also covers an aborted or partly finished deletion. Deleting files only, or a folder other
    // than the one shown, leaves the page where it is.
    DeleteServerDirectory(page.PropsConnRef(), dir, options, &page);
    // A page left showing the folder it just deleted moves up to its parent.
    if (!options.FilesOnly && dir.compare(page.GetCurrentDir(), Qt::CaseInsensitive) == 0 &&
        !PathExists(page.PropsConnRef(), dir)) {
        page.RefreshTree();
        // The tree must have finished its update before the parent is selected, or SelectPath
        // would search a tree still being rebuilt.
        page.DiskView()->WaitForUpdate();
        if (page.DiskView()->SelectPath(ExtractParentPath(dir)))
            page.RefreshSelection();
    }
}

void RenameFiles(TDiskManForm& page)
{
    const QStringList names = page.SelectedFileNames();
    if (names.isEmpty())
        return;
    TCopyJob job;
    InitCopyJob(page.PropsConnRef(), job);
    job.Source = ServerSide(page, page.GetCurrentDir());
    job.FileList = names;
    TRenameDlg dlg(&page);
    if (!dlg.Execute(job))
        return;
    // One file that keeps its folder is renamed in place.
    if (names.size() == 1 && !job.NamePattern.isEmpty() && job.Dest.compare(job.Source, Qt::CaseInsensitive) == 0) {
        page.RenameFile(names.first(), job.NamePattern);
        return;
    }
    // Reached with several files, another folder or no new name. The dialog has set job.Move, so
    // the engine moves the files and does not leave copies behind.
    RunCopyJob(job, false, &page);
}

void SetFilesProperties(TDiskManForm& page)
{
    const QString dir = DirTarget(page);
    if (dir.isEmpty())
        return;
    TSetFileAttrCtrl ctrl;
    ctrl.Reset();
    TSetFileAttrDlg dlg(page.Shell().get(), &page);
    // False covers Cancel and also an OK that changes nothing. As dir is not empty here, the
    // dialog works in its folder form, with a mask and subfolders.
    if (dlg.Execute(page.PropsConnRef(), dir, ctrl))
        ExecuteSetFileAttr(ctrl, page.PropsConnRef(), dir, &page);
    ctrl.Reset();
}

QWidget* MakeVolumeTab(TDiskManForm& page, const std::shared_ptr<TJobSrv>& server)
{
    auto* form = new TVolInfoForm(server, &page);
    form->setObjectName(QStringLiteral("VolInfoForm"));
    // Read when the tab comes up, when the folder moves to another volume,
    // and now and then while it stays up.
    auto shownVolume = std::make_shared<QString>();
    // The lambda is copied into three connections, so the last volume shown sits behind a shared
    // pointer; with a plain captured string the copies would each remember their own. A hidden
    // form reads nothing.
    const auto refresh = [form, &page, shownVolume](bool force) {
        if (!form->isVisible())
            return;
        const QString dir = page.GetCurrentDir();
        // Takes the part before the colon: "SYS:PUBLIC\DOC" gives "SYS". Moving between folders of
        // one volume therefore causes no new read.
        const QString volume = dir.section(u':', 0, 0);
        if (!force && volume == *shownVolume)
            return;
        *shownVolume = volume;
        form->ShowVolume(page.PropsConnRef(), dir);
    };
    // The refresh waits for the next turn of the event loop, so that isVisible() is asked after
    // the tab change has settled. With form as the context object, the pending call is dropped if
    // the form is destroyed first.
    QObject::connect(page.InfoTabs(), &QTabWidget::currentChanged, form,
                     [form, refresh] { QTimer::singleShot(0, form, [refresh] { refresh(true); }); });
    // Looks twice a second for a change of folder, which costs little because the server is read
    // only when the volume name differs.
    auto* follow = new QTimer(form);
    follow->setInterval(500);
    QObject::connect(follow, &QTimer::timeout, form, [refresh] { refresh(false); });
    follow->start();
    // Forces a read of the same volume, so that its figures stay current while the tab is up.
    auto* periodic = new QTimer(form);
    periodic->setInterval(VolumeRefreshMs);
    QObject::connect(periodic, &QTimer::timeout, form, [refresh] { refresh(true); });
    periodic->start();
    return form;
}

} // namespace

void RegisterFileOperationCommands(TDiskManExtensions& extensions, std::shared_ptr<TJobSrv> backServer)
{
    // The page arrives as an argument with each call, so the registrations hold no page and can
    // serve several.
    extensions.RegisterCommand(DiskCmd::FileCopy, [](TDiskManForm& page) { CopyOrMoveFiles(page, false); });
    extensions.RegisterCommand(DiskCmd::FileMove, [](TDiskManForm& page) { CopyOrMoveFiles(page, true); });
    extensions.RegisterCommand(DiskCmd::DirCopy, [](TDiskManForm& page) { CopyOrMoveFolder(page, false); });
    extensions.RegisterCommand(DiskCmd::DirMove, [](TDiskManForm& page) { CopyOrMoveFolder(page, true); });
    extensions.RegisterCommand(DiskCmd::FileDelete, DeleteFiles);
    extensions.RegisterCommand(DiskCmd::DirDelete, DeleteFolder);
    extensions.RegisterCommand(DiskCmd::FileRename, RenameFiles);
    extensions.RegisterCommand(DiskCmd::SetFilesProperties, SetFilesProperties);
    // The registration outlives the program's job server, which must end
    // with the program: it is held only while a window reads on it.
    extensions.RegisterTab(DiskTab::Volume, [server = std::weak_ptr<TJobSrv>(backServer)](TDiskManForm& page) {
        // The server is locked when the tab is made, and the form receives a shared pointer from
        // then on. If the server has already ended, that pointer is empty.
        return MakeVolumeTab(page, server.lock());
    });
}

void ShowVolumeDialog(std::shared_ptr<TJobSrv> backServer, ConnRef ref, const QString& volume, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("VolInfoDialog"));
    dialog.setWindowTitle(volume);
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new TVolInfoForm(std::move(backServer), &dialog, true);
    layout->addWidget(form);
    // Queued so that the read begins inside exec(), with the dialog's event loop running. The
    // connection and the volume name are captured by value.
    QTimer::singleShot(0, form, [form, ref, volume] { form->ShowVolume(ref, volume); });
    dialog.exec();
    // The form is a child of dialog and is destroyed with it on return, so it is stopped while it
    // still exists.
    form->Stop();
}
