/*
 * Fills the module's two snapshot hooks with modal dialogs over the shared StoredConfigs() store,
 * so each command returns only when its window closes. The analyzer hook keeps a reference to the
 * module and reads its shell at call time.
 */
#include "shell/advmenu/ConfigWindows.h"

#include "shell/advmenu/KlAdvPlugin.h"
#include "tasks/CompareSets.h"
#include "tasks/forms/ConfiglyzerForm.h"
#include "tasks/forms/StoredConfigDlg.h"

#include <QApplication>

void InstallConfigWindows(TKlAdvPluginModule& module)
{
    module.OnStoredConfigs = [](int connRef) {
        TStoredConfigDlg dialog(StoredConfigs(), QApplication::activeWindow());
        dialog.ConnRefValue = ConnRef(connRef);
        dialog.exec();
    };
    module.OnConfigAnalyzer = [&module] {
        TFConfiglyzerForm form(StoredConfigs(), module.Shell().get(), QApplication::activeWindow());
        form.exec();
    };
}
