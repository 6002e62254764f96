#pragma once
// TTrusteesForm: the "Trustees" tab of the disk manager page, the trustee
// list of the selected folder or file with its toolbar (add, remove,
// undo, the scan options, outline mode) and status line. TAddRightDlg
// picks the objects, the path and the rights of new trustees.
#include "netware/Connections.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QHeaderView;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class IKLShell;
class ImageList;
class TDiskManForm;
class TExportTrusteeList;
class TNDSObjectwin;
class TNWRightsButtons;
class TNWTrusteeList;
class TxOvcComponentState;

class TAddRightDlg : public QDialog {
    Q_OBJECT
public:
    // shell: whose pictures and options the object browser takes (may be
    // null).
    explicit TAddRightDlg(IKLShell* shell, QWidget* parent = nullptr);
    ~TAddRightDlg() override;

    TNDSObjectwin* DSObjects;
    QCheckBox* CB_ShowAllNDSObjects;
    QComboBox* cbPath;
    TNWRightsButtons* Rights;
    QPushButton* Btn_AddTrustee; // "All..."
    QPushButton* Btn_DelTrustee; // "None..."

    // The classes the browser lists unless all are shown.
    static QStringList ClassFilter();

    static constexpr int HelpContext = 64910;
    static constexpr int ShowAllHelpContext = 64920;
    static constexpr int RightsHelpContext = 64020;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TxOvcComponentState* state_;
};

class TTrusteesForm : public QWidget {
    Q_OBJECT
public:
    explicit TTrusteesForm(TDiskManForm& page, QWidget* parent = nullptr);
    ~TTrusteesForm() override;

    // The item in the long form SERVER/VOL:PATH.
    void SetDirectory(const QString& path);
    void SetFile(const QString& path, bool refresh);
    void RefreshRights();
    void Reset();
    void StopAndClear();
    void ClearList();
    void DeselectAll();
    bool ShowsFile() const { return showsFile_; }
    bool IsActive() const { return active_; }
    QString LongPath() const { return longPath_; }
    QString ShortPath() const { return shortPath_; }

    // "Add Trustee Right": the dialog, then each chosen object.
    void AddTrustees();
    // What "Add Trustee Right" fills the dialog with.
    void PrepareAddDialog(TAddRightDlg& dlg);
    void AddTrusteeFor(const QString& path, const QString& name, std::uint16_t rights);
    // "Remove Right".
    void DeleteTrustees();
    void UpdateButtons();

    QToolBar* Buttons;
    QAction* Btn_AddTrustee;
    QAction* Btn_DelTrustee;
    QAction* btn_Undo;
    QAction* sbt_InheritedUp;
    QAction* sbt_InheritedDown;
    QAction* sbt_IncludeFiles;
    QAction* sbt_Outlined;
    QLabel* lbStatus;
    QPushButton* btnBreak;
    QHeaderView* RHeader;
    TNWTrusteeList* TrusteeList;
    QMenu* RightsMenu;
    QAction* MenuDelete;
    TxOvcComponentState* TrusteeState;
    TExportTrusteeList* ExportTrustees;

    // The delete question (Yes true); the default is a message box.
    std::function<bool(const QString& text)> OnConfirm;
    // Runs the add dialog (true for OK); the default shows it.
    std::function<bool(TAddRightDlg& dlg)> OnAddDialog;
    // Shows an error of adding or removing; the default is a message box.
    std::function<void(const QString& text)> OnError;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetActive(bool active);
    void FollowPage();
    void DoExport(bool send);
    void StorePaths(const QString& path);
    // cancelButton: the box offers Cancel instead of OK.
    void ShowError(const QString& text, bool cancelButton = false);

    TDiskManForm& page_;
    std::unique_ptr<ImageList> rowImages_;
    QString longPath_;
    QString shortPath_;
    bool showsFile_ = false;
    bool active_ = false;
};
