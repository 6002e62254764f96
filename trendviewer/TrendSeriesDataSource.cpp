/*
 * Table model of the trend list, with one row per trend and a check and a colour column for each
 * value kind. Rows are not made by the editing methods: they ask the manager to add or remove a
 * trend, and the callbacks installed in the constructor then change the rows. Colours live in the
 * rows, so they outlast the chart series and are put on again when series are recreated. Changes
 * in bulk go between BeginRowsUpdate and EndRowsUpdate, which turn them into a single model reset.
 */
#include "trendviewer/TrendSeriesDataSource.h"

#include "counters/CounterPath.h"
#include "trendviewer/TrendbookFrame.h"
#include "ui/Chart.h"
#include "ui/OfficeColorScheme.h"

#include <QColor>

// The kinds take two columns each, in the order Minimum, Average, Maximum, Availability: column 5
// gives kind 2. Node, Counter and anything out of range give -1, so check the column before using
// the result as a shift or an index.
int TrendListColumnKind(int column)
{
    static const int kinds[] = {1, 1, 0, 0, 2, 2, 3, 3};
    return column >= 0 && column < tlcNode ? kinds[column] : -1;
}

bool IsTrendListCheckColumn(int column) { return column >= 0 && column < tlcNode && column % 2 == 0; }
bool IsTrendListColorColumn(int column) { return column >= 0 && column < tlcNode && column % 2 == 1; }

TColor DefaultKindColor(int kind)
{
    switch (kind) {
    case 0:
        return QColorToColor(OfficeColors().highlight);
    case 1:
        return TColor(0xFF0000);
    case 2:
        return TColor(0x008000);
    default:
        return TColor(0x00FFFF);
    }
}

QString TTrendSeriesDataSource::CounterText(const QString& counter) { return FormatCounterPath(counter, true); }

TTrendSeriesDataSource::TTrendSeriesDataSource(TTrendbookFrame* frame, QObject* parent)
    : QAbstractTableModel(parent), frame_(frame)
{
    frame_->OnTrendAdded = [this](TTrendSeries* trend) { TrendAdded(trend); };
    frame_->OnTrendRemoved = [this](TTrendSeries* trend) { TrendRemoved(trend); };
    frame_->OnSeriesCreated = [this](TTrendSeries* trend, int kind, TChartSeries* series) {
        SeriesCreated(trend, kind, series);
    };
    if (TTrendChartManager* manager = frame_->Manager()) {
        manager->OnSeriesGetKey = [this](const TTrendSeries* trend, int kind, QString& key) {
            const QString counter = CounterText(trend->Counter());
            // Without minimum and maximum the kind would add nothing to tell series apart, so the
            // key ends with the counter.
            key = showMinMax_ ? QStringLiteral("%1\\%2\\%3").arg(trend->Node(), counter, KindShortName(kind))
                              : QStringLiteral("%1\\%2").arg(trend->Node(), counter);
            return true;
        };
    }
}

TTrendSeriesDataSource::~TTrendSeriesDataSource()
{
    // The callbacks capture this, so they have to be taken off before the model goes; the frame
    // must therefore outlive it.
    frame_->OnTrendAdded = nullptr;
    frame_->OnTrendRemoved = nullptr;
    frame_->OnSeriesCreated = nullptr;
    if (TTrendChartManager* manager = frame_->Manager())
        manager->OnSeriesGetKey = nullptr;
}

int TTrendSeriesDataSource::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TTrendSeriesDataSource::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TrendListColumnCount;
}

// Gives -1 for a trend without a row, which is also the case while a new trend's first series are
// being built.
int TTrendSeriesDataSource::RowOf(const TTrendSeries* trend) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].trend == trend)
            return int(i);
    return -1;
}

QVariant TTrendSeriesDataSource::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TCounterSeries& row = rows_[size_t(index.row())];
    const int column = index.column();
    const int kind = TrendListColumnKind(column);
    if (IsTrendListCheckColumn(column)) {
        if (role == Qt::CheckStateRole)
            return ((row.trend->ValueKinds() >> kind) & 1) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (IsTrendListColorColumn(column)) {
        if (role == Qt::BackgroundRole || role == Qt::DecorationRole)
            return ColorToQColor(row.colors[size_t(kind)]);
        // Editors get the raw TColor as a number; setData takes that form back as well as a
        // QColor.
        if (role == Qt::EditRole)
            return int(row.colors[size_t(kind)]);
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return column == tlcNode ? row.trend->Node() : row.counterText;
}

bool TTrendSeriesDataSource::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    const int kind = TrendListColumnKind(index.column());
    if (IsTrendListCheckColumn(index.column()) && role == Qt::CheckStateRole) {
        SetKindShown(index.row(), kind, value.toInt() == Qt::Checked);
        return true;
    }
    if (IsTrendListColorColumn(index.column()) && role == Qt::EditRole) {
        SetColor(index.row(), kind, value.canConvert<QColor>() && value.typeId() == QMetaType::QColor
                                        ? QColorToColor(value.value<QColor>())
                                        : TColor(value.toInt()));
        return true;
    }
    return false;
}

Qt::ItemFlags TTrendSeriesDataSource::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (IsTrendListCheckColumn(index.column()))
        flags |= Qt::ItemIsUserCheckable;
    if (IsTrendListColorColumn(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TTrendSeriesDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case tlcMinColor:
        return QStringLiteral("Minimum");
    case tlcAvgColor:
        return showMinMax_ ? QStringLiteral("Average") : QStringLiteral("Color");
    case tlcMaxColor:
        return QStringLiteral("Maximum");
    case tlcAvlColor:
        return QStringLiteral("Available");
    case tlcNode:
        return QStringLiteral("Node");
    case tlcCounter:
        return QStringLiteral("Counter");
    default:
        return QString();
    }
}

// Works on one bit and leaves the others: kinds 1 with kind 2 shown become 1 | 4 = 5, and hiding
// it again gives 5 & ~4 = 1.
void TTrendSeriesDataSource::SetKindShown(int row, int kind, bool shown)
{
    TTrendSeries* trend = rows_.at(size_t(row)).trend;
    const quint8 bit = quint8(1u << kind);
    trend->SetValueKinds(shown ? quint8(trend->ValueKinds() | bit) : quint8(trend->ValueKinds() & ~bit));
    // Hidden series receive no points while loading, so a kind just shown has to be loaded to have
    // something to draw.
    trend->Reload();
    frame_->FillTable();
    Q_EMIT dataChanged(index(row, 0), index(row, TrendListColumnCount - 1));
}

void TTrendSeriesDataSource::SetColor(int row, int kind, TColor color)
{
    TCounterSeries& r = rows_.at(size_t(row));
    // Kept in the row even if there is no series to paint: Availability has none on the chart, and
    // a series created later takes its colour from here.
    r.colors[size_t(kind)] = color;
    if (TChartSeries* series = r.trend->Series(kind))
        series->SetColor(color);
    Q_EMIT dataChanged(index(row, 0), index(row, TrendListColumnCount - 1));
}

void TTrendSeriesDataSource::TrendAdded(TTrendSeries* trend)
{
    TCounterSeries row;
    row.trend = trend;
    // The Average keeps the colour the chart gave its series (one per trend);
    // Minimum, Maximum and Availability always start with their kind's colour.
    for (int kind = 0; kind < TrendKindCount; ++kind) {
        TChartSeries* series = trend->Series(kind);
        // The very first trend starts with the default colour for its Average too; from the second
        // on the chart's colour is taken over.
        const bool ownColor = kind > 0 || rows_.empty() || !series;
        row.colors[size_t(kind)] = ownColor ? DefaultKindColor(kind) : series->Color();
        if (series && ownColor)
            series->SetColor(row.colors[size_t(kind)]);
    }
    row.counterText = CounterText(trend->Counter());
    // Trends are counted per node and per counter text, ignoring case, so UpdateTitles can tell at
    // once whether all rows share one.
    ++nodes_[trend->Node().toCaseFolded()];
    ++counters_[row.counterText.toCaseFolded()];
    // During a bulk update the surrounding reset already announces the change, and an insert must
    // not be announced inside it.
    if (rowsUpdates_ == 0)
        beginInsertRows({}, rowCount(), rowCount());
    rows_.push_back(row);
    if (rowsUpdates_ == 0) {
        endInsertRows();
        UpdateTitles();
    }
}

void TTrendSeriesDataSource::TrendRemoved(TTrendSeries* trend)
{
    const int row = RowOf(trend);
    if (row < 0)
        return;
    // A count that reaches zero is removed, because UpdateTitles goes by the number of keys: two
    // trends of one node go from 2 to 1 and keep the key, the last one drops it.
    const auto forget = [](QHash<QString, int>& counts, const QString& key) {
        if (--counts[key] <= 0)
            counts.remove(key);
    };
    // The keys are read from the trend and its row, so this has to happen before the row is
    // erased.
    forget(nodes_, trend->Node().toCaseFolded());
    forget(counters_, rows_[size_t(row)].counterText.toCaseFolded());
    if (rowsUpdates_ == 0)
        beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    if (rowsUpdates_ == 0) {
        endRemoveRows();
        UpdateTitles();
    }
}

// Calls nest; only the first begins the reset, and only the matching last end finishes it and sets
// the titles.
void TTrendSeriesDataSource::BeginRowsUpdate()
{
    if (rowsUpdates_++ == 0)
        beginResetModel();
}

void TTrendSeriesDataSource::EndRowsUpdate()
{
    if (rowsUpdates_ <= 0 || --rowsUpdates_ > 0)
        return;
    endResetModel();
    UpdateTitles();
}

// Gives a recreated series, after a change of graph for instance, the colour its row remembers. A
// trend that has no row yet is passed over; TrendAdded colours its series.
void TTrendSeriesDataSource::SeriesCreated(TTrendSeries* trend, int kind, TChartSeries* series)
{
    const int row = RowOf(trend);
    if (row >= 0)
        series->SetColor(rows_[size_t(row)].colors[size_t(kind)]);
}

// The chart is titled with the node and the left axis with the counter, each only when all rows
// share it; otherwise that text is emptied. As case is ignored, the first row's spelling is shown.
void TTrendSeriesDataSource::UpdateTitles()
{
    QString node, counter;
    if (!rows_.empty()) {
        if (nodes_.size() == 1)
            node = rows_.front().trend->Node();
        if (counters_.size() == 1)
            counter = rows_.front().counterText;
    }
    if (TChart* chart = frame_->Manager() ? frame_->Manager()->Chart() : nullptr) {
        chart->UpdateLook([&](TChartLook& look) {
            look.Title.Text = node.isEmpty() ? QStringList() : QStringList{node};
            look.LeftAxis.TitleCaption = counter;
        });
    }
}

// Does not touch the rows itself: the row goes when the manager reports the removal and
// TrendRemoved runs.
void TTrendSeriesDataSource::DeleteRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    if (TTrendChartManager* manager = frame_->Manager())
        manager->RemoveTrend(rows_[size_t(row)].trend);
}

void TTrendSeriesDataSource::RemoveAllTrends()
{
    // The guards end in reverse order, so the model reset is finished before the table update
    // ends.
    const TTableUpdate oneFill(*frame_);
    const TTrendRowsUpdate oneReset(*this);
    // Runs from the last row to the first, so that a removal does not shift the rows still to be
    // visited.
    for (int row = rowCount() - 1; row >= 0; --row)
        DeleteRow(row);
}

void TTrendSeriesDataSource::SetShowMinMax(bool on)
{
    if (on == showMinMax_)
        return;
    showMinMax_ = on;
    if (!on) {
        // Switching off reduces the trends to the Average, whatever was checked before; switching
        // on leaves the kinds as they are.
        for (const TCounterSeries& row : rows_) {
            row.trend->SetValueKinds(vkAverage);
            row.trend->Reload();
        }
        frame_->FillTable();
    }
    // The Average's colour column is headed "Average" or "Color" depending on this setting.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, TrendListColumnCount - 1);
    if (!rows_.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, TrendListColumnCount - 1));
}

// Kinds that are not shown are saved as well, with their flag off, so that their colours survive
// saving and loading.
TCounterList TTrendSeriesDataSource::SaveToCounterList(int rangeKind, const QDateTime& start) const
{
    TCounterList list;
    list.rangeType = RangeTypeName(rangeKind);
    list.value = PeriodValueText(start);
    list.showMinMax = showMinMax_;
    for (const TCounterSeries& row : rows_) {
        TCounterListEntry entry;
        entry.counter = row.trend->Counter();
        entry.server = row.trend->Node();
        for (int kind = 0; kind < TrendKindCount; ++kind)
            entry.functions.push_back({FunctionName(kind), bool((row.trend->ValueKinds() >> kind) & 1),
                                       row.colors[size_t(kind)]});
        list.counters.push_back(std::move(entry));
    }
    return list;
}

void TTrendSeriesDataSource::LoadFromCounterList(const TCounterList& list)
{
    TTrendChartManager* manager = frame_->Manager();
    if (!manager)
        return;
    // RemoveAllTrends opens its own row update inside this one; as they nest, views see one reset
    // for clearing and filling together.
    const TTableUpdate oneFill(*frame_);
    const TTrendRowsUpdate oneReset(*this);
    RemoveAllTrends();
    // Set directly and before the trends are added, because the key callback reads it when their
    // series are named.
    showMinMax_ = list.showMinMax;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, TrendListColumnCount - 1);
    for (const TCounterListEntry& entry : list.counters) {
        // Collects the enabled functions as bits: Average and Maximum give 1 | 4 = 5. Names that
        // FunctionKind does not know are skipped.
        quint8 kinds = 0;
        for (const TCounterListFunction& function : entry.functions) {
            const int kind = FunctionKind(function.name);
            if (kind >= 0 && function.enabled)
                kinds |= quint8(1u << kind);
        }
        // A new trend is the last row; a repeated one is looked for.
        int row = manager->AddTrend(entry.server, entry.counter, kinds) ? rowCount() - 1 : -1;
        for (int i = 0; row < 0 && i < rowCount(); ++i) {
            const TTrendSeries* trend = rows_[size_t(i)].trend;
            if (trend->Node().compare(entry.server, Qt::CaseInsensitive) == 0
                && trend->Counter().compare(entry.counter, Qt::CaseInsensitive) == 0)
                row = i;
        }
        if (row < 0)
            continue;
        // Colours are set once the row exists, and for disabled functions too, so a kind switched
        // on later has its saved colour.
        for (const TCounterListFunction& function : entry.functions) {
            const int kind = FunctionKind(function.name);
            if (kind >= 0)
                SetColor(row, kind, function.color);
        }
    }
}
