#pragma once
// The console's task commands as other programs' menus reach them: the
// interface a hub offers under the name "KL Advanced Menu". The monitor's
// tray and main menus call it; without it those commands do nothing.
#include "console/shell/Interface.h"

#include <QString>
#include <QStringList>

#include <cstdint>

inline const QString KlAdvMenuName = QStringLiteral("KL Advanced Menu");

class IKlAdvMenu : public virtual IInterface {
public:
    // The quick tasks' names, in menu order.
    virtual void GetTaskNames(QStringList& names) = 0;
    virtual void RunTask(const QString& name) = 0;
    virtual void Distribute() = 0;
    virtual void EditQuickTasks() = 0;
    virtual void MoreQuickTasks() = 0;
    virtual void ViewTaskLogs() = 0;
    // connection: the selected server's, or 0.
    virtual void ManageStoredConfigs(std::uint32_t connection) = 0;
    virtual void ConfigAnalyzer() = 0;
};
