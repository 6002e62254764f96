#pragma once
// The advanced menu: the commands on saved tasks and stored server
// configurations, found by name ("KL Advanced Menu") in the plug-in
// registry. A host with a plain menu (the monitor's window) merges the
// module's own menu into its menu; the console's main window calls the
// commands from its own menu bar.
#include "shell/Interface.h"

#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

class IKlAdvMenu : public virtual IInterface {
public:
    // Merges the module's menu into menu (a QMenuBar or QMenu), once.
    virtual void AttachMainMenu(QWidget* menu) = 0;
    // Takes it out again for good: no later attach.
    virtual void DetachMainMenu() = 0;
    virtual QList<QAction*> GetServerActions() = 0;
    virtual void Reserved() = 0;
    virtual void GetTaskNames(QStringList& list) = 0;
    virtual void RunTask(const QString& taskName) = 0;
    virtual void Options() = 0;
    virtual void Distribute() = 0;
    virtual void EditQuickTasks() = 0;
    virtual void MoreQuickTasks() = 0;
    virtual void ViewTaskLogs() = 0;
    virtual void ManageStoredConfigs(int connRef) = 0;
    virtual void ConfigAnalyzer() = 0;
};

inline const QString AdvancedMenuName = QStringLiteral("KL Advanced Menu");
