#pragma once
// pgview's main window: one tab per open template editor or report window,
// the active window's side panes left and right of the tabs, its tool bar
// merged into the main one, and the program's menus. It finds or starts
// klmon at start-up (ConnectToTrendDatabase), offers the start-up wizard
// on its first showing, and asks before modified windows are closed.
//
// Windows are found by their canonical file path, case counting: two files
// differing only in case are two files here.
#include "reporter/dialogs/GenerateReportDialog.h"
#include "reporter/main/Prompts.h"
#include "reporter/main/StoreCheck.h"
#include "ui/ProgramHelp.h"

#include <QDate>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class IReportForm;
class QAction;
class QSplitter;
class QTabWidget;
class QToolBar;
class TFormViewer;
class TGoToWeb;
class TNewTemplateDialog;
class TPgvGenerateReportDialog;
class TPgvDataModule;
class TPgvOpenTemplateForm;
class TPgvReportTemplate;
class TPgvReportWizard;
class IRemoteClientEx;
class TTrendMessages;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // dataModule outlives the window. Every report and template window
    // shows its charts' analysis messages through messages (none given:
    // warnings).
    explicit TMainForm(TPgvDataModule& dataModule, std::shared_ptr<TTrendMessages> messages = {},
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    // The start-up step: klmon started when it does not run ("-Embedding"),
    // one connection attempt, the trend base path. A monitor that cannot be
    // started is shown in an error box; a missing connection only logged.
    void ConnectToTrendDatabase(const QString& programFolder = {});
    // The trend database's base path the monitor reported; every window
    // and generated report reads there (empty: no connection).
    const QString& TrendsBasePath() const { return trendsBasePath_; }
    // The monitor connection every window's charts and every generated
    // report read through; ConnectToTrendDatabase makes the program's.
    const std::shared_ptr<IRemoteClientEx>& MonitorClient() const { return monitorClient_; }
    void SetMonitorClient(std::shared_ptr<IRemoteClientEx> client);

    IReportForm* NewTemplateWindow();
    IReportForm* NewReportWindow();
    void ActivateWindow(IReportForm* window);
    bool CloseActiveWindow();
    bool CloseWindow();
    void CloseAllWindows();
    bool QuerySaveAll();
    bool SaveAll();
    void UpdateWindowCaption(IReportForm* window);
    void OpenReportFile(const QString& file);
    void OpenTemplateFile(const QString& file);
    IReportForm* FindWindowByFile(const QString& file) const;
    // A report window with a new report generated from the template, saved.
    void GenerateReport(const TPgvReportTemplate& source, const QList<TServerName>& servers, const QDate& baseDate);
    // A template editor's "Generate Report": servers and date asked first.
    void GenerateFromTemplateWindow(IReportForm* sender);
    bool TemplatesExist() { return templatesCheck_.Get(); }
    // The reporter's help; the program sets its help file and viewer.
    TProgramHelp& Help() { return help_; }
    bool ReportsExist() { return reportsCheck_.Get(); }

    // The menu commands.
    void NewReport();
    void NewTemplate();
    void OpenReport();
    void OpenTemplate();
    void SaveActive();
    void PrintActive();
    void RunStartupWizard();
    // The enabled states of the actions (run when idle).
    void UpdateActions();
    void UpdateColors();

    const std::vector<IReportForm*>& Windows() const { return windows_; }
    IReportForm* ActiveWindow() const { return active_; }
    QTabWidget* Pages() const { return pages_; }
    TFormViewer* LeftPanel() const { return leftPanel_; }
    TFormViewer* RightPanel() const { return rightPanel_; }
    QToolBar* MainToolbar() const { return mainToolbar_; }
    QAction* Action(const QString& name) const;
    QAction* ShowWizardItem() const { return mmShowStartupWizard_; }
    TGoToWeb* GoToWeb() const { return goToWeb_; }

    TAskFunction ask;
    TErrorFunction showError;
    // The modal runs of the dialogs; tests drive the dialogs themselves.
    enum TWizardMode { wmStartup, wmNewReport, wmOpenReport };
    std::function<bool(TPgvReportWizard&, TWizardMode)> runWizard;
    std::function<bool(TNewTemplateDialog&)> runNewTemplate;
    std::function<bool(TPgvOpenTemplateForm&)> runOpenTemplate;
    std::function<bool(TPgvGenerateReportDialog&)> runGenerateDialog;
    // Where the wizard and the generate dialog get the monitored servers.
    TServerLister serverLister = MonitorServerLister();
    // Called for every new window (tests replace its boxes).
    std::function<void(IReportForm*)> onWindowCreated;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildActions();
    void BuildMenus();
    QWidget* AddWindow(IReportForm* window, int image);
    void Deactivate();
    void UpdateVisibility();
    void TabSelected(int index);
    void TabCloseRequested(int index);
    void WindowChanged(IReportForm* window);
    IReportForm* WindowOfSheet(const QWidget* sheet) const;
    QWidget* SheetOfWindow(IReportForm* window) const;
    void TakeWizardTemplate(const QString& name, qint32 overwriteId);
    void GenerateFromFile(const QString& templateFile, const QList<TServerName>& servers, const QDate& date);
    void LoadState();
    void SaveState();
    void SetTrendsBasePath(const QString& path);

    TPgvDataModule& dataModule_;
    QString trendsBasePath_;
    std::shared_ptr<TTrendMessages> trendMessages_;
    std::shared_ptr<IRemoteClientEx> monitorClient_;
    std::vector<IReportForm*> windows_;
    IReportForm* active_ = nullptr;
    bool closing_ = false;
    bool startupDone_ = false;
    bool selectingTab_ = false;
    TStoreCheck templatesCheck_;
    TStoreCheck reportsCheck_;
    QWidget* pnlMain_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTabWidget* pages_ = nullptr;
    TFormViewer* leftPanel_ = nullptr;
    TFormViewer* rightPanel_ = nullptr;
    QToolBar* mainToolbar_ = nullptr;
    QAction* mmShowStartupWizard_ = nullptr;
    TGoToWeb* goToWeb_ = nullptr;
    QTimer* idleTimer_ = nullptr;
    TProgramHelp help_;
};
