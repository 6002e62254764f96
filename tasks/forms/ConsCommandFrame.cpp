/*
 * Edits a task's console commands as plain text, one command a line. LoadFrom joins the list into
 * the memo and SaveTo splits the text again, so between the two calls the memo holds the page's
 * only copy. Each text change goes through CheckValid, and the page is valid once the memo holds a
 * character.
 */
#include "tasks/forms/ConsCommandFrame.h"

#include "tasks/TaskCommand.h"
#include "tasks/TaskStream.h"
#include "tasks/forms/TaskEditMenu.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmConsCommand::TfrmConsCommand(QWidget* parent)
    : TTaskOptionsForm(tr("Enter console commands to execute. When ready click next."), parent),
      commands_(new QPlainTextEdit(this)), shell_(new QCheckBox(tr("Shell Commands  (Linux SSH)"), this))
{
    auto* label = new QLabel(tr("&Commands to Execute:"), this);
    label->setBuddy(commands_);
    commands_->setToolTip(tr("Enter server console commands you want to execute"));
    commands_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(commands_, 1);
    layout->addWidget(shell_);
    editMenu_ = new TTaskEditMenu(this, [this]() -> QWidget* { return commands_; });
    // With this policy Qt only signals the request, which lets editMenu_ open in place of the
    // memo's own menu.
    commands_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(commands_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { editMenu_->Menu()->popup(commands_->mapToGlobal(at)); });
    connect(commands_, &QPlainTextEdit::textChanged, this, &TfrmConsCommand::CheckValid);
}

bool TfrmConsCommand::IsValid() const
{
    // The text is not trimmed: a lone space or line break already counts as content.
    return !commands_->toPlainText().isEmpty();
}

void TfrmConsCommand::LoadFrom(const TTaskCommand& task)
{
    commands_->setPlainText(task.Commands.join(u'\n'));
    shell_->setChecked(task.ShellOverSsh);
    CheckValid();
}

void TfrmConsCommand::SaveTo(TTaskCommand& task) const
{
    task.Commands = SplitTaskLines(commands_->toPlainText());
    task.ShellOverSsh = shell_->isChecked();
}
