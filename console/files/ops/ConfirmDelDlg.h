#pragma once
// TConfirmDelDlg ("Confirm"): the question before a folder is deleted,
// with the advanced options of the deletion (skip or delete read-only
// files, skip open files, files only by mask, immediate purge). The toggle,
// the mask history and the window's place are kept under
// "Dialogs\DeleteDlg".
#include "netware/filescore/DeleteEngine.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;
class TTovikComboBox;
class TxOvcComponentState;

class TConfirmDelDlg : public QDialog {
    Q_OBJECT
public:
    explicit TConfirmDelDlg(QWidget* parent = nullptr);
    ~TConfirmDelDlg() override;

    // Shows the path; fills options on OK.
    bool Execute(const QString& path, TDeleteOptions& options);
    // The parts of Execute around its modal loop.
    void Prepare(const QString& path);
    void Finish(TDeleteOptions& options);

    QPushButton* AdvancedToggle() const { return toggle_; }
    QCheckBox* Box(const QString& name) const;
    TTovikComboBox* FileTypesCombo() const { return mask_; }
    QWidget* AdvancedPanel() const { return panel_; }

private:
    void ShowAdvanced(bool on);

    QLabel* path_;
    QPushButton* toggle_;
    QWidget* panel_;
    TTovikComboBox* mask_;
    QList<QCheckBox*> boxes_;
    TxOvcComponentState* state_;
};

// ConfirmDelete: the dialog for a folder; true on OK.
bool ConfirmDelete(const QString& path, TDeleteOptions& options, QWidget* parent);
