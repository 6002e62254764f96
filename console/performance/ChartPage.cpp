/*
 * Builds one chart box and joins its input, its data and its painting. Each new value goes into
 * two parallel series, time labels and numbers, in the data source the chart draws from; the
 * strips above and below paint from text kept in the box. Focus, closing and drops leave the box
 * only as callbacks, so the owner decides what they change. A drag starts in the event filter of
 * one box and ends in that of another. The chart must let go of the data source before the source
 * is destroyed.
 */
#include "console/performance/ChartPage.h"

#include "console/performance/ChartText.h"
#include "console/performance/LineChart.h"
#include "counters/CountFormat.h"
#include "counters/CounterPath.h"
#include "ui/Gradients.h"
#include "ui/OfficeStyleColors.h"
#include "ui/StyleRegistry.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Marks a drag as coming from a chart box. The drop code takes the box from the drag's source
// widget and does not read the data.
const char* const kDragMime = "application/x-kalmora-chart-box";

} // namespace

// A painted strip (header or footer) that gives the box the focus on a click.
class TChartPage::Strip : public QWidget {
public:
    Strip(TChartPage* box, int height, std::function<void(QPainter&, const QRect&)> paint)
        : QWidget(box)
        , box_(box)
        , paint_(std::move(paint))
    {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paint_(painter, rect());
    }
    // Focus leads to focusInEvent, which selects the box, so a click on a strip selects it too.
    void mousePressEvent(QMouseEvent*) override { box_->setFocus(Qt::MouseFocusReason); }

private:
    TChartPage* box_;
    std::function<void(QPainter&, const QRect&)> paint_;
};

TChartPage::TChartPage(QWidget* parent)
    : TBox(parent)
    , data_(std::make_unique<TG32ChartsDataSource>())
{
    setFocusPolicy(Qt::StrongFocus);
    setLineWidth(1);
    SetCaption(QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    header_ = new Strip(this, 16, [this](QPainter& p, const QRect& r) { PaintHeader(p, r); });
    closeBtn_ = new QToolButton(header_);
    closeBtn_->setObjectName(QStringLiteral("CloseBtn"));
    closeBtn_->setAutoRaise(true);
    closeBtn_->setCursor(Qt::PointingHandCursor);
    closeBtn_->setToolTip(QStringLiteral("Close chart"));
    closeBtn_->setText(QStringLiteral("\u00D7"));
    closeBtn_->setFixedSize(16, 15);
    chart_ = new TG32LineChart(this);
    chart_->setAcceptDrops(true);
    // The filter lets the box handle presses, drag moves and drops that land on the chart, which
    // covers the area between the strips.
    chart_->installEventFilter(this);
    chart_->GetDataLabels().SetVisible(false);
    chart_->SetHintWithoutPause(true);
    chart_->SetScrollingGrid(true);
    // Uses footer_ when it runs, and footer_ is still null here. The data source is therefore set
    // only after both strips exist.
    chart_->onDataChanged = [this] {
        header_->update();
        footer_->update();
    };
    footer_ = new Strip(this, 15, [this](QPainter& p, const QRect& r) { PaintFooter(p, r); });
    layout->addWidget(header_);
    layout->addWidget(chart_, 1);
    layout->addWidget(footer_);
    // Closing runs after the click has returned, so the box is never freed
    // inside its own button's handler.
    connect(closeBtn_, &QToolButton::clicked, this, [this] {
        // With the box as context, Qt drops the queued call if the box is destroyed first. onClose
        // is tested when the call runs, not at the click.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onClose)
                    onClose(*this);
            },
            Qt::QueuedConnection);
    });
    chart_->SetDataSource(data_.get());
    // ResetPoints, SetSerieColor and the value methods work on series 0, so it has to be added
    // before they are called.
    data_->AddSeries(std::make_unique<TG32ChartsSeries>(), clNone);
    SetSerieColor(clYellow);
    ResetPoints();
}

TChartPage::~TChartPage()
{
    // The owner hears of the deselection while the box is still whole, and Selected() already
    // returns false, so it can let go of its pointer.
    if (selected_) {
        selected_ = false;
        if (onSelect)
            onSelect(*this);
    }
    // The chart lets go of the source before either goes.
    chart_->SetDataSource(nullptr);
    // Left to QWidget, the chart would be deleted after the member data_, because child widgets go
    // in the base destructor.
    delete chart_;
    chart_ = nullptr;
}

void TChartPage::SetSerieColor(TColor color)
{
    serieColor_ = color;
    if (data_->SeriesCount() > 0)
        data_->GetSeries(0).SetColor(color);
}

// Changes the texts, unit and range but leaves the points and the value text alone; the new unit
// shows with the next value. The per-second test comes first, so a path with both marks gets "/s".
// Percent counters keep a fixed 0 to 100 scale, others scale to their data.
void TChartPage::SetCounter(const QString& path)
{
    counter_ = path;
    if (path.contains(PerSecSuffix()))
        unit_ = QStringLiteral("/s");
    else if (path.contains(QLatin1Char('%')))
        unit_ = QStringLiteral("%");
    else
        unit_.clear();
    chart_->BeginUpdate();
    if (unit_ == QLatin1String("%")) {
        chart_->SetFixedRange(0, 100);
        chart_->SetAutoRange(false);
    } else {
        chart_->SetAutoRange(true);
    }
    chart_->EndUpdate();
    const TCounterPathParts parts = SplitCounterPath(path);
    const QString counter = AppendPerSec(parts.counter, parts.perSec);
    // For the object "Server" the counter becomes the title and the footer name stays empty. For
    // others, object Volume with instance SYS and counter Reads gives the title "Volume:SYS" and
    // the footer name "Reads".
    if (parts.object.compare(QLatin1String("Server"), Qt::CaseInsensitive) != 0) {
        name_ = counter;
        title_ = parts.instance.isEmpty() ? parts.object : parts.object + QLatin1Char(':') + parts.instance;
    } else {
        title_ = counter;
        name_.clear();
    }
    header_->update();
    footer_->update();
}

void TChartPage::SetStyle(TChartPageStyle style)
{
    if (style_ == style)
        return;
    style_ = style;
    const char* name = nullptr;
    switch (style) {
    case TChartPageStyle::idsDefault:
        name = "G32Chart.Default";
        break;
    case TChartPageStyle::idsDark:
        name = "G32Chart.Dark";
        break;
    case TChartPageStyle::idsLight:
        name = "G32Chart.Light";
        break;
    // An undefined style is stored but leaves the chart's look as it was.
    default:
        return;
    }
    ApplyStyle(QLatin1String(name), chart_);
    // The style hides the axis labels; detail charts keep theirs.
    if (detailMode_)
        chart_->SetDataLabelsVisible(true);
}

void TChartPage::SetSelected(bool on)
{
    if (selected_ == on)
        return;
    // Set before the callback, so a handler that calls SetSelected again with the same state
    // returns at once. The callback runs for selecting and deselecting alike.
    selected_ = on;
    header_->update();
    if (onSelect)
        onSelect(*this);
}

void TChartPage::SetDetailMode(bool on)
{
    if (detailMode_ == on)
        return;
    detailMode_ = on;
    // Only labels written later use the new format, so the mode has to be set before LoadHistory.
    timeFormat_ = on ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss");
    chart_->SetDataLabelsVisible(on);
    chart_->SetScrollingGrid(!on);
    chart_->SetHintWithoutPause(!on);
}

// Fills both series to the same length, so one index means the same moment in each. The value text
// is not reset.
void TChartPage::ResetPoints()
{
    data_->BeginUpdate();
    TG32ChartsSeries* labels = data_->GetLabelSeries();
    TG32ChartsSeries& values = data_->GetSeries(0);
    labels->Clear();
    values.Clear();
    for (int i = 0; i < PointCount; ++i) {
        labels->Add(std::make_unique<TG32ChartsSerie>());
        values.Add(std::make_unique<TG32ChartsSerie>());
    }
    data_->EndUpdate();
}

void TChartPage::AddValue(const QDateTime& time, qint64 value)
{
    // Values that arrive while the chart is hidden are dropped, not stored as gaps, so
    // neighbouring points may later lie further apart in time.
    if (chart_->isHidden()) {
        valueText_ = QStringLiteral("no data");
        footer_->update();
        return;
    }
    valueText_ = value == -1 ? QStringLiteral("N/A") : FormatCount(value) + unit_;
    data_->BeginUpdate();
    TG32ChartsSeries* labels = data_->GetLabelSeries();
    TG32ChartsSeries& values = data_->GetSeries(0);
    // Removing one point and adding one in both series keeps the count at 60 and the labels in
    // step with the values.
    if (labels->Count() > 0)
        labels->Delete(0);
    if (values.Count() > 0)
        values.Delete(0);
    labels->Add(time.toString(timeFormat_), kEmptyPoint);
    values.Add(QString(), value == -1 ? kEmptyPoint : value);
    data_->EndUpdate();
    footer_->update();
}

// Values beyond the newest 60 are ignored. Three values with a step of 15 fill points 59, 58 and
// 57, labelled end, end minus 15 and end minus 30 seconds. An empty list clears the points but
// keeps the old value text.
void TChartPage::LoadHistory(const QList<qint64>& values, int stepSeconds, const QDateTime& end)
{
    data_->BeginUpdate();
    ResetPoints();
    const int shown = int(std::min<qsizetype>(values.size(), PointCount));
    TG32ChartsSeries* labels = data_->GetLabelSeries();
    TG32ChartsSeries& series = data_->GetSeries(0);
    // The newest value is the last point, each value once.
    for (int i = 0; i < shown; ++i) {
        const int point = PointCount - 1 - i;
        const qint64 value = values[values.size() - 1 - i];
        labels->Items(point).SetText(end.addSecs(-qint64(i) * stepSeconds).toString(timeFormat_));
        series.Items(point).SetValue(value == -1 ? kEmptyPoint : value);
    }
    if (shown > 0) {
        const qint64 newest = values.last();
        valueText_ = newest == -1 ? QStringLiteral("N/A") : FormatCount(newest) + unit_;
    }
    data_->EndUpdate();
    footer_->update();
}

void TChartPage::focusInEvent(QFocusEvent* event)
{
    TBox::focusInEvent(event);
    SetSelected(true);
}

// Selection outlasts focus: selected_ stays set here and the box remains the selected one until
// SetSelected(false).
void TChartPage::focusOutEvent(QFocusEvent* event)
{
    TBox::focusOutEvent(event);
    header_->update();
}

bool TChartPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != chart_)
        return TBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        setFocus(Qt::MouseFocusReason);
        pressed_ = e->button() == Qt::LeftButton;
        pressPos_ = e->position().toPoint();
        break;
    }
    case QEvent::MouseButtonRelease:
        pressed_ = false;
        break;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (pressed_ && !detailMode_
            && (e->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared first because the drag runs its own event loop and the chart may never get
            // the button release.
            pressed_ = false;
            StartDrag();
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        // The source is null when the drag comes from another application, so such drags are
        // refused.
        auto* source = e->source() ? qobject_cast<TG32LineChart*>(e->source()) : nullptr;
        // Only another box's chart is taken.
        if (e->mimeData()->hasFormat(QLatin1String(kDragMime)) && source && source != chart_) {
            SetBevelOuter(bvLowered);
            e->acceptProposedAction();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        SetBevelOuter(bvRaised);
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // Qt sends no DragLeave after a drop, so the lowered bevel has to be raised here as well.
        SetBevelOuter(bvRaised);
        auto* sourceChart = qobject_cast<TG32LineChart*>(e->source());
        auto* dragged = sourceChart ? qobject_cast<TChartPage*>(sourceChart->parentWidget()) : nullptr;
        if (dragged && dragged != this && onDropped) {
            e->acceptProposedAction();
            // The dragged box is still inside drag->exec at this point, so both boxes must outlive
            // the handler.
            onDropped(*dragged, *this);
        }
        return true;
    }
    default:
        break;
    }
    return TBox::eventFilter(watched, event);
}

void TChartPage::StartDrag()
{
    SetSelected(true);
    // The parent given here is what the drop event reports as its source. It must be the chart,
    // since the filter casts the source to TG32LineChart and takes its parent as the box.
    auto* drag = new QDrag(chart_);
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kDragMime), counter_.toUtf8());
    drag->setMimeData(mime);
    drag->setPixmap(grab().scaled(size() / 2));
    setLineWidth(1);
    drag->exec(Qt::MoveAction);
}

void TChartPage::PaintHeader(QPainter& painter, const QRect& rect)
{
    FillGradientRect32(painter, rect, ChartArgb(LightenColor(OfficeBackColor1(), 40)), 0,
                       ChartArgb(OfficeBackColor2()));
    painter.setPen(ColorToQColor(clWindowText));
    QFont font = painter.font();
    font.setPointSize(7);
    // Bold type is how the header shows selection, hence the repaint in SetSelected.
    font.setBold(selected_);
    const QRect text(QPoint(4, 0), QPoint(closeBtn_->x() - 4 - 1, rect.bottom()));
    closeBtn_->move(rect.width() - closeBtn_->width(), 0);
    DrawTextAligned(&painter, text, title_, &font, taLeft, teEnd, tlCenter, false);
}

void TChartPage::PaintFooter(QPainter& painter, const QRect& rect)
{
    const TColor base = OfficeBackColor1();
    FillGradientRect32(painter, rect, ChartArgb(LightenColor(base, 65)), 0, ChartArgb(LightenColor(base, 25)));
    painter.setPen(ColorToQColor(clWindowText));
    QFont font = painter.font();
    font.setPointSize(7);
    const int nameWidth = BitmapTextWidth(&painter, name_, &font);
    const int valueWidth = BitmapTextWidth(&painter, valueText_, &font);
    const int room = std::max(0, rect.width() - 12);
    const int total = nameWidth + valueWidth;
    // Name and value share the room in proportion to their text widths; the 12 pixels are two
    // margins and a gap of 4 each. At width 150 the room is 138, so texts of 100 and 84 pixels get
    // 75 and 63. Two empty texts would divide by zero without the test.
    const int nameRoom = total > 0 ? room * nameWidth / total : 0;
    DrawTextAligned(&painter, QRect(4, 0, nameRoom, rect.height()), name_, &font, taLeft, teEnd, tlCenter, false);
    DrawTextAligned(&painter, QRect(rect.width() - 4 - (room - nameRoom), 0, room - nameRoom, rect.height()),
                    valueText_, &font, taRight, teEnd, tlCenter, false);
}
