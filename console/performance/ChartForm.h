#pragma once
// The chart area of the performance page: one chart box per counter the
// monitor keeps for the selected server, in the monitor's order. Once a
// second it appends each counter's last value and follows the monitor's
// list (adding, removing and reordering boxes), so every console shows the
// same charts. Boxes closed or dragged change the monitor's list.
#include "console/performance/ChartAreaHost.h"
#include "console/performance/ChartPage.h"
#include "counters/CounterSource.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QScrollArea;
class TControlMgr;

class TChartForm : public QWidget, public ICounterContainer {
    Q_OBJECT
public:
    TChartForm(IChartAreaHost& host, QWidget* parent = nullptr);
    ~TChartForm() override;

    // 0: 150 x 125, 1: 200 x 160, 2: 250 x 200; other indexes change nothing.
    void SetChartSize(int index);
    int ChartSize() const { return sizeIndex_; }
    void SetChartStyle(TChartPageStyle style);
    TChartPageStyle ChartStyle() const { return style_; }
    // One second's refresh: values, then the monitor's list.
    void RefreshValues();
    void SyncWithMonitor();
    void SelectChart(const QString& path);
    TChartPage* SelectedChart() const { return selected_; }
    void ClearCharts();
    // The boxes' paths in the order they are laid out.
    QStringList LaidOutPaths() const;
    QList<TChartPage*> Charts() const;
    TChartPage* ChartOf(const QString& path) const;

    bool chartsViewShown = false;
    std::function<void(TChartPage* selected)> onSelectionChanged;
    std::function<void(TChartPage& added)> onChartAdded;

    // ICounterContainer: a counter chosen in the "Add counters" dialog.
    void AddCounter(qint32 context, const QString& path) override;

    // The actions of the pop-up menu.
    void AddCounterDialog();
    void RemoveSelectedChart();
    void ShowTrendbook();
    // The instances of a "*" list of the Linux source: the collector's for
    // "OES." objects, else the NetWare source's for the same server.
    void LinuxInstances(const QString& server, QStringList& list, const QString& object);
    // A box dropped on another: it takes the target's place.
    void DropChart(TChartPage& dragged, TChartPage& target);

    TControlMgr* Manager() const { return manager_; }
    QScrollArea* ScrollArea() const { return scroll_; }
    QAction* CloseAction() const { return acnRemoveChart_; }
    QAction* TrendbookAction() const { return acnTrendbook_; }
    // The whole area with every box, as one image.
    QImage RenderArea();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString path;
        TChartPage* box;
    };
    TChartPage* CreateChartBox(const QString& path);
    TChartPage* AddChartBox(const QString& path, bool animate);
    void DeleteEntry(int index);
    void ChartClosed(TChartPage& box);
    void ChartSelected(TChartPage& box);
    void ChartMoved(TChartPage& box);
    void LayoutInMonitorOrder(const QStringList& order);
    void UpdateActions();
    int IndexOf(const TChartPage* box) const;

    IChartAreaHost& host_;
    QList<Entry> charts_;
    TChartPage* selected_ = nullptr;
    int sizeIndex_ = 0;
    TChartPageStyle style_ = TChartPageStyle::idsDark;
    qint32 connRef_ = 0;
    QScrollArea* scroll_ = nullptr;
    TControlMgr* manager_ = nullptr;
    QMenu* popup_ = nullptr;
    QAction* acnAddCounter_ = nullptr;
    QAction* acnRemoveChart_ = nullptr;
    QAction* acnTrendbook_ = nullptr;
};
