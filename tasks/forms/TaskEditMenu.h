#pragma once
// The edit actions of the Command and Software pages: Undo, Cut, Copy,
// Paste, Delete, Select All and the "Insert Variable" submenu, acting on
// the page's edit in use (none when another control has the focus).
#include <QObject>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QWidget;

class TTaskEditMenu : public QObject {
    Q_OBJECT
public:
    // editInUse: the focused edit of the page, a QLineEdit or a
    // QPlainTextEdit, or null.
    TTaskEditMenu(QWidget* owner, std::function<QWidget*()> editInUse);

    QMenu* Menu() const { return menu_; }
    QAction* Action(const QString& caption) const;
    // Enables the actions for the edit in use (the menu's update handler).
    void UpdateActions();
    // Puts the variable's marker at the caret, over the selection.
    void InsertVariable(int tag);

private:
    QMenu* menu_;
    std::function<QWidget*()> editInUse_;
};
