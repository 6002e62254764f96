#pragma once
// "Scheduled Commands" under Configuration > Tovik Tools: the events of
// the scheduler module ZELM on the selected server (its SYS:SYSTEM\ZELM.DAT)
// with their schedule, next and last run and status; creating, changing
// and removing events; loading, unloading and installing the module; its
// execution log SYS:ETC\ZELM.LOG.
//
// Every change is saved at once and the module is told to read the file
// again (request 1). Before a save the page asks the module for the stamp
// of its data (request 2): when the module wrote the file since the page
// loaded it (run times, states), the page loads it again and applies the
// user's one change to that, so nothing the module wrote is lost.
#include "shell/ConfigSubPage.h"
#include "console/pages/scheduler/ZelmEvents.h"

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QCheckBox;
class QPushButton;
class QWidget;
class TLogAnalyzerManager;
class TLogViewerForm;
class TReport;

class TZelmPage : public TConfigSubPage {
    Q_OBJECT
public:
    enum class Sheet { Install, Tasks, ToOld, Log };
    static constexpr int MaxEvents = 50;

    // analyzers: the run's log analysers, which the execution log shares.
    explicit TZelmPage(std::shared_ptr<TLogAnalyzerManager> analyzers, QWidget* owner = nullptr,
                       std::shared_ptr<IKLShell> shell = {}, std::shared_ptr<IKLConnection> connection = {});
    ~TZelmPage() override;

    QString Kind() const override { return subpage::Scheduler; }
    void Show(const TConfigNode& node) override { SetConnRef(node.connRef); }
    void SetConnRef(int connRef);
    bool CanPrint() const override;
    void Print() override;

    // The list as a report: Letter, half-inch margins, long texts cut with
    // an ellipsis.
    void BuildListReport(TReport& report) const;

    void AddEvent();
    void EditEvent();
    void RemoveEvent();
    void LoadModule();
    void UnloadModule();
    void Install();
    void ShowSheet(Sheet sheet);

    Sheet CurrentSheet() const;
    QTreeWidget* List() const { return list_; }
    const TEventsList& Events() const { return events_; }
    bool NotLoaded() const { return notLoaded_; }
    QAction* Action(const QString& name) const;
    QCheckBox* AddToAutoexec() const { return cbAutoexec_; }
    QCheckBox* LoadAfterInstall() const { return cbLoad_; }
    TLogViewerForm* LogViewer() const { return log_; }
    QWidget* WarnPanel() const { return warnPanel_; }

    // Seams for tests: the event dialog, questions, error texts.
    std::function<bool(zelm::TSchEventObj& event, const QString& caption)> EditEventDialog;
    std::function<bool(const QString& question)> Confirm;
    std::function<void(const QString& text)> ShowError;

private:
    enum class Change { Added, Edited, Removed };

    void SetUp();
    void Refresh();
    bool LoadEvents();
    void RebuildRows();
    void FillRow(int i);
    void UpdateLoadState();
    void UpdateActions();
    // Saves the change (request 2 first, see above), then request 1.
    void Commit(Change change, const zelm::TSchEventObj& asLoaded, const zelm::TSchEventObj& edited);
    void SelectByName(const QString& name);

    int ref_ = 0;
    TEventsList events_;
    bool notLoaded_ = false;
    QStackedWidget* pages_;
    QTabWidget* tabs_;
    QWidget* installSheet_;
    QWidget* tasksSheet_;
    QWidget* toOldSheet_;
    QWidget* logSheet_;
    QTreeWidget* list_;
    QWidget* warnPanel_;
    QCheckBox* cbAutoexec_;
    QCheckBox* cbLoad_;
    TLogViewerForm* log_;
    QList<QAction*> actions_;
    std::unique_ptr<TReport> report_; // the one the preview shows
};

// Registers both sub-pages of the Tovik Tools group, keyboard scripts and
// scheduled commands (the program body, once); the scheduled commands'
// execution logs share the analysers.
void RegisterTovikToolsPages(TConfigSubPages& subPages, std::shared_ptr<TLogAnalyzerManager> analyzers);
