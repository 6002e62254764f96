#pragma once
// The trends of the viewer's chart. A trend is one counter of one server
// ("node") over the period shown; it draws up to three chart series, one
// per value kind (0 Average, 1 Minimum, 2 Maximum), and reads its points
// through the trend query. The manager keeps the trends in order of
// addition and what they share: the analysis kind, the resolution and
// step of the queries, the period and the graph (series type and pen)
// taken from the view configuration.
//
// Analysis kinds: 0 points over time, 1 comparison (one point per trend
// on shared series), 2 by hour of day, 3 by weekday, 4 by day of month.
#include "trendcommon/TrendData.h"
#include "ui/ChartSeries.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TChart;
class TViewManager;
class TTrendChartManager;

// Chart series of the three charted value kinds.
inline constexpr int ChartedKinds = 3;
// Value kind sets: bit n for kind n.
inline constexpr quint8 vkAverage = 1, vkMinimum = 2, vkMaximum = 4, vkAvailability = 8;

class TTrendSeries : public TTrendData {
public:
    TTrendSeries(TTrendChartManager* manager, std::shared_ptr<IRemoteClient> client, const QString& node,
                 const QString& counter);
    ~TTrendSeries() override;

    QString Node() const { return SetName; }
    QString Counter() const { return CounterName; }
    TTrendChartManager* Manager() const { return manager_; }

    void SetAnalysisKind(quint8 kind) override;
    void SetValueKinds(quint8 kinds) override;
    void AddValue(qint32 average, qint32 minimum, double position, qint32 maximum, qint32 fifth) override;

    // The series of a kind (0..2); null when not built.
    TChartSeries* Series(int kind) const;
    bool SeriesActive(int kind) const;
    // Creates missing series and shows or hides each by the value kinds.
    void BuildSeries();
    // Drops the series, removing them from the chart unless they are the
    // shared ones of a comparison.
    void ReleaseSeries();
    // Builds and empties its series (not in a comparison), then loads.
    void Reload();

private:
    TTrendChartManager* manager_;
    std::array<TChartSeries*, ChartedKinds> series_{};
};

class TTrendChartManager {
public:
    // Its trends read the trend database at trendsBasePath, the base path
    // the monitor reported.
    TTrendChartManager(TChart* chart, std::shared_ptr<IRemoteClient> client, const QString& trendsBasePath = {});
    ~TTrendChartManager();

    TChart* Chart() const { return chart_; }
    std::shared_ptr<IRemoteClient> Client() const { return client_; }
    const QString& TrendsBasePath() const { return trendsBasePath_; }
    // The view configuration the window loaded, whose views, details and
    // graph styles SetView, SetDetail and SetGraph apply; none ignores them.
    void SetViewManager(std::shared_ptr<const TViewManager> views) { views_ = std::move(views); }

    // False when the node and counter are there already (ignoring case):
    // that trend only takes the value kinds.
    bool AddTrend(const QString& node, const QString& counter, quint8 valueKinds);
    void DeleteTrend(int index);
    void RemoveTrend(TTrendSeries* trend);
    // Between the two, added trends are not loaded at once (a list loaded
    // whole is refreshed after): EndDeferredLoads loads those that no
    // Refresh loaded meanwhile.
    void BeginDeferredLoads() { ++deferLoads_; }
    void EndDeferredLoads();
    int TrendCount() const { return int(trends_.size()); }
    TTrendSeries* GetTrend(int index) const { return trends_.at(size_t(index)).get(); }
    int IndexOf(const TTrendSeries* trend) const;

    // Resets both axes and reloads every trend (busy cursor).
    void Refresh();

    quint8 AnalysisKind() const { return analysis_; }
    void SetAnalysisKind(quint8 kind);
    QDateTime StartDate() const { return start_; }
    QDateTime EndDate() const { return end_; }
    void SetStartDate(const QDateTime& date);
    void SetEndDate(const QDateTime& date);
    TTrendResolution Resolution() const { return resolution_; }
    void SetResolution(TTrendResolution value);
    int Step() const { return step_; }
    void SetStep(int value);

    // The view configuration's items (nothing without a view manager).
    void SetView(const QString& name);
    void SetDetail(const QString& name);
    void SetGraph(const QString& name);
    QString ViewName() const { return viewName_; }
    QString DetailName() const { return detailName_; }
    QString GraphName() const { return graphName_; }
    // The "type" of the graph's parameters ("line" without any).
    QString GraphType() const;

    // The series of a graph: type, pen and bar settings from the graph
    // parameters; put on the chart.
    TChartSeries* CreateSeries(const QString& key);
    // The comparison's shared series of a kind, made on first use.
    TChartSeries* ComparisonSeries(int kind);
    // "node\counter\kind" with "|" of the counter as "\" (or OnSeriesGetKey).
    QString GetSeriesKey(const TTrendSeries* trend, int kind) const;
    void RetitleSeries();
    // The label of a point: by analysis kind, then OnAxisLabel. But for a
    // comparison's a label depends on the position and the settings alone
    // (OnAxisLabel included), so each is made once for all trends.
    QString PointLabel(const TTrendSeries* trend, double x) const;

    // 1 short weekday names, 2 long ones, else numbers.
    int DayNames = 1;

    std::function<void()> OnRefreshed;
    std::function<void(TTrendSeries*)> OnTrendAdded;
    std::function<void(TTrendSeries*)> OnTrendRemoved;
    std::function<void(TTrendSeries*, int kind, TChartSeries*)> OnSeriesCreated;
    std::function<void(TTrendSeries*, int kind, TChartSeries*)> OnSeriesShown;
    std::function<void(TTrendSeries*, int kind, TChartSeries*)> OnSeriesHidden;
    std::function<bool(const TTrendSeries*, int kind, QString& key)> OnSeriesGetKey;
    std::function<void(QString& title)> OnSeriesGetTitle;
    std::function<void(QString& title)> OnAxisTitle;
    std::function<void(const TTrendSeries*, double x, QString& label)> OnAxisLabel;

private:
    friend class TTrendSeries;
    void ReleaseAllSeries();
    void ApplyGraphParam(TChartSeries* series, const QString& param, const QString& property) const;

    TChart* chart_;
    std::shared_ptr<IRemoteClient> client_;
    QString trendsBasePath_;
    std::vector<std::unique_ptr<TTrendSeries>> trends_;
    quint8 analysis_ = taPoints;
    TTrendResolution resolution_ = trHour;
    int step_ = 1;
    QString viewName_, detailName_, graphName_ = QStringLiteral("line");
    // The graph's "graph-styles" item, copied.
    bool hasGraphParams_ = false;
    std::shared_ptr<const TViewManager> views_;
    std::vector<std::pair<QString, QString>> graphParams_;
    QString GraphParam(const QString& name, bool* found = nullptr) const;
    QDateTime start_, end_;
    std::array<TChartSeries*, ChartedKinds> comparison_{};
    // Trends by node and counter, case folded.
    QHash<QString, TTrendSeries*> byName_;
    int deferLoads_ = 0;
    std::vector<TTrendSeries*> unloaded_;
    // Labels by position, for the settings they were made with: a label
    // is asked for every point of every trend, so the settings are told
    // apart by a number that each change of them counts up.
    void SettingsChanged() { ++settingsVersion_; }
    quint64 settingsVersion_ = 0;
    mutable quint64 labelsVersion_ = ~quint64(0);
    mutable int labelsDayNames_ = 0;
    mutable QHash<double, QString> labels_;
};

// Deferred loads of the trends added while it lives.
class TDeferredLoads {
public:
    explicit TDeferredLoads(TTrendChartManager& manager) : manager_(manager) { manager_.BeginDeferredLoads(); }
    ~TDeferredLoads() { manager_.EndDeferredLoads(); }
    TDeferredLoads(const TDeferredLoads&) = delete;
    TDeferredLoads& operator=(const TDeferredLoads&) = delete;

private:
    TTrendChartManager& manager_;
};

// The weekday names by bucket (0 Sunday), as DayNames asks.
QString WeekdayLabel(int bucket, int dayNames);
