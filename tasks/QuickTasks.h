#pragma once
// What becomes of a task the wizard made: saved as a quick task into the
// TASKS store (then scheduled, listed and run as asked), or kept as a
// one-time task under the WORK store's first free name and run from there.
// And the server every run started from the task windows is addressed to.
#include <QString>

#include <functional>

class TTaskBase;
class TTaskObject;

// The wizard's last page.
struct TQuickTaskChoices {
    bool SaveAsQuickTask = true;
    bool Schedule = false;
    bool RunNow = false;
};

struct TQuickTaskHooks {
    std::function<void(const QString& taskName)> Schedule; // ScheduleQuickTask
    std::function<void(TTaskObject& task)> OnAdded;
    // The server word of runs (GetPrimaryServerName).
    std::function<QString()> PrimaryServer;
};

// Returns the name the task was saved under. Raises the store's errors.
QString StoreQuickTask(TTaskObject& task, const TQuickTaskChoices& choices, TTaskBase& tasks, TTaskBase& work,
                       const TQuickTaskHooks& hooks);

// The server of the workstation's primary connection; empty without a
// known server or connection. The answer is kept for a second, so action
// updates do not ask the client on every pass.
QString GetPrimaryServerName();
// Forgets the kept answer (after a login or logout).
void ForgetPrimaryServerName();
