// KLTOOLS_PROBE_TRUSTEES=<folder>: the trustee work of the Disk Manager
// page in the running console, for the server of the command line (FS1):
//
//   - SYS:DATA\PROJECTS\PLANS on the "Trustees" tab ("Trustees listed: <n>");
//   - "Add Trustee Rights" with admin.corp picked in the dialog's object
//     browser ("add-trustee-dialog.png"; "Trustee added: <name> <rights>"),
//     the tab's pictures in both looks ("trustees-tab-outlined.png",
//     "trustees-tab-simple.png"), then "Undo changes" ("Trustee undone:
//     <name> <rights or none>");
//   - "Restrictions" of SYS ("restrictions-window.png"; "Restrictions
//     listed: <n>");
//   - "Backup" of SYS:DATA with subfolders and files into "<folder>/data.xml"
//     ("Backup written: <bytes>");
//   - the window bound to APPS, "Restore" of that file at its recorded place
//     ("Restore read: <file info>"; "Restored on APPS: <trustees of PLANS>;
//     mask <mask of PROJECTS>").
//
// Every step's line goes to standard error, "Trustees probe done" at the
// end; a message box shown on the way is written out and closed.
#include "console/app/tests/helpers/probes/probe_trustees.h"
#include "console/app/tests/helpers/probes/ProbeSteps.h"

#include "console/app/KLMainForm.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/trustees/TrusteeBackupDialogs.h"
#include "console/files/trustees/TrusteeCommands.h"
#include "console/files/trustees/TrusteeList.h"
#include "console/files/trustees/TrusteesForm.h"
#include "console/files/trustees/VolRestrictionsForm.h"
#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "shell/KLConnection.h"
#include "shell/PageNumbers.h"
#include "shell/directory/NDSObjectwin.h"
#include "shell/directory/NWDSView.h"
#include "shell/directory/NWObjectsTree.h"
#include "netware/Connections.h"
#include "netware/DirEntries.h"
#include "netware/NDSObjects.h"
#include "netware/client/NWClient.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

const QString Plans = QStringLiteral("SYS:DATA\\PROJECTS\\PLANS");

using probe::Say;

// The trustees of a path as "name=RIGHTS", in the server's order.
QStringList TrusteesOf(ConnRef ref, const QString& path)
{
    TTrusteeList list;
    ListTrusteesByRef(ref, path, list);
    QStringList lines;
    for (const TRightsObject& t : list)
        lines << QStringLiteral("%1=%2").arg(GetObjectNameByRef(ref, t.ObjectID)).arg(t.Rights, 0, 16).toUpper();
    return lines;
}

int RightsOf(ConnRef ref, const QString& path, std::uint32_t id)
{
    TTrusteeList list;
    ListTrusteesByRef(ref, path, list);
    for (const TRightsObject& t : list)
        if (t.ObjectID == id)
            return int(t.Rights);
    return -1;
}

int MaskOf(ConnRef ref, const QString& path)
{
    ConnHandle handle = 0;
    if (nwclient::OpenConnByReference(ref, 1, 0, handle) != 0)
        return -1;
    TNWEntryInfo info{};
    const int result = ReadEntryInfo(handle, path, info, 0x0800, SearchDirs);
    nwclient::CloseConn(handle);
    return result == 0 ? int(info.inheritedRightsMask) : -1;
}

// Runs a page command later, so that the dialog it opens does not hold up
// the probe's own timer.
void TriggerLater(TDiskManForm* page, const char* action)
{
    QTimer::singleShot(0, page, [page, name = QString::fromLatin1(action)] {
        if (QAction* a = page->Action(name))
            a->trigger();
        else
            Say(QStringLiteral("No command ") + name);
    });
}

void ClickLater(QAbstractButton* button)
{
    QTimer::singleShot(0, button, [button] { button->click(); });
}

class TrusteesProbe : public QObject {
public:
    TrusteesProbe(TKLMainForm& window, const QString& folder) : QObject(&window), window_(&window), folder_(folder)
    {
        connect(&poll_, &QTimer::timeout, this, &TrusteesProbe::Step);
        poll_.start(100);
        // A timer of its own: a box may show while a step waits in a dialog.
        connect(&boxes_, &QTimer::timeout, this, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                AnswerBox(modal);
        });
        boxes_.start(50);
    }

private:
    QString Picture(const QString& name) const { return QDir(folder_).filePath(name); }
    QString BackupFile() const { return QDir(folder_).filePath(QStringLiteral("data.xml")); }

    // Binds the window's shared connection to the server, attached as
    // admin.corp when the workstation has no connection to it.
    bool Bind(TDiskManForm* page, const QString& server)
    {
        ConnRef ref = FindConnRefByServer(server, true);
        if (ref == 0) {
            nwclient::ConnRef attached = 0;
            if (nwclient::AttachToServer(server, QStringLiteral("admin.corp"), attached) != 0)
                return false;
            ref = ConnRef(attached);
        }
        page->GetConnection()->SetConnRef(int(ref));
        page->UpdateServer();
        return true;
    }

    bool Select(TDiskManForm* page, const QString& path)
    {
        TNWDisksView* tree = page->DiskView();
        tree->WaitForUpdate();
        if (!tree->SelectPath(path))
            return false;
        page->RefreshSelection();
        page->FileView()->WaitForList();
        return true;
    }

    // A message box on the way: written out and closed.
    static bool AnswerBox(QWidget* modal)
    {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        Say(QStringLiteral("MessageBox %1: %2").arg(box->windowTitle(), box->text().replace(u'\n', u' ')));
        QTimer::singleShot(0, box, [box] { box->done(box->defaultButton() ? box->standardButton(box->defaultButton()) : 0); });
        return true;
    }

    void Step()
    {
        if (!window_)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (qobject_cast<QMessageBox*>(modal))
            return;
        auto* page = window_->findChild<TDiskManForm*>();
        if (window_->CurrentPage() != pageno::DiskManager || !page) {
            window_->ShowPage(pageno::DiskManager);
            return;
        }
        TTrusteesForm* tab = TrusteesTabOf(*page);
        switch (step_) {
        case 0: // the page on FS1 with its volumes listed
            if (page->GetConnection() && page->GetConnection()->GetServerName().isEmpty()) {
                Bind(page, QCoreApplication::arguments().value(1));
                return;
            }
            if (!page->isVisible() || !page->DiskView()->model() || page->DiskView()->model()->rowCount() == 0 || !tab)
                return;
            if (!Select(page, Plans)) {
                Finish(QStringLiteral("No ") + Plans);
                return;
            }
            page->SetActiveInfoTab(page->Sheet(QStringLiteral("RightSheet")));
            step_ = 1;
            return;
        case 1: // the tab's scan of PLANS
            if (tab->TrusteeList->Scanner().Active() || tab->TrusteeList->Count() == 0)
                return;
            Say(QStringLiteral("Trustees listed: %1").arg(tab->TrusteeList->Count()));
            TriggerLater(page, "pm_AddDirTrustee");
            step_ = 2;
            return;
        case 2: { // the add-trustee dialog: admin.corp picked in its browser
            auto* dlg = qobject_cast<TAddRightDlg*>(modal);
            if (!dlg)
                return;
            if (!browsed_) {
                dlg->DSObjects->ObjectsTree()->SetDSContext(QStringLiteral("corp"));
                browsed_ = true;
            }
            // The listing may start after this tick: wait for the name itself.
            TNWDSView* view = dlg->DSObjects->ObjectsView();
            if (view->IsScanning() || !view->ItemNames().contains(QStringLiteral("Admin")))
                return;
            view->SelectByName(QStringLiteral("Admin"));
            if (view->SelectedNames() != QStringList{QStringLiteral("Admin")})
                return;
            QCoreApplication::processEvents();
            dlg->grab().save(Picture(QStringLiteral("add-trustee-dialog.png")));
            addedOn_ = dlg->cbPath->currentText();
            QTimer::singleShot(0, dlg, [dlg] { dlg->accept(); });
            step_ = 3;
            return;
        }
        case 3: { // the new row, the tab in both looks, then Undo
            if (modal)
                return;
            const ConnRef ref = page->PropsConnRef();
            const std::uint32_t admin = GetObjectIDByRef(ref, QStringLiteral(".admin.corp"));
            const int row = tab->TrusteeList->FindTrustee(Plans, admin);
            // The tab may be reading the folder again (the page followed a
            // change): its rows come back with the scan.
            if (row < 0 && (tab->TrusteeList->Scanner().Active() || ++waits_ < 50))
                return;
            if (row < 0) {
                QStringList rows;
                for (int r = 0; r < tab->TrusteeList->Count(); ++r)
                    rows << tab->TrusteeList->RowText(r);
                Finish(QStringLiteral("No admin.corp row (added on %1; rows %2)").arg(addedOn_, rows.join(u',')));
                return;
            }
            const QString name = GetObjectNameByRef(ref, admin);
            Say(QStringLiteral("Trustee added: %1 %2").arg(name).arg(RightsOf(ref, Plans, admin), 0, 16));
            tab->sbt_Outlined->setChecked(true);
            QCoreApplication::processEvents();
            window_->grab().save(Picture(QStringLiteral("trustees-tab-outlined.png")));
            tab->sbt_Outlined->setChecked(false);
            QCoreApplication::processEvents();
            window_->grab().save(Picture(QStringLiteral("trustees-tab-simple.png")));
            tab->sbt_Outlined->setChecked(true);
            tab->btn_Undo->trigger();
            const int after = RightsOf(ref, Plans, admin);
            Say(QStringLiteral("Trustee undone: %1 %2 rows %3")
                    .arg(name, after < 0 ? QStringLiteral("none") : QString::number(after, 16))
                    .arg(tab->TrusteeList->Count()));
            TriggerLater(page, "mm_Restrictions");
            step_ = 4;
            return;
        }
        case 4: { // the restrictions window of SYS
            auto* form = qobject_cast<TVolRestrictionsForm*>(modal);
            if (!form)
                return;
            QCoreApplication::processEvents();
            form->grab().save(Picture(QStringLiteral("restrictions-window.png")));
            Say(QStringLiteral("Restrictions listed: %1").arg(form->RestrList->topLevelItemCount()));
            QTimer::singleShot(0, form, [form] { form->accept(); });
            step_ = 5;
            return;
        }
        case 5: // "Backup" of SYS:DATA
            if (modal)
                return;
            QFile::remove(BackupFile());
            if (!Select(page, QStringLiteral("SYS:DATA"))) {
                Finish(QStringLiteral("No SYS:DATA"));
                return;
            }
            TriggerLater(page, "aBackupTrustees");
            step_ = 6;
            return;
        case 6: {
            auto* dlg = qobject_cast<TBackupTrusteesDlg*>(modal);
            if (!dlg)
                return;
            dlg->edBackupFile->setText(BackupFile());
            dlg->cbSubdirs->setChecked(true);
            dlg->cbIncludeFiles->setChecked(true);
            ClickLater(dlg->btnBackup);
            step_ = 7;
            return;
        }
        case 7: // the file written: the window goes to APPS
            if (modal || !QFileInfo::exists(BackupFile()))
                return;
            Say(QStringLiteral("Backup written: %1").arg(QFileInfo(BackupFile()).size()));
            if (!Bind(page, QStringLiteral("APPS"))) {
                Finish(QStringLiteral("No connection to APPS"));
                return;
            }
            step_ = 8;
            return;
        case 8: // "Restore" on APPS
            if (page->GetConnection()->GetServerName().compare(QStringLiteral("APPS"), Qt::CaseInsensitive) != 0 ||
                !page->DiskView()->model() || page->DiskView()->model()->rowCount() == 0)
                return;
            if (!Select(page, QStringLiteral("SYS:"))) {
                Finish(QStringLiteral("No SYS: on APPS"));
                return;
            }
            TriggerLater(page, "aRestoreTrustees");
            step_ = 9;
            return;
        case 9: {
            auto* dlg = qobject_cast<TRestoreTrusteesDlg*>(modal);
            if (!dlg)
                return;
            if (dlg->edBackupFile->text() != BackupFile()) {
                // Reading the file may show its error: later, so this timer
                // is not held.
                QTimer::singleShot(0, dlg, [dlg, file = BackupFile()] { dlg->edBackupFile->setText(file); });
                return;
            }
            Say(QStringLiteral("Restore read: ") + dlg->lbFileInfo->text());
            ClickLater(dlg->btnRestore);
            step_ = 10;
            return;
        }
        case 10: {
            if (modal)
                return;
            const ConnRef apps = page->PropsConnRef();
            Say(QStringLiteral("Restored on APPS: %1; mask %2")
                    .arg(TrusteesOf(apps, Plans).join(u' '))
                    .arg(MaskOf(apps, QStringLiteral("SYS:DATA\\PROJECTS")), 0, 16));
            Finish(QString());
            return;
        }
        default:
            return;
        }
    }

    void Finish(const QString& failure)
    {
        poll_.stop();
        boxes_.stop();
        step_ = -1;
        if (!failure.isEmpty())
            Say(QStringLiteral("Trustees probe failed: ") + failure);
        Say(QStringLiteral("Trustees probe done"));
    }

    QPointer<TKLMainForm> window_;
    QString folder_;
    QTimer poll_;
    QTimer boxes_;
    int step_ = 0;
    bool browsed_ = false;
    QString addedOn_;
    int waits_ = 0;
};

} // namespace

void WatchTrustees(TKLMainForm& window, const QString& folder)
{
    QDir().mkpath(folder);
    new TrusteesProbe(window, folder);
}
