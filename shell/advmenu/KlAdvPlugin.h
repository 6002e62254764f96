#pragma once
// The advanced menu module: its menu (merged into a host's menu by the
// items' tags), the server actions, the quick tasks of the saved-task store
// and the commands, each opening one window of the task and configuration
// windows and adding nothing but the choice of server. Windows that are not
// part of the program yet are hooks that do nothing while unset.
#include "shell/KlAdvIntf.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class IKLShell;
class ITaskStore;
class TIntfRegList;
class QMenu;
class QMenuBar;

class TKlAdvPluginModule : public QObject, public IKlAdvMenu {
    Q_OBJECT
public:
    static constexpr int MaxQuickTasks = 12;
    static constexpr int MaxCaptionLength = 60;
    // The menu's tags.
    enum Tag { TopTag = 10, DistributeTag = 1, QuickTasksTag = 2, ViewTaskLogsTag = 3, StoredConfigsTag = 5 };

    explicit TKlAdvPluginModule(std::shared_ptr<ITaskStore> tasks = {});
    ~TKlAdvPluginModule() override;

    void AttachMainMenu(QWidget* menu) override;
    void DetachMainMenu() override;
    QList<QAction*> GetServerActions() override;
    void Reserved() override {}
    void GetTaskNames(QStringList& list) override;
    void RunTask(const QString& taskName) override;
    void Options() override;
    void Distribute() override;
    void EditQuickTasks() override;
    void MoreQuickTasks() override;
    void ViewTaskLogs() override;
    void ManageStoredConfigs(int connRef) override;
    void ConfigAnalyzer() override;

    // The module's own menu (its one top item "VAZedodid").
    QMenuBar* MainMenu() const { return mainMenu_; }
    QAction* MoreItem() const { return more_; }
    // Lists the quick tasks under the item (the host's copy of "Quick
    // Tasks", or the module's own), replacing those listed before.
    void ListQuickTasks(QAction* quickTasksItem);
    QList<QAction*> QuickTaskItems() const;

    // The shell the commands work on, set by the main window that holds
    // the module (null before).
    void SetShell(std::shared_ptr<IKLShell> shell) { shell_ = std::move(shell); }
    std::shared_ptr<IKLShell> Shell() const;

    // The windows behind the commands.
    std::function<void()> OnOptions;                       // the options window, modally
    std::function<void()> OnDistribute;                    // a new task's properties
    std::function<void()> OnEditQuickTasks;                // "Quick Tasks"
    std::function<bool(QString& chosen)> OnChooseTask;     // "Execute task"; true on OK with a task
    std::function<void()> OnViewTaskLogs;                  // "Task logs"
    std::function<void(int connRef)> OnStoredConfigs;      // "Stored configurations"
    std::function<void()> OnConfigAnalyzer;                // the configuration analyser

private:
    void ClearQuickTasks();

    std::shared_ptr<ITaskStore> tasks_;
    std::shared_ptr<IKLShell> shell_;
    QMenuBar* mainMenu_;
    QMenu* top_;
    QAction* quickTasks_;
    QAction* more_;
    QList<QAction*> serverActions_;
    QPointer<QWidget> attachedMenu_;
    bool attached_ = false;
    QPointer<QAction> quickTasksItem_;
    std::vector<std::unique_ptr<QAction>> quickTaskItems_;
};

// Registers the factory under "KL Advanced Menu" in the run's table; each
// lookup makes a new module over the store.
void RegisterAdvancedMenu(TIntfRegList& table, std::shared_ptr<ITaskStore> tasks);
