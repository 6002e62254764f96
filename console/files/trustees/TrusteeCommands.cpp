/*
 * Registers the trustee tab and the backup, restore and restriction commands with the disk manager
 * page. Handlers take the page as an argument when they run and keep no state of their own. The
 * two adding commands find the tab inside the page's RightSheet, point it at a folder or file and
 * let it do the rest.
 */
#include "console/files/trustees/TrusteeCommands.h"

#include "console/files/diskman/DiskManCommands.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/trustees/TrusteeBackupDialogs.h"
#include "console/files/trustees/TrusteesForm.h"
#include "console/files/trustees/VolRestrictionsForm.h"

#include <QTabWidget>

namespace {

// Puts the server in front of a volume path: FS1 and SYS:PUBLIC give FS1/SYS:PUBLIC.
QString LongPath(TDiskManForm& page, const QString& path)
{
    return page.PropsServerName() + u'/' + path;
}

// Without a selected file even the file command falls back to a folder: the popup's target, or the
// current directory when that is empty.
void AddTrustee(TDiskManForm& page, bool forFile)
{
    TTrusteesForm* tab = TrusteesTabOf(page);
    if (!tab)
        return;
    page.SetActiveInfoTab(page.Sheet(QStringLiteral("RightSheet")));
    if (forFile && !page.SelectedFile().isEmpty())
        tab->SetFile(LongPath(page, page.SelectedFile()), true);
    else
        tab->SetDirectory(LongPath(page, page.PopupTarget().isEmpty() ? page.GetCurrentDir() : page.PopupTarget()));
    tab->AddTrustees();
}

} // namespace

TTrusteesForm* TrusteesTabOf(TDiskManForm& page)
{
    QWidget* sheet = page.Sheet(QStringLiteral("RightSheet"));
    return sheet ? sheet->findChild<TTrusteesForm*>() : nullptr;
}

void RegisterTrusteeCommands(TDiskManExtensions& extensions)
{
    extensions.RegisterTab(DiskTab::Trustees,
                                    [](TDiskManForm& page) -> QWidget* { return new TTrusteesForm(page); });
    extensions.RegisterCommand(DiskCmd::AddDirTrustee, [](TDiskManForm& page) { AddTrustee(page, false); });
    extensions.RegisterCommand(DiskCmd::AddFileTrustee, [](TDiskManForm& page) { AddTrustee(page, true); });
    extensions.RegisterCommand(DiskCmd::TrusteeBackup, [](TDiskManForm& page) {
        TBackupTrusteesDlg dlg(&page);
        dlg.Execute(page.PropsConnRef(), LongPath(page, page.GetCurrentDir()));
    });
    extensions.RegisterCommand(DiskCmd::TrusteeRestore, [](TDiskManForm& page) {
        TRestoreTrusteesDlg dlg(&page);
        if (dlg.Execute(page.PropsConnRef(), page.GetCurrentDir()))
            page.RefreshSelection();
    });
    extensions.RegisterCommand(DiskCmd::Restrictions, [](TDiskManForm& page) {
        TVolRestrictionsForm form(page.Shell().get(), &page);
        // The form gets only the volume: SYS:PUBLIC is cut to SYS.
        form.Execute(page.PropsConnRef(), page.GetCurrentDir().section(u':', 0, 0), true);
        form.exec();
    });
}
