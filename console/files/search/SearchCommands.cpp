/*
 * Plugs the search tab and the Search and Print commands into the disk manager page through its
 * extension registry. The tab's factory builds the form and hands it two callbacks that hold the
 * page by reference, so the page has to outlive the form. The Search command later finds that form
 * again through its sheet.
 */
#include "console/files/search/SearchCommands.h"

#include "console/files/diskman/DiskManCommands.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/reports/PrnDiskDlg.h"
#include "console/files/search/SearchResultsForm.h"
#include "netware/Volumes.h"

#include <QComboBox>
#include <QCursor>
#include <QMenu>

namespace {

TSearchResultsForm* SearchForm(TDiskManForm& page)
{
    // Null when the page has no such sheet or the sheet holds no form, so callers test the result.
    QWidget* sheet = page.Sheet(QStringLiteral("SearchSheet"));
    return sheet ? sheet->findChild<TSearchResultsForm*>() : nullptr;
}

} // namespace

void RegisterDiskSearchCommands(TDiskManExtensions& extensions)
{
    extensions.RegisterTab(DiskTab::Search, [](TDiskManForm& page) -> QWidget* {
        auto* form = new TSearchResultsForm(&page, page.Shell().get());
        form->connRef = [&page] { return page.PropsConnRef(); };
        // The desktop's menu of the page stands in for the shell's: it acts
        // on the page's list, so the page goes to the entries first.
        form->desktopMenu = [&page](const QString& dir, const QStringList& names) {
            page.GoToFile(dir, names.join(u';'));
            if (QMenu* menu = page.ContextMenuFor(true, true, true))
                menu->popup(QCursor::pos());
        };
        return form;
    });
    extensions.RegisterCommand(DiskCmd::Search, [](TDiskManForm& page) {
        // The pane and the sheet come up before the focus moves, so that it lands on a visible
        // field.
        page.SetDetailsPane(true);
        page.SetActiveInfoTab(page.Sheet(QStringLiteral("SearchSheet")));
        if (TSearchResultsForm* form = SearchForm(page))
            form->Mask()->setFocus();
    });
    extensions.RegisterCommand(DiskCmd::Print, [](TDiskManForm& page) {
        TPrnDiskDlg dlg(page.Shell().get(), &page);
        dlg.SetConnection(page.PropsConnRef());
        dlg.SelectVolume(ExtractVolumeName(page.GetCurrentDir()));
        dlg.SetDirectory(page.GetCurrentDir());
        dlg.exec();
    });
}
