/*
 * Keeps a gauge's range, value and look, and paints them as a quarter dial. Setters store a value
 * and schedule a repaint; the two range setters also refresh tickStep_, which Ticks reads.
 * paintEvent computes one layout and hands it to the scale, ticks and arrow, in that order so the
 * arrow lies on top. Two angle conventions meet here: ValueAngle and Bands fall from pi at the
 * minimum to pi/2, while Ticks, AngleToPoint and DrawArrow rise from 0 at the left to pi/2, so one
 * is pi minus the other.
 */
#include "ui/SimpleGauge.h"

#include "ui/PolyDraw.h"
#include "ui/SkinStyle.h"

#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kArcFlags = plAntialiased | plSubPixel;

QFont TahomaFont()
{
    QFont font(TSkinStyle::SubstituteFontName(QStringLiteral("Tahoma")));
    font.setPointSize(8);
    return font;
}

QColor WithAlpha(TColor color, int alpha)
{
    QColor c = ColorToQColor(color);
    c.setAlpha(alpha);
    return c;
}

int RoundInt(double v) { return int(std::nearbyint(v)); }

} // namespace

TGaugeScaleInfo::TGaugeScaleInfo() : Font(TahomaFont()) {}

TSimpleGauge::TSimpleGauge(QWidget* parent) : QWidget(parent)
{
    setFont(TahomaFont());
}

void TSimpleGauge::SetCaption(const QString& caption)
{
    if (caption_ != caption) {
        caption_ = caption;
        update();
    }
}

// The value is widened before the equality test, so setting 5 while the maximum is 10 changes
// nothing. Setting 40 over a minimum of 35 pulls the minimum to 30. As either range setter may
// move the other end, the last one called wins.
void TSimpleGauge::SetMaxValue(double value)
{
    if (std::abs(value) < 10 && value != 0)
        value = value < 0 ? -10 : 10;
    if (value == maxValue_)
        return;
    maxValue_ = value;
    if (minValue_ > value || value - minValue_ < 10)
        minValue_ = value - 10;
    RecomputeTickStep();
    update();
}

void TSimpleGauge::SetMinValue(double value)
{
    if (value == minValue_)
        return;
    minValue_ = value;
    if (value > maxValue_ || maxValue_ - value < 10)
        maxValue_ = value + 10;
    RecomputeTickStep();
    update();
}

void TSimpleGauge::SetValue(double value)
{
    if (value_ != value) {
        value_ = value;
        update();
    }
}

void TSimpleGauge::SetWarnValue(double value)
{
    if (warnValue_ != value) {
        warnValue_ = value;
        update();
    }
}

void TSimpleGauge::SetBitmapList(const QList<QImage>& bitmaps)
{
    bitmaps_ = bitmaps;
    update();
}

void TSimpleGauge::SetArrow(const TGaugeArrowInfo& arrow)
{
    if (!(arrow_ == arrow)) {
        arrow_ = arrow;
        update();
    }
}

void TSimpleGauge::SetBackground(const TGaugeBackgroundInfo& background)
{
    if (!(background_ == background)) {
        background_ = background;
        update();
    }
}

void TSimpleGauge::SetScale(const TGaugeScaleInfo& scale)
{
    if (!(scale_ == scale)) {
        scale_ = scale;
        update();
    }
}

void TSimpleGauge::SetScaleRangeList(const QList<TScaleRange>& ranges)
{
    if (ranges_ != ranges) {
        ranges_ = ranges;
        update();
    }
}

// Reduces the span to its decade e and leading digit d, and d picks the factor b. For 0 to 250, e
// is 2, d is 2 and b is 5, so the step is 10 * 5 / 5 = 10. Ends of different sign add up: -50 to
// 50 spans 100.
double TSimpleGauge::TickStepFor(double minValue, double maxValue)
{
    const bool sameSign = (minValue < 0) == (maxValue < 0);
    const double span = sameSign ? std::abs(std::abs(maxValue) - std::abs(minValue))
                                 : std::abs(maxValue) + std::abs(minValue);
    if (span <= 0)
        return 4;
    // A tiny margin keeps exact powers of ten from falling one decade short.
    const double e = std::floor(std::log10(span) + 1e-12);
    const double d = std::trunc(span / std::pow(10.0, e) + 1e-12);
    const int b = d <= 1 ? 2 : d <= 4 ? 5 : 10;
    return std::pow(10.0, e - 1) * b / 5;
}

void TSimpleGauge::RecomputeTickStep() { tickStep_ = TickStepFor(minValue_, maxValue_); }

double TSimpleGauge::ValueOffset(double value) const
{
    if (value > maxValue_)
        value = std::trunc(maxValue_);
    else if (value < minValue_)
        value = std::trunc(minValue_);
    return value - minValue_;
}

// In 0 to 100 the value 25 gives pi/2 * (0.75 + 1) = 7/8 pi. A larger value gives a smaller angle,
// which Bands relies on when it compares ends.
double TSimpleGauge::ValueAngle(double value) const
{
    const double range = Range();
    if (range == 0)
        return kPi;
    return kPi / 2 * ((range - ValueOffset(value)) / range + 1);
}

bool TSimpleGauge::IsMaxAnchored() const { return minValue_ < 0 && std::abs(minValue_) > std::abs(maxValue_); }

QString TSimpleGauge::FormatValue(double value) const
{
    if (!std::isfinite(value))
        return QString();
    QLocale locale;
    if (std::abs(maxValue_) <= 1 && std::abs(minValue_) <= 1) {
        const int decimals = std::abs(maxValue_) <= 0.1 && std::abs(minValue_) <= 0.1 ? 3 : 2;
        return locale.toString(value, 'f', decimals);
    }
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 6);
}

// Puts the centre near the lower right corner and shrinks the radius until a line of text fits
// above the dial and the width of "00-" fits to its left. At 160 by 120, with a text width of 20
// and height of 14, the radius starts at 96 and the centre is (140, 109); 109 - (14 + 96) is
// negative, so 17 + 96 - 109 = 4 comes off and 92 remains.
TSimpleGauge::TLayout TSimpleGauge::ComputeLayout() const
{
    const QFontMetrics metrics(scale_.Font);
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("00-"));
    const int textHeight = metrics.height();
    TLayout layout;
    int radius = RoundInt(0.8 * std::min(height(), width()));
    const int cx = width() - textWidth;
    const int cy = height() - RoundInt(0.8 * textHeight);
    if (cy - (textHeight + radius) < 0)
        radius -= RoundInt(1.2 * textHeight) + radius - cy;
    if (cx - (textWidth + radius) < 0)
        radius -= textWidth + radius - cx;
    layout.radius = std::max(1, radius);
    layout.cx = cx;
    layout.cy = cy;
    return layout;
}

int TSimpleGauge::Radius() const { return ComputeLayout().radius; }

QPointF TSimpleGauge::Centre() const
{
    const TLayout layout = ComputeLayout();
    return QPointF(layout.cx, layout.cy);
}

QPoint TSimpleGauge::AngleToPoint(double offset, double angle) const
{
    const TLayout layout = ComputeLayout();
    const double r = layout.radius + offset;
    return QPoint(RoundInt(layout.cx - std::cos(angle) * r), RoundInt(layout.cy - std::sin(angle) * r));
}

QList<TSimpleGauge::TTick> TSimpleGauge::Ticks() const
{
    QList<TTick> ticks;
    const double range = Range();
    if (range == 0 || tickStep_ <= 0)
        return ticks;
    // Ticks are spread evenly by index, so the last one sits at the top even when the range is not
    // a multiple of the step: 0 to 105 with step 4 gives n = 26, and the top tick stands for 104.
    // When anchored, values count down from the maximum instead, so the top tick is exact and
    // major.
    const int n = RoundInt(range / tickStep_);
    if (n <= 0)
        return ticks;
    const bool anchored = IsMaxAnchored();
    for (int f = 0; f <= n; ++f) {
        TTick tick;
        tick.Index = f;
        tick.Angle = kPi / 2 * f / n;
        tick.Value = anchored ? maxValue_ - (n - f) * tickStep_ : minValue_ + f * tickStep_;
        tick.Major = (anchored ? n - f : f) % 5 == 0;
        if (tick.Major)
            tick.Text = FormatValue(tick.Value);
        ticks << tick;
    }
    return ticks;
}

QList<TSimpleGauge::TBand> TSimpleGauge::Bands() const
{
    QList<TBand> bands;
    const TTickBackMode mode = scale_.TickBackMode;
    if (mode == tbDisable || Range() == 0)
        return bands;
    const double top = kPi / 2;
    // The list must be in ascending order, as a range ends where the next begins; the first band
    // starts at the minimum whatever its own Value is. With 0 to 100, ranges at 0, 50 and 80 and a
    // tracked value of 60, the limit is 0.7 pi: the first band runs from pi to 0.75 pi, the second
    // is cut at 0.7 pi and the loop stops.
    if (!ranges_.isEmpty()) {
        double start = kPi;
        const double limit = mode == tbTrackValue ? ValueAngle(value_) : top;
        for (qsizetype i = 0; i < ranges_.size(); ++i) {
            const bool last = i + 1 == ranges_.size();
            const double upper = last || ranges_[i + 1].Value > maxValue_ ? maxValue_ : ranges_[i + 1].Value;
            if (upper > minValue_) {
                const double end = std::max(ValueAngle(upper), limit);
                bands << TBand{start, end, ranges_[i].Color};
                if (end <= limit)
                    break;
                start = end;
            }
            if (upper >= maxValue_)
                break;
        }
        return bands;
    }
    // A warning value beyond a whole-number maximum gives pi/2, so the warning band has no length
    // and DrawScale skips it.
    const double warn = ValueAngle(warnValue_);
    double normalEnd = warn;
    if (mode == tbTrackValue && value_ < warnValue_)
        normalEnd = ValueAngle(value_);
    if (mode != tbWarnOnly)
        bands << TBand{kPi, normalEnd, scale_.NormalColor};
    if (mode == tbNormalOnly)
        return bands;
    if (mode == tbDrawAll || mode == tbWarnOnly)
        bands << TBand{warn, top, scale_.WarnColor};
    else if (mode == tbTrackValue && value_ > warnValue_)
        bands << TBand{warn, ValueAngle(value_), scale_.WarnColor};
    return bands;
}

void TSimpleGauge::DrawScale(QPainter& painter, const TLayout& layout) const
{
    const QPointF centre(layout.cx, layout.cy);
    int lastRing = scale_.TickLen;
    if (scale_.BaseLineVisble) {
        DrawEllipseArc32(painter, centre, layout.radius - scale_.TickLen, kArcFlags, WithAlpha(scale_.Color, 150),
                         kPi, kPi / 2, layout.radius - scale_.TickLen);
        // The base line takes the innermost ring, so with TickLen 8 the bands fill rings 1 to 7.
        lastRing = scale_.TickLen - 1;
    }
    const QList<TBand> bands = Bands();
    for (const TBand& band : bands) {
        if (band.From <= band.To)
            continue;
        for (int k = 1; k <= lastRing; ++k) {
            const double r = layout.radius - k;
            if (r <= 0)
                break;
            DrawEllipseArc32(painter, centre, r, kArcFlags, WithAlpha(DarkenColor(band.Color, 4 * k), 190), band.From,
                             band.To, r);
        }
    }
}

void TSimpleGauge::DrawTicks(QPainter& painter, const TLayout& layout) const
{
    const QList<TTick> ticks = Ticks();
    if (ticks.isEmpty())
        return;
    const int n = ticks.last().Index;
    painter.save();
    painter.setFont(scale_.Font);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(scale_.Font);
    const QColor opaque = ColorToQColor(scale_.Color);
    // The same mapping as AngleToPoint but unrounded, and on the layout already computed.
    auto point = [&layout](double offset, double angle) {
        const double r = layout.radius + offset;
        return QPointF(layout.cx - std::cos(angle) * r, layout.cy - std::sin(angle) * r);
    };
    const int tickLen = scale_.TickLen;
    for (const TTick& tick : ticks) {
        if (tick.Major) {
            painter.setPen(QPen(opaque, 1));
            painter.drawLine(point(-tickLen, tick.Angle), point(tickLen / 2.0, tick.Angle));
            if (tick.Text.isEmpty())
                continue;
            const QPointF anchor = point(tickLen, tick.Angle);
            const double w = metrics.horizontalAdvance(tick.Text);
            const double h = metrics.height();
            // The label slides round its anchor: at index 0 its full width lies to the left and
            // 0.35 of its height above; at index n it is centred with 0.85 of its height above.
            // This keeps it off the dial.
            const QPointF topLeft(anchor.x() - w * (double(n - tick.Index) / n + 1) / 2,
                                  anchor.y() - h * (double(tick.Index) / n + 0.7) / 2);
            painter.drawText(QRectF(topLeft, QSizeF(w + 1, h)), Qt::AlignLeft | Qt::AlignTop, tick.Text);
        } else {
            painter.setPen(QPen(WithAlpha(scale_.Color, tick.Value <= value_ ? 145 : 80), 1));
            painter.drawLine(point(-tickLen, tick.Angle), point(0, tick.Angle));
        }
    }
    painter.restore();
}

void TSimpleGauge::DrawArrow(QPainter& painter, const TLayout& layout) const
{
    const double range = Range();
    if (range == 0)
        return;
    const double a = kPi / 2 * ValueOffset(value_) / range;
    const double w = arrow_.Width;
    const QPointF centre(layout.cx, layout.cy);
    const QPointF direction(-std::cos(a), -std::sin(a));
    const QPointF side(-direction.y(), direction.x());
    const double tipRadius = layout.radius + RoundInt(0.8 * scale_.TickLen);
    // The corners form a dart: the first is moved w from the centre towards the tip, which notches
    // the back, and the sides stand w off the centre. With TickLen 8 the tip reaches 6 pixels past
    // the scale's radius.
    QPolygonF arrow;
    arrow << centre + direction * w << centre + side * w << centre + direction * tipRadius << centre - side * w;
    DrawPolyStyled(painter, arrow, WithAlpha(arrow_.Color, 160), true, Qt::WindingFill,
                   plAntialiased | plFilled);
}

void TSimpleGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage* picture = nullptr;
    // An index outside the list or a null image falls back to the plain colour, so the list and
    // the index can be set in either order.
    if (background_.BitmapIndex >= 0 && background_.BitmapIndex < bitmaps_.size())
        picture = &bitmaps_[background_.BitmapIndex];
    if (picture && !picture->isNull())
        painter.drawImage(rect(), *picture);  // nearest neighbour: no smooth transform
    else
        painter.fillRect(rect(), ColorToQColor(background_.Color));

    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(10, 4, width() - 10, QFontMetrics(font()).height()), Qt::AlignLeft | Qt::AlignTop,
                     caption_);

    const TLayout layout = ComputeLayout();
    DrawScale(painter, layout);
    DrawTicks(painter, layout);
    if (arrow_.Visible)
        DrawArrow(painter, layout);
}

void TSimpleGauge::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt delivers the release to the widget that was pressed even if the pointer has left it, so
    // dragging off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}
