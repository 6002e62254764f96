#pragma once
// The rows of the trend list: one per trend of the frame's chart manager,
// with a shown check and a colour per value kind, the node and the
// counter. Checking a kind shows its series and reloads the trend; a
// colour goes to the kind's series. Also the chart's titles: the node
// when every row has the same, and the counter likewise for the left axis.
#include "trendviewer/CounterListFile.h"
#include "ui/ColorUtils.h"

#include <QAbstractTableModel>
#include <QHash>

#include <array>
#include <memory>
#include <vector>

class TChartSeries;
class TTrendbookFrame;
class TTrendSeries;

// Columns of the trend list.
enum TTrendListColumn {
    tlcMinVisible = 0,
    tlcMinColor,
    tlcAvgVisible,
    tlcAvgColor,
    tlcMaxVisible,
    tlcMaxColor,
    tlcAvlVisible,
    tlcAvlColor,
    tlcNode,
    tlcCounter,
    TrendListColumnCount
};
// The value kind of a check or colour column; -1 for node and counter.
int TrendListColumnKind(int column);
bool IsTrendListCheckColumn(int column);
bool IsTrendListColorColumn(int column);

// One reset of the trend list for the rows added and removed while it lives.
class TTrendRowsUpdate;

// The default colour of a kind: Average the colour scheme's first colour,
// Minimum $FF0000, Maximum $008000, Availability $00FFFF.
TColor DefaultKindColor(int kind);

struct TCounterSeries {
    TTrendSeries* trend = nullptr;
    std::array<TColor, 4> colors{};
    QString counterText;  // as the list shows it
};

class TTrendSeriesDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTrendSeriesDataSource(TTrendbookFrame* frame, QObject* parent = nullptr);
    ~TTrendSeriesDataSource() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const TCounterSeries& Row(int row) const { return rows_.at(size_t(row)); }
    int RowOf(const TTrendSeries* trend) const;
    // Removes the row's trend (and so the row).
    void DeleteRow(int row);
    void RemoveAllTrends();

    bool ShowMinMax() const { return showMinMax_; }
    void SetShowMinMax(bool on);
    void SetColor(int row, int kind, TColor color);
    void SetKindShown(int row, int kind, bool shown);

    TCounterList SaveToCounterList(int rangeKind, const QDateTime& start) const;
    // Replaces the trends by the list's (the range and date are the
    // caller's).
    void LoadFromCounterList(const TCounterList& list);

    // Rows added and removed between the two reach the list as one reset
    // (a long list loaded costs one layout of the grid, not one per row).
    void BeginRowsUpdate();
    void EndRowsUpdate();

    // The counter as the list shows it ("Object\Counter/sec").
    static QString CounterText(const QString& counter);

private:
    void TrendAdded(TTrendSeries* trend);
    void TrendRemoved(TTrendSeries* trend);
    void SeriesCreated(TTrendSeries* trend, int kind, TChartSeries* series);
    void UpdateTitles();

    TTrendbookFrame* frame_;
    std::vector<TCounterSeries> rows_;
    bool showMinMax_ = false;
    // Rows by node and by counter text, case folded: the titles need only
    // know whether all rows share one.
    QHash<QString, int> nodes_, counters_;
    int rowsUpdates_ = 0;
};

class TTrendRowsUpdate {
public:
    explicit TTrendRowsUpdate(TTrendSeriesDataSource& list) : list_(list) { list_.BeginRowsUpdate(); }
    ~TTrendRowsUpdate() { list_.EndRowsUpdate(); }
    TTrendRowsUpdate(const TTrendRowsUpdate&) = delete;
    TTrendRowsUpdate& operator=(const TTrendRowsUpdate&) = delete;

private:
    TTrendSeriesDataSource& list_;
};
