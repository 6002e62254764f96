#pragma once
// Page 6 "Performance": the counters the monitor keeps for the selected
// server, as live charts ("Charts") or as a table of last, peak and
// average values ("Values"), with the selected counter over the last 15
// minutes and the last hour below. The page keeps no counter data: once a
// second it reads values, the counter list and the summaries from the
// server's monitor object.
#include "console/performance/ChartAreaHost.h"
#include "console/performance/ChartPage.h"
#include "shell/BasePage.h"

#include <memory>

class QAction;
class QComboBox;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class TChartForm;
class TPageDescriptors;
class TGridView;
class TTrendChartDS;
class TxOvcComponentState;
class TxTimerEvent;

class TPerformanceForm : public TBasePage, public IChartAreaHost {
    Q_OBJECT
public:
    static constexpr int HelpContext = 50000;

    TPerformanceForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection);
    ~TPerformanceForm() override;

    // TBasePage: the page refreshes itself once a second.
    void ReloadData() override {}
    void Refresh(bool) override {}
    bool CanPrint() override { return false; }
    void Print(QObject*) override {}
    void Stop() override { setEnabled(false); }
    void ApplyStyles() override;

    // IChartAreaHost
    IKlMonitorPtr Monitor() override;
    qint32 ConnRef() override;
    QString ServerName() override;
    bool IsLinuxServer() override;
    TColor ChartColor() override;
    void LaunchTrendViewer(const QString& node, const QString& counter) override;

    // The timer's work: values, list and summaries; the details every 15 s.
    void RefreshPage();
    void RefreshDetails();
    void SelectCounter(const QString& path);
    const QString& SelectedCounter() const { return selected_; }
    // Saves the form state (as closing does) and stops the timer.
    void CloseQuery();

    void SetViewCharts(bool charts);
    void SetDetailsPaneOpen(bool open);
    bool DetailsPaneOpen() const;
    void RemoveSelectedTrend();
    void AddDefaultCounters();
    void ShowTrendbook();

    TChartForm* ChartArea() const { return chartForm_; }
    TTrendChartDS* ValuesModel() const { return values_; }
    TGridView* ValueGrid() const { return grid_; }
    TChartPage* Last15Chart() const { return last15_; }
    TChartPage* LastHourChart() const { return lastHour_; }
    QComboBox* StyleBox() const { return cmbChartStyle_; }
    QTabWidget* MainPages() const { return mainPages_; }
    QAction* DetailsPaneAction() const { return acnDetailsPane_; }
    QAction* DeleteTrendAction() const { return acnDeleteTrend_; }
    QAction* ShowTrendbookAction() const { return acnShowTrendbook_; }
    std::shared_ptr<TxTimerEvent> TimerEntry() const { return timer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildLayout();
    void RestoreState();
    void ChartSizeChanged();
    void ChartStyleChanged();
    void RefreshSummaries();
    void ShowGroups();
    void UpdateActions();
    void GridRowFocused();

    QString selected_;
    QWidget* pageHeader_ = nullptr;
    QWidget* navPanel_ = nullptr;
    QGroupBox* rbChartSize_ = nullptr;
    QButtonGroup* sizeButtons_ = nullptr;
    QComboBox* cmbChartStyle_ = nullptr;
    QTabWidget* mainPages_ = nullptr;
    QWidget* pnlCharts_ = nullptr;
    TChartForm* chartForm_ = nullptr;
    TGridView* grid_ = nullptr;
    TTrendChartDS* values_ = nullptr;
    QSplitter* bottomSplitter_ = nullptr;
    QWidget* bottomPanel_ = nullptr;
    QLabel* lbSelected_ = nullptr;
    QTabWidget* pages_ = nullptr;
    TChartPage* last15_ = nullptr;
    TChartPage* lastHour_ = nullptr;
    QAction* acnAddNewTrend_ = nullptr;
    QAction* acnShowTrendbook_ = nullptr;
    QAction* acnDeleteTrend_ = nullptr;
    QAction* acnViewValues_ = nullptr;
    QAction* acnViewCharts_ = nullptr;
    QAction* acnDetailsPane_ = nullptr;
    TxOvcComponentState* formState_ = nullptr;
    std::shared_ptr<TxTimerEvent> timer_;
    bool stateRestored_ = false;
    bool paneOpen_ = true;
    int paneHeight_ = 225;
};

// Registers page 6 with the console's page descriptors.
void RegisterPerformancePage(TPageDescriptors& pages);
