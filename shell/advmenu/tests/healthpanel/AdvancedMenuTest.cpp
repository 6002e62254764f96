// The advanced menu: the factory, merging into a host's menu, the quick
// tasks listed from a folder of saved tasks, and the task executor started
// with an argument list (a stand-in program records it).
#include "shell/IntfRegistry.h"
#include "shell/KLConnection.h"
#include "shell/KLViewPlugin.h"
#include "shell/PluginMenus.h"
#include "shell/advmenu/KlAdvPlugin.h"
#include "shell/advmenu/TaskStore.h"
#include "shell/options/SettingsDlg.h"
#include "netware/client/NWClient.h"
#include "testsupport/ModalSupport.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"
#include "ui/BarMerging.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The environment is registered during static initialisation, before the tests run, and googletest
// takes ownership of it. The variable exists only to hold that call.
[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// Gives each test its own temporary folder with a TASKS store and an executor that writes its
// arguments to argv.txt there. A test starts a task through the module or the store and then reads
// the arguments back with Recorded.
class AdvancedMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QDir().mkpath(folder.filePath("TASKS"));
        // Set before a task is started, so that the child process inherits it. Recorded reads the
        // same path.
        qputenv("KAL_TASK_RECORD", QFile::encodeName(folder.filePath("argv.txt")));
        store = std::make_shared<TFolderTaskStore>(folder.filePath("TASKS"),
                                                   testsupport::helperPath("task_executor_standin"));
    }

    // The files stay empty, since only their names are listed. Numbers are padded to two digits,
    // "Task 00" to "Task 29", so the sorted order is the order of creation.
    void SaveTasks(int count, const QString& prefix = QStringLiteral("Task"))
    {
        for (int i = 0; i < count; ++i) {
            QFile task(folder.filePath(QStringLiteral("TASKS/%1 %2.tsk").arg(prefix).arg(i, 2, 10, QLatin1Char('0'))));
            ASSERT_TRUE(task.open(QIODevice::WriteOnly));
        }
    }

    // The executor's arguments once it has written them.
    QStringList Recorded()
    {
        // The executor runs as a separate process, so the file is polled for up to five seconds.
        // On a timeout the empty list makes the caller's comparison fail.
        QFile record(folder.filePath("argv.txt"));
        if (!testsupport::waitUntil([&] { return record.exists() && record.size() > 0; }, 5000))
            return {};
        testsupport::waitUntil([] { return false; }, 100); // the write ends
        EXPECT_TRUE(record.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'));
        // A closing newline leaves an empty last piece: "FS1\nWeekly\n" splits into three, and the
        // third is dropped.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        record.close();
        // The record is deleted so that the next call waits for a new run and does not read this
        // one again.
        record.remove();
        return lines;
    }

    // The folder is removed with everything in it when the fixture is destroyed.
    QTemporaryDir folder;
    std::shared_ptr<TFolderTaskStore> store;
};

} // namespace

TEST_F(AdvancedMenu, TheFactoryAnswersItsNameWithANewModuleEachTime)
{
    TIntfRegList registry;
    RegisterAdvancedMenu(registry, store);
    auto first = registry.GetIntfAs<IKlAdvMenu>(AdvancedMenuName);
    auto second = registry.GetIntfAs<IKlAdvMenu>(AdvancedMenuName);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // This also holds the options hook to its weak reference: a shared one inside the module would
    // make the count 2.
    EXPECT_EQ(first.use_count(), 1) << "the lookup holds the only reference";
    for (const char* other : {"KL Advanced Menu2", "KL Basic Menu", ""})
        EXPECT_FALSE(registry.GetIntfAs<IKlAdvMenu>(QString::fromLatin1(other))) << other;
    // The factory itself refuses any other name it is asked for.
    int index = -1;
    ASSERT_TRUE(registry.FindName(AdvancedMenuName, index));
    // The pointer starts out non-null, so finding it empty afterwards shows that the factory
    // cleared it.
    std::shared_ptr<IInterface> made = std::make_shared<TKlAdvPluginModule>();
    registry.Items(index)->factory(registry, QStringLiteral("Another Menu"), made);
    EXPECT_FALSE(made);
}

TEST_F(AdvancedMenu, OptionsShowTheOptionsWindowModally)
{
    TIntfRegList registry;
    RegisterAdvancedMenu(registry, store);
    auto menu = registry.GetIntfAs<IKlAdvMenu>(AdvancedMenuName);
    ASSERT_TRUE(menu);
    // The window edits the options of the shell the module works on.
    auto plugin = TKlViewPlugin::Create();
    // The option is switched on before the window opens; the checked box then shows that the
    // dialog took its values from this shell.
    plugin->Options().Values().showNss = true;
    // SetShell is called on the module's own type, so the interface pointer from the registry is
    // cast first.
    auto module = std::dynamic_pointer_cast<TKlAdvPluginModule>(menu);
    ASSERT_TRUE(module);
    module->SetShell(plugin);
    QString shown;
    bool nssShown = false;
    // The callback is registered before Options is called, because that call blocks until the
    // window closes. Cancel is what ends it.
    testsupport::whenModal<TSettingsDlg>([&](TSettingsDlg& d) {
        shown = d.windowTitle();
        nssShown = d.Check("cb_ShowNSS")->isChecked();
        d.CancelButton()->click();
    });
    menu->Options();
    EXPECT_EQ(shown, QStringLiteral("Kalmora 6.x Options"));
    EXPECT_TRUE(nssShown);
}

TEST_F(AdvancedMenu, QuickTasksListAtMostTwelveAndCutLongNames)
{
    struct Case {
        int tasks;
        int listed;
        bool moreEnabled;
    };
    // Eleven tasks stay below the limit, twelve reach it and enable "More...", thirty are cut to
    // twelve, and none leaves just the fixed items.
    for (const Case& c : {Case{11, 11, false}, Case{12, 12, true}, Case{30, 12, true}, Case{0, 0, false}}) {
        SCOPED_TRACE(c.tasks);
        // The store is emptied for each case; otherwise the thirty files would still be listed in
        // the case with none.
        QDir(folder.filePath("TASKS")).removeRecursively();
        QDir().mkpath(folder.filePath("TASKS"));
        SaveTasks(c.tasks);
        // Each case needs a new module, since one module attaches only once.
        TKlAdvPluginModule module(store);
        QMenuBar host;
        module.AttachMainMenu(&host);
        QAction* top = FindMenuItemByTag(&host, TKlAdvPluginModule::TopTag, true);
        ASSERT_TRUE(top && top->menu());
        QAction* quick = FindMenuItemByTag(top, TKlAdvPluginModule::QuickTasksTag, true);
        ASSERT_TRUE(quick && quick->menu());
        for (int open = 0; open < 2; ++open) { // a second opening lists them anew, not twice
            // The signal is emitted directly, which runs the connection made by AttachMainMenu
            // without showing a menu.
            Q_EMIT quick->menu()->aboutToShow();
            const QList<QAction*> items = quick->menu()->actions();
            // The three are "Edit Quick Tasks", the separator and "More Quick Tasks...", so eleven
            // tasks give 14 items and twelve give 15.
            ASSERT_EQ(items.size(), 3 + c.listed);
            EXPECT_EQ(items.first()->text(), QStringLiteral("Edit Quick Tasks"));
            EXPECT_EQ(items.last()->text(), QStringLiteral("More Quick Tasks..."));
            EXPECT_EQ(items.last()->isEnabled(), c.moreEnabled);
            if (c.listed > 0)
                EXPECT_EQ(items[2]->text(), QStringLiteral("Task 00"));
        }
    }

    QDir(folder.filePath("TASKS")).removeRecursively();
    QDir().mkpath(folder.filePath("TASKS"));
    // One character more than MaxCaptionLength, the shortest name that is cut.
    const QString longName = QString(61, QLatin1Char('L'));
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(folder.filePath("TASKS/" + longName + ".tsk")).open(QIODevice::WriteOnly);
    TKlAdvPluginModule module(store);
    // Without a shell RunTask finds no server, which is why no server shows up in the arguments
    // below.
    module.SetShell(nullptr);
    // This submenu is built by hand in the layout ListQuickTasks relies on: two items first, then
    // "More..." with tag 3. Its own action needs no tag because it is passed in directly.
    QMenu own;
    QAction* item = own.addMenu(QStringLiteral("Quick Tasks"))->menuAction();
    item->menu()->addAction(QStringLiteral("Edit Quick Tasks"));
    item->menu()->addSeparator();
    SetActionTag(item->menu()->addAction(QStringLiteral("More Quick Tasks...")), 3);
    module.ListQuickTasks(item);
    ASSERT_EQ(module.QuickTaskItems().size(), 1);
    QAction* listed = module.QuickTaskItems().first();
    EXPECT_EQ(listed->text(), QString(60, QLatin1Char('L')) + QStringLiteral("..."));
    EXPECT_EQ(listed->toolTip(), longName);
    // Triggering the item runs the task with the name captured at listing time, not with its
    // caption.
    listed->trigger();
    EXPECT_EQ(Recorded(), (QStringList{"/E", "/name", longName})) << "the whole name runs, without servers";
}

TEST_F(AdvancedMenu, AttachMergesOnceAndNotAgainAfterDetach)
{
    TKlAdvPluginModule module(store);
    QMenuBar host;
    host.addMenu(QStringLiteral("File"));
    module.AttachMainMenu(&host);
    // The second call must change nothing, which the count of top items below confirms.
    module.AttachMainMenu(&host);
    int tops = 0;
    for (QAction* item : host.actions())
        tops += ActionTag(item) == TKlAdvPluginModule::TopTag;
    EXPECT_EQ(tops, 1);
    module.DetachMainMenu();
    EXPECT_FALSE(FindMenuItemByTag(&host, TKlAdvPluginModule::TopTag, true));
    module.AttachMainMenu(&host);
    EXPECT_FALSE(FindMenuItemByTag(&host, TKlAdvPluginModule::TopTag, true)) << "detached for good";
    // Only "File" is left, so the detach took out the merged item and spared the host's own.
    EXPECT_EQ(host.actions().size(), 1);
}

TEST_F(AdvancedMenu, CommandsChooseTheServerAndRunTasksWithArgumentLists)
{
    auto plugin = TKlViewPlugin::Create();
    TKlAdvPluginModule module(store);
    module.SetShell(plugin);
    // The hook records each reference it is given, so the three calls can be compared in order at
    // the end.
    QList<int> refs;
    module.OnStoredConfigs = [&](int ref) { refs << ref; };

    // Without a current server: 0 (no connection of the workstation either).
    plugin->GetOwnConnection()->SetConnRef(0);
    module.ManageStoredConfigs(0);
    // A reference given by the caller is passed on without asking the shell.
    module.ManageStoredConfigs(77);
    nwclient::ConnRef fs1 = 0;
    ASSERT_EQ(nwclient::AttachToServer(QStringLiteral("FS1"), QStringLiteral("admin.corp"), fs1), 0);
    plugin->GetOwnConnection()->SetConnRef(int(fs1));
    module.ManageStoredConfigs(0);
    EXPECT_EQ(refs, (QList<int>{0, 77, int(fs1)})) << "the current server's reference, 0 without one";

    // RunTask on the current server: the server, then the task.
    module.RunTask(QStringLiteral("Weekly"));
    // The current connection now has a server name, so RunTask takes the server-first form without
    // any switches.
    EXPECT_EQ(Recorded(), (QStringList{"FS1", "Weekly"}));
    plugin->GetOwnConnection()->SetConnRef(0);

    // RunTask without a server: the name switch only.
    module.RunTask(QStringLiteral("Nightly \"backup\" check"));
    // The quotes and spaces arrive unchanged as one argument, because the executor gets a list and
    // no command line that has to be split again.
    EXPECT_EQ(Recorded(), (QStringList{"/E", "/name", "Nightly \"backup\" check"}));
    // A name that would reach a file outside the store starts nothing.
    EXPECT_FALSE(store->RunTask(QStringLiteral("../Nightly"), {}));
    // This store has an executor, so the false results come from the names and not from a missing
    // program.
    EXPECT_FALSE(store->RunTaskOn({"FS1"}, QStringLiteral("a/b")));
    EXPECT_EQ(store->RunTaskArguments("T", {"FS1", "OES1"}), (QStringList{"/E", "/name", "T", "/servers", "FS1,OES1"}));
    EXPECT_EQ(store->RunTaskOnArguments({"FS1"}, "T"), (QStringList{"FS1", "T"}));
    // A work store adds "/W", but in different places: after "/E" in the first form, and between
    // the servers and the task in the second.
    TFolderTaskStore work(folder.filePath("WORK"), {}, true);
    EXPECT_EQ(work.RunTaskArguments("T", {}), (QStringList{"/E", "/W", "/name", "T"}));
    EXPECT_EQ(work.RunTaskOnArguments({"FS1"}, "T"), (QStringList{"FS1", "/W", "T"}));
    EXPECT_FALSE(work.RunTask("T", {})) << "no executor, nothing started";

    // More Quick Tasks: only a chosen task runs.
    module.OnChooseTask = [](QString&) { return false; };
    // Nothing may start here. A run would leave a record that the Recorded call below could pick
    // up in place of "Chosen".
    module.MoreQuickTasks();
    module.OnChooseTask = [](QString& chosen) {
        chosen = QStringLiteral("Chosen");
        return true;
    };
    module.MoreQuickTasks();
    EXPECT_EQ(Recorded(), (QStringList{"/E", "/name", "Chosen"}));

    // Options, then the options-changed notification.
    QStringList order;
    module.OnOptions = [&] { order << "options window"; };
    // Both the hook and the shell's event append to one list, so the comparison checks their order
    // as well as that each came once.
    plugin->SetOnShellEvent([&](std::uint8_t code, QVariant&) {
        if (code == shellevent::OptionsChanged)
            order << "options changed";
    });
    module.Options();
    EXPECT_EQ(order, (QStringList{"options window", "options changed"}));
    EXPECT_EQ(module.GetServerActions().size(), 5);
}
