/*
 * Builds a menu bar whose items carry numeric tags, merges it into a host's menu, and routes its
 * commands to hooks that the window installers fill. The quick tasks are rebuilt from the task
 * store each time their submenu is about to open, whether in the host's copy or the module's own.
 * Commands that need a server ask the shell at the moment they run and fall back when there is
 * none. A module is attached to one host at most once, and its destructor detaches it if that has
 * not happened yet.
 */
#include "shell/advmenu/KlAdvPlugin.h"

#include "shell/IntfRegistry.h"
#include "shell/KLConnection.h"
#include "shell/KLShell.h"
#include "shell/PluginMenus.h"
#include "shell/advmenu/ConfigWindows.h"
#include "shell/advmenu/TaskStore.h"
#include "shell/advmenu/TaskWindows.h"
#include "shell/ConsoleOptions.h"
#include "shell/options/SettingsDlg.h"
#include "netware/client/NWClient.h"
#include "ui/BarMerging.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace {

// The object name and the tag are set on separators too, so every entry can be identified after a
// merge. The menu owns the returned action.
QAction* Item(QMenu* menu, const QString& name, const QString& caption, int tag)
{
    QAction* item = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
    item->setObjectName(name);
    SetActionTag(item, tag);
    return item;
}

// The workstation's first connection, 0 without one.
int PrimaryConnRef()
{
    // One scan step from iterator 0 is enough for the first reference. Any non-zero return code
    // counts as no connection.
    std::uint32_t iterator = 0;
    nwclient::ConnRef ref = 0;
    return nwclient::ScanConnRefs(iterator, ref) == 0 ? int(ref) : 0;
}

} // namespace

// The task store may be null: the name list is then empty and RunTask returns at once. The menu
// bar has no parent, so the destructor deletes it, while top_ is its child. That relies on
// mainMenu_ being declared before top_, since members are initialised in declaration order.
TKlAdvPluginModule::TKlAdvPluginModule(std::shared_ptr<ITaskStore> tasks)
    : tasks_(std::move(tasks)), mainMenu_(new QMenuBar), top_(new QMenu(tr("VAZedodid"), mainMenu_))
{
    top_->menuAction()->setObjectName(QStringLiteral("NWMenager1"));
    SetActionTag(top_->menuAction(), TopTag);
    mainMenu_->addMenu(top_);
    auto handle = [this](QAction* item, const char* name, std::function<void()> handler) {
        SetClickHandler(item, QString::fromLatin1(name), this, std::move(handler));
    };
    handle(Item(top_, QStringLiteral("mm_Distribute"), tr("Distribute"), DistributeTag), "DistributeClick",
           [this] { Distribute(); });
    auto* quick = new QMenu(tr("Quick Tasks"), top_);
    // The tag sits on the submenu's action, not on the QMenu, because lookups and ListQuickTasks
    // work on actions.
    quickTasks_ = quick->menuAction();
    quickTasks_->setObjectName(QStringLiteral("mm_QuickTask"));
    SetActionTag(quickTasks_, QuickTasksTag);
    top_->addAction(quickTasks_);
    handle(Item(quick, QStringLiteral("mm_QuickTasksEdit1"), tr("Edit Quick Tasks"), 1), "EditQuickTasksClick",
           [this] { EditQuickTasks(); });
    // "Edit Quick Tasks" and this separator take positions 0 and 1. ListQuickTasks inserts from
    // position 2, so another fixed item up here needs that offset changed as well.
    Item(quick, QStringLiteral("N15"), QStringLiteral("-"), 2);
    more_ = Item(quick, QStringLiteral("mm_More"), tr("More Quick Tasks..."), 3);
    more_->setEnabled(false);
    handle(more_, "MoreQuickTasksClick", [this] { MoreQuickTasks(); });
    // This serves the module's own submenu only; the host's copy gets its own connection in
    // AttachMainMenu.
    connect(quick, &QMenu::aboutToShow, this, [this] { ListQuickTasks(quickTasks_); });
    handle(Item(top_, QStringLiteral("mm_ViewTaskLogs"), tr("View Task Logs"), ViewTaskLogsTag), "ViewTaskLogsClick",
           [this] { ViewTaskLogs(); });
    Item(top_, QStringLiteral("N16"), QStringLiteral("-"), 4);
    // Passing 0 leaves the choice of server to ManageStoredConfigs.
    handle(Item(top_, QStringLiteral("mm_StoredConfigList"), tr("Stored Configurations"), StoredConfigsTag),
           "StoredConfigsClick", [this] { ManageStoredConfigs(0); });
    handle(Item(top_, QStringLiteral("mm_Analyse"), tr("Config Analyzer"), 6), "ConfigAnalyzerClick",
           [this] { ConfigAnalyzer(); });
    Item(top_, QStringLiteral("mm_Analyzer"), tr("Trends Analyzer"), 7)->setVisible(false);
    Item(top_, QStringLiteral("N1"), QStringLiteral("-"), 11);
    handle(Item(top_, QStringLiteral("Options1"), tr("Options"), 12), "OptionsClick", [this] { Options(); });

    // The order matters: the connection below picks the bindery context action by its index, 3
    // counting from 0. The actions are children of the module and go with it.
    for (const auto& [name, caption] : {std::pair{"acnLoadNLM", "Load/Execute"},
                                        std::pair{"acnUnloadNLM", "Unload NLM"},
                                        std::pair{"acnChangeServerTime", "Change Server Time and Date"},
                                        std::pair{"acnChangeBinderyContext", "Change Bindery Context"},
                                        std::pair{"acnShutDown", "Shut Down"}}) {
        auto* action = new QAction(tr(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        serverActions_ << action;
    }
    // Only the bindery context is the module's own to change.
    connect(serverActions_[3], &QAction::triggered, this, [this] {
        // The shell is looked up when the action is triggered, since it is set after construction.
        // Without a connection the reference passed is 0.
        if (const auto shell = Shell()) {
            const auto connection = shell->GetConnection();
            shell->ChangeBinderyContext(connection ? connection->GetConnRef() : 0);
        }
    });
}

// DetachMainMenu returns early when no host is attached, so the quick tasks are cleared once more
// for those listed in the module's own submenu. The menu bar is deleted last, while no listed item
// refers to it any more.
TKlAdvPluginModule::~TKlAdvPluginModule()
{
    DetachMainMenu();
    ClearQuickTasks();
    delete mainMenu_;
}

std::shared_ptr<IKLShell> TKlAdvPluginModule::Shell() const
{
    return shell_;
}

void TKlAdvPluginModule::AttachMainMenu(QWidget* menu)
{
    if (attached_ || !menu)
        return;
    attached_ = true;
    // The pointer is guarded: if the host destroys its menu first, it turns null and
    // DetachMainMenu has nothing to undo.
    attachedMenu_ = menu;
    // The merge has to come before the lookups below, which search the host's menu for the merged
    // items.
    MergePluginMenu(menu, mainMenu_);
    // The host's copy of "Quick Tasks" lists them when it opens.
    if (QAction* top = FindMenuItemByTag(menu, TopTag, true))
        if (QAction* quick = FindMenuItemByTag(top, QuickTasksTag, true); quick && quick->menu())
            connect(quick->menu(), &QMenu::aboutToShow, this, [this, quick] { ListQuickTasks(quick); });
}

void TKlAdvPluginModule::DetachMainMenu()
{
    if (!attachedMenu_)
        return;
    // The listed items are taken out before the unmerge, while the host's copy of the submenu is
    // still there to remove them from.
    ClearQuickTasks();
    UnmergePluginMenu(attachedMenu_, mainMenu_);
    // attached_ stays set: the module is not attached again.
    attachedMenu_.clear();
}

QList<QAction*> TKlAdvPluginModule::GetServerActions()
{
    return serverActions_;
}

void TKlAdvPluginModule::GetTaskNames(QStringList& list)
{
    list = tasks_ ? tasks_->GetTaskNames() : QStringList();
}

void TKlAdvPluginModule::RunTask(const QString& taskName)
{
    if (!tasks_)
        return;
    const auto shell = Shell();
    const auto connection = shell ? shell->GetConnection() : nullptr;
    // With FS1 as the current server, "Weekly" is run as RunTaskOn({"FS1"}, "Weekly"). A
    // connection without a server name counts as no server, and the task then runs with an empty
    // server list.
    if (connection && !connection->GetServerName().isEmpty())
        tasks_->RunTaskOn({connection->GetServerName()}, taskName);
    else
        tasks_->RunTask(taskName, {});
}

void TKlAdvPluginModule::Options()
{
    if (OnOptions)
        OnOptions();
    // The hook reports no result, so the shell is notified after it returns whether or not an
    // option changed, and also when the hook is unset.
    if (const auto shell = Shell())
        shell->OptionsChanged();
}

void TKlAdvPluginModule::Distribute()
{
    if (OnDistribute)
        OnDistribute();
}

void TKlAdvPluginModule::EditQuickTasks()
{
    if (OnEditQuickTasks)
        OnEditQuickTasks();
}

void TKlAdvPluginModule::MoreQuickTasks()
{
    QString chosen;
    // The task runs only if the hook is set, returns true and has filled in a name.
    if (OnChooseTask && OnChooseTask(chosen) && !chosen.isEmpty())
        RunTask(chosen);
}

void TKlAdvPluginModule::ViewTaskLogs()
{
    if (OnViewTaskLogs)
        OnViewTaskLogs();
}

void TKlAdvPluginModule::ManageStoredConfigs(int connRef)
{
    // A non-zero reference such as 77 goes through unchanged. For 0 the shell's current connection
    // decides, and the workstation's first connection is asked for only when the shell has none.
    int ref = connRef;
    if (ref == 0) {
        const auto shell = Shell();
        if (const auto connection = shell ? shell->GetConnection() : nullptr)
            ref = connection->GetConnRef();
        else
            ref = PrimaryConnRef();
    }
    if (OnStoredConfigs)
        OnStoredConfigs(ref);
}

void TKlAdvPluginModule::ConfigAnalyzer()
{
    if (OnConfigAnalyzer)
        OnConfigAnalyzer();
}

void TKlAdvPluginModule::ClearQuickTasks()
{
    // Both the item and its menu are checked, because the host's copy may be gone by now; the
    // guarded pointer is then null and only the owned actions are released.
    if (quickTasksItem_ && quickTasksItem_->menu())
        for (const auto& item : quickTaskItems_)
            quickTasksItem_->menu()->removeAction(item.get());
    quickTaskItems_.clear();
}

// The pointers stay owned by the module and are valid only until the next listing or clearing.
QList<QAction*> TKlAdvPluginModule::QuickTaskItems() const
{
    QList<QAction*> items;
    for (const auto& item : quickTaskItems_)
        items << item.get();
    return items;
}

void TKlAdvPluginModule::ListQuickTasks(QAction* quickTasksItem)
{
    if (!quickTasksItem || !quickTasksItem->menu())
        return;
    // Clearing comes before quickTasksItem_ is replaced, because ClearQuickTasks removes the old
    // items from the menu that pointer still names.
    ClearQuickTasks();
    quickTasksItem_ = quickTasksItem;
    QMenu* menu = quickTasksItem->menu();
    // Tag 3 is also used by "View Task Logs" one level up, so the search starts at the quick tasks
    // item and not at the top of the menu.
    QAction* more = FindMenuItemByTag(quickTasksItem, 3, true);
    if (more)
        more->setEnabled(false);
    QStringList names;
    GetTaskNames(names);
    for (int index = 0; index < names.size(); ++index) {
        const QString& name = names[index];
        // A name of 60 characters is shown whole; one of 61 becomes its first 60 and "...". The
        // tips and the handler keep the full name, so the cut never reaches the store.
        auto item = std::make_unique<QAction>(
            name.size() > MaxCaptionLength ? name.left(MaxCaptionLength) + QStringLiteral("...") : name);
        item->setToolTip(name);
        item->setStatusTip(name);
        connect(item.get(), &QAction::triggered, this, [this, name] { RunTask(name); });
        // After "Edit Quick Tasks" and the separator, before "More...".
        const QList<QAction*> present = menu->actions();
        // The list is read anew for each task because it grows by one each time. With three fixed
        // items, task 0 goes before position 2 and task 1 before position 3, which is "More..."
        // both times. A null position appends when the menu is shorter.
        menu->insertAction(index + 2 < present.size() ? present[index + 2] : nullptr, item.get());
        quickTaskItems_.push_back(std::move(item));
        // The loop ends at index 11, the twelfth task. "More..." is enabled then even if there are
        // exactly twelve.
        if (index == MaxQuickTasks - 1) {
            if (more)
                more->setEnabled(true);
            break;
        }
    }
}

void RegisterAdvancedMenu(TIntfRegList& table, std::shared_ptr<ITaskStore> tasks)
{
    table.RegisterFactory(AdvancedMenuName,
                 [tasks](TIntfRegList&, const QString& name, std::shared_ptr<IInterface>& intf) {
                     // The result is cleared first, so a refused name leaves null and not whatever
                     // the caller passed in.
                     intf.reset();
                     if (name != AdvancedMenuName)
                         return;
                     auto module = std::make_shared<TKlAdvPluginModule>(tasks);
                     InstallTaskWindows(*module);
                     // The options window edits the options of the console the
                     // module serves.
                     module->OnOptions = [owner = std::weak_ptr<TKlAdvPluginModule>(module)] {
                         // The hook is stored in the module itself, so a shared pointer captured
                         // here would form a cycle and the module would never be destroyed. The
                         // locked pointers keep module and shell alive while the dialog is open.
                         const auto self = owner.lock();
                         const auto shell = self ? self->Shell() : nullptr;
                         if (!shell)
                             return;
                         TSettingsDlg dialog(shell->Options(), QApplication::activeWindow());
                         dialog.Execute();
                     };
                     InstallConfigWindows(*module);
                     intf = module;
                 });
}
