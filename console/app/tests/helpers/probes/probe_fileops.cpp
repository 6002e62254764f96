// The file operations of the console's probe (KLTOOLS_PROBE_FILEOPS=<folder>):
// on the Disk Manager page of the server of the command line the folder
// DATA:FILEOPS\TREE is copied to APPS:FILEOPS on APPS through the page's
// "Copy" and the copy dialog, deleted from the page through its
// confirmation and progress window, and the "Volume" tab shown. It saves
// "kltools-copy-dialog.png", "kltools-copy-progress.png",
// "kltools-delete-progress.png" and "kltools-volume-tab.png" in the folder
// and says "Copy dialog: <title>", "Copy done", "Delete done", "Page folder
// after the delete: <folder>" and "Volume tab: <name>" on the way.
#include "console/app/tests/helpers/probes/probe_fileops.h"
#include "console/app/tests/helpers/probes/ProbeSteps.h"

#include "console/app/tests/helpers/probes/DiskManProbe.h"

#include "console/app/KLMainForm.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/ops/ConfirmDelDlg.h"
#include "console/files/ops/CopyProgressDlg.h"
#include "console/files/ops/FileCopyDlg.h"
#include "console/files/ops/VolInfoForm.h"
#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "shell/files/views/NWPathComboBox.h"
#include "shell/KLConnection.h"
#include "shell/PageNumbers.h"
#include "netware/Connections.h"
#include "netware/client/NWClient.h"
#include "ui/ProgressDlg.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using probe::Say;

// Saves a window's picture in the folder, or says why not.
void Shoot(QWidget* window, const QString& folder, const QString& name)
{
    QCoreApplication::processEvents();
    if (!window->grab().save(QDir(folder).filePath(name)))
        Say(QStringLiteral("Picture failed: ") + name);
}

// Saves the window's picture now and again once ready() holds while it is
// up, so that the picture shows the work under way when it lasts long
// enough.
void ShootWhen(QWidget* window, const QString& folder, const QString& name, std::function<bool()> ready)
{
    Shoot(window, folder, name);
    auto* wait = new QTimer(window);
    QObject::connect(wait, &QTimer::timeout, window, [window, wait, folder, name, ready] {
        if (!ready())
            return;
        wait->stop();
        Shoot(window, folder, name);
    });
    wait->start(2);
}

bool ShowsText(QWidget* window, const QString& start)
{
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith(start))
            return true;
    return false;
}

// Answers the modal windows of the copy and the delete as they come up.
void AnswerModalWindows(QObject* owner, const QString& folder)
{
    auto* watch = new QTimer(owner);
    auto seen = std::make_shared<QPointer<QWidget>>();
    QObject::connect(watch, &QTimer::timeout, [seen, folder] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == seen->data())
            return;
        *seen = modal;
        if (auto* dialog = qobject_cast<TFileCopyDlg*>(modal)) {
            dialog->EdDestPath()->setEditText(QStringLiteral("APPS/APPS:FILEOPS"));
            Say(QStringLiteral("Copy dialog: ") + dialog->windowTitle());
            Shoot(dialog, folder, QStringLiteral("kltools-copy-dialog.png"));
            QTimer::singleShot(0, dialog->OkButton(), &QPushButton::click);
        } else if (auto* progress = qobject_cast<TCopyProgressDlg*>(modal)) {
            ShootWhen(progress, folder, QStringLiteral("kltools-copy-progress.png"),
                      [progress] { return ShowsText(progress, QStringLiteral("\\\\APPS")); });
        } else if (auto* confirm = qobject_cast<TConfirmDelDlg*>(modal)) {
            QTimer::singleShot(0, confirm, &QDialog::accept);
        } else if (auto* progress = qobject_cast<TProgressDlg*>(modal)) {
            ShootWhen(progress, folder, QStringLiteral("kltools-delete-progress.png"), [progress] {
                return !progress->ProgressLabel()->text().isEmpty() || !progress->InfoLabel()->text().isEmpty();
            });
        }
    });
    watch->start(5);
}

void ShowVolumeTab(TKLMainForm* window, TDiskManForm* page, const QString& folder)
{
    page->SetDetailsPane(true);
    page->Action(QStringLiteral("mm_VolInfo"))->trigger();
    auto* form = page->findChild<TVolInfoForm*>(QStringLiteral("VolInfoForm"));
    if (!form) {
        Say(QStringLiteral("Volume tab: none"));
        return;
    }
    auto* wait = new QTimer(page);
    QPointer<TKLMainForm> target(window);
    QObject::connect(wait, &QTimer::timeout, [wait, form, target, folder, page] {
        if (!form->ReadOK() || !target)
            return;
        wait->stop();
        Say(QStringLiteral("Page folder after the delete: ") + page->GetCurrentDir());
        Shoot(target, folder, QStringLiteral("kltools-volume-tab.png"));
        Say(QStringLiteral("Volume tab: ") + form->ValueLabel(QStringLiteral("lbl_Name"))->text());
    });
    wait->start(100);
}

} // namespace

void WatchFileOperations(TKLMainForm& window, const QString& folder)
{
    WhenDiskManagerShows(window, [folder](TKLMainForm& window, TDiskManForm& shown) {
        QPointer<TKLMainForm> target(&window);
        TDiskManForm* page = &shown;
        TNWDisksView* tree = page->DiskView();
        // The copy's other end, attached as the demo's administrator.
        if (FindConnRefByServer(QStringLiteral("APPS"), true) == 0) {
            nwclient::ConnRef apps = 0;
            nwclient::AttachToServer(QStringLiteral("APPS"), QStringLiteral("admin.corp"), apps);
        }
        tree->WaitForUpdate();
        if (!tree->SelectPath(QStringLiteral("DATA:FILEOPS\\TREE"))) {
            Say(QStringLiteral("File operations: no DATA:FILEOPS\\TREE"));
            return;
        }
        page->RefreshSelection();
        page->FileView()->WaitForList();
        AnswerModalWindows(page, folder);
        // Each command runs its modal windows; the next starts once it returned.
        QTimer::singleShot(0, page, [target, page, folder] {
            page->Action(QStringLiteral("pm_DirCopy"))->trigger();
            Say(QStringLiteral("Copy done"));
            QTimer::singleShot(0, page, [target, page, folder] {
                page->UpdateCommands();
                page->Action(QStringLiteral("mnu_DirDelete"))->trigger();
                Say(QStringLiteral("Delete done"));
                QTimer::singleShot(0, page, [target, page, folder] {
                    if (target)
                        ShowVolumeTab(target, page, folder);
                });
            });
        });
    });
}
