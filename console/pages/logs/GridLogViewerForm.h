#pragma once
// The viewer of every grid analyser: one grid row per record, one grid
// column per analyser column, with "Group by..." commands for the columns
// that may be grouped, column customisation, printing through the report
// engine and export.
//
// Threads: the analyser reports records on the analysis job's worker. The
// worker only appends plain rows to a buffer under a lock; the buffer
// reaches the model on the main thread, in batches through a guarded post
// and at EndUpdate, so the grid can stay attached while a log is read.
#include "console/pages/logs/LogRowModel.h"
#include "console/pages/logs/analyzer/LogAnalyzers.h"
#include "console/pages/logs/analyzer/LogViewerIntf.h"
#include "foundation/MainThreadDispatcher.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class TGridReport;
class TGridView;
class TReport;

class TGridLogViewerForm : public QWidget, public ILogViewer {
    Q_OBJECT
public:
    // Grouping actions carry these tags; a column's action carries the
    // grid column's index.
    enum GroupTag { SeparatorTag = -3, NoneTag = -2, CustomTag = -1 };
    // Rows a worker collects before it posts them to the model.
    static constexpr size_t RowBatch = 500;

    explicit TGridLogViewerForm(QWidget* parent = nullptr);
    ~TGridLogViewerForm() override;

    // --- ILogViewer
    TCommonLogAnalyzer* GetAnalyzer() const override { return analyzer_.get(); }
    // Takes none or a grid analyser; any other raises "Log Viewer does not
    // support analyzer %s".
    void SetAnalyzer(std::unique_ptr<TCommonLogAnalyzer> analyzer) override;
    void Print() override;
    void Export(QObject* sender, bool byMail) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    int GetCapabilities() const override;
    TitleEvent GetOnGetTitle() const override { return onGetTitle_; }
    void SetOnGetTitle(TitleEvent event) override { onGetTitle_ = std::move(event); }
    void Clear() override;

    // The registry section (under the console's key) of the column layout:
    // the analyser's name. Setting it applies the layout saved there; the
    // layout is saved there when the viewer goes.
    void SetLayoutSection(const QString& section);
    QString LayoutSection() const { return layoutSection_; }

    // The report that Print previews: Letter, fitted to the page width,
    // every group expanded.
    void BuildReport(TReport& report, TGridReport& gridReport) const;
    QString Title() const;

    TGridView* Grid() const { return grid_; }
    TLogRowModel* Model() const { return model_; }
    QMenu* PopupMenu() const { return popup_; }
    QAction* GroupByAction() const { return groupByAction_; }
    QAction* AutoWidthAction() const { return autoWidth_; }
    QAction* CustomizeAction() const { return customize_; }
    QAction* PrintAction() const { return print_; }
    // "-", "Custom", "None" and one per groupable column.
    QList<QAction*> GroupingActions() const { return groupingActions_; }
    QAction* GroupingAction(int tag) const;
    bool GroupByBoxVisible() const;
    // Updates the check states of the grouping and width actions.
    void UpdateActions();
    // Applies the layout saved under LayoutSection.
    void RestoreLayout();
    void SaveLayout() const;

    // The factory registered for every grid analyser.
    static void Create(QWidget* owner, QWidget*& control, ILogViewer*& viewer);

private:
    void BuildColumns();
    void ExecuteGrouping(int tag);
    void AddRecord();
    void FlushRows();
    void OnStateChange(int state);
    void FitColumns();

    QString layoutSection_;
    std::unique_ptr<TCommonLogAnalyzer> analyzer_;
    TGridLogAnalyzer* grid_analyzer_ = nullptr;
    TitleEvent onGetTitle_;
    TGridView* grid_;
    TLogRowModel* model_;
    QLabel* groupByBox_;
    QMenu* popup_;
    QMenu* groupByMenu_;
    QAction* groupByAction_;
    QAction* autoWidth_;
    QAction* customize_;
    QAction* print_;
    QList<QAction*> groupingActions_;
    std::vector<int> hiddenColumns_;

    PostGuard guard_;
    std::mutex pendingMutex_;
    std::vector<TLogRowModel::Row> pending_;
    std::atomic<bool> flushPosted_{false};

    std::unique_ptr<TReport> report_;
    std::unique_ptr<TGridReport> gridReport_;
};
