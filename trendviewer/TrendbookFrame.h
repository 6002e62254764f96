#pragma once
// The chart and the value table of the trend viewer, on two pages
// (0 chart, 1 table), with the chart manager that fills them. The table
// has the column "Time" and one column per shown series, grouped in bands
// by trend; it is rebuilt from the chart series after every change.
#include "trendviewer/TrendChartManager.h"
#include "trendviewer/TrendValueTable.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QStackedWidget;
class TExChart;
class TGridView;
class TTrendChartStyle;

class TTrendbookFrame : public QWidget {
    Q_OBJECT
public:
    explicit TTrendbookFrame(QWidget* parent = nullptr);
    ~TTrendbookFrame() override;

    // Creates the chart manager on the client, reading the trend database
    // at trendsBasePath, and wires it to the table.
    void AttachTrendDatabase(std::shared_ptr<IRemoteClient> client, const QString& trendsBasePath);
    TTrendChartManager* Manager() const { return manager_.get(); }
    TExChart* Chart() const { return chart_; }
    TGridView* TableView() const { return grid_; }
    TTrendValueTable* Table() const;

    // 1 to 6: "Chart.Default", "Chart.Dark", "Chart.Light", then the 3D and
    // perspective styles, which keep the chart's own settings.
    int ChartStyle() const { return chartStyle_; }
    void SetChartStyle(int number);
    int ViewPage() const;
    void SetViewPage(int page);
    void Refresh();

    bool ShowMinMax() const { return showMinMax_; }
    void SetShowMinMax(bool on);

    // Table columns by field name.
    void AddColumn(const QString& fieldName, const QString& title, int kind);
    void RemoveColumn(const QString& fieldName);
    void FillTable();
    // Between the two, FillTable only notes that it is due; the last
    // EndTableUpdate fills the table once and tells the grid once (many
    // trends added or removed in a row cost one fill, not one per trend).
    void BeginTableUpdate();
    void EndTableUpdate();
    // Column 0 is "Time"; then the fields in order of addition.
    int FieldCount() const { return int(fields_.size()); }
    QString FieldName(int field) const { return fields_.at(size_t(field)).name; }
    // The column's caption (the kind name while min/max mode is on, else
    // its band's) and the band's.
    QString ColumnCaption(int field) const;
    QString BandCaption(int field) const { return fields_.at(size_t(field)).band; }
    // The value of a cell; NoValue for an empty one.
    qint32 CellValue(int row, int field) const;
    QString TimeText(int row) const;

    // The trend a chart series draws (a comparison's shared series: the
    // trend of the point); null for none.
    TTrendSeries* TrendOfSeries(const TChartSeries* series, int point) const;

    // "node + counter + kind" with anything but letters, digits and '_' as '_'.
    static QString SeriesFieldName(const TTrendSeries* trend, int kind);
    // The frame's label of a point by analysis kind and resolution.
    QString AxisLabel(double x) const;

    std::function<void(TTrendSeries*)> OnTrendAdded;
    std::function<void(TTrendSeries*)> OnTrendRemoved;
    std::function<void(TTrendSeries*, int kind, TChartSeries*)> OnSeriesCreated;

private:
    int tableUpdates_ = 0;
    bool fillDue_ = false;
    struct Field {
        QString name;
        QString title;
        int kind = 0;
        QString band;
    };
    int FieldIndex(const QString& name) const;
    void UpdateHeaders();
    void UpdateHeader(int field);
    void UpdateLabelSteps();
    void DropRowsForFill();
    void FillRows();
    void FitColumns();
    void ApplyDesignedLook();

    QStackedWidget* pages_;
    TExChart* chart_;
    TGridView* grid_;
    TTrendValueTable* table_;
    std::unique_ptr<TTrendChartManager> manager_;
    std::unique_ptr<TTrendChartStyle> ownSettings_;
    std::vector<Field> fields_;
    QSet<QString> fieldNames_;
    // Columns by band, case folded.
    QHash<QString, int> bandColumns_;
    // What the last fill's columns hold: the widest value's digits by
    // column and the widest time's pixels.
    QList<int> widestDigits_;
    int timeWidth_ = 0;
    int chartStyle_ = 1;
    bool showMinMax_ = true;
};

// One table fill for the trends added or removed while it lives.
class TTableUpdate {
public:
    explicit TTableUpdate(TTrendbookFrame& frame) : frame_(frame) { frame_.BeginTableUpdate(); }
    ~TTableUpdate() { frame_.EndTableUpdate(); }
    TTableUpdate(const TTableUpdate&) = delete;
    TTableUpdate& operator=(const TTableUpdate&) = delete;

private:
    TTrendbookFrame& frame_;
};
