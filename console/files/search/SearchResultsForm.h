#pragma once
// "Search Results", the "Search" tab of the disk manager page: the
// criteria (masks, exclusions, subdirectories and, behind "Advanced",
// contained text, a date, size, attribute and owner test), the run with
// its progress, the found files with their commands, and the stored
// criteria (.spa) and results (.sre).
#include "console/files/diskman/DiskManCommands.h"
#include "netware/Connections.h"
#include "netware/filescore/SearchCtrl.h"
#include "netware/filescore/SearchParams.h"

#include <QWidget>

#include <array>
#include <functional>

class IKLShell;
class IDiskManForm;
class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TNWFoundFileListView;
class TTovikComboBox;

class TSearchResultsForm : public QWidget, public IDiskTabWindow {
    Q_OBJECT
public:
    // shell: handed to the owner pickers (may be null).
    TSearchResultsForm(IDiskManForm* page, IKLShell* shell, QWidget* parent = nullptr);
    ~TSearchResultsForm() override;

    // The page's connection, asked before every run.
    std::function<ConnRef()> connRef;

    // Replaceable for tests: questions (Yes true), warnings, the file
    // dialogs (an empty name cancels), the deletion of full paths (with a
    // progress window or without), the export and the desktop's menu.
    std::function<bool(const QString&)> confirm;
    std::function<void(const QString&)> warn;
    std::function<QString(const QString& caption, const QString& filter, const QString& folder)> saveFileName;
    std::function<QString(const QString& caption, const QString& filter, const QString& folder)> openFileName;
    std::function<void(ConnRef, const QStringList& paths, bool withProgress)> deleteFiles;
    std::function<void(const QString& folder, const QStringList& names)> desktopMenu;

    // --- criteria and run ---------------------------------------------------
    void StartBtnClick();
    void AbortBtnClick();
    void spb_AdvancedClick();
    bool Advanced() const { return advanced_; }
    // The criteria as the controls hold them, and back.
    searchparams::TSearchParams Params();
    void ApplyParams(const searchparams::TSearchParams& params);
    searchparams::TAttrStates AttrStates() const;
    void SetAttrStates(const searchparams::TAttrStates& states);
    void FileDateTypesChange();
    void FileDateRelationChange();
    void SizeRelationChange();
    void AttrRelChange();
    void IdKindChange();
    void IdRelChange();
    void af_ROClick();
    void af_AClick();
    void SetAllBoxes(Qt::CheckState state);
    // The record the next run sends (the form's own, filled by Start).
    const TSearchCtrl& LastCriteria() const { return ctrl_; }
    void FillCriteria(TSearchCtrl& ctrl, const QDateTime& now);

    // --- files ------------------------------------------------------------------
    void pm_GotoClick();
    void pm_FileViewClick();
    void Edit1Click();
    void pm_DelFileClick();
    // Copy or move of the selected entries through the copy dialog, and
    // "Set File Properties" on them.
    void pm_FileCopyClick();
    void pm_FileMoveClick();
    void Setproperties1Click();
    void pm_ClearClick();
    void SelectClick(bool select, const QString& mask);
    void InvertSelectionClick();
    // "Explorer..." is there when every selected entry lies in one folder.
    bool ExplorerEnabled() const;
    void pm_ExplorerClick();
    // The popup's items brought up to date for the selection.
    void UpdatePopup();

    // --- stored criteria and results ----------------------------------------------
    bool SaveParams(const QString& fileName);
    bool RestoreParams(const QString& fileName);
    void pm_SaveParamsClick();
    void pm_RestoreParamsClick();
    bool SaveResults(const QString& fileName);
    void mm_SaveResultsClick();
    void RestoreResults(const QString& fileName);
    void Results2Click();
    // "params" under the user's data folder.
    static QString ParamsFolder();

    // --- called by the page ---------------------------------------------------------
    void StopAndClear();
    void FreeSearchThread();
    void ExportResults(bool send);
    // The page's export and send while the tab is active.
    void ExportList(bool send) override { ExportResults(send); }
    void ServerChanged() override { StopAndClear(); }
    void PageStopped() override { FreeSearchThread(); }
    void UpdateStatus();
    // The results page in front, its counters reset, before a run or a load.
    void ShowResultsPage();

    TNWFoundFileListView* Files() const { return files_; }
    QLabel* StatusText() const { return status_; }
    QLabel* PathLabel() const { return pathLabel_; }
    QWidget* AdvancedPanel() const { return advPanel_; }
    QCheckBox* AttrBox(int index) const { return attrBoxes_[index]; }
    QAction* Action(const QString& name) const;
    QMenu* FilePopup() const { return popup_; }
    QComboBox* Mask() const;
    QComboBox* ExcludeMask() const;
    QComboBox* Contents() const;
    QComboBox* DateKinds() const { return dateTypes_; }
    QComboBox* DateRelation() const { return dateRelation_; }
    QComboBox* Period() const { return periodType_; }
    QLineEdit* PeriodCount() const { return nDays_; }
    QComboBox* SizeRelationBox() const { return sizeRelation_; }
    QLineEdit* SizeFrom() const { return sizeFrom_; }
    QLineEdit* SizeTo() const { return sizeTo_; }
    QComboBox* AttrRelation() const { return attrRel_; }
    QComboBox* OwnerKind() const { return idKind_; }
    QComboBox* OwnerRelation() const { return idRel_; }
    QLineEdit* OwnerName() const { return idName_; }
    QCheckBox* CaseInsensitive() const { return caseInsensitive_; }
    QToolButton* SubDirs() const { return subDirs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildCriteria();
    void BuildAdvanced();
    void BuildList();
    void Layout();
    void Terminated();
    void Progress();
    QString FocusedDir() const;
    QString SelectedName() const;
    QStringList SelectedPaths() const;
    void CopyOrMove(bool move);
    ConnRef Ref() const { return connRef ? connRef() : 0; }

    IKLShell* shell_;
    IDiskManForm* page_;
    TSearchCtrl ctrl_;
    std::int64_t ownerId_ = 0;
    bool advanced_ = false;
    QString paramsFolder_;

    QStackedWidget* criteriaPages_ = nullptr;
    TTovikComboBox* edMask_ = nullptr;
    TTovikComboBox* edXMask_ = nullptr;
    QToolButton* subDirs_ = nullptr;
    QToolButton* advancedButton_ = nullptr;
    QPushButton* startBtn_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QPushButton* abortBtn_ = nullptr;

    QWidget* advPanel_ = nullptr;
    TTovikComboBox* edContents_ = nullptr;
    QCheckBox* caseInsensitive_ = nullptr;
    QComboBox* dateTypes_ = nullptr;
    QComboBox* dateRelation_ = nullptr;
    QStackedWidget* datePages_ = nullptr;
    QDateTimeEdit* dateFrom_ = nullptr;
    QDateTimeEdit* dateTo_ = nullptr;
    QLabel* dateAnd_ = nullptr;
    QLineEdit* nDays_ = nullptr;
    QComboBox* periodType_ = nullptr;
    QComboBox* sizeRelation_ = nullptr;
    QLineEdit* sizeFrom_ = nullptr;
    QLineEdit* sizeTo_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QComboBox* idKind_ = nullptr;
    QComboBox* idRel_ = nullptr;
    QLineEdit* idName_ = nullptr;
    QPushButton* idNameButton_ = nullptr;
    QComboBox* attrRel_ = nullptr;
    QWidget* attrPanel_ = nullptr;
    QLabel* attrHint_ = nullptr;
    std::array<QCheckBox*, searchparams::AttrBoxCount> attrBoxes_{};

    TNWFoundFileListView* files_ = nullptr;
    QWidget* statusPanel_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* searchingFile_ = nullptr;
    QProgressBar* searchingProgress_ = nullptr;
    QMenu* popup_ = nullptr;
    QHash<QString, QAction*> actions_;
    int searched_ = 0;
    QString currentFile_;
    int percent_ = 0;
};
