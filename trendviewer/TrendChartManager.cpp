/*
 * Connects trends to chart series. The manager hands its settings to the trends, which ask it for
 * series, titles and point labels; loaded rows then arrive in AddValue, which draws them into the
 * visible series. Outside a comparison a trend has its own series; in a comparison the trends draw
 * into shared ones held by the manager. The setters pass values on without loading, so new data
 * appears after Reload or Refresh. Series have to be released under the analysis kind they were
 * built for, because that kind decides who removes them from the chart.
 */
#include "trendviewer/TrendChartManager.h"

#include "platform/DelphiDateTime.h"
#include "trendcommon/DateRange.h"
#include "trendviewer/CounterListFile.h"
#include "trendviewer/TrendViewManager.h"
#include "ui/BusyCursor.h"
#include "ui/Chart.h"

#include <QLocale>

namespace {

bool IsKind(quint8 kinds, int kind) { return (kinds >> kind) & 1; }

// The line break keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would share
// one key. Folding the case makes the lookup ignore it.
QString NameKey(const QString& node, const QString& counter)
{
    return node.toCaseFolded() + QLatin1Char('\n') + counter.toCaseFolded();
}

} // namespace

QString WeekdayLabel(int bucket, int dayNames)
{
    // Buckets count from Sunday, Qt's days from Monday (1) to Sunday (7).
    const int qtDay = bucket == 0 ? 7 : bucket;
    if (dayNames == 1)
        return QLocale().dayName(qtDay, QLocale::ShortFormat);
    if (dayNames == 2)
        return QLocale().dayName(qtDay, QLocale::LongFormat);
    return QString::number(bucket);
}

// --- TTrendSeries

TTrendSeries::TTrendSeries(TTrendChartManager* manager, std::shared_ptr<IRemoteClient> client, const QString& node,
                           const QString& counter)
    : TTrendData(std::move(client), manager->TrendsBasePath()), manager_(manager)
{
    // The manager's settings are copied once here; later changes reach the trend through the
    // manager's setters.
    SetName = node;
    CounterName = counter;
    Step = manager->Step();
    Resolution = manager->Resolution();
    Start = manager->StartDate();
    End = manager->EndDate();
    // The base versions are called on purpose: this class's SetValueKinds would build series at
    // once, while AddTrend does that itself after it has entered the trend in byName_.
    TTrendData::SetValueKinds(vkAverage | vkMinimum | vkMaximum);
    TTrendData::SetAnalysisKind(manager->AnalysisKind());
}

// Reads manager_ for the chart, so a trend must not outlive its manager.
TTrendSeries::~TTrendSeries() { ReleaseSeries(); }

TChartSeries* TTrendSeries::Series(int kind) const
{
    return kind >= 0 && kind < ChartedKinds ? series_[size_t(kind)] : nullptr;
}

bool TTrendSeries::SeriesActive(int kind) const
{
    const TChartSeries* series = Series(kind);
    return series && series->Visible();
}

// Going to points over time sends the current kinds through SetValueKinds again, because that is
// where the set is cut down for this analysis kind.
void TTrendSeries::SetAnalysisKind(quint8 kind)
{
    TTrendData::SetAnalysisKind(kind);
    if (kind == taPoints)
        SetValueKinds(ValueKinds());
}

void TTrendSeries::SetValueKinds(quint8 kinds)
{
    // Points over time keep the four low bits, average to availability: 0x1F becomes 0x0F.
    if (AnalysisKind() == taPoints)
        kinds &= 0x0F;
    // An unchanged set ends here without touching the series, so code that needs them built has to
    // call BuildSeries itself.
    if (kinds == ValueKinds())
        return;
    TTrendData::SetValueKinds(kinds);
    BuildSeries();
}

// Can be called repeatedly: a series that exists only has its visibility brought in line, with a
// callback when that changes, and a missing one is created. Series are made for inactive kinds
// too, but hidden, so showing a kind later needs no new series.
void TTrendSeries::BuildSeries()
{
    for (int kind = 0; kind < ChartedKinds; ++kind) {
        const bool active = IsKind(ValueKinds(), kind);
        TChartSeries*& series = series_[size_t(kind)];
        if (series) {
            if (series->Visible() != active) {
                series->SetVisible(active);
                const auto& notify = active ? manager_->OnSeriesShown : manager_->OnSeriesHidden;
                if (notify)
                    notify(this, kind, series);
            }
            continue;
        }
        // In a comparison the trend merely borrows the manager's series, which is why
        // ReleaseSeries does not delete it from the chart.
        if (AnalysisKind() == taSummary)
            series = manager_->ComparisonSeries(kind);
        else
            series = manager_->CreateSeries(manager_->GetSeriesKey(this, kind));
        series->UpdateLook([](TSeriesLook& look) { look.MarksVisible = false; });
        // A shared series stays shown while any trend shows its kind.
        if (AnalysisKind() != taSummary || active)
            series->SetVisible(active);
        if (manager_->OnSeriesCreated)
            manager_->OnSeriesCreated(this, kind, series);
        // Asks the series rather than active: a shared series may be visible because of another
        // trend although this one does not show the kind.
        const auto& notify = series->Visible() ? manager_->OnSeriesShown : manager_->OnSeriesHidden;
        if (notify)
            notify(this, kind, series);
    }
}

// Decides by the trend's current analysis kind whether the series are its own, so it has to run
// before that kind is changed. The pointers are cleared in either case, which makes the next
// BuildSeries fetch or create them anew.
void TTrendSeries::ReleaseSeries()
{
    TChart* chart = manager_->Chart();
    for (TChartSeries*& series : series_) {
        if (series && AnalysisKind() != taSummary && chart) {
            // The series is looked up first because DeleteSeries takes an index; one that is no
            // longer on the chart is just forgotten.
            const int index = chart->IndexOfSeries(series);
            if (index >= 0)
                chart->DeleteSeries(index);
        }
        series = nullptr;
    }
}

// Shared comparison series are not emptied here, since they also hold the other trends' points;
// Refresh clears them once before it reloads all trends.
void TTrendSeries::Reload()
{
    if (AnalysisKind() != taSummary) {
        BuildSeries();
        for (TChartSeries* series : series_)
            if (series)
                series->Clear();
    }
    Load();
}

// Spreads one loaded row over the series of the three charted kinds. Hidden series are skipped and
// get no points, so a kind shown later needs a Reload to fill it.
void TTrendSeries::AddValue(qint32 average, qint32 minimum, double position, qint32 maximum, qint32 fifth)
{
    const QString label = manager_->PointLabel(this, position);
    const std::array<qint32, ChartedKinds> values = {average, minimum, maximum};
    for (int kind = 0; kind < ChartedKinds; ++kind) {
        TChartSeries* series = series_[size_t(kind)];
        if (!series || !series->Visible())
            continue;
        // The first point reserves room for the number of points the query names, so that a long
        // period does not grow the series step by step.
        if (series->Count() == 0 && AnalysisKind() == taPoints)
            series->Reserve(Query().Points());
        // A comparison has no time axis: the point goes to the next free place, so the first trend
        // lands at 0, the second at 1.
        const double x = AnalysisKind() == taSummary ? series->Count() : position;
        // NoValue becomes a null point that still carries its position and label, instead of being
        // drawn as a number.
        if (values[size_t(kind)] == NoValue)
            series->AddNullXY(x, label);
        else
            series->AddXY(x, values[size_t(kind)], label, series->Color());
    }
    // The base class gets the whole row, whichever kinds are visible.
    TTrendData::AddValue(average, minimum, position, maximum, fifth);
}

// --- TTrendChartManager

TTrendChartManager::TTrendChartManager(TChart* chart, std::shared_ptr<IRemoteClient> client,
                                       const QString& trendsBasePath)
    : chart_(chart), client_(std::move(client)), trendsBasePath_(trendsBasePath)
{
    resolution_ = trHour;
    step_ = 1;
    SetGraph(QString());
}

TTrendChartManager::~TTrendChartManager()
{
    // The trends go without callbacks: their owners may be gone already.
    OnTrendRemoved = nullptr;
    trends_.clear();
}

int TTrendChartManager::IndexOf(const TTrendSeries* trend) const
{
    for (size_t i = 0; i < trends_.size(); ++i)
        if (trends_[i].get() == trend)
            return int(i);
    return -1;
}

// A new trend is built, entered in the list, cut down to the wanted kinds and then loaded or
// queued. OnTrendAdded comes last, so a listener finds it in the list with its series; under
// deferred loading its points are still to come.
bool TTrendChartManager::AddTrend(const QString& node, const QString& counter, quint8 valueKinds)
{
    const QString key = NameKey(node, counter);
    // A known trend has its kinds replaced, not merged, and is not reloaded here.
    if (TTrendSeries* known = byName_.value(key)) {
        known->SetValueKinds(valueKinds);
        return false;
    }
    auto owned = std::make_unique<TTrendSeries>(this, client_, node, counter);
    TTrendSeries* trend = owned.get();
    byName_.insert(key, trend);
    // The constructor switched on all three charted kinds, so this creates three series. The
    // SetValueKinds below then hides the unwanted ones: with valueKinds 1, Minimum and Maximum
    // exist but are hidden and stay out of the legend.
    trend->BuildSeries();
    for (int kind = 0; kind < ChartedKinds; ++kind)
        if (TChartSeries* series = trend->Series(kind))
            series->UpdateLook([&](TSeriesLook& look) { look.ShowInLegend = IsKind(valueKinds, kind); });
    trends_.push_back(std::move(owned));
    trend->SetValueKinds(valueKinds);
    // Only the first trend names the left axis, and only when no title is set; OnAxisTitle may
    // change the text before it is applied.
    if (trends_.size() == 1 && chart_ && chart_->Look().LeftAxis.TitleCaption.isEmpty()) {
        QString title = counter;
        if (OnAxisTitle)
            OnAxisTitle(title);
        chart_->UpdateLook([&](TChartLook& look) { look.LeftAxis.TitleCaption = title; });
    }
    trend->BuildSeries();
    if (deferLoads_ > 0)
        unloaded_.push_back(trend);
    else
        trend->Reload();
    if (OnTrendAdded)
        OnTrendAdded(trend);
    return true;
}

// Calls nest: only the outermost one loads, and one without a matching begin does nothing.
void TTrendChartManager::EndDeferredLoads()
{
    if (deferLoads_ == 0 || --deferLoads_ > 0)
        return;
    // The list is taken over and emptied before the first load, so the member is already in its
    // idle state while the loads run.
    const std::vector<TTrendSeries*> waiting = std::move(unloaded_);
    unloaded_.clear();
    for (TTrendSeries* trend : waiting)
        trend->Reload();
}

// An index out of range is ignored. The callback runs while the trend is still complete and
// listed, so listeners can read its names and find its row.
void TTrendChartManager::DeleteTrend(int index)
{
    if (index < 0 || index >= TrendCount())
        return;
    TTrendSeries* trend = trends_[size_t(index)].get();
    if (OnTrendRemoved)
        OnTrendRemoved(trend);
    // The key is made from the trend's own names and both containers hold plain pointers to it, so
    // these entries have to go before the erase destroys it.
    byName_.remove(NameKey(trend->Node(), trend->Counter()));
    std::erase(unloaded_, trend);
    trends_.erase(trends_.begin() + index);
    // Without trends the title is emptied, which lets the next first trend set its own.
    if (trends_.empty() && chart_)
        chart_->UpdateLook([](TChartLook& look) { look.LeftAxis.TitleCaption.clear(); });
}

// A trend that is not in the list gives index -1, which DeleteTrend ignores.
void TTrendChartManager::RemoveTrend(TTrendSeries* trend) { DeleteTrend(IndexOf(trend)); }

void TTrendChartManager::Refresh()
{
    BusyCursor busy;
    if (chart_) {
        // Gives both axes back to automatic scaling, dropping any fixed range.
        chart_->UpdateLook([](TChartLook& look) {
            for (TChartAxis* axis : {&look.LeftAxis, &look.BottomAxis}) {
                axis->Visible = true;
                axis->Automatic = true;
                axis->AutomaticMinimum = true;
                axis->AutomaticMaximum = true;
                axis->Minimum = 0;
                axis->Maximum = 0;
            }
        });
    }
    // Comparison series are emptied once, before the loop: the trends then append to them in list
    // order, and without this a second refresh would add the same points again behind the old
    // ones.
    if (analysis_ == taSummary)
        for (TChartSeries* series : comparison_)
            if (series)
                series->Clear();
    // The loop below loads the waiting trends too; left in the list, they would be loaded a second
    // time by EndDeferredLoads.
    unloaded_.clear();
    for (const auto& trend : trends_)
        trend->Reload();
    if (OnRefreshed)
        OnRefreshed();
}

// The trends let go of their pointers first, then the shared series are deleted, so no trend is
// left pointing at a deleted series. Series stay missing until BuildSeries is called again.
void TTrendChartManager::ReleaseAllSeries()
{
    for (const auto& trend : trends_)
        trend->ReleaseSeries();
    for (TChartSeries*& series : comparison_) {
        if (series && chart_) {
            const int index = chart_->IndexOfSeries(series);
            if (index >= 0)
                chart_->DeleteSeries(index);
        }
        series = nullptr;
    }
}

// Entering or leaving a comparison swaps own series for shared ones or back. The release comes
// first, while the trends still have the old kind that tells whose series they are, and the
// rebuild comes after they have the new one. Between other kinds, such as 0 to 2, the series stay.
// No data is loaded here.
void TTrendChartManager::SetAnalysisKind(quint8 kind)
{
    const bool release = kind == taSummary || analysis_ == taSummary;
    if (release)
        ReleaseAllSeries();
    analysis_ = kind;
    SettingsChanged();
    for (const auto& trend : trends_)
        trend->SetAnalysisKind(kind);
    if (release)
        for (const auto& trend : trends_)
            trend->BuildSeries();
}

void TTrendChartManager::SetStartDate(const QDateTime& date)
{
    start_ = date;
    // Counts up the settings version, so PointLabel drops labels made for the old period.
    SettingsChanged();
    for (const auto& trend : trends_)
        trend->Start = date;
}

void TTrendChartManager::SetEndDate(const QDateTime& date)
{
    end_ = date;
    SettingsChanged();
    for (const auto& trend : trends_)
        trend->End = date;
}

void TTrendChartManager::SetResolution(TTrendResolution value)
{
    resolution_ = value;
    SettingsChanged();
    for (const auto& trend : trends_)
        trend->Resolution = value;
}

void TTrendChartManager::SetStep(int value)
{
    step_ = value;
    for (const auto& trend : trends_)
        trend->Step = value;
}

// The name is remembered even when no such detail exists, and setting the same name again does
// nothing.
void TTrendChartManager::SetDetail(const QString& name)
{
    if (name == detailName_)
        return;
    detailName_ = name;
    const TViewManager* views = views_.get();
    const TParamList* detail = views ? views->GetDetail(name) : nullptr;
    if (!detail)
        return;
    bool ok = false;
    const QString period = detail->GetValue(QStringLiteral("period"));
    // A missing, unreadable or out-of-range period falls back to 1, so the cast below gets a value
    // between trMinute and trMonth or that fallback.
    int resolution = period.isEmpty() ? 1 : period.toInt(&ok);
    if (!period.isEmpty() && (!ok || resolution < trMinute || resolution > trMonth))
        resolution = 1;
    SetResolution(TTrendResolution(resolution));
    const QString count = detail->GetValue(QStringLiteral("pcount"));
    const int step = count.toInt(&ok);
    // The step has to be positive: "15" gives 15, while "0", "abc" and an empty text give 1.
    SetStep(ok && step > 0 ? step : 1);
}

// Applies a view's analysis kind, detail, period and graph in that order, without loading. An
// unknown name is still remembered, but changes nothing else.
void TTrendChartManager::SetView(const QString& name)
{
    const TViewManager* views = views_.get();
    if (!views)
        return;
    viewName_ = name;
    const TParamList* view = views->GetView(name);
    if (!view)
        return;
    const QString analyze = view->GetValue(QStringLiteral("analyze"));
    // An empty or unknown "analyze" means points over time.
    quint8 kind = taPoints;
    if (analyze.compare(QLatin1String("distribution.hours"), Qt::CaseInsensitive) == 0)
        kind = taByHour;
    else if (analyze.compare(QLatin1String("distribution.weekdays"), Qt::CaseInsensitive) == 0)
        kind = taByWeekday;
    else if (analyze.compare(QLatin1String("distribution.days"), Qt::CaseInsensitive) == 0)
        kind = taByDayOfMonth;
    else if (analyze.compare(QLatin1String("comparition"), Qt::CaseInsensitive) == 0)
        kind = taSummary;
    SetAnalysisKind(kind);
    SetDetail(view->GetValue(QStringLiteral("detail")));
    bool ok = false;
    int range = view->GetValue(QStringLiteral("range")).toInt(&ok);
    if (!ok)
        range = 1;
    const QDate today = QDate::currentDate();
    // 2 is the current week, 3 the month, 4 the calendar year; other numbers, or none, mean today.
    // The week ends at addDays(6) because its first day counts as well: a start on the 10th ends
    // on the 16th.
    switch (range) {
    case 2: {
        const QDate monday = StartOfWeek(today);
        SetStartDate(StartOfDay(monday));
        SetEndDate(EndOfDay(monday.addDays(6)));
        break;
    }
    case 3:
        SetStartDate(StartOfDay(StartOfMonth(today)));
        SetEndDate(EndOfDay(EndOfMonth(today)));
        break;
    case 4:
        SetStartDate(StartOfDay(QDate(today.year(), 1, 1)));
        SetEndDate(EndOfDay(QDate(today.year(), 12, 31)));
        break;
    default:
        SetStartDate(StartOfDay(today));
        SetEndDate(EndOfDay(today));
    }
    SetGraph(view->GetValue(QStringLiteral("graph")));
}

// Returns the first entry whose name matches, ignoring case. The found flag tells a parameter that
// is present but empty from one that is absent.
QString TTrendChartManager::GraphParam(const QString& name, bool* found) const
{
    for (const auto& [key, value] : graphParams_) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return value;
        }
    }
    if (found)
        *found = false;
    return {};
}

// Lower-cased, so that CreateSeries and SetGraph can compare exactly: "Bar" in the configuration
// is "bar" here.
QString TTrendChartManager::GraphType() const
{
    const QString type = hasGraphParams_ ? GraphParam(QStringLiteral("type")) : QString();
    return type.isEmpty() ? QStringLiteral("line") : type.toLower();
}

void TTrendChartManager::SetGraph(const QString& name)
{
    const QString graph = name.isEmpty() ? QStringLiteral("line") : name;
    // The same graph is skipped once its parameters are known or when there is no configuration to
    // read them from. So "line", set before a configuration arrived, is still looked up when it is
    // set again afterwards.
    if (graph.compare(graphName_, Qt::CaseInsensitive) == 0 && (hasGraphParams_ || !views_))
        return;
    graphName_ = graph;
    graphParams_.clear();
    hasGraphParams_ = false;
    if (const TViewManager* views = views_.get()) {
        if (const TParamList* params = views->GetGraphStyle(graph)) {
            hasGraphParams_ = true;
            for (int i = 0; i < params->Count(); ++i)
                graphParams_.emplace_back(params->GetName(i), params->GetValueAt(i));
        }
    }
    // A pie has no axes, so its axes and walls are hidden; any other type brings them back.
    const bool axes = GraphType() != QLatin1String("pie");
    if (chart_) {
        chart_->UpdateLook([&](TChartLook& look) {
            look.LeftAxis.Visible = axes;
            look.BottomAxis.Visible = axes;
            look.BackWall.Pen.Visible = axes;
            look.LeftWall.Visible = axes;
            look.BottomWall.Visible = axes;
        });
        const QString multibar = GraphParam(QStringLiteral("multibar"));
        if (!multibar.isEmpty())
            chart_->SetProperty(QStringLiteral("MultiBar"), multibar);
    }
    // The type of a series is chosen when it is created, so a new graph needs new series. They
    // start empty and are filled by the next load.
    ReleaseAllSeries();
    for (const auto& trend : trends_)
        trend->BuildSeries();
}

void TTrendChartManager::ApplyGraphParam(TChartSeries* series, const QString& param, const QString& property) const
{
    bool found = false;
    const QString text = GraphParam(param, &found);
    if (found)
        series->SetProperty(property, text); // a text that does not fit is skipped
}

// Needs a chart. The series gets its defaults by graph type, then the graph's parameters, then its
// title, which OnSeriesGetTitle may change. A type that is not listed is drawn as a line.
TChartSeries* TTrendChartManager::CreateSeries(const QString& key)
{
    const QString type = GraphType();
    TChartSeries* series = nullptr;
    if (type == QLatin1String("pie")) {
        series = chart_->AddSeries(TSeriesKind::skPie);
        series->UpdateLook([](TSeriesLook& look) { look.MarksStyle = TMarksStyle::smsLabel; });
    } else if (type == QLatin1String("bar")) {
        series = chart_->AddSeries(TSeriesKind::skBar);
        series->UpdateLook([](TSeriesLook& look) { look.BarWidthPercent = 90; });
        ApplyGraphParam(series, QStringLiteral("style"), QStringLiteral("BarStyle"));
        ApplyGraphParam(series, QStringLiteral("line.style"), QStringLiteral("Pen.Style"));
        ApplyGraphParam(series, QStringLiteral("line.color"), QStringLiteral("Pen.Color"));
        ApplyGraphParam(series, QStringLiteral("line.width"), QStringLiteral("Pen.Width"));
    } else if (type == QLatin1String("area")) {
        series = chart_->AddSeries(TSeriesKind::skArea);
        series->UpdateLook([](TSeriesLook& look) {
            look.PointerSize = 2;
            look.Pen.Style = TChartPenStyle::psSolid;
            look.Pen.Width = 1;
        });
        // The parameters come after the defaults, so a configured pen wins over the solid one of
        // width 1.
        ApplyGraphParam(series, QStringLiteral("line.style"), QStringLiteral("Pen.Style"));
        ApplyGraphParam(series, QStringLiteral("line.color"), QStringLiteral("Pen.Color"));
        ApplyGraphParam(series, QStringLiteral("line.width"), QStringLiteral("Pen.Width"));
    } else if (type == QLatin1String("histogram")) {
        // Bars that fill their whole category, without outlines.
        series = chart_->AddSeries(TSeriesKind::skBar);
        series->UpdateLook([](TSeriesLook& look) {
            look.BarWidthPercent = 100;
            look.Pen.Visible = false;
            look.Pen.Width = 1;
        });
    } else {
        series = chart_->AddSeries(TSeriesKind::skLine);
        series->UpdateLook([](TSeriesLook& look) {
            look.PointerVisible = true;
            look.PointerSize = 2;
            look.Pen.Style = TChartPenStyle::psSolid;
            look.Pen.Width = 1;
            look.Pen.Visible = true;
        });
        ApplyGraphParam(series, QStringLiteral("line.style"), QStringLiteral("Pen.Style"));
        ApplyGraphParam(series, QStringLiteral("line.color"), QStringLiteral("Pen.Color"));
        ApplyGraphParam(series, QStringLiteral("line.width"), QStringLiteral("Pen.Width"));
    }
    QString title = key;
    if (OnSeriesGetTitle)
        OnSeriesGetTitle(title);
    series->SetTitle(title);
    series->UpdateLook([&](TSeriesLook& look) { look.MarksVisible = type == QLatin1String("pie"); });
    return series;
}

TChartSeries* TTrendChartManager::ComparisonSeries(int kind)
{
    // A reference to the slot, so that the new series is stored for the trends that ask next.
    TChartSeries*& series = comparison_[size_t(kind)];
    if (!series) {
        series = CreateSeries(KindShortName(kind));
        // Each point belongs to a different trend here, so the points are coloured one by one.
        series->UpdateLook([](TSeriesLook& look) { look.ColorEachPoint = true; });
    }
    return series;
}

QString TTrendChartManager::GetSeriesKey(const TTrendSeries* trend, int kind) const
{
    QString key;
    // The callback's key counts only if it returns true; otherwise the default is built.
    if (OnSeriesGetKey && OnSeriesGetKey(trend, kind, key))
        return key;
    QString counter = trend->Counter();
    counter.replace(QLatin1Char('|'), QLatin1Char('\\'));
    return trend->Node() + QLatin1Char('\\') + counter + QLatin1Char('\\') + KindShortName(kind);
}

void TTrendChartManager::RetitleSeries()
{
    for (const auto& trend : trends_) {
        for (int kind = 0; kind < ChartedKinds; ++kind) {
            TChartSeries* series = trend->Series(kind);
            // Comparison series are shared and titled by their kind, so a single trend's key would
            // not fit them.
            if (!series || analysis_ == taSummary)
                continue;
            QString title = GetSeriesKey(trend.get(), kind);
            if (OnSeriesGetTitle)
                OnSeriesGetTitle(title);
            series->SetTitle(title);
        }
    }
}

// The order is cache, default text by analysis kind, OnAxisLabel, cache again. A comparison is
// left out of the cache because its label is the trend's node, not a function of x.
QString TTrendChartManager::PointLabel(const TTrendSeries* trend, double x) const
{
    const bool cached = analysis_ != taSummary;
    if (cached) {
        // DayNames is a public field that changes without counting up the version, so it is
        // compared separately.
        if (labelsVersion_ != settingsVersion_ || labelsDayNames_ != DayNames) {
            labels_.clear();
            labelsVersion_ = settingsVersion_;
            labelsDayNames_ = DayNames;
        }
        const auto found = labels_.constFind(x);
        if (found != labels_.cend())
            return *found;
    }
    QString label;
    switch (analysis_) {
    case taPoints:
        label = platform::fromDelphiDateTime(x).toString(QStringLiteral("h:mm"));
        break;
    case taSummary:
        label = trend->Node();
        break;
    case taByHour:
    case taByDayOfMonth:
        // The position is a double, so it is rounded rather than cut: 12.9999 is labelled "13".
        label = QString::number(qRound(x));
        break;
    case taByWeekday:
        label = WeekdayLabel(qRound(x), DayNames);
        break;
    default:
        break;
    }
    if (OnAxisLabel)
        OnAxisLabel(trend, x, label);
    // Stored after the callback, so the cached text includes its changes and it is not asked again
    // for this position.
    if (cached)
        labels_.insert(x, label);
    return label;
}
