// Merging a plug-in's menu into a main menu by tags and taking it out.
#include "shell/PluginMenus.h"
#include "ui/BarMerging.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The menu is made the action's parent because QWidget::addAction does not take ownership; this
// way the action is deleted with its menu.
QAction* addItem(QWidget* menu, const QString& caption, int tag)
{
    auto* action = new QAction(caption, menu);
    SetActionTag(action, tag);
    menu->addAction(action);
    return action;
}

// Creates the submenu on first use. QAction::setMenu does not take ownership, so the new menu is
// parented to the widget that owns the item; this relies on items made by addItem, whose parent is
// their menu.
QMenu* subMenu(QAction* item)
{
    if (!item->menu())
        item->setMenu(new QMenu(qobject_cast<QWidget*>(item->parent())));
    return item->menu();
}

// "caption:tag" of every item, children in brackets.
QString shape(const QWidget* menu)
{
    // An item with a submenu but no children is written like a plain item. An empty submenu left
    // behind after unmerging therefore does not show in the comparisons.
    QStringList parts;
    for (const QAction* action : menu->actions()) {
        QString part = action->text() + ":" + QString::number(ActionTag(action));
        if (action->menu() && !action->menu()->actions().isEmpty())
            part += "[" + shape(action->menu()) + "]";
        parts << part;
    }
    return parts.join(' ');
}

// Captions follow from the tags: {1, 5} gives "M1:1 M5:5". The order given is kept, which allows
// unsorted menus.
std::unique_ptr<QMenuBar> mainMenu(std::initializer_list<int> tags)
{
    auto menu = std::make_unique<QMenuBar>();
    for (int tag : tags)
        addItem(menu.get(), "M" + QString::number(tag), tag);
    return menu;
}

// The advanced menu's shape: one top item with two children.
std::unique_ptr<QMenu> pluginMenu(int topTag)
{
    auto menu = std::make_unique<QMenu>();
    QAction* top = addItem(menu.get(), "&Advanced", topTag);
    addItem(subMenu(top), "&Options", 1);
    addItem(subMenu(top), "Tasks", 2);
    return menu;
}

} // namespace

TEST(PluginMenus, MergePlacesItemsByTag)
{
    struct Case {
        std::initializer_list<int> mainTags;
        int pluginTag;
        const char* expected;
    };
    // The near lookup picks the neighbour, and its tag decides the side. For 10 in {1, 5, 20} it
    // is M5, and as 5 is below 10 the item goes after it; for 0 it is M1, so the item goes before
    // it. In {5, 1, 3} the neighbour for 4 is M5, which is above 4, so the item lands in front of
    // everything. An equal tag adds no new top item.
    const Case cases[] = {
        {{1, 5, 20}, 10, "M1:1 M5:5 &Advanced:10[&Options:1 Tasks:2] M20:20"},
        {{1, 5, 20}, 0, "&Advanced:0[&Options:1 Tasks:2] M1:1 M5:5 M20:20"},
        {{1, 5, 20}, 5, "M1:1 M5:5[&Options:1 Tasks:2] M20:20"}, // children go into the existing 5
        {{1, 5, 20}, 30, "M1:1 M5:5 M20:20 &Advanced:30[&Options:1 Tasks:2]"},
        {{5, 1, 3}, 4, "&Advanced:4[&Options:1 Tasks:2] M5:5 M1:1 M3:3"}, // the candidate stays 5
        {{}, 10, "&Advanced:10[&Options:1 Tasks:2]"},
    };
    for (const Case& c : cases) {
        const auto main = mainMenu(c.mainTags);
        const auto plugin = pluginMenu(c.pluginTag);
        MergePluginMenu(main.get(), plugin.get());
        // Compared before unmerging, while the copies are in the main menu.
        EXPECT_EQ(shape(main.get()), c.expected) << c.pluginTag;
        // The plug-in's own items stay where they were.
        EXPECT_EQ(shape(plugin.get()), QString("&Advanced:%1[&Options:1 Tasks:2]").arg(c.pluginTag));
        // Unmerging takes the plug-in's menu again, so that menu has to exist until this is done.
        // The result is compared with a freshly built main menu.
        UnmergePluginMenu(main.get(), plugin.get());
        EXPECT_EQ(shape(main.get()), shape(mainMenu(c.mainTags).get())) << c.pluginTag;
    }
    const auto self = pluginMenu(10);
    MergePluginMenu(self.get(), self.get()); // a menu into itself: nothing
    UnmergePluginMenu(self.get(), self.get());
    EXPECT_EQ(shape(self.get()), "&Advanced:10[&Options:1 Tasks:2]");
    // Null is accepted on either side. The temporary menus live until the end of the statement, so
    // they outlast the call.
    MergePluginMenu(nullptr, pluginMenu(1).get());
    MergePluginMenu(mainMenu({1}).get(), nullptr);
}

TEST(PluginMenus, FindByTagExactAndNear)
{
    const auto main = mainMenu({5, 1, 3});
    EXPECT_EQ(FindMenuItemByTag(main.get(), 3, true)->text(), "M3");
    EXPECT_EQ(FindMenuItemByTag(main.get(), 4, true), nullptr);
    // The same tag that gives null in the exact search gives a neighbour in the near one. With
    // unsorted tags that is M5, although M3 is just as close.
    EXPECT_EQ(FindMenuItemByTag(main.get(), 4, false)->text(), "M5");
    const auto ascending = mainMenu({1, 5, 20});
    EXPECT_EQ(FindMenuItemByTag(ascending.get(), 10, false)->text(), "M5");
    EXPECT_EQ(FindMenuItemByTag(ascending.get(), 0, false)->text(), "M1");
    EXPECT_EQ(FindMenuItemByTag(mainMenu({}).get(), 3, false), nullptr);
    EXPECT_EQ(FindMenuItemByTag(static_cast<QWidget*>(nullptr), 3, false), nullptr);
}

TEST(PluginMenus, ClickOnACopyRunsThePluginHandler)
{
    const auto main = mainMenu({1, 20});
    const auto plugin = pluginMenu(10);
    // The search starts at a top item and finds its child.
    QAction* options = FindMenuItemByCaption(plugin->actions().first(), "options");
    ASSERT_NE(options, nullptr); // "&Options" found as "options"
    int clicks = 0;
    // Set before merging, so that the copy made by the merge carries the handler too.
    SetClickHandler(options, "TKlAdvMenu::OptionsClick", plugin.get(), [&] { ++clicks; });
    MergePluginMenu(main.get(), plugin.get());
    // The copied top item is found by its tag in the main menu first, then the child below it, so
    // the plug-in's own item cannot be returned by mistake.
    QAction* copy = FindMenuItemByCaption(FindMenuItemByTag(main.get(), 10, true), "OPTIONS");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, options);
    EXPECT_TRUE(MenuItemsEqual(copy, options));
    // One click must count once; a copy that ran the handler and also triggered its original would
    // give 2.
    copy->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(FindMenuItemByCaption(static_cast<QAction*>(nullptr), "x"), nullptr);
}

TEST(PluginMenus, UnmergeKeepsChangedItemsAndItemsWithChildren)
{
    // One alteration to a merged copy, with a name for failure messages.
    struct Change {
        const char* what;
        std::function<void(QAction*)> apply;
    };
    // Each entry changes a single property, so a comparison that overlooks that property fails
    // under its own name.
    const Change changes[] = {
        {"caption", [](QAction* a) { a->setText("Renamed"); }},
        {"hint", [](QAction* a) { a->setStatusTip("Another hint"); }},
        {"shortcut", [](QAction* a) { a->setShortcut(QKeySequence("Ctrl+T")); }},
        {"handler", [](QAction* a) { SetClickHandler(a, "TKLMainForm::TasksClick", a, [] {}); }},
    };
    for (const Change& change : changes) {
        const auto main = mainMenu({1, 20});
        const auto plugin = pluginMenu(10);
        MergePluginMenu(main.get(), plugin.get());
        QAction* tasks = FindMenuItemByCaption(FindMenuItemByTag(main.get(), 10, true), "tasks");
        ASSERT_NE(tasks, nullptr);
        // Changed between merge and unmerge, so the copy no longer equals the plug-in's item when
        // the unmerge looks for it.
        change.apply(tasks);
        UnmergePluginMenu(main.get(), plugin.get());
        // The changed child stays, and so its parent, which still has it.
        EXPECT_EQ(shape(main.get()).count("&Advanced:10["), 1) << change.what;
        EXPECT_EQ(FindMenuItemByCaption(FindMenuItemByTag(main.get(), 10, true), "options"), nullptr)
            << change.what;
        // Of the two merged children, the untouched "Options" is gone and only the altered one is
        // left.
        EXPECT_EQ(FindMenuItemByTag(main.get(), 10, true)->menu()->actions().size(), 1) << change.what;
    }

    // An item of the main menu with the plug-in's tag keeps its own
    // children and itself; only what the plug-in brought goes.
    const auto main = mainMenu({1, 10, 20});
    // The item's own child has tag 7, so the plug-in's children with tags 1 and 2 are placed
    // before it.
    addItem(subMenu(FindMenuItemByTag(main.get(), 10, true)), "Own", 7);
    const auto plugin = pluginMenu(10);
    MergePluginMenu(main.get(), plugin.get());
    EXPECT_EQ(shape(main.get()), "M1:1 M10:10[&Options:1 Tasks:2 Own:7] M20:20");
    UnmergePluginMenu(main.get(), plugin.get());
    EXPECT_EQ(shape(main.get()), "M1:1 M10:10[Own:7] M20:20");
}

TEST(PluginMenus, ItemsEqualCompareWhatTheUserSees)
{
    QMenu menu;
    QAction* a = addItem(&menu, "&Options", 3);
    a->setStatusTip("Options of the console");
    QAction* b = CopyMenuItem(a, &menu);
    EXPECT_TRUE(MenuItemsEqual(a, b));
    EXPECT_TRUE(MenuItemsEqual(a, a));
    EXPECT_FALSE(MenuItemsEqual(a, nullptr));
    b->setText("OPTIONS"); // case and "&" ignored
    EXPECT_TRUE(MenuItemsEqual(a, b));
    SetActionTag(b, 4);
    EXPECT_FALSE(MenuItemsEqual(a, b));
    // The tag is put back so that the hint is the only difference left.
    SetActionTag(b, 3);
    b->setStatusTip("options of the console"); // hints compare exactly
    EXPECT_FALSE(MenuItemsEqual(a, b));
}
