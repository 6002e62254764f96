#pragma once
// Merging a plug-in's menu into a main menu by the items' tags
// (ActionTag, ui/BarMerging.h), taking it out again, and finding items.
//
// A menu is a QMenuBar or a QMenu (its actions are the items); an item's
// children are the actions of its sub menu. An item's click handler, as
// compared here, is the name in its "clickHandler" property (see
// SetClickHandler); a copy forwards its clicks to the item it was copied
// from, so the plug-in's own handling runs.
#include <QString>
#include <functional>

class QAction;
class QObject;
class QWidget;

// Connects handler to the item's clicks and names it for comparisons.
void SetClickHandler(QAction* item, const QString& handlerName, QObject* receiver, std::function<void()> handler);
QString ClickHandlerName(const QAction* item);

// Exact: the first child with the tag, else null. Near: that, or failing
// it the first child, replaced by each child whose tag is below tag and
// above the candidate's.
QAction* FindMenuItemByTag(QWidget* parent, int tag, bool exact);
QAction* FindMenuItemByTag(QAction* parent, int tag, bool exact);
// The first child whose caption without "&" equals caption ignoring case.
QAction* FindMenuItemByCaption(QAction* parent, const QString& caption);
QAction* FindMenuItemByCaption(QWidget* parent, const QString& caption);
// Same object, or all of caption (no "&", ignoring case), handler name,
// checkable, tag, icon, help context, hint, shortcut and separator alike.
bool MenuItemsEqual(const QAction* a, const QAction* b);
// A new item owned by owner, alike in all those and enabled, visible,
// checked; without children.
QAction* CopyMenuItem(QAction* source, QObject* owner);

void MergePluginMenu(QWidget* mainMenu, QWidget* pluginMenu);
void UnmergePluginMenu(QWidget* mainMenu, QWidget* pluginMenu);
