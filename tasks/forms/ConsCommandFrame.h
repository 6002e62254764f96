#pragma once
// The Command page: console commands, one a line, and whether they are
// shell commands run over SSH on Linux servers.
#include "tasks/forms/TaskOptionsForm.h"

class QCheckBox;
class QPlainTextEdit;
class TTaskCommand;
class TTaskEditMenu;

class TfrmConsCommand : public TTaskOptionsForm {
    Q_OBJECT
public:
    explicit TfrmConsCommand(QWidget* parent = nullptr);

    bool IsValid() const override;
    void LoadFrom(const TTaskCommand& task);
    void SaveTo(TTaskCommand& task) const;

    QPlainTextEdit* CommandsEdit() const { return commands_; }
    QCheckBox* ShellBox() const { return shell_; }
    TTaskEditMenu* EditMenu() const { return editMenu_; }

private:
    QPlainTextEdit* commands_;
    QCheckBox* shell_;
    TTaskEditMenu* editMenu_;
};
