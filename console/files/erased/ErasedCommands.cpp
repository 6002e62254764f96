/*
 * Connects the disk page with the deleted files tab, the directory purge and the statistics
 * window. RegisterErasedFilesCommands hands the page's extension table one tab factory and a set
 * of commands, which later run with the page they are called for. The tab's commands find their
 * form through the page on each call and keep no pointer to it. The purge collects its options in
 * a dialog, runs under a progress window and then refreshes the tab if it is in front.
 */
#include "console/files/erased/ErasedCommands.h"

#include "console/files/diskman/DiskManCommands.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/erased/ConfirmPurgeDlg.h"
#include "console/files/erased/DirStatForm.h"
#include "console/files/erased/DirStats.h"
#include "console/files/erased/ErasedFilesForm.h"
#include "shell/files/views/NWDisksView.h"
#include "foundation/EAbort.h"
#include "netware/filescore/ErasedPurge.h"
#include "ui/ProgressDlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QThread>

namespace {

// The "Progress" window as the purge's progress display.
class TDialogPurgeProgress : public TPurgeProgress {
public:
    explicit TDialogPurgeProgress(TProgressDlg& dlg) : dlg_(dlg) {}
    bool Aborted() override { return dlg_.Aborted(); }
    void SetProgressText(const QString& text) override { dlg_.ProgressLabel()->setText(text); }
    void SetInfoText(const QString& text) override { dlg_.InfoLabel()->setText(text); }
    void HideBar() override { dlg_.Bar()->hide(); }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void Wait(int ms) override
    {
        QElapsedTimer waited;
        waited.start();
        // Waits in short slices so that an abort ends the pause early. processEvents returns at
        // once when nothing is pending, and the sleep keeps the loop from spinning. A wait of 0
        // returns immediately.
        while (waited.elapsed() < ms && !dlg_.Aborted()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
    }

private:
    // Not owned; the window must outlive this adapter, which lives only inside the progress
    // callback.
    TProgressDlg& dlg_;
};

TErasedFilesForm* MakeErasedForm(TDiskManForm& page)
{
    // The connection and server name are passed as functions that ask the page when called, so the
    // form follows a change of server. They hold the page by reference, so the page must outlive
    // the form.
    auto* form = new TErasedFilesForm(
        nullptr, &page, [&page] { return page.PropsConnRef(); }, [&page] { return page.PropsServerName(); });
    // The tab lists the current folder when it is shown and follows the
    // tree while it stays shown.
    QObject::connect(form, &TErasedFilesForm::shown, form, [form, &page] { form->LoadDirectory(page.GetCurrentDir()); });
    QObject::connect(page.DiskView(), &TNWDisksView::changed, form, [form, &page] {
        // A hidden tab is skipped because showing it loads the folder anyway. The comparison
        // ignores case, so a change signal for the folder already listed does not load it again.
        if (form->isVisible() && form->Path().compare(page.GetCurrentDir(), Qt::CaseInsensitive) != 0)
            form->LoadDirectory(page.GetCurrentDir());
    });
    return form;
}

void OnErasedForm(TDiskManForm& page, void (TErasedFilesForm::*command)())
{
    if (TErasedFilesForm* form = ErasedFormOf(page))
        (form->*command)();
}

} // namespace

TErasedFilesForm* ErasedFormOf(TDiskManForm& page)
{
    QWidget* sheet = page.Sheet(QStringLiteral("SalvageSheet"));
    // Null when the page has no such sheet or the sheet holds no form yet; callers must check.
    return sheet ? sheet->findChild<TErasedFilesForm*>() : nullptr;
}

void PurgeDirectoryCommand(TDiskManForm& page)
{
    // The folder the popup menu was opened on takes precedence over the current one, so the two
    // can differ.
    const QString path = page.PopupTarget().isEmpty() ? page.GetCurrentDir() : page.PopupTarget();
    if (path.isEmpty())
        return;
    TConfirmPurgeDlg dlg(page.Shell().get(), &page);
    dlg.ConnRefValue = page.PropsConnRef();
    dlg.SetDirectory(path);
    if (dlg.exec() != QDialog::Accepted)
        return;
    TPurgeCtrl ctrl = dlg.Ctrl();
    TPurgeOutcome outcome;
    TProgressDlg progress(&page);
    progress.Execute(QStringLiteral("Purging directories..."), [&](TProgressDlg& running) {
        // The outcome is captured by reference and read once Execute has returned, so it is
        // declared outside the callback.
        TDialogPurgeProgress display(running);
        outcome = PurgeDirectory(page.PropsConnRef(), path, ctrl, display);
    });
    // An error does not end the command: part of the folder may already be purged, so the list is
    // still refreshed below.
    if (!outcome.error.isEmpty() && page.Hooks().error)
        page.Hooks().error(outcome.error);
    TErasedFilesForm* form = ErasedFormOf(page);
    // Only a tab in front is reloaded, as one shown later loads itself. It lists the current
    // folder, even if the purge ran on another.
    if (form && page.InfoTabs()->currentWidget() == page.Sheet(QStringLiteral("SalvageSheet")))
        form->LoadDirectory(page.GetCurrentDir());
}

void StatisticsCommand(TDiskManForm& page)
{
    const QString path = page.GetCurrentDir();
    if (path.isEmpty())
        return;
    auto* form = new TDirStatForm(nullptr);
    form->Execute(path, page.PropsConnRef(), page.PropsServerName());
    // Closing the window does not stop a scan, so a run still going is ended here before the form
    // is deleted.
    form->DirStats()->FreeThread();
    delete form;
}

void RegisterErasedFilesCommands(TDiskManExtensions& extensions)
{
    extensions.RegisterTab(DiskTab::Deleted, [](TDiskManForm& page) { return MakeErasedForm(page); });
    extensions.RegisterCommand(DiskCmd::Purge, [](TDiskManForm& page) { PurgeDirectoryCommand(page); });
    extensions.RegisterCommand(DiskCmd::Statistics, [](TDiskManForm& page) { StatisticsCommand(page); });
    // This command and the three after it act on the tab's form through a member pointer and do
    // nothing when that form does not exist.
    extensions.RegisterCommand(DiskCmd::ErasedPurge, [](TDiskManForm& page) {
        OnErasedForm(page, &TErasedFilesForm::spb_PurgeClick);
    });
    extensions.RegisterCommand(DiskCmd::ErasedSalvage, [](TDiskManForm& page) {
        OnErasedForm(page, &TErasedFilesForm::spb_SalvageClick);
    });
    extensions.RegisterCommand(DiskCmd::ErasedPurgeAll, [](TDiskManForm& page) {
        OnErasedForm(page, &TErasedFilesForm::pm_PurgeAllClick);
    });
    extensions.RegisterCommand(DiskCmd::ErasedSalvageAll, [](TDiskManForm& page) {
        OnErasedForm(page, &TErasedFilesForm::pm_SalvageAllClick);
    });
}
