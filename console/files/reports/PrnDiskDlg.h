#pragma once
// "Printing": prints or previews one of the disk reports of the page's
// server: on the "Volume" tab the information of one or all volumes, the
// restrictions or the usage of chosen users on one volume; on the
// "Directory" tab the information of the page's folder. Print leaves the
// dialog open and keeps the report for the next one of the same kind;
// Preview frees it after the preview window has closed.
#include "netware/Connections.h"
#include "netware/filescore/DiskReportTexts.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class IKLShell;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TDiskReport;
class TReport;
class TRepUsersDlg;

class TPrnDiskDlg : public QDialog {
    Q_OBJECT
public:
    // shell: handed to the users picker (may be null).
    explicit TPrnDiskDlg(IKLShell* shell, QWidget* parent = nullptr);
    ~TPrnDiskDlg() override;

    // Keeps the connection and lists its volumes (none when it cannot be
    // opened).
    void SetConnection(ConnRef ref);
    void LoadVolumes();
    void UpdateUsersText();
    // The report of the chosen kind with its inputs; null when the usage
    // report has no users (the warning was shown).
    TDiskReport* BuildReport();
    void FreeReport();
    TDiskReport* KeptReport() const { return report_.get(); }
    int ReportsMade() const { return made_; }

    void SelectVolume(const QString& volume);
    void SetDirectory(const QString& path);
    QStringList& Users() { return users_; }
    bool AllUsers() const { return allUsers_; }

    // Replaceable for tests: the warning box, the printer set-up (false
    // cancels), printing the laid-out pages, the preview (returns once its
    // window has closed), and the reader of volume restriction lists (the
    // client library's at first).
    std::function<void(const QString&)> warn;
    std::function<bool(QPrinter&, int pageCount)> setupPrinter;
    std::function<void(TReport&, QPrinter&)> printReport;
    std::function<void(TReport&)> preview;
    diskreports::TRestrictionScan restrictionScan;

    void OKBtnClick();
    void btnPreviewClick();
    void rbUsageClick();
    void CB_AllVolsClick();
    void IncUsersButtonClick();

    QTabWidget* Pages() const { return pages_; }
    QComboBox* VolumeList() const { return volList_; }
    QRadioButton* InfoChoice() const { return info_; }
    QRadioButton* RestrictionsChoice() const { return restr_; }
    QRadioButton* UsageChoice() const { return usage_; }
    QCheckBox* AllVolumes() const { return allVols_; }
    QCheckBox* Inherited() const { return inherited_; }
    QLineEdit* UsersText() const { return incUsers_; }
    QLabel* DirLabel() const { return dir_; }
    TRepUsersDlg* UsersDialog();

private:
    QStringList ChosenVolumes() const;
    template <typename T>
    T* Keep();

    IKLShell* shell_;
    ConnRef ref_ = 0;
    QString serverName_;
    QStringList users_;
    bool allUsers_ = true;
    std::unique_ptr<TDiskReport> report_;
    TRepUsersDlg* usersDlg_ = nullptr;
    int made_ = 0;

    QTabWidget* pages_;
    QComboBox* volList_;
    QRadioButton *info_, *restr_, *usage_;
    QCheckBox* allVols_;
    QLabel* usersLabel_;
    QLineEdit* incUsers_;
    QPushButton* usersButton_;
    QLabel* dir_;
    QCheckBox* inherited_;
};
