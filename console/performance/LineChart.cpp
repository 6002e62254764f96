/*
 * Draws line charts of integer series with titles, legend, grid, axis labels, hover hints and a
 * crosshair. TCustomG32Chart funnels changes of style, size and data into Changed, which runs
 * Layout at once, marks the buffer dirty and asks for a repaint; paintEvent then shows the image
 * that Render redraws through Paint when it is dirty. TG32LineChart supplies the divisions, label
 * spacing, hit test and drawing steps. Layout has to run before drawing, because the drawing reads
 * plot_, scale_ and the text measures it sets. DrawSeries stores the pixel of each point, which
 * HitTest and DrawCrosshair read afterwards.
 */
#include "console/performance/LineChart.h"

#include "console/performance/ChartRange.h"
#include "console/performance/ChartText.h"
#include "ui/Gradients.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The rounded value must fit an int, since the cast does not check it.
int R(long double v)
{
    return int(RoundEven(v));
}

// Layout reserves no room for a title made only of spaces.
bool Blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

void FillStyle(QPainter& painter, const QRect& rect, const TG32ChartGradientStyle& fill)
{
    if (rect.isEmpty())
        return;
    if (fill.IsGradient())
        FillGradientRect32(painter, rect, fill.startColor, fill.direction, fill.endColor);
    else
        painter.fillRect(rect, QColor::fromRgb(fill.startColor));
}

void Frame(QPainter& painter, const QRect& rect, QRgb color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor::fromRgb(color));
    painter.setBrush(Qt::NoBrush);
    // With a one pixel pen, drawRect covers one pixel more than the rectangle's width and height.
    // Shrinking by one keeps the frame inside rect: a 10 by 10 rect is drawn as 9 by 9 and covers
    // exactly 10 by 10.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

} // namespace

// --- TCustomG32Chart -----------------------------------------------------

TCustomG32Chart::TCustomG32Chart(QWidget* parent)
    : QWidget(parent)
{
    // Qt does not clear the background for an opaque widget, so every paint has to cover the whole
    // area. The buffer does this, as Paint starts by filling rect().
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hover hints need move events while no button is held.
    setMouseTracking(true);
    style_.titles.onChange = [this] { Changed(); };
    style_.dataLabels.onChange = [this] { Changed(); };
    style_.dataValues.onChange = [this] { Changed(); };
}

TCustomG32Chart::~TCustomG32Chart()
{
    // The callbacks in the source capture this, so they must be cleared before the chart is gone.
    if (source_) {
        source_->onDataChange = nullptr;
        source_->onChange = nullptr;
    }
}

// A source has one slot for each callback, so attaching it to a second chart takes the
// notifications away from the first. The previous source is released first, otherwise it would go
// on calling this chart. A null source only detaches, with no new layout.
void TCustomG32Chart::SetDataSource(TG32ChartsDataSource* source)
{
    if (source_ && source_ != source) {
        source_->onDataChange = nullptr;
        source_->onChange = nullptr;
    }
    source_ = source;
    if (!source_)
        return;
    rangeDirty_ = true;
    source_->onDataChange = [this] { DataChanged(); };
    source_->onChange = [this] { Changed(); };
    Changed();
}

void TCustomG32Chart::ApplyStyleParams(const TParamList* params)
{
    BeginUpdate();
    // The guard ends the update on every way out, so an exception from ApplyParams cannot leave
    // updateCount_ raised and the chart frozen.
    struct End {
        TCustomG32Chart* chart;
        ~End() { chart->EndUpdate(); }
    } end{this};
    style_.ApplyParams(params);
}

void TCustomG32Chart::SetShowLegend(bool show)
{
    if (showLegend_ != show) {
        showLegend_ = show;
        Changed();
    }
}

void TCustomG32Chart::EndUpdate()
{
    if (updateCount_ > 0)
        --updateCount_;
    // In a nested update the count is still above zero and Changed returns, so only the outermost
    // call lays out, once for the whole batch.
    Changed();
}

void TCustomG32Chart::Changed()
{
    if (updateCount_ > 0)
        return;
    // The geometry is renewed at once, while the drawing waits for the paint event. Several
    // changes in a row therefore cost several layouts but usually one redraw.
    Layout();
    bufferDirty_ = true;
    update();
}

void TCustomG32Chart::DataChanged()
{
    // Style changes go straight to Changed and keep the known range; only new data forces the
    // values to be scanned again. If an update is open, the flag stays set until the layout that
    // ends it.
    rangeDirty_ = true;
    Changed();
    if (onDataChanged)
        onDataChanged();
}

int TCustomG32Chart::LabelCount() const
{
    const TG32ChartsSeries* labels = source_ ? source_->GetLabelSeries() : nullptr;
    return labels ? labels->Count() : 0;
}

// Maps a value to a y pixel, with lowest_ on the exclusive bottom edge and highest_ on the top
// row. With the plot top at 10, a height of 100 and a range of 0 to 50, scale_ is 2 and the value
// 25 gives 110 - 50 = 60. Subtracting in long double avoids a qint64 overflow when the range is
// very wide.
int TCustomG32Chart::ValueY(qint64 value) const
{
    return plot_.bottom() + 1 - R((static_cast<long double>(value) - lowest_) * scale_);
}

int TCustomG32Chart::CalcDivisions()
{
    return 5;
}

void TCustomG32Chart::CalcRange()
{
    const TG32ChartsSeries* labels = source_ ? source_->GetLabelSeries() : nullptr;
    // Without label points the source is not asked for its extremes; zeros are passed and the flag
    // tells AutoChartRange that there is no data.
    const bool hasPoints = HasSeries() && labels && labels->Count() > 0;
    const TChartRange range =
        AutoChartRange(hasPoints, hasPoints ? source_->Lowest() : 0, hasPoints ? source_->Highest() : 0, divisions_);
    lowest_ = range.lowest;
    highest_ = range.highest;
}

// Works from the outside in: text measures first, then divisions, range and value label width,
// then the plot rectangle, and last the scale and the subclass's part. Each step uses results of
// earlier ones, so the order must be kept.
void TCustomG32Chart::Layout()
{
    const QFontMetrics labelFm(style_.dataLabels.font, this);
    h_ = labelFm.boundingRect(QStringLiteral("Wy")).height();
    h_ = std::max(h_, labelFm.height());
    const TG32ChartsTitles& t = style_.titles;

    captionHeight_ = 0;
    if (!Blank(t.caption)) {
        captionHeight_ = QFontMetrics(style_.captionFont, this).height();
        // A subcaption takes room only below a caption; alone it adds no height.
        if (!Blank(t.subcaption))
            captionHeight_ += R(QFontMetrics(style_.subcaptionFont, this).height() * (long double)style_.fontGap);
    }
    xTitleHeight_ = Blank(t.xAxisTitle) ? 0 : QFontMetrics(style_.xTitleFont, this).height();
    yTitleWidth_ = 0;
    if (!Blank(t.yAxisTitle)) {
        const QFontMetrics fm(style_.yTitleFont, this);
        if (t.RotateYAxisTitle()) {
            yTitleWidth_ = fm.height();
        } else {
            // An upright y title needs only the width of its widest word, so a long title of
            // several words does not squeeze the plot.
            for (const QString& word : t.yAxisTitle.split(QLatin1Char(' ')))
                yTitleWidth_ = std::max(yTitleWidth_, fm.horizontalAdvance(word));
        }
    }

    const int d = CalcDivisions();
    if (d != divisions_) {
        divisions_ = d;
        // The automatic range is computed for a given number of divisions, so a new number makes
        // the old range stale.
        rangeDirty_ = true;
    }
    if (rangeDirty_) {
        lowest_ = std::numeric_limits<qint64>::max();
        highest_ = std::numeric_limits<qint64>::min() + 1;
        CalcRange();
        rangeDirty_ = false;
    }
    labelBandHeight_ = CalcLabelBandHeight();
    // Either end can be the wider text: for -1000 to 50 it is the lowest value.
    valueLabelWidth_ = std::max(labelFm.horizontalAdvance(QString::number(lowest_)),
                                labelFm.horizontalAdvance(QString::number(highest_)));
    // The step is a whole number, so the divisions need not add up to the range: 0 to 7 in 5
    // divisions gives 1.4, rounded to 1.
    step_ = qint64(RoundEven((static_cast<long double>(highest_) - lowest_) / divisions_));

    const int border = style_.canvasBorderOn ? style_.canvasBorder.thickness : 0;
    const int left = style_.leftMargin + yTitleWidth_ + style_.yAxisTitlePadding + valueLabelWidth_
        + style_.yAxisValuePadding + border;
    const int top = style_.topMargin + (captionHeight_ > 0 ? captionHeight_ + style_.captionPadding : 0) + border;
    const int right = width() - style_.rightMargin - border;
    int bottom = height() - style_.bottomMargin;
    if (style_.dataLabels.Visible())
        bottom -= style_.xAxisValuePadding + labelBandHeight_;
    if (xTitleHeight_ > 0)
        bottom -= xTitleHeight_ + style_.xAxisTitlePadding;
    bottom -= border;
    // The extra xTitleHeight_ is the gap between the x title and the legend. Paint moves the title
    // up by the same sum, so the two places must change together.
    if (showLegend_)
        bottom -= legendHeight_ + xTitleHeight_;
    // Right and bottom are exclusive edges.
    plot_ = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));

    if (HasSeries()) {
        CalcLegend(labelFm);
        const long double span = std::fabs(static_cast<long double>(highest_) - lowest_);
        // A flat range would divide by zero, so the plot height stands in as the scale; a value
        // equal to lowest_ still lands on the bottom edge.
        scale_ = span == 0 ? double(plot_.height()) : double(plot_.height() / span);
    }
    LayoutPlot();
}

// Estimates the legend's rows and size from the text widths, without placing the entries;
// DrawLegend does that. It reads plot_, so it must run after the rectangle is set.
void TCustomG32Chart::CalcLegend(const QFontMetrics& fm)
{
    const TG32ChartsStyle& s = style_;
    legendRows_ = 1;
    const int rowHeight = std::max(int(s.legendBoxHeight), h_);
    legendHeight_ = rowHeight + s.legendTopPadding + s.legendBottomPadding;
    const int available = plot_.width() - s.legendLeftPadding - s.legendRightPadding;
    int run = 0;
    for (int i = 0; i < source_->SeriesCount(); ++i) {
        const int w = fm.horizontalAdvance(source_->GetSeries(i).Name()) + s.legendBoxWidth + 2 * s.legendBoxPadding;
        // The extra 0.6 is spacing. With text 30, box 10 and padding 5, w is 50 and 80 is
        // reserved, while DrawLegend advances by 60 + 15 = 75.
        run += w + R(w * 0.6L);
        if (run > available) {
            ++legendRows_;
            legendHeight_ += R((long double)s.fontGap * std::max(int(s.legendBoxHeight), h_));
            run = 0;
        }
    }
    int top = height() - s.bottomMargin - legendHeight_;
    if (s.titles.xAxisTitle.isEmpty())
        top += s.xAxisTitlePadding;
    if (legendRows_ == 1) {
        // A single row is centred under the plot; several rows take its full width. The + 1 turns
        // the inclusive right() of QRect into the exclusive edge.
        const int left = plot_.left() + R((plot_.right() + 1 - plot_.left() - run) / 2.0L);
        legend_ = QRect(left, top, run, legendHeight_);
    } else {
        legend_ = QRect(plot_.left(), top, plot_.width(), legendHeight_);
    }
}

const QImage& TCustomG32Chart::Render()
{
    // An image without width or height cannot be painted on, so an empty widget still gets one
    // pixel.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (buffer_.size() != size) {
        buffer_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be painted before it is shown.
        bufferDirty_ = true;
    }
    if (bufferDirty_) {
        QPainter painter(&buffer_);
        Paint(painter);
        bufferDirty_ = false;
    }
    return buffer_;
}

// Paints from back to front: the background covers everything, and the series come last so that
// grid and bands do not hide them.
void TCustomG32Chart::Paint(QPainter& painter)
{
    const TG32ChartsStyle& s = style_;
    const TG32ChartsTitles& t = s.titles;
    painter.setPen(QColor::fromRgb(s.fontColor));
    FillStyle(painter, rect(), s.background);

    if (!t.caption.isEmpty()) {
        const int ch = QFontMetrics(s.captionFont, this).height();
        QRect r(plot_.left(), s.topMargin, plot_.width(), ch);
        DrawTextAligned(&painter, r, t.caption, &s.captionFont, taCenter, teEnd, tlTop, false);
        if (!t.subcaption.isEmpty()) {
            r.translate(0, R(QFontMetrics(s.subcaptionFont, this).height() * (long double)s.fontGap));
            DrawTextAligned(&painter, r, t.subcaption, &s.captionFont, taCenter, teEnd, tlTop, false);
        }
    }
    if (!Blank(t.xAxisTitle)) {
        QRect r(plot_.left(), height() - s.bottomMargin - xTitleHeight_, plot_.width(), xTitleHeight_);
        if (showLegend_)
            r.translate(0, -(legendHeight_ + xTitleHeight_));
        DrawTextAligned(&painter, r, t.xAxisTitle, &s.xTitleFont, taCenter, teEnd, tlTop, false);
    }
    if (!Blank(t.yAxisTitle)) {
        const QRect r(s.leftMargin, s.topMargin, yTitleWidth_, height() - s.bottomMargin - s.topMargin);
        if (t.RotateYAxisTitle())
            DrawTextTurned(&painter, r, t.yAxisTitle, true, &s.yTitleFont, taCenter, teEnd, tlCenter, false);
        else
            DrawTextAligned(&painter, r, t.yAxisTitle, &s.yTitleFont, taCenter, teEnd, tlCenter, true);
    }
    if (showLegend_)
        DrawLegend(painter);
    if (s.canvasBorderOn) {
        QRect r = plot_;
        for (int i = 0; i < s.canvasBorder.thickness; ++i) {
            // Each pass grows the frame outwards by one pixel, so the border stays outside plot_,
            // in the room Layout left for it.
            r.adjust(-1, -1, 1, 1);
            Frame(painter, r, s.canvasBorder.color);
        }
    }
    // In a very small widget the margins can use up all the room, leaving an empty or negative
    // plot_ in which nothing can be drawn.
    if (HasSeries() && !plot_.isEmpty()) {
        DrawGrid(painter);
        DrawLabels(painter);
        DrawValueLabels(painter);
        DrawSeries(painter);
    }
}

void TCustomG32Chart::DrawLegend(QPainter& painter)
{
    const TG32ChartsStyle& s = style_;
    FillStyle(painter, legend_, s.legendFill);
    if (s.legendBorderOn)
        Frame(painter, legend_, s.legendBorder.color);
    if (!source_)
        return;
    const QFontMetrics fm(s.dataLabels.font, this);
    const int startX = legend_.left() + s.legendLeftPadding;
    int x = startX;
    int y = legend_.top() + s.legendTopPadding;
    for (int i = 0; i < source_->SeriesCount(); ++i) {
        const TG32ChartsSeries& series = source_->GetSeries(i);
        int w = fm.horizontalAdvance(series.Name()) + s.legendBoxWidth + 2 * s.legendBoxPadding;
        w += R(w * 0.2L);
        // The right edge is checked before the entry is drawn, so a name that does not fit moves
        // to the next row as a whole, together with its box.
        if (x + w > legend_.right() + 1 - s.legendRightPadding) {
            y += R(h_ * (long double)s.fontGap);
            x = startX;
        }
        const int boxTop = y + R(h_ * 0.3L);
        painter.fillRect(QRect(x, boxTop, s.legendBoxWidth, s.legendBoxHeight), QColor::fromRgb(series.Color()));
        x += s.legendBoxWidth + s.legendBoxPadding;
        const QRect text(QPoint(x, y), QPoint(std::min(x + w, legend_.right() + 1) - 1, y + h_ - 1));
        DrawTextAligned(&painter, text, series.Name(), &s.dataLabels.font, taLeft, teEnd, tlTop, false);
        x += w;
    }
}

QString TCustomG32Chart::HintTextAt(QPoint position)
{
    int point = -1;
    int series = -1;
    if (!HasSeries() || !HitTest(position, point, series))
        return {};
    const TG32ChartsSeries& s = source_->GetSeries(series);
    const qint64 value = s.Items(point).Value();
    const TG32ChartsSeries* labels = source_->GetLabelSeries();
    // The label series may be shorter than the data series; the label is then left empty.
    const QString label = labels && point < labels->Count() ? labels->Items(point).Text() : QString();
    // Passing both values to one arg call fills them in a single pass, so a label that itself
    // contains %1 or %2 is not changed by the next replacement.
    QString text = QStringLiteral("%1, %2").arg(label, QString::number(value));
    if (!s.Name().isEmpty())
        text = QStringLiteral("%1, %2").arg(s.Name(), text);
    if (onGetHint)
        onGetHint(position.x(), position.y(), text, value, point, series);
    return text;
}

void TCustomG32Chart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void TCustomG32Chart::resizeEvent(QResizeEvent*)
{
    Changed();
}

void TCustomG32Chart::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held the hint is neither updated nor removed.
    if (event->buttons() & (Qt::LeftButton | Qt::RightButton))
        return;
    const QString text = HintTextAt(event->position().toPoint());
    if (!text.isEmpty()) {
        setToolTip(text);
        const QPoint global = event->globalPosition().toPoint();
        // The pointer can be outside all screens, for instance during a drag, and then no popup is
        // shown. A duration of -1 lets Qt choose the time from the length of the text.
        if (QGuiApplication::screenAt(global))
            QToolTip::showText(global, text, this, {}, hintWithoutPause_ ? 10000 : -1);
        hintShown_ = true;
    } else if (hintShown_) {
        // hintShown_ keeps this to the first move off a point, so later moves do not touch the
        // tooltip again.
        setToolTip({});
        QToolTip::hideText();
        hintShown_ = false;
    }
}

// --- TG32LineChart -------------------------------------------------------

TG32LineChart::TG32LineChart(QWidget* parent)
    : TCustomG32Chart(parent)
{
}

void TG32LineChart::SetAutoRange(bool on)
{
    if (autoRange_ != on) {
        autoRange_ = on;
        Changed();
    }
}

void TG32LineChart::SetFixedRange(qint64 min, qint64 max)
{
    if (fixedMin_ != min || fixedMax_ != max) {
        fixedMin_ = min;
        fixedMax_ = max;
        Changed();
    }
}

void TG32LineChart::SetScrollingGrid(bool on)
{
    if (scrollingGrid_ != on) {
        scrollingGrid_ = on;
        // Scrolling starts with the lines where the fixed grid has them.
        if (on)
            gridOffset_ = 0;
        Changed();
    }
}

void TG32LineChart::DataChanged()
{
    const int labels = LabelCount();
    // Each data change moves the grid on by one point, and the modulo keeps the offset below the
    // label count. It must come before the base call, which lays out and requests the repaint.
    if (HasSeries() && labels > 0)
        gridOffset_ = (gridOffset_ + 1) % labels;
    TCustomG32Chart::DataChanged();
}

// Chooses 5 or 10 divisions by how many rows of one and a half text heights fit. With h_ 16 a row
// is 24: a plot 240 high holds 10 rows and gets 10 divisions, one 200 high holds 8 and gets 5.
// Layout calls this before it rebuilds plot_, so the height is that of the previous layout.
int TG32LineChart::CalcDivisions()
{
    const int n = h_ > 0 ? R(plot_.height() / (h_ * 1.5L)) : 0;
    return n < 10 ? 5 : 10;
}

int TG32LineChart::CalcLabelBandHeight()
{
    const TG32ChartsDataLabels& labels = style_.dataLabels;
    switch (labels.Kind()) {
    case 0:
        // Staggered labels need room for their rows plus one text height. With 2 lines, a font gap
        // of 1.2 and h_ 15 that is 36 + 15 = 51.
        return labels.Staggering() ? R(labels.StaggerLines() * (long double)style_.fontGap * h_) + h_ : h_;
    case 2: {
        if (!HasSeries() || !source_->GetLabelSeries())
            return 0;
        QStringList texts;
        source_->GetLabelSeries()->GetTexts(&texts);
        const QFontMetrics fm(labels.font, this);
        int widest = 0;
        for (const QString& text : texts)
            widest = std::max(widest, fm.horizontalAdvance(text));
        // Turned labels run downwards, so the band follows the widest text, with half as much
        // again to spare: 40 becomes 60.
        return R(widest * 1.5L);
    }
    default:
        return 0;
    }
}

void TG32LineChart::CalcRange()
{
    // A fixed range is taken as it is, without looking at the data.
    if (!autoRange_) {
        lowest_ = fixedMin_;
        highest_ = fixedMax_;
        return;
    }
    TCustomG32Chart::CalcRange();
}

void TG32LineChart::LayoutPlot()
{
    // The line gets thinner with the area of the plot and is capped at 1: 800 by 600 gives 1, 400
    // by 300 gives 0.25. The hit radius uses at least 1, so it comes to 3 pixels even for thin
    // lines.
    lineWidth_ = std::min(double(plot_.width()) * plot_.height() / 480000.0, 1.0);
    hitRadius_ = std::max(lineWidth_, 1.0) * 3;
    const int labels = LabelCount();
    if (labels > 1) {
        // The points span the whole width, with the first on the left edge and the last on the
        // right: 11 labels over 500 pixels are 50 apart.
        xStep_ = double(plot_.width()) / (labels - 1);
        const TG32ChartsDataLabels& dl = style_.dataLabels;
        if (dl.Kind() == 0) {
            QStringList texts;
            source_->GetLabelSeries()->GetTexts(&texts);
            const QFontMetrics fm(dl.font, this);
            int widest = 0;
            for (const QString& text : texts)
                widest = std::max(widest, fm.horizontalAdvance(text));
            labelWidth_ = std::max(widest, 1);
        } else if (dl.Kind() == 2) {
            // Turned text takes up only its height along the axis.
            labelWidth_ = std::max(h_, 1);
        } else {
            labelWidth_ = std::max(labelWidth_, 1);
        }
        // Finds how many labels fit with a tenth to spare, then rounds the step up so that no more
        // are drawn. With width 500, labels 60 wide and 11 points, 500 / 66 gives 8 slots and (11
        // + 7) / 8 a step of 2. The step must stay at least 1, since DrawLabels advances by it and
        // DrawGrid divides by it.
        const int slots = std::max(1, R(plot_.width() / (labelWidth_ * 1.1L)));
        labelStep_ = std::max(1, (labels + slots - 1) / slots);
    }
}

// Computed from the index each time, so rounding errors do not add up along the axis.
int TG32LineChart::PointX(int index) const
{
    return R(index * (long double)xStep_) + plot_.left();
}

bool TG32LineChart::IsInPlot(QPoint position) const
{
    // The plot is widened by the hit radius so that points on its edges can be reached from just
    // outside.
    const int r = R(hitRadius_);
    return plot_.adjusted(-r, -r, r, r).contains(position);
}

// Compares against the pixels of the last drawing, so nothing is hit before the first paint. The
// first match wins, not the nearest: lower point indexes go first. Hints are off while the
// crosshair is on.
bool TG32LineChart::HitTest(QPoint position, int& point, int& series)
{
    if (crosshairOn_ || !HasSeries() || !IsInPlot(position))
        return false;
    const int labels = LabelCount();
    for (int i = 0; i < labels; ++i) {
        // Later series are drawn on top, so going backwards picks the one the user sees.
        for (int k = source_->SeriesCount() - 1; k >= 0; --k) {
            const TG32ChartsSeries& s = source_->GetSeries(k);
            if (i >= s.Count())
                continue;
            const TG32ChartsSerie& p = s.Items(i);
            if (p.IsEmpty() || p.Pixels().isEmpty())
                continue;
            const QPointF d = p.Pixels().first() - QPointF(position);
            if (std::hypot(d.x(), d.y()) <= hitRadius_) {
                point = i;
                series = k;
                return true;
            }
        }
    }
    return false;
}

void TG32LineChart::DrawGrid(QPainter& painter)
{
    const TG32ChartsStyle& s = style_;
    switch (s.gridBandsKind) {
    case 0:
        painter.fillRect(plot_, QColor::fromRgb(s.gridBands.startColor));
        break;
    case 1:
        FillStyle(painter, plot_, s.gridBands);
        break;
    case 2:
        // Bands run from the bottom up, and the first one takes oddBandColor. ValueY of the lower
        // division is an exclusive edge, so the - 1 keeps neighbouring bands from overlapping.
        for (int i = 0; i < divisions_; ++i) {
            const QRect band(QPoint(plot_.left(), ValueY(DivisionValue(i + 1))),
                             QPoint(plot_.right(), ValueY(DivisionValue(i)) - 1));
            painter.fillRect(band, QColor::fromRgb(i % 2 == 0 ? s.oddBandColor : s.evenBandColor));
        }
        break;
    default:
        break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor::fromRgb(s.gridLine.color));
    // The lowest and highest values get no line, as they lie on the edges of the plot.
    for (int i = 1; i < divisions_; ++i) {
        const int y = ValueY(DivisionValue(i));
        painter.drawLine(plot_.left(), y, plot_.right() - 1, y);
    }
    gridLineXs_.clear();
    const int labels = LabelCount();
    if (labels >= 3) {
        for (int i = 1; i <= labels - 2; ++i) {
            // The offset moves the lines left by one point per data change. With labelStep_ 5 they
            // stand at points 5 and 10 for offset 0, and at 4 and 9 for offset 1.
            const int at = scrollingGrid_ ? i + gridOffset_ : i;
            if (at % labelStep_ != 0)
                continue;
            const int x = PointX(i);
            painter.drawLine(x, plot_.top(), x, plot_.bottom() - 1);
            gridLineXs_ << x;
        }
    }
    painter.restore();
}

void TG32LineChart::DrawLabels(QPainter& painter)
{
    const TG32ChartsDataLabels& dl = style_.dataLabels;
    const TG32ChartsSeries* labels = source_->GetLabelSeries();
    if (!dl.Visible() || !labels)
        return;
    const int top = plot_.bottom() + 1 + style_.xAxisValuePadding;
    int row = 0;
    int rowStep = 1;
    for (int i = 0; i < labels->Count(); i += labelStep_) {
        const int x = PointX(i);
        const QString& text = labels->Items(i).Text();
        if (dl.Kind() == 0) {
            QRect r;
            if (dl.Staggering() && dl.StaggerLines() > 0) {
                const int lines = dl.StaggerLines();
                r = QRect(QPoint(x - R(lines * xStep_), top),
                          QPoint(x + R(lines * xStep_ * labelStep_) - 1, top + labelBandHeight_ - 1));
                r.translate(0, R(h_ * (long double)style_.fontGap * row));
                // The row runs up and down between the lines: with 3 lines it goes 0, 1, 2, 1, 0.
                // With a single line there is nowhere to move, and the step would leave the band.
                if (lines > 1) {
                    if (row + rowStep < 0 || row + rowStep >= lines)
                        rowStep = -rowStep;
                    row += rowStep;
                }
            } else {
                // The box is as wide as the distance between two drawn labels and centred on the
                // point. With xStep_ 50 and labelStep_ 2 it reaches from x - 50 to x + 50.
                const int half = R(xStep_ / 2) * labelStep_;
                r = QRect(QPoint(x - half, top),
                          QPoint(R(labelStep_ * xStep_ + (x - half)) - 1, top + labelBandHeight_ - 1));
            }
            DrawTextAligned(&painter, r, text, &dl.font, taCenter, teEnd, tlTop, false);
        } else if (dl.Kind() == 2) {
            const QRect r(QPoint(x - R(h_ / 2.0L), top), QPoint(x + R(h_ / 2.0L) - 1, top + labelBandHeight_ - 1));
            DrawTextTurned(&painter, r, text, true, &dl.font, taCenter, teEnd, tlCenter, false);
        }
    }
}

void TG32LineChart::DrawValueLabels(QPainter& painter)
{
    const TG32ChartsStyle& s = style_;
    const int left = s.leftMargin + yTitleWidth_ + s.yAxisTitlePadding;
    auto draw = [&](qint64 value) {
        // Half a text height upwards centres the number on its grid line.
        const QRect r(left, ValueY(value) - R(h_ / 2.0L), valueLabelWidth_, h_);
        DrawTextAligned(&painter, r, QString::number(value), &s.dataValues.font, taRight, teNone, tlTop, false);
    };
    for (int i = 0; i < divisions_; ++i)
        draw(DivisionValue(i));
    // The top label is the exact highest_, because the rounded step may not reach it.
    draw(highest_);
}

// Draws each series as runs of connected points and saves the pixel of each point on the way. An
// empty point ends the run, which leaves a gap in the line, and loses its old pixel so that
// HitTest cannot find it.
void TG32LineChart::DrawSeries(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The outline is grown by the line width on both sides; at least one
    // pixel wide, so small boxes still show their lines.
    const double penWidth = std::max(2.0 * lineWidth_, 1.0);
    QPolygonF polyline;
    for (int k = 0; k < source_->SeriesCount(); ++k) {
        TG32ChartsSeries& s = source_->GetSeries(k);
        QPen pen(QColor::fromRgb(s.Color()), penWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        auto flush = [&] {
            // A run of one point has no segment to draw, so it is shown as a dot; the round cap
            // gives it its shape.
            if (polyline.size() == 1)
                painter.drawPoint(polyline.first());
            else if (polyline.size() > 1)
                painter.drawPolyline(polyline);
            polyline.clear();
        };
        for (int j = 0; j < s.Count(); ++j) {
            TG32ChartsSerie& p = s.Items(j);
            if (p.IsEmpty()) {
                p.ClearPixels();
                flush();
                continue;
            }
            const QPointF pixel(PointX(j), ValueY(p.Value()));
            p.SetPixelCount(1, true);
            p.SetPixel(0, pixel);
            polyline << pixel;
        }
        // polyline is shared by all series, so it must be emptied here or the next series would be
        // joined to this one.
        flush();
    }
    painter.restore();
    // Comes after the loop because it reads the pixels that were just stored.
    if (crosshairOn_)
        DrawCrosshair(painter);
}

// Draws the two lines and writes the value of each point that the horizontal line passes within
// the hit radius.
void TG32LineChart::DrawCrosshair(QPainter& painter)
{
    if (!IsInPlot(crosshair_))
        return;
    const TG32ChartsStyle& s = style_;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor::fromRgb(s.gridLine.color));
    // The pointer may be slightly outside the plot and still count, so the lines are held at its
    // edges. Paint calls this only with a plot that is not empty, so the limits of clamp are in
    // order.
    const int y = std::clamp(crosshair_.y(), plot_.top(), plot_.bottom() + 1);
    const int x = std::clamp(crosshair_.x(), plot_.left(), plot_.right() + 1);
    painter.drawLine(plot_.left(), y, plot_.right() - 1, y);
    painter.drawLine(x, plot_.top(), x, plot_.bottom() - 1);
    painter.restore();
    const QFontMetrics fm(s.dataLabels.font, this);
    const int radius = R(hitRadius_);
    QPoint last(-1, -1);
    for (int i = 0; i < LabelCount(); ++i) {
        for (int k = 0; k < source_->SeriesCount(); ++k) {
            const TG32ChartsSeries& series = source_->GetSeries(k);
            if (i >= series.Count())
                continue;
            const TG32ChartsSerie& p = series.Items(i);
            if (p.IsEmpty() || p.Pixels().isEmpty() || std::abs(p.Pixels().first().y() - crosshair_.y()) > radius)
                continue;
            const QPoint at(int(p.Pixels().first().x()), crosshair_.y());
            // Neighbouring points or series can share an x pixel; only the first of such a run is
            // labelled, so the numbers do not cover each other.
            if (at == last)
                continue;
            last = at;
            const QString text = QString::number(p.Value());
            int w = fm.horizontalAdvance(text);
            if (s.dataValues.Rotated())
                w = R(w * 1.5L);
            const int left = std::max(at.x() - R(w / 2.0L), plot_.left() + s.yAxisValuePadding);
            // The number stands above the line, but near the upper edge it is pushed down to stay
            // inside the plot.
            const int top = std::max(crosshair_.y() - s.xAxisValuePadding - h_, plot_.top() + s.xAxisValuePadding);
            DrawTextAligned(&painter, QRect(left, top, w, h_), text, &s.dataLabels.font, taCenter, teNone, tlTop,
                            false);
        }
    }
}

void TG32LineChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && tracking) {
        crosshairOn_ = !crosshairOn_;
        crosshair_ = event->position().toPoint();
        // The crosshair is part of the buffered image, so switching it needs a new drawing and not
        // just a repaint.
        Changed();
    }
    // The default handler ignores the event, so the click also goes on to the parent widget.
    QWidget::mousePressEvent(event);
}

void TG32LineChart::mouseMoveEvent(QMouseEvent* event)
{
    if (tracking && crosshairOn_) {
        crosshair_ = event->position().toPoint();
        Changed();
    }
    // While the crosshair is on, HitTest finds nothing, so this call takes away a hint that is
    // still showing.
    TCustomG32Chart::mouseMoveEvent(event);
}
