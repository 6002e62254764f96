#pragma once
// Merging a plug-in page's own menus and tool bars into its host window.
//
// The page (the component) owns its bars as child QMenuBar and QToolBar
// widgets; bars are found by objectName, ignoring case. Merged actions are
// the page's own QAction objects, shown in the host's bars as well, and
// ordered among the host's actions by their tag.
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QObject;

// The ordering tag of an action (0 when none was set).
int ActionTag(const QAction* action);
void SetActionTag(QAction* action, int tag);

// Merges the component's bar named sourceBarName into the host's bar named
// hostBarName, and with mergeMainMenus its menu bar into the host's menu
// bar. Sub menus whose captions match (ignoring case and "&") are merged
// into one another; other actions are inserted before the first host
// action with a greater tag. Without a source bar of that name nothing is
// merged but the main menus.
void MergeComponentBar(QMainWindow* host, QObject* component, const QString& hostBarName,
                       bool mergeMainMenus, const QString& sourceBarName);
// Removes everything the component brought from the host's menu bar and
// from the named host bar.
void UnmergeComponentBar(QMainWindow* host, QObject* component, const QString& hostBarName,
                         const QString& sourceBarName);

// Checks the first action of the sub menu with the tag.
void CheckSubItemButton(QMenu* subMenu, int tag);
