/*
 * Fills the module's task hooks with the task windows, parented to whichever window is active when
 * the command runs. Distribute and Edit Quick Tasks read the module's shell at call time, so a
 * shell set after installation is used.
 */
#include "shell/advmenu/TaskWindows.h"

#include "shell/advmenu/KlAdvPlugin.h"
#include "tasks/TaskBase.h"
#include "tasks/forms/QuickTaskWindows.h"
#include "tasks/forms/TaskPickers.h"

#include <QApplication>

void InstallTaskWindows(TKlAdvPluginModule& module)
{
    // The module outlives its commands; its shell is the one the main
    // window set.
    module.OnDistribute = [&module] { CreateQuickTask(0, {}, QApplication::activeWindow(), module.Shell().get()); };
    module.OnEditQuickTasks = [&module] { ShowQuickTasks(QApplication::activeWindow(), module.Shell().get()); };
    module.OnChooseTask = [](QString& chosen) {
        TMoreTasksDlg dialog(TaskStore(), QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The name is written only after OK, so a cancelled picker leaves the caller's string
        // alone.
        chosen = dialog.SelectedTask();
        return !chosen.isEmpty();
    };
    module.OnViewTaskLogs = [] {
        TdlgTasksLogs dialog(TaskStore().Folder(), QApplication::activeWindow());
        dialog.exec();
    };
}
