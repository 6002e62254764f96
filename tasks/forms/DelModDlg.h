#pragma once
// "Delete/Modify": a text-update rule that replaces or deletes the lines
// that begin with, contain or equal a match text. In delete mode the
// replacement lines are hidden.
#include "tasks/TaskStream.h"
#include "tasks/TaskUpdateText.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TDelModDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDelModDlg(QWidget* parent = nullptr);

    void SetDeleteMode(bool on);
    bool DeleteMode() const { return deleteMode_; }

    // 0 beginning with, 1 containing, 2 equal to.
    int MatchMode() const;
    QString MatchText() const;
    bool IgnoreCase() const;
    bool ApplyToAll() const;
    QStringList Lines() const;
    // The rule as the task keeps it: replace, or delete in delete mode.
    TTextRule Rule() const;

    QComboBox* MatchModeBox() const { return mode_; }
    QLineEdit* MatchEdit() const { return match_; }
    QCheckBox* IgnoreCaseBox() const { return ignoreCase_; }
    QCheckBox* ApplyToAllBox() const { return applyToAll_; }
    QPlainTextEdit* LinesEdit() const { return lines_; }
    QLabel* LinesLabel() const { return linesLabel_; }
    QPushButton* OkButton() const;

private:
    void UpdateOk();

    QComboBox* mode_;
    QLineEdit* match_;
    QCheckBox* ignoreCase_;
    QCheckBox* applyToAll_;
    QWidget* linesArea_;
    QLabel* linesLabel_;
    QPlainTextEdit* lines_;
    QDialogButtonBox* buttons_;
    bool deleteMode_ = false;
};
