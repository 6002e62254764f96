/*
 * Wraps one chart and stands between it and the editing tools. A click on the chart arrives as its
 * selection signal, is kept as the selected series and element, and goes on to the tool manager
 * through ToolNotify. Title and footer lines pass through the OnTitleText hook on their way to the
 * chart and are read back from the chart, so the getters return the text as shown. BeginUpdate and
 * EndUpdate must be paired: while the level is above zero, the tool manager is told nothing.
 */
#include "reporter/view/ChartViewer.h"

#include "reporter/ReporterState.h"
#include "reporter/view/ToolManager.h"
#include "trendcommon/ui/RotatedChartFrame.h"
#include "trendcommon/ui/TrendChartStyle.h"
#include "ui/Chart.h"

#include <QLocale>
#include <QMouseEvent>

IStyleEditor::~IStyleEditor() = default;

namespace {

// Pie marks hang on grey arrows.
constexpr TColor kMarksArrowGrey = 8421504;

} // namespace

TChartViewer::TChartViewer(QWidget* parent) : QWidget(parent)
{
    setWindowFlag(Qt::FramelessWindowHint);
    frame_ = new TRotatedChartFrame(this);
    // No layout manages the frame, so its size is set here and again in resizeEvent.
    frame_->setGeometry(rect());
    TChart* chart = frame_->Chart();
    chart->UpdateLook([](TChartLook& l) {
        l.LeftAxis.StartOffset = 2;
        l.LeftAxis.EndOffset = 2;
    });
    // The chart tells what lies under the pointer and what a click
    // selected; the viewer keeps the selection and tells the tool manager.
    chart->SetSeriesHints(true);
    // SeriesHint is virtual, so a derived window can show its own text under the pointer.
    chart->OnGetHint = [this](const TChart::THit& hit, QString& text) { text = SeriesHint(hit.Series); };
    // Both fields are set before ToolNotify, so a tool that asks for the selection while being
    // notified gets the new one.
    connect(chart, &TChart::SelectionChanged, this, [this, chart](int code) {
        selectedSeries_ = chart->SelectedSeries();
        selectedElement_ = ElementOfPart(chart->SelectedPart());
        ToolNotify(code == TChart::SeriesSelected ? tnSeriesSelected : tnElementSelected);
    });
    // The filter sees a mouse press before the chart handles it, which the clearing of the old
    // selection relies on.
    chart->installEventFilter(this);
}

TChartElement TChartViewer::ElementOfPart(TChart::TPart part)
{
    switch (part) {
    case TChart::TPart::Title: return ceTitle;
    case TChart::TPart::LeftAxis: return ceLeftAxis;
    case TChart::TPart::BottomAxis: return ceBottomAxis;
    default: return ceNone;
    }
}

TChartViewer::~TChartViewer() = default;

TChart* TChartViewer::GetChart()
{
    return frame_->Chart();
}

void TChartViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    frame_->setGeometry(rect());
}

void TChartViewer::SetRotated(bool rotated)
{
    frame_->SetRotated(rotated);
}

bool TChartViewer::Rotated() const
{
    return frame_->Rotated();
}

// Calls may be nested; each one raises the level and is passed on to the chart.
void TChartViewer::BeginUpdate()
{
    // The chart redraws once, at the end, not at every point added.
    ++updateLevel_;
    GetChart()->BeginUpdate();
}

void TChartViewer::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, so the level cannot go negative and the
    // chart gets no unmatched call from here.
    if (updateLevel_ == 0)
        return;
    --updateLevel_;
    GetChart()->EndUpdate();
}

// Does nothing here; a derived window can override it to learn that SetTitleLines or
// SetFooterLines changed the text.
void TChartViewer::NotifyChanged() {}

// A notification that comes during an update is dropped, not kept for later.
void TChartViewer::ToolNotify(quint8 kind)
{
    if (toolManager_ && updateLevel_ == 0)
        toolManager_->Notify(kind);
}

void TChartViewer::ToolBind()
{
    if (toolManager_)
        toolManager_->Bind(this);
}

// The mode and the file are not used at this level; derived windows receive them through the same
// virtual call.
void TChartViewer::ApplyChartStyle(TTrendChartStyle& style, int, const QString&)
{
    // Set first, so the style knows its folders when it is applied. The user's folder comes before
    // the shipped one.
    style.SetSearchPath(reporter::StylesFolders().join(QLatin1Char(';')));
    TChart& chart = *GetChart();
    style.ApplyToChart(chart);
    // Done after the style, which could otherwise make the legend, title and axes visible again.
    if (DisabledLook) {
        chart.UpdateLook([](TChartLook& l) {
            l.Legend.Visible = false;
            l.Title.Visible = false;
            l.LeftAxis.Visible = false;
            l.BottomAxis.Visible = false;
        });
        chart.setEnabled(false);
    }
}

void TChartViewer::StoreChartStyle(TTrendChartStyle& style)
{
    // These two settings are saved before ReadFromChart and put back after it, so the style keeps
    // them whatever the chart's own look says.
    const QString bitmap = style.GetValue(QStringLiteral("Bitmap"));
    const QString multiBar = style.GetValue(QStringLiteral("MultiBar"));
    style.ReadFromChart(*GetChart());
    style.SetText(QStringLiteral("Bitmap"), bitmap);
    style.SetText(QStringLiteral("MultiBar"), multiBar);
    style.SetInt(QStringLiteral("ChartStyle"), chartType_);
    const TChartLook& look = GetChart()->Look();
    // The two grids are combined as bit flags: only the left one visible gives cgLeft, both give
    // cgLeft | cgBottom, none gives 0.
    const int grid = (look.LeftAxis.Grid.Visible ? cgLeft : 0) | (look.BottomAxis.Grid.Visible ? cgBottom : 0);
    style.SetInt(QStringLiteral("Grid"), grid);
}

QString TChartViewer::GetTitle() const
{
    // value(0) yields an empty string when the chart has no title lines, where indexing would be
    // out of range.
    return GetTitleLines().value(0);
}

void TChartViewer::ShowTitleLines(const QStringList& lines)
{
    // The hook edits the list in place, so it works on a copy and the caller's lines keep their
    // variables.
    QStringList shown = lines;
    if (OnTitleText)
        OnTitleText(shown);
    frame_->Chart()->SetTitleLines(shown);
}

void TChartViewer::ShowFooterLines(const QStringList& lines)
{
    QStringList shown = lines;
    if (OnTitleText)
        OnTitleText(shown);
    frame_->Chart()->SetFootLines(shown);
}

void TChartViewer::SetTitleLines(const QStringList& lines)
{
    // Painting is held off while the lines change, so the window repaints once with the finished
    // title.
    setUpdatesEnabled(false);
    ShowTitleLines(lines);
    setUpdatesEnabled(true);
    NotifyChanged();
}

QStringList TChartViewer::GetTitleLines() const
{
    return frame_->Chart()->TitleLines();
}

void TChartViewer::SetFooterLines(const QStringList& lines)
{
    setUpdatesEnabled(false);
    ShowFooterLines(lines);
    setUpdatesEnabled(true);
    NotifyChanged();
}

QStringList TChartViewer::GetFooterLines() const
{
    return frame_->Chart()->FootLines();
}

void TChartViewer::ClearSeries()
{
    BeginUpdate();
    // Dropped before the chart removes its series, so the pointer does not outlive the series it
    // names.
    selectedSeries_ = nullptr;
    GetChart()->ClearSeries();
    EndUpdate();
}

// A type without a case of its own, ctLine included, is drawn as a line.
TSeriesKind TChartViewer::KindOfChartType(int chartType)
{
    switch (chartType) {
    case ctHorizBar: return TSeriesKind::skHorizBar;
    case ctVertBar: return TSeriesKind::skBar;
    case ctPie: return TSeriesKind::skPie;
    case ctArea: return TSeriesKind::skArea;
    default: return TSeriesKind::skLine;
    }
}

// Marks are turned off for every type first, and only the pie turns them on again, with
// percentages. The type is a parameter, so a caller can make a series of another type than the
// viewer's own.
TChartSeries* TChartViewer::MakeSeries(int chartType, const QString& title, int color)
{
    TChartSeries* series = GetChart()->AddSeries(KindOfChartType(chartType), title);
    series->UpdateLook([&](TSeriesLook& l) {
        l.Color = color;
        l.MarksVisible = false;
        switch (chartType) {
        case ctLine:
            l.Pen.Color = color;
            l.PointerVisible = true;
            l.PointerSize = 2;
            break;
        case ctHorizBar:
        case ctVertBar: l.BarWidthPercent = 90; break;
        case ctPie:
            l.MarksVisible = true;
            l.MarksStyle = TMarksStyle::smsPercent;
            l.MarksArrowColor = kMarksArrowGrey;
            break;
        default: break;
        }
    });
    return series;
}

// Index 5 of kind 1 gives "05:00", and index 0 of kind 3 gives "1". The date counts only for kind
// 0, the server and counter only for kind 4; an unknown kind gives an empty label.
QString TChartViewer::FormatPointLabel(int analysisKind, int granularity, const QString& counter,
                                       const QString& server, int index, const QDateTime& date)
{
    const QLocale locale;
    switch (analysisKind) {
    case 0:
        if (granularity > 2)
            return locale.toString(date.date(), QLocale::ShortFormat);
        return locale.toString(date.time(), QLocale::ShortFormat) + QLatin1Char('\n')
            + locale.toString(date.date(), QLocale::ShortFormat);
    case 1: return QString::asprintf("%.2d:00", index);
    // Index 0 is Sunday, but QLocale numbers the days from Monday as 1 to Sunday as 7, so 0 is
    // turned into 7.
    case 2: return locale.dayName(index == 0 ? 7 : index, QLocale::ShortFormat);
    case 3: return QString::number(index + 1);
    case 4: return server + QLatin1Char('.') + counter;
    default: return QString();
    }
}

// The number of points follows the analysis kind: 24, 7, 31 or a single one for kinds 1 to 4.
// Other kinds walk through time from the start of the period to now. The work runs inside an
// update, so the tool manager hears nothing of it.
TChartSeries* TChartViewer::AddPreviewSeries(const QString& name, int color, int periodKind, int granularity,
                                             int analysisKind)
{
    BeginUpdate();
    TChartSeries* series = MakeSeries(chartType_, QStringLiteral("Chart Title"), clRed);
    series->SetColor(color);
    std::uniform_real_distribution<double> value(0, 1000);
    const QString server = QStringLiteral("Server");
    auto add = [&](int index, const QDateTime& date) {
        series->Add(value(random_), FormatPointLabel(analysisKind, granularity, name, server, index, date));
    };
    switch (analysisKind) {
    case 1:
        for (int i = 0; i < 24; ++i)
            add(i, QDateTime());
        break;
    case 2:
        for (int i = 0; i < 7; ++i)
            add(i, QDateTime());
        break;
    case 3:
        for (int i = 0; i < 31; ++i)
            add(i, QDateTime());
        break;
    // The single point bears the plain name and its own colour, without the server prefix that
    // FormatPointLabel would add.
    case 4: series->Add(value(random_), name, color); break;
    default: {
        // The period kind picks both the start and the step. Kind 0 goes back 24 hours in steps of
        // 1800 seconds.
        const QDateTime now = QDateTime::currentDateTime();
        QDateTime t;
        std::function<QDateTime(const QDateTime&)> step;
        switch (periodKind) {
        case 0: t = now.addSecs(-24 * 3600); step = [](const QDateTime& d) { return d.addSecs(1800); }; break;
        case 1: t = now.addDays(-7); step = [](const QDateTime& d) { return d.addSecs(6 * 3600); }; break;
        case 2: t = now.addMonths(-1); step = [](const QDateTime& d) { return d.addSecs(12 * 3600); }; break;
        case 3: t = now.addMonths(-3); step = [](const QDateTime& d) { return d.addDays(7); }; break;
        default: t = now.addYears(-1); step = [](const QDateTime& d) { return d.addMonths(1); }; break;
        }
        // Both ends are included: 24 hours in half-hour steps make 48 steps and so 49 points.
        for (int i = 0; t <= now; ++i, t = step(t))
            add(i, t);
        break;
    }
    }
    EndUpdate();
    return series;
}

QString TChartViewer::SeriesHint(TChartSeries* series) const
{
    return series ? series->Title() : QString();
}

bool TChartViewer::eventFilter(QObject* watched, QEvent* event)
{
    // A press clears the selection before the chart makes the new one.
    if (watched == frame_->Chart() && event->type() == QEvent::MouseButtonPress) {
        // Sent for any mouse button, while only the left one clears the selection, so a right
        // click leaves it in place.
        Q_EMIT MousePressed();
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            selectedSeries_ = nullptr;
            selectedElement_ = ceNone;
        }
    }
    // The press is not swallowed: the chart still gets it and can make the new selection.
    return QWidget::eventFilter(watched, event);
}
