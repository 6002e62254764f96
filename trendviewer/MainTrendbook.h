#pragma once
// The trend viewer's main window: the View box and the period (a day, a
// week or a month) with its navigation, the period tabs (trend, by hours,
// by weekdays), the chart and table frame, the trend list below it, the
// actions and menus, and the start-up step that connects to the monitor.
#include "foundation/RemoteClient.h"
#include "trendcommon/DateRange.h"
#include "trendviewer/ColorSchemes.h"
#include "ui/ProgramHelp.h"

#include <QDateTime>
#include <QMainWindow>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QTabBar;
class QToolButton;
class TGridView;
class TKlServerListCache;
class TReport;
class TTrendSeriesDataSource;
class TTrendbookFrame;
class TViewManager;
class TxOvcComponentState;

class TMainTrendbook : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainTrendbook(QWidget* parent = nullptr);
    ~TMainTrendbook() override;

    // --- start-up
    // Where klmon is started from (the program's folder unless set).
    void SetMonitorFolder(const QString& folder) { monitorFolder_ = folder; }
    // The view configuration (GetDataFilePath("history.xml") unless set).
    void SetHistoryFile(const QString& path) { historyFile_ = path; }
    // Starts and connects the monitor, reads the views; failures are logged
    // as errors under "Trendbook Reader" and end the step.
    void InitTrendViewer();
    bool Initialized() const { return initialized_; }
    std::shared_ptr<IRemoteClientEx> Client() const { return client_; }
    // The window's help (see InstallTrendbookHelp).
    TProgramHelp& Help() { return help_; }

    // The command line of the first activation: "node", "counter",
    // "position" and "defaultpos".
    void ApplyCommandLine(const QStringList& arguments);
    // "left,top": a part that is no integer keeps that coordinate.
    static QPoint PositionFromText(const QString& text, const QPoint& current);

    // --- trends
    void AddTrends(const QStringList& servers, const QStringList& counters);
    void SetTrendParam(const QString& nodes, const QString& counters);
    QString LastCounter() const { return lastCounter_; }

    // --- the period
    int RangeKind() const { return rangeKind_; }
    QDateTime PeriodStart() const { return periodStart_; }
    QDateTime PeriodEnd() const { return periodEnd_; }
    QDateTime RememberedStart(int rangeKind) const { return remembered_.at(size_t(rangeKind)); }
    void SetPeriod(const QDateTime& start, const QDateTime& end);
    void ApplyView();
    void ApplyPeriod();
    void PreviousPeriod();
    void NextPeriod();
    QString DateText() const;
    QString GetReportTitle() const;

    // --- actions
    void UpdateActions();
    void UpdateShowMinMax();
    void SaveCounterList(const QString& fileName);
    // False (and the error box) when the file cannot be loaded.
    bool LoadCounterList(const QString& fileName);
    // Exports the table: filter 1 text, 2 HTML, 3 XML, 4 Excel.
    bool ExportTable(const QString& fileName, int filterIndex, bool selectedOnly, bool preview);
    void Print(const std::function<void(TReport&)>& show = {});
    void DeleteSelected(bool ask);
    void SaveState();
    void RestoreState();

    TTrendbookFrame* Frame() const { return frame_; }
    TTrendSeriesDataSource* DataSource() const { return dataSource_; }
    TGridView* TrendGrid() const { return trendGrid_; }
    QComboBox* ViewBox() const { return cbxView_; }
    QTabBar* PeriodTabs() const { return pgcAnalyzePeriod_; }
    QLabel* DateLabel() const { return lblDate_; }
    QSplitter* Splitter() const { return splitter_; }
    bool TrendListCollapsed() const;
    TKlServerListCache* ServerCache() const { return serverCache_.get(); }
    QAction* Action(const QString& name) const;

    // Replaceable for tests: the error box and the delete question.
    std::function<void(const QString&)> ShowError;
    std::function<bool(const QString&)> Confirm;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* NewAction(const QString& name, const QString& caption, const QString& hint);
    void BuildActions();
    void BuildMenus();
    void BuildLayout();
    void OnAdd();
    void OnChangeDate();
    void OnExport();
    void OnSaveCounterList();
    void OnLoadCounterList();
    void OnOpenNewWindow();
    void EnableTrendControls(bool on);
    void ShiftPeriod(int n);

    // Its colour scheme and status-bar picture, made before its widgets.
    TColorSchemes colorSchemes_;
    std::shared_ptr<IRemoteClientEx> client_;
    QString monitorFolder_;
    QString historyFile_;
    bool initialized_ = false;
    bool activated_ = false;
    int rangeKind_ = 1;
    QDateTime periodStart_, periodEnd_;
    std::array<QDateTime, kDateKindCount> remembered_;
    QString lastCounter_;

    TTrendbookFrame* frame_ = nullptr;
    TTrendSeriesDataSource* dataSource_ = nullptr;
    TGridView* trendGrid_ = nullptr;
    QComboBox* cbxView_ = nullptr;
    QTabBar* pgcAnalyzePeriod_ = nullptr;
    QLabel* lblDate_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* bottomPanel_ = nullptr;
    std::unique_ptr<TKlServerListCache> serverCache_;
    // The view configuration ("history.xml"), shared with the chart's
    // manager; none until it loads.
    std::shared_ptr<const TViewManager> views_;
    TxOvcComponentState* state_ = nullptr;
    TProgramHelp help_;
};

// "Software\Tovik\Kalmora\7.0\IMonitor\Main" and its section "Trendbook".
QString TrendbookStateKey();
