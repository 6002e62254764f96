#pragma once
// TSetFileAttrDlg ("Set file properties"): the attributes (grey: don't
// change), and behind "Advanced" the dates, times and owners to set on the
// files of a folder (by mask, with its subfolders) or on a list of files.
// Fills TSetFileAttrCtrl; the mask and its history and the toggle are kept
// under "Dialogs\SetFileAttrDlg".
#include "netware/filescore/SetFileAttrCtrl.h"

#include <QDialog>
#include <functional>

class IKLShell;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TAttributePanel;
class TTovikComboBox;
class TxOvcComponentState;

class TSetFileAttrDlg : public QDialog {
    Q_OBJECT
public:
    // shell: handed to the owner picker (may be null).
    explicit TSetFileAttrDlg(IKLShell* shell, QWidget* parent = nullptr);
    ~TSetFileAttrDlg() override;

    // path empty: the controller's FileList. True when confirmed and there
    // is something to change.
    bool Execute(ConnRef ref, const QString& path, TSetFileAttrCtrl& ctrl);
    // The parts of Execute around its modal loop.
    void Prepare(ConnRef ref, const QString& path, const TSetFileAttrCtrl& ctrl);
    bool Finish(TSetFileAttrCtrl& ctrl);

    // The "by" boxes' picker: the chosen name and id, false when cancelled.
    using OwnerPicker = std::function<bool(const QString& current, QString& name, std::int64_t& id)>;
    void SetOwnerPicker(OwnerPicker picker) { picker_ = std::move(picker); }

    TAttributePanel* Attributes() const { return attributes_; }
    QCheckBox* IncludeSubdirs() const { return subdirs_; }
    TTovikComboBox* MaskBox() const { return mask_; }
    QPushButton* AdvancedToggle() const { return toggle_; }
    // "Created", "Modified", "Archived", "Last access": the date's box and
    // editor, the time's (none for "Last access"), the "by" box.
    struct StampRow {
        QCheckBox* dateOn = nullptr;
        QDateEdit* date = nullptr;
        QCheckBox* timeOn = nullptr;
        QTimeEdit* time = nullptr;
        QLineEdit* by = nullptr;
        QPushButton* pick = nullptr;
        std::int64_t chosenId = -1;
    };
    StampRow& Row(int index) { return rows_[index]; }

private:
    void ShowAdvanced(bool on);

    ConnRef ref_ = 0;
    QLabel* source_;
    QCheckBox* subdirs_;
    QLabel* maskLabel_;
    TTovikComboBox* mask_;
    TAttributePanel* attributes_;
    QPushButton* toggle_;
    QWidget* advanced_;
    StampRow rows_[4];
    OwnerPicker picker_;
    TxOvcComponentState* state_;
};
