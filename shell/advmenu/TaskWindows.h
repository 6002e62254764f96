#pragma once
// The module's task commands on the task windows: Distribute opens the
// wizard on a new console-command task, Edit Quick Tasks the task list,
// More Quick Tasks the "Execute task" picker, View Task Logs the executor's
// logs of the TASKS folder.
class TKlAdvPluginModule;

void InstallTaskWindows(TKlAdvPluginModule& module);
