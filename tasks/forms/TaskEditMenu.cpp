/*
 * Builds one menu of edit actions that serves both single-line and multi-line edits. The menu
 * never holds on to an edit: each action asks the editInUse callback for the current one when it
 * fires and picks the QLineEdit or QPlainTextEdit call by a cast. Just before the menu opens, the
 * same callback decides which actions are enabled.
 */
#include "tasks/forms/TaskEditMenu.h"

#include "tasks/forms/TaskOptionsForm.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

TTaskEditMenu::TTaskEditMenu(QWidget* owner, std::function<QWidget*()> editInUse)
    : QObject(owner), menu_(new QMenu(owner)), editInUse_(std::move(editInUse))
{
    // Takes one call per widget class, since the two share no base with these slots;
    // QPlainTextEdit has no del(), for instance. With no edit in use, or another widget, both
    // casts fail and the click does nothing.
    auto add = [this](const QString& caption, auto lineCall, auto memoCall) {
        QAction* action = menu_->addAction(caption);
        action->setToolTip(caption);
        action->setStatusTip(caption);
        connect(action, &QAction::triggered, this, [this, lineCall, memoCall] {
            QWidget* edit = editInUse_();
            if (auto* line = qobject_cast<QLineEdit*>(edit))
                lineCall(line);
            else if (auto* memo = qobject_cast<QPlainTextEdit*>(edit))
                memoCall(memo);
        });
    };
    add(tr("Undo"), [](QLineEdit* e) { e->undo(); }, [](QPlainTextEdit* e) { e->undo(); });
    menu_->addSeparator();
    add(tr("Cut"), [](QLineEdit* e) { e->cut(); }, [](QPlainTextEdit* e) { e->cut(); });
    add(tr("Copy"), [](QLineEdit* e) { e->copy(); }, [](QPlainTextEdit* e) { e->copy(); });
    add(tr("Paste"), [](QLineEdit* e) { e->paste(); }, [](QPlainTextEdit* e) { e->paste(); });
    add(tr("Delete"), [](QLineEdit* e) { e->del(); }, [](QPlainTextEdit* e) { e->textCursor().removeSelectedText(); });
    menu_->addSeparator();
    add(tr("Select All"), [](QLineEdit* e) { e->selectAll(); }, [](QPlainTextEdit* e) { e->selectAll(); });
    menu_->addSeparator();
    AddVariableMenu(menu_, tr("Insert Variable"), [this](int tag) { InsertVariable(tag); });
    connect(menu_, &QMenu::aboutToShow, this, &TTaskEditMenu::UpdateActions);
}

// Looks up by the translated caption, so callers must pass it through tr(); an unknown caption
// gives null.
QAction* TTaskEditMenu::Action(const QString& caption) const
{
    for (QAction* action : menu_->actions())
        if (action->text() == caption)
            return action;
    return nullptr;
}

// With no edit in use both flags stay false, which greys out Undo, Cut, Copy and Delete. Paste and
// Select All stay enabled and then simply do nothing.
void TTaskEditMenu::UpdateActions()
{
    QWidget* edit = editInUse_();
    bool selection = false;
    bool undo = false;
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        selection = line->hasSelectedText();
        undo = line->isUndoAvailable();
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(edit)) {
        selection = memo->textCursor().hasSelection();
        undo = memo->document()->isUndoAvailable();
    }
    // These captions must match the ones added in the constructor, because the action found is
    // used without a null check.
    for (const char* caption : {"Cut", "Copy", "Delete"})
        Action(tr(caption))->setEnabled(selection);
    Action(tr("Undo"))->setEnabled(undo);
    Action(tr("Paste"))->setEnabled(true);
    Action(tr("Select All"))->setEnabled(true);
}

void TTaskEditMenu::InsertVariable(int tag)
{
    const QString marker = VariableMarker(tag);
    QWidget* edit = editInUse_();
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->insert(marker);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(edit))
        memo->insertPlainText(marker);
}
