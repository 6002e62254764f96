#pragma once
// "Multiple Server Configuration Analysis": the configuration of several
// attached servers compared with one base (another attached server or a
// stored snapshot), the differences in four tables, the text difference
// of a differing file, and an "Update server sets" task from the
// parameter differences.
#include "netware/Connections.h"
#include "tasks/ConfigAnalysis.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class IKLShell;
class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTabWidget;
class TCompareSets;
class TGridReport;
class TGridView;
class TProgressDlg;
class TReport;
class TTaskUpdateSets;

class TFConfiglyzerForm : public QDialog {
    Q_OBJECT
public:
    // shell: handed to the task wizard's directory pickers (may be null).
    TFConfiglyzerForm(TCompareSets& store, IKLShell* shell, QWidget* parent = nullptr);
    ~TFConfiglyzerForm() override;

    // The attached servers and the stored snapshots (also on show).
    void FillChoices();
    void SelectBase(int index);
    // Runs the analysis in the progress window; true when the results show.
    bool RunAnalysis();
    void ShowConfigPage();

    enum Tab { ModulesTab, ParametersTab, FilesTab, SearchPathsTab };
    QComboBox* BaseBox() const { return baseBox_; }
    QListWidget* ServersList() const { return servers_; }
    QLabel* CommentLabel() const { return comment_; }
    QPushButton* AnalyseButton() const { return analyse_; }
    QPushButton* UpdateSetsButton() const { return updateSets_; }
    QStackedWidget* Pages() const { return pages_; }
    QTabWidget* ResultTabs() const { return tabs_; }
    TGridView* Grid(Tab tab) const { return grids_[tab]; }
    QLabel* Explanation(Tab tab) const;
    QAction* ShowDifferencesAction() const { return showDiff_; }
    const TAnalysisRows& Rows() const { return rows_; }

    // The focused files row's difference; false with the error shown.
    bool ShowDifferences();
    void UpdateShowDifferences();
    // "Update Set Parameters...".
    void UpdateSetParameters();
    void Print();
    void Export();

    // Replaceable in tests: the server choice of "Select Server" (false on
    // Cancel), the wizard on the task (false on Cancel), the difference
    // viewer, error boxes, and the progress window's start.
    std::function<bool(const QStringList& servers, bool& useBase, QString& chosen)> AskSetSource;
    std::function<bool(TTaskUpdateSets& task, bool& saveAsQuickTask, bool& runNow, bool& schedule)> EditTask;
    std::function<void(const QString& caption, const QString& left, const QString& right, const QString& leftText,
                       const QString& rightText)>
        ShowDiffViewer;
    std::function<void(const QString& text)> ShowError;
    std::function<void(TProgressDlg& dlg)> OnAnalysisStarted;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Server {
        QString name;
        ConnRef ref = 0;
        int version = 0;
    };
    void FillServersList(int version, const QString& baseServer);
    void UpdateButtons();
    void Analyze(TProgressDlg& dlg);
    void FillTables();
    ConnRef ServerConnection(const QString& name) const;
    QStringList TickedServers() const;

    TCompareSets& store_;
    IKLShell* shell_;
    QList<Server> attached_;
    TAnalysisRows rows_;
    QString baseName_;
    bool baseStored_ = false;
    bool baseContainer_ = true;
    QString baseFile_;
    bool afterAnalysis_ = false;

    QStackedWidget* pages_;
    QComboBox* baseBox_;
    QLabel* comment_;
    QListWidget* servers_;
    QPushButton* analyse_;
    QPushButton* print_;
    QPushButton* export_;
    QPushButton* updateSets_;
    QLabel* info_;
    QTabWidget* tabs_;
    TGridView* grids_[4];
    QStandardItemModel* models_[4];
    QStackedWidget* stacks_[2];
    QLabel* notes_[2];
    QAction* showDiff_;
    std::unique_ptr<TReport> report_;
    std::unique_ptr<TGridReport> gridReport_;
};

// On displays of more than 8 bits: grid lines in the button face lightened
// 45 % toward white, the selection and group rows in lightened highlight
// and button-face colours.
void SetGridViewColors(TGridView* grid);
