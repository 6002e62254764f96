/*
 * Shows the trends of one chart manager as a chart and as a table of values, on two pages of a
 * stack. The manager's callbacks drive the table: added trends and shown series bring columns,
 * removed and hidden ones take them away, and a refresh fills the rows anew from the points of the
 * chart series. The fields list mirrors the table's value columns, field i being table column i +
 * 1, so both must change together. Table updates nest by a count, and the outermost end does any
 * fill that is due, closes the model's reset and fits the column widths.
 */
#include "trendviewer/TrendbookFrame.h"

#include "platform/DelphiDateTime.h"
#include "trendcommon/ui/ExChart.h"
#include "trendcommon/ui/TrendChartStyle.h"
#include "trendviewer/CounterListFile.h"
#include "trendviewer/TimeCompare.h"
#include "trendviewer/TrendValueTable.h"
#include "ui/GridView.h"
#include "ui/StyleRegistry.h"

#include <QHeaderView>
#include <QStyle>
#include <QLocale>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// SetChartStyle numbers these from 1, so 1 is "Chart.Default" and 6 is "Chart.Dark3DP"; its range
// check must follow the length of this list.
const char* const StyleNames[] = {"Chart.Default", "Chart.Dark",     "Chart.Light",
                                  "Chart.Light3D", "Chart.Light3DP", "Chart.Dark3DP"};
const QString DateFormat = QStringLiteral("dd-MM-yyyy");

// Periods up to a day show their points' times alone.
bool LongerThanADay(const TTrendChartManager* manager)
{
    // The comparison is strict, so the range set on attaching, midnight to 23:59:59.999 or
    // 86,399,999 ms on a 24-hour day, does not count as longer. An invalid date gives false.
    return manager->StartDate().isValid() && manager->EndDate().isValid()
           && manager->StartDate().msecsTo(manager->EndDate()) > 24LL * 3600 * 1000;
}

} // namespace

TTrendbookFrame::TTrendbookFrame(QWidget* parent)
    : QWidget(parent), pages_(new QStackedWidget(this)), chart_(new TExChart), grid_(new TGridView),
      table_(new TTrendValueTable(this)), ownSettings_(std::make_unique<TTrendChartStyle>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    // The order fixes the page numbers ViewPage and SetViewPage use: 0 for the chart, 1 for the
    // grid. The stack also becomes the parent of both widgets, which were created without one.
    pages_->addWidget(chart_);
    pages_->addWidget(grid_);
    chart_->setObjectName(QStringLiteral("Chart"));
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->SetSourceModel(table_);
    // Times are held as text, and plain text order would put "10:00" before "9:00", so the time
    // column gets its own comparison.
    grid_->GroupModel()->SetColumnComparator(0, [](const QVariant& a, const QVariant& b) {
        return CompareTrendTimes(a.toString(), b.toString());
    });
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setTextElideMode(Qt::ElideRight);
    ApplyDesignedLook();
    // Read after the designed look is in place, since SetChartStyle puts these settings back
    // before it applies a style.
    ownSettings_->ReadFromChart(*chart_);
    chart_->SetSeriesHints(true);
}

TTrendbookFrame::~TTrendbookFrame()
{
    // reset stores null in manager_ before it destroys the manager, so a callback running
    // meanwhile must expect null; FillRows, UpdateLabelSteps and AxisLabel test for it.
    manager_.reset(); // its trends take their series off the chart first
}

void TTrendbookFrame::ApplyDesignedLook()
{
    // Resolved to plain RGB once, because the background and both ends of the gradient are
    // lightened from it by different amounts.
    const TColor face = ColorToRGB(clBtnFace);
    chart_->UpdateLook([&](TChartLook& look) {
        look.Legend.Visible = false;
        look.Title.Visible = false;
        look.Title.Alignment = TTitleAlignment::taLeftJustify;
        look.MarginTop = 10;
        look.MarginLeft = 5;
        look.MarginRight = 15;
        look.MarginBottom = 10;
        for (TChartAxis* axis : {&look.LeftAxis, &look.BottomAxis}) {
            axis->Grid.Style = TChartPenStyle::psSolid;
            axis->Grid.Color = RGB(0xC8, 0xC8, 0xC8);
        }
        look.LeftAxis.Increment = 1;
        look.View3D = false;
        look.Chart3DPercent = 5;
        look.Color = LightenColor(face, 55);
        look.Gradient.Visible = true;
        look.Gradient.StartColor = LightenColor(face, 20);
        look.Gradient.EndColor = LightenColor(face, 70);
        look.BackWall.Color = BlendColors(clBlack, clWhite, 15);
        look.BackWall.Visible = true;
        look.BackWall.Transparent = false;
        look.LeftAxis.TitleCaption.clear();
    });
}

// Starts the new manager on today's points. The callbacks are set only after the dates and the
// analysis kind, so none of them runs for these settings, and the label steps have to be set by
// hand at the end.
void TTrendbookFrame::AttachTrendDatabase(std::shared_ptr<IRemoteClient> client, const QString& trendsBasePath)
{
    manager_ = std::make_unique<TTrendChartManager>(chart_, std::move(client), trendsBasePath);
    TTrendChartManager* m = manager_.get();
    m->DayNames = 1;
    const QDate today = QDate::currentDate();
    m->SetStartDate(today.startOfDay());
    m->SetEndDate(QDateTime(today, QTime(23, 59, 59, 999)));
    m->SetAnalysisKind(taPoints);
    m->OnRefreshed = [this] {
        UpdateLabelSteps();
        FillTable();
    };
    // Makes columns for the series already active, which OnSeriesShown passes over while the trend
    // is not yet in the manager. The outer callback runs once the columns exist, and the fill
    // comes last.
    m->OnTrendAdded = [this](TTrendSeries* trend) {
        for (int kind = 0; kind < ChartedKinds; ++kind)
            if (trend->SeriesActive(kind))
                AddColumn(SeriesFieldName(trend, kind), trend->Series(kind)->Title(), kind);
        if (OnTrendAdded)
            OnTrendAdded(trend);
        FillTable();
    };
    // The reverse of adding: the outer callback still finds the trend's columns, which go
    // afterwards. Kinds without a column are passed over by RemoveColumn.
    m->OnTrendRemoved = [this](TTrendSeries* trend) {
        if (OnTrendRemoved)
            OnTrendRemoved(trend);
        for (int kind = 0; kind < ChartedKinds; ++kind)
            RemoveColumn(SeriesFieldName(trend, kind));
        FillTable();
    };
    m->OnSeriesCreated = [this](TTrendSeries* trend, int kind, TChartSeries* series) {
        if (OnSeriesCreated)
            OnSeriesCreated(trend, kind, series);
    };
    // Only for trends the manager already lists; for one still being added, OnTrendAdded makes the
    // columns. The new column has no values until the next fill.
    m->OnSeriesShown = [this](TTrendSeries* trend, int kind, TChartSeries* series) {
        if (manager_ && manager_->IndexOf(trend) >= 0)
            AddColumn(SeriesFieldName(trend, kind), series->Title(), kind);
    };
    m->OnSeriesHidden = [this](TTrendSeries* trend, int kind, TChartSeries*) {
        RemoveColumn(SeriesFieldName(trend, kind));
    };
    m->OnAxisLabel = [this](const TTrendSeries*, double x, QString& label) { label = AxisLabel(x); };
    UpdateLabelSteps();
}

void TTrendbookFrame::UpdateLabelSteps()
{
    // Times step by whole minutes, hours or days of the resolution; the
    // chart picks round numbers of them for its labels.
    double unit = 0;
    // The axis counts in days, so a minute is 1/1440 and an hour 1/24. Other analysis kinds have
    // no time axis and keep 0.
    if (manager_ && manager_->AnalysisKind() == taPoints)
        unit = manager_->Resolution() == trMinute ? 1.0 / 1440 : manager_->Resolution() == trHour ? 1.0 / 24 : 1.0;
    chart_->UpdateLook([unit](TChartLook& look) { look.BottomAxis.Increment = unit; });
}

// Turns an axis position into text according to the analysis kind: a moment in time for points, a
// rounded whole number for hours and days of the month, a name for weekdays. Without a manager, or
// for another kind, the label is empty.
QString TTrendbookFrame::AxisLabel(double x) const
{
    if (!manager_)
        return {};
    switch (manager_->AnalysisKind()) {
    case taPoints: {
        const QDateTime time = platform::fromDelphiDateTime(x);
        QString label;
        switch (manager_->Resolution()) {
        case trMinute:
            label = time.toString(QStringLiteral("h:mm"));
            break;
        case trHour:
            // The hour stands alone without minutes, so 7 in the morning of 5 March 2024 reads
            // "05-03-2024 7".
            label = time.toString(DateFormat) + QStringLiteral(" ") + QString::number(time.time().hour());
            break;
        default:
            label = time.toString(DateFormat);
        }
        // Points of several days carry their day on a second line.
        if (manager_->Resolution() == trMinute && LongerThanADay(manager_.get()))
            label += QLatin1Char('\n') + time.toString(DateFormat);
        return label;
    }
    case taByHour:
    case taByDayOfMonth:
        return QString::number(qRound(x));
    case taByWeekday:
        return WeekdayLabel(qRound(x), 1);
    default:
        return {};
    }
}

// In a comparison the point number alone selects the trend and the series is only tested for null.
// Otherwise the series is sought by its address among those of the trends, and the point is
// ignored. A point out of range or an unknown series gives null.
TTrendSeries* TTrendbookFrame::TrendOfSeries(const TChartSeries* series, int point) const
{
    if (!manager_ || !series)
        return nullptr;
    // A comparison has one point per trend, in the trends' order.
    if (manager_->AnalysisKind() == taSummary)
        return point >= 0 && point < manager_->TrendCount() ? manager_->GetTrend(point) : nullptr;
    for (int t = 0; t < manager_->TrendCount(); ++t)
        for (int kind = 0; kind < ChartedKinds; ++kind)
            if (manager_->GetTrend(t)->Series(kind) == series)
                return manager_->GetTrend(t);
    return nullptr;
}

// Builds the key that links a trend's series to its column, so adding, removing and filling must
// all use it. Characters other than ASCII letters, digits and the underscore become underscores
// one for one: node "PC-1" with counter "\CPU" begins the name "PC_1_CPU".
QString TTrendbookFrame::SeriesFieldName(const TTrendSeries* trend, int kind)
{
    QString name = trend->Node() + trend->Counter() + KindShortName(kind);
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
        if (!plain)
            c = QLatin1Char('_');
    }
    return name;
}

int TTrendbookFrame::FieldIndex(const QString& name) const
{
    // From the end: trends are mostly removed last first.
    if (!fieldNames_.contains(name))
        return -1;
    // The set test above spares this walk for names that have no column, which is common because
    // OnTrendRemoved asks for each charted kind, shown or not.
    for (size_t i = fields_.size(); i-- > 0;)
        if (fields_[i].name == name)
            return int(i);
    return -1;
}

// A field name that already has a column is ignored, so the callbacks may report the same series
// twice.
void TTrendbookFrame::AddColumn(const QString& fieldName, const QString& title, int kind)
{
    if (fieldNames_.contains(fieldName))
        return;
    Field field{fieldName, title, kind, title};
    // The band is the title without its kind name and the separator before it.
    const QString kindName = KindShortName(kind);
    // The size test keeps the length below from going negative. With a kind name of 3 characters,
    // a title of 12 leaves a band of 12 - 3 - 1 = 8; a title not ending in the kind name is the
    // band as a whole.
    if (title.endsWith(kindName) && title.size() > kindName.size())
        field.band = title.left(title.size() - kindName.size() - 1);
    // Columns of one band stay together.
    size_t position = fields_.size();
    const QString bandKey = field.band.toCaseFolded();
    // The count per band spares the search when the band is new, and the column then goes to the
    // end. Otherwise it goes after the band's last column: with bands A, A, B a further A gets
    // position 2, which is table column 3.
    if (bandColumns_.value(bandKey) > 0) {
        for (size_t i = fields_.size(); i-- > 0;) {
            if (fields_[i].band.compare(field.band, Qt::CaseInsensitive) == 0) {
                position = i + 1;
                break;
            }
        }
    }
    ++bandColumns_[bandKey];
    // Comes before the insertion, so that inside an update there are no rows left to shift.
    DropRowsForFill();
    fields_.insert(fields_.begin() + qsizetype(position), field);
    fieldNames_.insert(fieldName);
    table_->InsertValueColumn(int(position) + 1);
    UpdateHeader(int(position));
}

void TTrendbookFrame::RemoveColumn(const QString& fieldName)
{
    const int index = FieldIndex(fieldName);
    if (index < 0)
        return;
    // Taken before the field is erased below, as the count is kept under the band and not under
    // the field name.
    const QString bandKey = fields_[size_t(index)].band.toCaseFolded();
    if (--bandColumns_[bandKey] <= 0)
        bandColumns_.remove(bandKey);
    DropRowsForFill();
    fieldNames_.remove(fieldName);
    fields_.erase(fields_.begin() + index);
    table_->RemoveValueColumn(index + 1);
}

void TTrendbookFrame::DropRowsForFill()
{
    // Inside a table update the fill at its end makes the rows anew: a
    // column added to or taken from rows that go anyway is work lost.
    if (tableUpdates_ > 0 && table_->rowCount() > 0) {
        // Later column changes of the same update find no rows and skip this; the due mark makes
        // EndTableUpdate build them again.
        table_->ClearRows();
        fillDue_ = true;
    }
}

QString TTrendbookFrame::ColumnCaption(int field) const
{
    const Field& f = fields_.at(size_t(field));
    return showMinMax_ ? KindShortName(f.kind) : f.band;
}

void TTrendbookFrame::UpdateHeaders()
{
    table_->setHeaderData(0, Qt::Horizontal, QStringLiteral("Time"));
    for (int i = 0; i < FieldCount(); ++i)
        UpdateHeader(i);
}

// The tool tip carries the band in both modes, so a column too narrow for its caption can still be
// identified.
void TTrendbookFrame::UpdateHeader(int field)
{
    // The band shows above its columns' kind names only in min/max mode.
    const QString text = showMinMax_ ? fields_[size_t(field)].band + QLatin1Char('\n') + ColumnCaption(field)
                                     : ColumnCaption(field);
    table_->setHeaderData(field + 1, Qt::Horizontal, text);
    table_->setHeaderData(field + 1, Qt::Horizontal, fields_[size_t(field)].band, Qt::ToolTipRole);
}

// Only the outermost update opens the table's reset, because the table keeps a mere flag and
// cannot nest.
void TTrendbookFrame::BeginTableUpdate()
{
    if (tableUpdates_++ == 0)
        table_->BeginChanges();
}

void TTrendbookFrame::EndTableUpdate()
{
    // An end without a begin is ignored and leaves the count at 0; an inner end only lowers it.
    if (tableUpdates_ <= 0 || --tableUpdates_ > 0)
        return;
    // Filled while the reset is still open, so the rows cause no signals of their own.
    if (fillDue_)
        FillRows();
    // The reset gives the grid's columns their default widths.
    table_->EndChanges();
    FitColumns();
}

void TTrendbookFrame::FitColumns()
{
    // Best fit from what the fill noted (the widest value by its digits
    // and the times' texts) and the captions: measuring every cell of
    // thousands of columns through the grid would cost more than the fill.
    const QFontMetrics cells = grid_->fontMetrics();
    const QFontMetrics captions = grid_->header()->fontMetrics();
    const int margin = 2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1);
    const int captionMargin = 2 * grid_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid_)
                              + grid_->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, grid_);
    // The header works out its least section size from the style at every
    // resize unless it is set: once here, as it would be worked out.
    QHeaderView* header = grid_->header();
    header->setMinimumSectionSize(header->minimumSectionSize());
    // A header that paints works out the new section's place on screen at
    // every resize, walking all sections before it: with thousands of
    // columns that is quadratic. Painting is off for the batch instead.
    const bool headerPainted = header->updatesEnabled();
    header->setUpdatesEnabled(false);
    for (int c = 0; c < table_->columnCount(); ++c) {
        int width = 0;
        // In min/max mode a caption has two lines, band and kind name; each is measured alone and
        // the wider one counts.
        for (const QString& line : table_->headerData(c, Qt::Horizontal).toString().split(QLatin1Char('\n')))
            width = std::max(width, captions.horizontalAdvance(line) + captionMargin);
        // A value column is measured as a row of zeros, 5 characters as "00000". A column the last
        // fill did not note reads 0 here and is sized by its caption.
        const int content = c == 0 ? timeWidth_
                                   : cells.horizontalAdvance(QString(widestDigits_.value(c), QLatin1Char('0')));
        grid_->setColumnWidth(c, std::max(width, content + margin));
    }
    header->setUpdatesEnabled(headerPainted);
}

// Alone this fills at once; inside an open update it only marks the fill as due, so several calls
// there cost one fill.
void TTrendbookFrame::FillTable()
{
    BeginTableUpdate();
    fillDue_ = true;
    EndTableUpdate();
}

// Rebuilds the rows from the chart series and notes the widths FitColumns needs. It first pairs
// the active series with their columns, then walks the points by index, so the series are taken to
// line up point for point. EndTableUpdate calls it before closing the reset.
void TTrendbookFrame::FillRows()
{
    fillDue_ = false;
    table_->ClearRows();
    widestDigits_ = QList<int>(table_->columnCount(), 0);
    timeWidth_ = 0;
    const QFontMetrics cells = grid_->fontMetrics();
    struct Pair {
        TChartSeries* series;
        int column;
    };
    std::vector<Pair> pairs;
    if (manager_) {
        // Built once per fill, so that finding a column does not walk the fields for each series.
        QHash<QString, int> fieldIndexes;
        for (size_t i = 0; i < fields_.size(); ++i)
            fieldIndexes.insert(fields_[i].name, int(i));
        for (int t = 0; t < manager_->TrendCount(); ++t) {
            TTrendSeries* trend = manager_->GetTrend(t);
            for (int kind = 0; kind < ChartedKinds; ++kind) {
                if (!trend->SeriesActive(kind))
                    continue;
                const int field = fieldIndexes.value(SeriesFieldName(trend, kind), -1);
                if (field >= 0)
                    pairs.push_back({trend->Series(kind), field + 1});
            }
        }
    }
    if (!pairs.empty()) {
        const bool longPeriod = LongerThanADay(manager_.get());
        // The first series sets the number of rows and, further down, their times. A shorter
        // series leaves its remaining cells at NoValue.
        const int rows = pairs.front().series->Count();
        const size_t valueColumns = size_t(table_->columnCount() - 1);
        for (int row = 0; row < rows; ++row) {
            std::vector<qint32> values(valueColumns, NoValue);
            for (const Pair& pair : pairs) {
                if (row >= pair.series->Count())
                    continue;
                const TChartPoint& point = pair.series->Point(row);
                if (!point.Null) {
                    // The conversion drops the fraction and does not round: 7.9 becomes 7.
                    const qint32 value = qint32(point.Y);
                    values[size_t(pair.column - 1)] = value;
                    // Counts characters, a minus sign included: -1234 starts at 2 and is divided
                    // down three times, giving 5. The value is widened before abs because the
                    // lowest qint32 has no positive counterpart in 32 bits.
                    int digits = value < 0 ? 2 : 1;
                    for (qint64 rest = std::abs(qint64(value)); rest >= 10; rest /= 10)
                        ++digits;
                    int& widest = widestDigits_[pair.column];
                    widest = std::max(widest, digits);
                }
            }
            const QString label = pairs.front().series->Point(row).Label;
            const qsizetype split = label.indexOf(QLatin1Char('\n'));
            QString time = label;
            // For a long period "7:05", newline, "05-03-2024" becomes "05-03-2024 7:05"; otherwise
            // just "7:05" is kept. A label without a newline is used as it is.
            if (split >= 0)
                time = longPeriod ? label.mid(split + 1) + QLatin1Char(' ') + label.left(split) : label.left(split);
            timeWidth_ = std::max(timeWidth_, cells.horizontalAdvance(time));
            table_->AppendRow(time, std::move(values));
        }
    }
}

qint32 TTrendbookFrame::CellValue(int row, int field) const
{
    return table_->Value(row, field + 1);
}

QString TTrendbookFrame::TimeText(int row) const
{
    return table_->Time(row);
}

void TTrendbookFrame::SetShowMinMax(bool on)
{
    if (on == showMinMax_)
        return;
    showMinMax_ = on;
    if (manager_)
        manager_->RetitleSeries();
    // The captions are rebuilt from the bands stored when the columns were added, not from the new
    // series titles. The fill that follows also refits the widths, which the changed captions
    // need.
    UpdateHeaders();
    FillTable();
}

void TTrendbookFrame::SetChartStyle(int number)
{
    if (number == chartStyle_ || number < 1 || number > 6)
        return;
    chartStyle_ = number;
    // Puts the frame's own look back first, so that a style builds on that look and not on the
    // style chosen before it.
    ownSettings_->ApplyToChart(*chart_);
    ApplyStyle(QLatin1String(StyleNames[number - 1]), chart_);
}

TTrendValueTable* TTrendbookFrame::Table() const { return table_; }

int TTrendbookFrame::ViewPage() const { return pages_->currentIndex(); }

// A number other than 1 shows the chart, so an unknown page is not an error.
void TTrendbookFrame::SetViewPage(int page) { pages_->setCurrentIndex(page == 1 ? 1 : 0); }

// Does nothing before a database is attached. The rows are not filled here but by the OnRefreshed
// callback.
void TTrendbookFrame::Refresh()
{
    if (manager_)
        manager_->Refresh();
}
