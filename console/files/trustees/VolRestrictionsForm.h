#pragma once
// The space limits of users on a volume: TVolRestrictionsForm lists them
// (limit, space in use, space available, in KB) and adds, changes and
// removes them; TAddRestrDlg picks the users and the limit of an "Add",
// TChangeRestrDlg the change of a "Modify".
#include "netware/Connections.h"
#include "netware/filescore/VolumeRestrictions.h"

#include <QDialog>

class IKLShell;
class ImageList;
class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TExportListView;
class TNDSObjectwin;
class TxOvcComponentState;

class TChangeRestrDlg : public QDialog {
    Q_OBJECT
public:
    explicit TChangeRestrDlg(QWidget* parent = nullptr);

    static constexpr int HelpContext = 100075;

    QLabel* InfoLabel;
    QButtonGroup* OpBox; // ids: the values of volrestr::ChangeOp
    QLineEdit* edValue;
    QButtonGroup* UnitsBox; // ids: the values of volrestr::ChangeUnit

    volrestr::ChangeOp Op() const;
    volrestr::ChangeUnit Unit() const;
    void SetOp(volrestr::ChangeOp op);
    void SetUnit(volrestr::ChangeUnit unit);
    // The number typed ("1,5" and "1.5" alike).
    double Value() const;
    // Whether the text fits the mask of the unit.
    bool Acceptable(const QString& text) const;

private:
    void UnitChosen();
};

class TAddRestrDlg : public QDialog {
    Q_OBJECT
public:
    // shell: whose pictures and options the object browser takes (may be
    // null).
    explicit TAddRestrDlg(IKLShell* shell, QWidget* parent = nullptr);
    ~TAddRestrDlg() override;

    static constexpr int HelpContext = 100074;

    // listed: ids already in the window (not offered). On OK kb is the
    // limit each object gets and objects the chosen short names with
    // their ids.
    bool Execute(ConnRef ref, const QList<std::uint32_t>& listed, std::int64_t& kb,
                 QList<std::pair<QString, std::uint32_t>>& objects);

    TNDSObjectwin* NObjects;
    QButtonGroup* OpBox; // 0 "Set restrictions", 1 "Assign pool of"
    QSpinBox* SpaceRestrEdit;

    // The limit of each of count objects for the amount typed.
    std::int64_t KbPerObject(int count) const;

private:
    TxOvcComponentState* state_;
};

class TVolRestrictionsForm : public QDialog {
    Q_OBJECT
public:
    // shell: whose pictures of directory objects the rows show and the add
    // dialog's browser takes (null shows none).
    explicit TVolRestrictionsForm(IKLShell* shell, QWidget* parent = nullptr);

    static constexpr int HelpContext = 100001;

    // Fills the volume box from the server and lists volume ("SYS" or
    // "SYS:").
    void Execute(ConnRef ref, const QString& volume, bool force);
    void FillList(const QString& volume, bool force);

    // Writes a limit (blocks; -1 none). A refusal raises "Can't modify
    // space limit for user %s" or, with raiseErrors off, shows it; false
    // then.
    bool SetRestriction(std::uint32_t objectId, std::int32_t blocks, bool raiseErrors);

    // What the commands do once their dialogs are answered.
    // "Add": each object gets kb (a 0 limit is asked about first).
    void AddRestrictions(const QList<std::pair<QString, std::uint32_t>>& objects, std::int64_t kb);
    // "Modify" of every selected row.
    void ModifySelected(volrestr::ChangeOp op, volrestr::ChangeUnit unit, double value);
    // "Remove" of every selected row.
    void RemoveSelected();
    // The end of the in-place edit of row with the typed KB.
    void EndInplaceEdit(int row, bool apply);
    void StartInplaceEdit(int row);

    QComboBox* cmbVol;
    QTreeWidget* RestrList;
    QSpinBox* InplaceEdit;
    QAction* AAdd;
    QAction* AEdit;
    QAction* ARemove;
    QAction* AModify;
    QMenu* PopupMenu;
    TExportListView* ExportListView;

    // The questions and errors of the commands; the defaults are message
    // boxes. confirm: Yes true. errorOrAbort: OK true.
    std::function<bool(const QString& text)> OnConfirm;
    std::function<bool(const QString& text)> OnErrorOrAbort;
    std::function<void(const QString& text)> OnError;

    std::uint32_t RowId(int row) const;
    void UpdateActions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddRow(int image, const QString& name, std::uint32_t id, ConnHandle handle);
    void ReadRow(QTreeWidgetItem* item, ConnHandle handle);
    void Add();
    void Modify();
    void DoExport(bool send);
    bool Confirm(const QString& text);
    bool ErrorOrAbort(const QString& text);
    void Error(const QString& text);

    IKLShell* shell_;
    const ImageList* objectImages_;
    ConnRef ref_ = 0;
    QString volume_;
    std::uint32_t volumeNumber_ = 0;
    TVolInfo info_;
    int editRow_ = -1;
};
