/*
 * Draws a chart by turning its own series and look into Qt Charts objects, while titles, legend
 * and background are painted directly. Changes only mark the chart dirty and ask for a paint;
 * EnsureBuilt then rebuilds the scene, or lays it out again if just the size differs.
 * ComputeLayout divides the area, and the inner view gets what the bands and the legend leave.
 * Rebuild also records which points were drawn by which Qt series, and the hit tests read those
 * records, so whoever uses them has to call EnsureBuilt first.
 */
#include "ui/Chart.h"

#include "ui/ChartLinesItem.h"

#include <QAreaSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QHorizontalPercentBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QPolygonF>
#include <QPercentBarSeries>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace {

Qt::BrushStyle QtBrushStyle(TChartBrushStyle style)
{
    switch (style) {
    case TChartBrushStyle::bsClear: return Qt::NoBrush;
    case TChartBrushStyle::bsHorizontal: return Qt::HorPattern;
    case TChartBrushStyle::bsVertical: return Qt::VerPattern;
    case TChartBrushStyle::bsFDiagonal: return Qt::FDiagPattern;
    case TChartBrushStyle::bsBDiagonal: return Qt::BDiagPattern;
    case TChartBrushStyle::bsCross: return Qt::CrossPattern;
    case TChartBrushStyle::bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

Qt::Alignment QtTitleAlignment(TTitleAlignment alignment)
{
    switch (alignment) {
    case TTitleAlignment::taLeftJustify: return Qt::AlignLeft;
    case TTitleAlignment::taRightJustify: return Qt::AlignRight;
    default: return Qt::AlignHCenter;
    }
}

// Six significant digits: 0.5 stays "0.5", while 1234567 becomes "1.23457e+06".
QString NumberText(double value) { return QString::number(value, 'g', 6); }

// A step of 1, 2 or 5 times a power of ten that cuts the span into about
// five parts, but never below the axis' increment.
double NiceStep(double span, double increment)
{
    // An empty or negative span keeps this step, which also spares the logarithm a value of 0 or
    // less.
    double step = 1;
    if (span > 0) {
        // A span of 60 gives raw 12, magnitude 10 and normal 1.2, so the step is 10. A span of 0.9
        // gives 0.18, 0.1 and 1.8, so the step is 0.2.
        const double raw = span / 5;
        const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
        const double normal = raw / magnitude;
        step = (normal < 1.5 ? 1 : normal < 3 ? 2 : normal < 7 ? 5 : 10) * magnitude;
    }
    return increment > step ? increment : step;
}

QString LabelFormat(double step)
{
    // A step of 0.05 has -log10 of about 1.3 and gets two decimals. The tiny subtraction keeps a
    // step of 0.1 at one decimal when the logarithm comes out a hair above 1.
    const int decimals = step >= 1 ? 0 : std::min(6, int(std::ceil(-std::log10(step) - 1e-9)));
    return QStringLiteral("%.%1f").arg(decimals);
}

// The text of a label on an axis of Qt Charts, which draws it as rich text:
// escaped, line breaks kept, and made unique (the axis drops repeated
// labels) by a comment that shows nothing.
QString AxisLabelText(const QString& label, int serial)
{
    // Escaping comes first; done later it would turn the added break tags into visible text.
    QString text = label.toHtmlEscaped();
    // The pair goes before the single characters, or one Windows line end would become two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    text.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return text + QStringLiteral("<!--%1-->").arg(serial);
}

// Starts turned inside out, with min above max, so the first value added sets both ends and Empty
// needs no flag of its own.
struct TRange {
    double min = std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::lowest();
    bool Empty() const { return min > max; }
    void Add(double v)
    {
        min = std::min(min, v);
        max = std::max(max, v);
    }
};

bool IsBar(TSeriesKind kind) { return kind == TSeriesKind::skBar || kind == TSeriesKind::skHorizBar; }

// The total is the sum of absolute values, so the percentage has no sign: Y = -5 of a total of 20
// reads "25 %". A total of 0 reads "0 %" instead of dividing, and an empty label falls back to the
// value or the percentage.
QString MarksText(TMarksStyle style, const TChartPoint& point, double total)
{
    const QString value = NumberText(point.Y);
    const QString percent =
        QStringLiteral("%1 %").arg(total != 0 ? QString::number(std::abs(point.Y) * 100 / total, 'f', 0) : QStringLiteral("0"));
    switch (style) {
    case TMarksStyle::smsPercent: return percent;
    case TMarksStyle::smsLabel: return point.Label.isEmpty() ? value : point.Label;
    case TMarksStyle::smsLabelPercent: return point.Label.isEmpty() ? percent : point.Label + QLatin1Char(' ') + percent;
    case TMarksStyle::smsLabelValue: return point.Label.isEmpty() ? value : point.Label + QLatin1Char(' ') + value;
    default: return value;
    }
}

// A series, or a point of a series that colours its points, as the legend
// lists it.
struct LegendEntry {
    QString text;
    QColor color;
    QPen line;  // a line's pen; NoPen draws a filled square
};

// One bar series alone whose points have colours of their own shows each
// point as a bar and a legend entry of its own.
bool ColoursEachPoint(const TChartSeries& s)
{
    // A pie colours by point in any case; for other kinds one point with a colour of its own is
    // enough.
    if (s.Kind() == TSeriesKind::skPie || s.Look().ColorEachPoint)
        return true;
    for (int i = 0; i < s.Count(); ++i)
        if (s.Point(i).Color != clDefault)
            return true;
    return false;
}

// Which point labels the position axis shows: those at every n-th step
// of a base counted from 0, the base being the axis' increment when it
// has one (a minute for times), else the points' spacing, and n the first
// of a few round numbers for which the labels do not run into each other
// and the step is a whole number of points. So the labels stand at even
// steps (every 15 minutes, every two hours) wherever the data begins, and
// where the data has a gap only its labels are missing.
struct LabelGrid {
    double base = 0;  // 0 keeps every label
    long long every = 1;
    // With base 0.5 and every 4, position 6 is step 12 and stays, while position 5 is step 10 and
    // goes. Rounding absorbs small errors in x.
    bool Keeps(double x) const { return base <= 0 || std::llround(x / base) % every == 0; }
};

// Chooses which labels fit: pixelsPerUnit turns axis units into pixels and widest is the room one
// label needs. Fewer than two labels, or no room to measure, keep them all.
LabelGrid EvenLabelGrid(const std::map<double, QString>& labels, double pixelsPerUnit, int widest, double increment)
{
    LabelGrid grid;
    if (labels.size() < 2 || pixelsPerUnit <= 0)
        return grid;
    double smallest = std::numeric_limits<double>::max();
    for (auto it = std::next(labels.begin()); it != labels.end(); ++it)
        smallest = std::min(smallest, it->first - std::prev(it)->first);
    const double whole = labels.rbegin()->first - labels.begin()->first;
    if (smallest <= 0 || whole <= 0)
        return grid;
    // Measured over the whole run rather than one step, the spacing keeps
    // its precision on large positions (times as days since 1899).
    const double spacing = whole / std::max(1.0, std::round(whole / smallest));
    // The increment serves as base if it is no coarser than the points. With points every 5
    // minutes and an increment of one minute the base is one minute, and the steps below count
    // minutes.
    grid.base = increment > 0 && increment <= spacing ? increment : spacing;
    static const long long steps[] = {1,  2,   3,   4,   5,   6,   10,  12,   15,   20,   24,    30,
                                      60, 120, 180, 240, 360, 720, 1440, 2880, 4320, 10080, 20160};
    for (long long n : steps) {
        // The number of points one step covers must be whole. At a spacing of 5 and base 1, n = 12
        // covers 2.4 points and is skipped, since its marks would miss most points; n = 15 covers
        // 3.
        const double points = n * grid.base / spacing;
        if (points < 0.999 || std::abs(points - std::round(points)) > 1e-6)
            continue;
        // Carrying on with 5 pixels a minute and labels 60 wide, n = 10 gives 50 pixels and is too
        // tight, 12 was skipped, and 15 gives 75 and is taken.
        if (n * grid.base * pixelsPerUnit >= widest) {
            grid.every = n;
            return grid;
        }
    }
    // Wider than every round step: as many points as the labels need.
    grid.base = spacing;
    // With spacing 1, 0.002 pixels a unit and labels 60 wide, this keeps every 30000th point.
    grid.every = std::max(1LL, (long long)std::ceil(widest / (spacing * pixelsPerUnit)));
    return grid;
}

} // namespace

// The chart's data, its Qt scene and the records of the last build. The records point into both
// series and Qt objects, so they hold until the next Rebuild, which clears them before filling
// them anew.
struct TChart::Private {
    struct Layout {
        QRect title;
        QRect foot;
        QRect chart;
        QRect legend;  // the box, without its shadow
        std::vector<LegendEntry> entries;
        std::vector<QRect> entryRects;
    };

    TChart* q;
    TChartLook look;
    std::vector<std::unique_ptr<TChartSeries>> series;
    QImage backImage;
    QChartView* view = nullptr;
    QChart* chart = nullptr;
    // The depth of nested BeginUpdate calls; above 0 no paint is asked for.
    int updateLevel = 0;
    bool seriesHints = false;
    // Not owned. Deleting the series clears it, and SelectedSeries looks it up in the list before
    // handing it out.
    const TChartSeries* selected = nullptr;
    TPart selectedPart = TPart::None;
    // The scene no longer matches look or series. Rebuild clears it; it stays set while the chart
    // is hidden.
    bool dirty = true;
    // A change asked for a paint that has not come yet.
    bool paintPending = false;
    // The chart size of the last layout; a different one asks for a new layout, not a rebuild.
    QSize laidOutFor;
    // The point labels of the position axis, thinned out once the plot
    // area's length is known.
    QCategoryAxis* labelAxis = nullptr;
    std::map<double, QString> pointLabels;
    bool labelsVertical = false;
    QFont labelFont;
    double labelIncrement = 0;

    // What each run of points drawn in the last build stands for, for
    // hit tests: its values, and the Qt series whose axes map them.
    struct DrawnRun {
        QList<QPointF> values;
        QAbstractSeries* mappedBy = nullptr;
        const TChartSeries* series = nullptr;
        std::vector<int> points;  // our point index of each of its points
    };
    std::vector<DrawnRun> runs;
    QAbstractBarSeries* drawnBars = nullptr;
    // The series behind drawnBars in drawing order, which HitBars needs to add up stacks as they
    // were drawn.
    std::vector<const TChartSeries*> barSeries;
    bool barsPerPoint = false;
    QPieSeries* drawnPie = nullptr;
    // The plain lines of a chart of lines alone, drawn by one item.
    TChartLinesItem* linesItem = nullptr;
    const TChartSeries* pieSeries = nullptr;
    // Each slice with its point's index. Null points get no slice, so a slice's place in the pie
    // does not tell its point.
    std::vector<std::pair<QPieSlice*, int>> slices;
    // The points' markers of lines, one picture per look: fill, pen
    // colour, pen width, size.
    std::map<std::tuple<QRgb, QRgb, int, int>, QImage> markers;
    // The coverages of the filling and the pen by pen width and size.
    std::map<std::pair<int, int>, std::pair<QImage, QImage>> markerShapes;

    explicit Private(TChart* owner) : q(owner) {}

    const QImage& PointMarker(const QColor& fill, const QPen& pen, int size);

    Layout ComputeLayout(const QRect& target, QPaintDevice* device) const;
    void UpdateViewGeometry();
    void EnsureBuilt(const QSize& chartSize);
    void Rebuild(const QSize& chartSize);
    void BuildPie(const TChartSeries& pie);
    void BuildXY(const std::vector<const TChartSeries*>& shown);
    QAbstractBarSeries* BuildBars(const std::vector<const TChartSeries*>& bars, bool horizontal);
    void BuildLineOrArea(const TChartSeries& s, QList<QAbstractSeries*>& made);
    void BuildOwnLines(const TChartSeries& s, QAbstractSeries* anchor, std::vector<TChartLinesItem::Line>& lines);
    QAbstractAxis* MakePositionAxis(const std::vector<const TChartSeries*>& shown, bool bars, bool horizontal,
                                    const TChartAxis& axisLook);
    void FillPositionLabels(double length);
    QValueAxis* MakeValueAxis(const std::vector<const TChartSeries*>& shown, const TChartAxis& axisLook) const;
    static void StyleAxis(QAbstractAxis* axis, const TChartAxis& axisLook);
    void StyleFrame(bool pie);
    void LayOut(const QSize& chartSize);
    std::vector<LegendEntry> LegendEntries() const;

    // Widget and chart coordinates of the shown chart.
    QPointF ToChart(const QPoint& pos) const;
    QPointF ToWidget(const QPointF& chartPos) const;
    THit HitLine(const QPoint& pos) const;
    THit HitBars(const QPoint& pos) const;
    THit HitPie(const QPoint& pos) const;

    void PaintBackground(QPainter& painter, const QRect& area) const;
    void PaintBackImage(QPainter& painter, const QRect& area) const;
    void PaintTitles(QPainter& painter, const Layout& layout) const;
    void PaintLegend(QPainter& painter, const Layout& layout) const;
};

// Cuts the target from the outside in: margins, title and foot, then the legend on its side; the
// chart gets the rest. Fonts are measured for the device, so the same look can give other bands in
// print than on screen.
TChart::Private::Layout TChart::Private::ComputeLayout(const QRect& target, QPaintDevice* device) const
{
    Layout layout;
    QRect inner = target.adjusted(look.MarginLeft, look.MarginTop, -look.MarginRight, -look.MarginBottom);
    auto bandHeight = [device](const TChartTitle& title) {
        if (!title.Visible || title.Text.isEmpty())
            return 0;
        const QFontMetrics metrics(title.Font.ToQFont(), device);
        // Two lines of 15 pixels make a band of 34; PaintTitles leaves half of the extra 4 above
        // the text. A hidden or empty title takes no room.
        return int(title.Text.size()) * metrics.height() + 4;
    };
    const int titleHeight = bandHeight(look.Title);
    const int footHeight = bandHeight(look.Foot);
    layout.title = QRect(inner.left(), inner.top(), inner.width(), titleHeight);
    // QRect's bottom is the last row inside it, hence the + 1: with bottom 99 and a height of 20
    // the band starts at row 80 and ends at 99.
    layout.foot = QRect(inner.left(), inner.bottom() - footHeight + 1, inner.width(), footHeight);
    QRect rest = inner.adjusted(0, titleHeight, 0, -footHeight);

    const TChartLegend& l = look.Legend;
    if (l.Visible)
        layout.entries = LegendEntries();
    if (!layout.entries.empty()) {
        const QFontMetrics metrics(l.Font.ToQFont(), device);
        const int lineHeight = std::max(metrics.height(), 8) + 2;
        // PaintLegend derives the same symbol width from the row's height; the two have to change
        // together, or text and symbol no longer fit the measured row.
        const int symbol = lineHeight + 4;
        const int pad = 4;
        const int shadow = std::clamp(l.ShadowSize, 0, 20);
        const bool vertical = l.Alignment == TLegendAlignment::laLeft || l.Alignment == TLegendAlignment::laRight;
        // Beside the plot the legend may take at most half the width, above or below it the whole.
        // The floor of 40 keeps a tiny chart from giving a negative width.
        const int maxWidth = std::max(40, (vertical ? rest.width() / 2 : rest.width()) - 2 * pad - shadow);
        // Entries in rows (one per row when the legend stands beside the
        // plot), each a symbol and its text.
        int x = 0, y = 0, width = 0;
        for (const LegendEntry& entry : layout.entries) {
            // A longer text is capped here and elided when painted.
            const int w = std::min(maxWidth, symbol + metrics.horizontalAdvance(entry.text) + 6);
            // The test for x > 0 lets a row's first entry stay however wide it is. With a maximum
            // of 200 and entries of 90, two share a row and the third starts the next.
            if (x > 0 && (vertical || x + w > maxWidth)) {
                x = 0;
                y += lineHeight;
            }
            layout.entryRects.push_back(QRect(x, y, w, lineHeight));
            x += w;
            width = std::max(width, x);
        }
        const QSize box(width + 2 * pad, y + lineHeight + 2 * pad);
        QPoint at;
        // The box is centred along its side, and what is left for the plot shrinks by the box, its
        // shadow and a gap of 4 pixels.
        switch (l.Alignment) {
        case TLegendAlignment::laLeft:
            at = QPoint(rest.left(), rest.center().y() - box.height() / 2);
            rest.setLeft(rest.left() + box.width() + shadow + 4);
            break;
        case TLegendAlignment::laTop:
            at = QPoint(rest.center().x() - box.width() / 2, rest.top());
            rest.setTop(rest.top() + box.height() + shadow + 4);
            break;
        case TLegendAlignment::laBottom:
            at = QPoint(rest.center().x() - box.width() / 2, rest.bottom() - box.height() - shadow + 1);
            rest.setBottom(at.y() - 4);
            break;
        default:
            at = QPoint(rest.right() - box.width() - shadow + 1, rest.center().y() - box.height() / 2);
            rest.setRight(at.x() - 4);
            break;
        }
        layout.legend = QRect(at, box);
        // The rows were laid out from 0, 0, as the box's place depends on their total size; now
        // they move into it.
        for (QRect& r : layout.entryRects)
            r.translate(layout.legend.topLeft() + QPoint(pad, pad));
    }
    layout.chart = rest;
    // Margins and bands can use up a small target. One pixel is the least, so the scene never gets
    // an empty or negative size.
    if (layout.chart.width() < 1 || layout.chart.height() < 1)
        layout.chart.setSize(QSize(std::max(1, layout.chart.width()), std::max(1, layout.chart.height())));
    return layout;
}

void TChart::Private::PaintLegend(QPainter& painter, const Layout& layout) const
{
    if (layout.entries.empty())
        return;
    const TChartLegend& l = look.Legend;
    painter.save();
    const QRect box = layout.legend;
    if (!l.Transparent) {
        // The shadow is painted first, so the box covers all of it but the offset edges. A
        // transparent legend has neither shadow nor filling.
        if (l.ShadowSize > 0)
            painter.fillRect(box.translated(l.ShadowSize, l.ShadowSize), ColorToQColor(l.ShadowColor));
        painter.fillRect(box, ColorToQColor(l.Color));
    }
    if (l.FrameVisible) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        // A one pixel pen draws right and bottom lines one pixel past the rectangle, so it is
        // shrunk to keep the frame inside the box.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
    painter.setFont(l.Font.ToQFont());
    const QFontMetrics metrics(painter.font(), painter.device());
    for (std::size_t i = 0; i < layout.entries.size(); ++i) {
        const LegendEntry& entry = layout.entries[i];
        const QRect r = layout.entryRects[i];
        const int symbol = r.height() + 4;
        const QRect symbolRect(r.left(), r.top(), symbol, r.height());
        // Entries with a pen stand for lines and show a stroke of it; the others show a filled
        // square, 11 pixels wide in a row 17 high.
        if (entry.line.style() != Qt::NoPen) {
            painter.setPen(entry.line);
            painter.drawLine(symbolRect.left() + 1, symbolRect.center().y(), symbolRect.right() - 2,
                             symbolRect.center().y());
        } else {
            const int side = std::max(4, r.height() - 6);
            const QRect square(symbolRect.left() + (symbol - side) / 2, symbolRect.top() + (r.height() - side) / 2,
                               side, side);
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(entry.color);
            painter.drawRect(square.adjusted(0, 0, -1, -1));
        }
        painter.setPen(ColorToQColor(l.Font.Color));
        const QRect text = r.adjusted(symbol + 2, 0, 0, 0);
        painter.drawText(text, int(Qt::AlignLeft | Qt::AlignVCenter),
                         metrics.elidedText(entry.text, Qt::ElideRight, text.width()));
    }
    painter.restore();
}

// Returns the cached marker for this look, drawing it on first use. The reference outlives later
// insertions, as a std::map does not move its elements.
const QImage& TChart::Private::PointMarker(const QColor& fill, const QPen& pen, int size)
{
    // A pen of width 0 still draws one pixel in Qt, so it counts as 1; without a pen the marker
    // has no rim.
    const int penWidth = pen.style() == Qt::NoPen ? 0 : std::max(1, pen.width());
    const auto key = std::make_tuple(fill.rgba(), pen.color().rgba(), penWidth, size);
    const auto found = markers.find(key);
    if (found != markers.end())
        return found->second;
    // An ellipse of the marker's size under the line's pen, as Qt Charts
    // draws a visible point: the picture spans the pen's outer edge and is
    // drawn large, scaled down where it is stamped to keep a smooth edge.
    // Its two coverages (the filling's, the pen's) are drawn once per
    // shape; each colour only mixes them.
    constexpr int scale = 4;
    // Size 8 with a pen of 1 gives a picture 36 pixels wide, stamped later at 9.
    const int side = (size + penWidth) * scale;
    auto& shape = markerShapes[{penWidth, size}];
    if (shape.first.isNull()) {
        // The pen is centred on the ellipse's outline, so half of it needs room outside: in the 36
        // pixel picture the ellipse runs from 2 to 34 and the 4 pixel rim fills the rest.
        const double edge = penWidth * scale / 2.0;
        const QRectF ellipse(edge, edge, size * scale, size * scale);
        for (QImage* coverage : {&shape.first, &shape.second}) {
            *coverage = QImage(side, side, QImage::Format_Alpha8);
            coverage->fill(0);
        }
        QPainter filling(&shape.first);
        filling.setRenderHint(QPainter::Antialiasing);
        filling.setPen(Qt::NoPen);
        filling.setBrush(Qt::black);
        filling.drawEllipse(ellipse);
        filling.end();
        if (penWidth > 0) {
            QPainter outline(&shape.second);
            outline.setRenderHint(QPainter::Antialiasing);
            outline.setPen(QPen(Qt::black, penWidth * scale));
            outline.setBrush(Qt::NoBrush);
            outline.drawEllipse(ellipse);
        }
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Without a pen this colour has no effect, since the rim's coverage stays 0 throughout.
    const QColor line = pen.color();
    for (int y = 0; y < side; ++y) {
        const uchar* under = shape.first.constScanLine(y);
        const uchar* over = shape.second.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // The pen over the filling, premultiplied.
            const double penAlpha = over[x] / 255.0 * line.alphaF();
            // The filling gets what the pen leaves: under a fully covering opaque rim it adds
            // nothing, and on the rim's soft inner edge the two blend.
            const double fillAlpha = under[x] / 255.0 * fill.alphaF() * (1 - penAlpha);
            auto channel = [&](double penPart, double fillPart) {
                return int(std::lround(255 * (penPart * penAlpha + fillPart * fillAlpha)));
            };
            out[x] = qRgba(channel(line.redF(), fill.redF()), channel(line.greenF(), fill.greenF()),
                           channel(line.blueF(), fill.blueF()), int(std::lround(255 * (penAlpha + fillAlpha))));
        }
    }
    return markers.emplace(key, std::move(image)).first->second;
}

void TChart::Private::UpdateViewGeometry()
{
    // The scene is built and laid out for the view's size when it is next
    // painted, drawn or measured (paintEvent, Draw, PlotArea, HitTest).
    const QRect area = ComputeLayout(q->rect(), q).chart;
    if (view->geometry() != area)
        view->setGeometry(area);
}

// Brings the scene up to date for a size. A rebuild ends with a layout of its own, so the second
// branch is for an unchanged chart in a new size, and an unchanged size costs nothing.
void TChart::Private::EnsureBuilt(const QSize& chartSize)
{
    if (dirty)
        Rebuild(chartSize);
    else if (laidOutFor != chartSize)
        LayOut(chartSize);
}

void TChart::Private::Rebuild(const QSize& chartSize)
{
    // Cleared before the work, so a change that arrives during the build marks the chart dirty
    // again.
    dirty = false;
    // Qt Charts hides a removed axis' own item at once but leaves its grid,
    // line, labels and title on the scene until a deferred deletion that
    // never comes while no event loop runs above us (a rebuild from code
    // outside any event, or inside a nested wait): hide the whole axis
    // first so none of it stays over the new one.
    const QList<QAbstractAxis*> axes = chart->axes();
    for (QAbstractAxis* axis : axes)
        axis->setVisible(false);
    std::vector<const TChartSeries*> shown;
    for (const auto& s : series)
        if (s->Visible())
            shown.push_back(s.get());
    // The first visible pie takes the whole chart; other visible series are then not drawn.
    // LegendEntries makes the same choice.
    const auto pie =
        std::find_if(shown.begin(), shown.end(), [](const TChartSeries* s) { return s->Kind() == TSeriesKind::skPie; });
    // The series go before their axes. This deletes the Qt series, so runs, drawnBars, drawnPie
    // and slices point to nothing until they are cleared below.
    chart->removeAllSeries();
    linesItem->Clear();
    for (QAbstractAxis* axis : axes) {
        // Removing an axis hands it back to the caller, who then has to delete it.
        chart->removeAxis(axis);
        delete axis;
    }

    // FillPositionLabels works through this pointer, which named an axis just deleted; a chart
    // without point labels leaves it null.
    labelAxis = nullptr;
    pointLabels.clear();
    runs.clear();
    drawnBars = nullptr;
    barSeries.clear();
    drawnPie = nullptr;
    pieSeries = nullptr;
    slices.clear();
    if (pie != shown.end())
        BuildPie(**pie);
    else
        BuildXY(shown);
    StyleFrame(pie != shown.end());
    LayOut(chartSize);
}

// Sizes the chart, then chooses the position labels, in that order: how many labels fit depends on
// the plot's length, which is known after the first pass.
void TChart::Private::LayOut(const QSize& chartSize)
{
    laidOutFor = chartSize;
    chart->resize(chartSize);
    // Qt would do this later from the event loop; the plot area is read right below and must be
    // current.
    chart->layout()->activate();
    if (labelAxis) {
        const QRectF plot = chart->plotArea();
        FillPositionLabels(labelsVertical ? plot.height() : plot.width());
        // The new labels can change the room the axis takes and with it the plot area.
        chart->layout()->activate();
    }
    // The own lines are placed last, once the plot area is final.
    linesItem->Relayout();
}

std::vector<LegendEntry> TChart::Private::LegendEntries() const
{
    std::vector<LegendEntry> entries;
    std::vector<const TChartSeries*> shown;
    for (const auto& s : series)
        if (s->Visible())
            shown.push_back(s.get());
    const auto pie =
        std::find_if(shown.begin(), shown.end(), [](const TChartSeries* s) { return s->Kind() == TSeriesKind::skPie; });
    if (pie != shown.end())
        shown = {*pie};
    const auto bars = std::count_if(shown.begin(), shown.end(), [](const TChartSeries* s) { return IsBar(s->Kind()); });
    for (const TChartSeries* s : shown) {
        if (!s->Look().ShowInLegend)
            continue;
        // Colours by point count for a single bar series, the same condition BuildBars uses, so
        // legend squares and bars agree.
        const bool eachPoint = s->Kind() == TSeriesKind::skPie || (IsBar(s->Kind()) && bars == 1 && ColoursEachPoint(*s));
        if (eachPoint) {
            for (int i = 0; i < s->Count(); ++i) {
                const TChartPoint& point = s->Point(i);
                if (!point.Null)
                    entries.push_back({point.Label.isEmpty() ? NumberText(point.Y) : point.Label,
                                       ColorToQColor(s->PointColor(i)), QPen(Qt::NoPen)});
            }
        } else {
            QPen line(Qt::NoPen);
            if (s->Kind() == TSeriesKind::skLine) {
                line = s->Look().Pen.ToQPen();
                // A line without a pen shows just its markers. It still gets a stroke in the
                // series' colour, as an entry without a pen would be painted as a square.
                if (line.style() == Qt::NoPen)
                    line = QPen(ColorToQColor(s->Color()));
                // Thin lines are drawn at least 2 wide, so that their colour can be told in the
                // legend.
                line.setWidth(std::max(2, line.width()));
            }
            entries.push_back({s->Title(), ColorToQColor(s->Color()), line});
        }
    }
    return entries;
}

void TChart::Private::BuildPie(const TChartSeries& s)
{
    auto* pie = new QPieSeries;
    // The pie takes 70 percent of the plot's smaller side and leaves room for labels; HitPie reads
    // the value back for its radius.
    pie->setPieSize(0.7);
    double total = 0;
    // Summed before any slice is made, as each slice's text may need its share of the total.
    for (int i = 0; i < s.Count(); ++i)
        if (!s.Point(i).Null)
            total += std::abs(s.Point(i).Y);
    chart->addSeries(pie);
    drawnPie = pie;
    pieSeries = &s;
    const QPen pen = s.Look().Pen.ToQPen();
    for (int i = 0; i < s.Count(); ++i) {
        const TChartPoint& point = s.Point(i);
        if (point.Null)
            continue;
        // A slice's size is an absolute value, so -5 takes as much room as 5; the text still shows
        // the sign where it shows the value.
        QPieSlice* slice = pie->append(MarksText(s.Look().MarksStyle, point, total), std::abs(point.Y));
        slice->setColor(ColorToQColor(s.PointColor(i)));
        slice->setPen(pen);
        slice->setLabelVisible(s.Look().MarksVisible);
        slice->setLabelColor(Qt::black);
        slice->setLabelArmLengthFactor(0.1);
        slices.emplace_back(slice, i);
    }
}

QAbstractBarSeries* TChart::Private::BuildBars(const std::vector<const TChartSeries*>& bars, bool horizontal)
{
    // The list must not be empty. Its first series also sets the bar width for all, as the bars
    // share one Qt series.
    const TChartSeries& first = *bars.front();
    // One stacked set per point, so that each bar takes its own colour.
    const bool perPoint = bars.size() == 1 && ColoursEachPoint(first);

    QAbstractBarSeries* result = nullptr;
    // Colours by point need stacking whatever the look says, for the zeros of the other sets to
    // take no room.
    const TMultiBar multi = perPoint ? TMultiBar::mbStacked : look.MultiBar;
    if (multi == TMultiBar::mbStacked)
        result = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries)
                            : new QStackedBarSeries;
    else if (multi == TMultiBar::mbStacked100)
        result = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalPercentBarSeries)
                            : new QPercentBarSeries;
    else
        result = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries) : new QBarSeries;
    result->setBarWidth(std::clamp(first.Look().BarWidthPercent, 1, 100) / 100.0);

    struct SetLook {
        QBarSet* set;
        QColor color;
        const TSeriesLook* look;
    };
    std::vector<SetLook> sets;
    auto brushFor = [](const QColor& color, TBarStyle style) {
        if (style != TBarStyle::bsRectGradient)
            return QBrush(color);
        QLinearGradient gradient(0, 0, 1, 0);
        // Object mode measures the gradient from 0 to 1 across each bar, so one brush fits bars of
        // any size.
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0, color.lighter(160));
        gradient.setColorAt(1, color);
        return QBrush(gradient);
    };
    // Points 4, 7 and 2 become the sets 4 0 0, 0 7 0 and 0 0 2: stacked, each category shows the
    // one value that is not 0. The work grows with the square of the point count.
    if (perPoint) {
        for (int k = 0; k < first.Count(); ++k) {
            const TChartPoint& point = first.Point(k);
            auto* set = new QBarSet(point.Label.isEmpty() ? first.Title() : point.Label);
            for (int j = 0; j < first.Count(); ++j)
                set->append(j == k && !point.Null ? point.Y : 0.0);
            result->append(set);
            sets.push_back({set, ColorToQColor(first.PointColor(k)), &first.Look()});
        }
    } else {
        for (const TChartSeries* s : bars) {
            auto* set = new QBarSet(s->Title());
            // A null point still takes its place as 0; leaving it out would shift all later bars
            // by one category.
            for (int i = 0; i < s->Count(); ++i)
                set->append(s->Point(i).Null ? 0.0 : s->Point(i).Y);
            result->append(set);
            sets.push_back({set, ColorToQColor(s->Color()), &s->Look()});
        }
    }
    // Qt Charts shows labels for the whole bar series or not at all. One series with marks turns
    // them on, and the sets without marks get a transparent label colour below.
    bool anyMarks = false;
    for (const SetLook& s : sets)
        anyMarks = anyMarks || s.look->MarksVisible;
    result->setLabelsVisible(anyMarks);
    result->setLabelsFormat(QStringLiteral("@value"));
    result->setLabelsPosition(multi == TMultiBar::mbStacked || multi == TMultiBar::mbStacked100
                                  ? QAbstractBarSeries::LabelsCenter
                                  : QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(result);
    // What HitBars needs to find a bar again is kept here: the Qt series that maps positions, our
    // series in order, and whether the sets stand for points.
    drawnBars = result;
    barSeries = bars;
    barsPerPoint = perPoint;
    // The chart's theme colours sets as they are added; ours come after.
    for (const SetLook& s : sets) {
        s.set->setBrush(brushFor(s.color, s.look->BarStyle));
        s.set->setPen(s.look->Pen.ToQPen());
        s.set->setLabelColor(s.look->MarksVisible ? QColor(Qt::black) : QColor(Qt::transparent));
    }
    return result;
}

namespace {

// Gaps break a line: its unbroken runs of points, with our point index of
// each of their points.
struct PointRuns {
    // Both lists start with one empty run and grow together, so last and back are valid from the
    // start and equal places belong to the same run.
    QList<QList<QPointF>> values{QList<QPointF>()};
    std::vector<std::vector<int>> indices{std::vector<int>()};
};

// Points 0, 1, null, null, 4 give two runs with the indices 0, 1 and 4, so a hit on the second run
// still reports point 4.
PointRuns SplitAtGaps(const TChartSeries& s)
{
    PointRuns runs;
    for (int i = 0; i < s.Count(); ++i) {
        const TChartPoint& point = s.Point(i);
        if (point.Null) {
            // A new run starts only after a filled one; leading gaps and several in a row leave no
            // empty runs.
            if (!runs.values.last().isEmpty()) {
                runs.values.append(QList<QPointF>());
                runs.indices.emplace_back();
            }
        } else {
            runs.values.last().append(QPointF(point.X, point.Y));
            runs.indices.back().push_back(i);
        }
    }
    // A gap at the end leaves an empty run, which is dropped. A series without points keeps its
    // single empty one, and BuildLineOrArea still makes a Qt series for it.
    if (runs.values.size() > 1 && runs.values.last().isEmpty()) {
        runs.values.removeLast();
        runs.indices.pop_back();
    }
    return runs;
}

} // namespace

// Adds the series' runs to lines for drawing and to the recorded runs for hit tests. All of them
// name the anchor, whose axes map values to positions for every line.
void TChart::Private::BuildOwnLines(const TChartSeries& s, QAbstractSeries* anchor,
                                    std::vector<TChartLinesItem::Line>& lines)
{
    PointRuns split = SplitAtGaps(s);
    const TSeriesLook& l = s.Look();
    const QPen pen = l.Pen.ToQPen();
    const int markerSize = std::max(1, l.PointerSize);
    const int penWidth = pen.style() == Qt::NoPen ? 0 : std::max(1, pen.width());
    // One picture serves all runs of the series; without visible points it stays null.
    const QImage marker = l.PointerVisible ? PointMarker(ColorToQColor(l.Color), pen, markerSize) : QImage();
    for (qsizetype run = 0; run < split.values.size(); ++run) {
        // The values are copied into the drawn line first, as the next statement moves them away.
        // The marker's size includes the pen: 8 and a pen of 1 are stamped at 9.
        lines.push_back({QPolygonF(split.values[run]), pen, marker, markerSize + penWidth});
        this->runs.push_back({std::move(split.values[run]), anchor, &s, std::move(split.indices[std::size_t(run)])});
    }
}

void TChart::Private::BuildLineOrArea(const TChartSeries& s, QList<QAbstractSeries*>& made)
{
    // One Qt series per unbroken run, the first one standing for the
    // series in the legend.
    const PointRuns split = SplitAtGaps(s);
    const QList<QList<QPointF>>& runs = split.values;
    const std::vector<std::vector<int>>& indices = split.indices;

    const TSeriesLook& l = s.Look();
    const QColor color = ColorToQColor(l.Color);
    for (qsizetype run = 0; run < runs.size(); ++run) {
        QXYSeries* xy = nullptr;
        QAbstractSeries* added = nullptr;
        if (s.Kind() == TSeriesKind::skArea) {
            auto* upper = new QLineSeries;
            upper->append(runs[run]);
            auto* area = new QAreaSeries(upper);
            // The area series does not own its upper line; as its child the line is deleted with
            // it.
            upper->setParent(area);
            chart->addSeries(area);
            area->setBrush(color);
            area->setPen(l.Pen.ToQPen());
            area->setPointsVisible(l.PointerVisible);
            area->setPointLabelsVisible(l.MarksVisible);
            area->setPointLabelsFormat(QStringLiteral("@yPoint"));
            added = area;
            this->runs.push_back({runs[run], area, &s, indices[std::size_t(run)]});
        } else {
            auto* line = new QLineSeries;
            line->append(runs[run]);
            chart->addSeries(line);
            xy = line;
            added = line;
            this->runs.push_back({runs[run], line, &s, indices[std::size_t(run)]});
        }
        if (xy) {
            const QPen pen = l.Pen.ToQPen();
            xy->setPen(pen);
            xy->setBrush(color);
            // Qt Charts draws a point as an ellipse path at every paint,
            // which for thousands of trends costs more than all the rest:
            // a marker picture drawn once is stamped instead.
            const int markerSize = std::max(1, l.PointerSize);
            const int penWidth = pen.style() == Qt::NoPen ? 0 : std::max(1, pen.width());
            // The pictures reach to the pen's outer edge, so the size has to include the pen or
            // the marker would come out too small.
            xy->setMarkerSize(markerSize + penWidth);
            xy->setLightMarker(l.PointerVisible ? PointMarker(color, pen, markerSize) : QImage());
            // Qt's own points stay off, otherwise they would be drawn on top of the stamped
            // pictures.
            xy->setPointsVisible(false);
            xy->setPointLabelsVisible(l.MarksVisible);
            xy->setPointLabelsFormat(QStringLiteral("@yPoint"));
            xy->setPointLabelsColor(Qt::black);
        }
        added->setName(l.Title);
        // The caller attaches the axes to all series collected here, once the axes exist.
        made.append(added);
    }
}

QAbstractAxis* TChart::Private::MakePositionAxis(const std::vector<const TChartSeries*>& shown, bool bars,
                                                 bool horizontal, const TChartAxis& axisLook)
{
    TRange range;
    std::map<double, QString> labels;
    for (const TChartSeries* s : shown) {
        for (int i = 0; i < s->Count(); ++i) {
            const TChartPoint& point = s->Point(i);
            // Bars stand at their point's index whatever their X says, while lines and areas use
            // X. In a mixed chart a line meets the bars at X = 0, 1, 2.
            const double x = IsBar(s->Kind()) ? double(i) : point.X;
            // Null points count as well, so a gap at either end keeps its place on the axis. Where
            // several points share a position, the first label stays.
            range.Add(x);
            if (!point.Label.isEmpty())
                labels.emplace(x, point.Label);
        }
    }
    if (range.Empty()) {
        range.min = 0;
        range.max = 1;
    } else if (bars) {
        // Half a category on each side gives the outer bars room: three bars at 0, 1 and 2 need an
        // axis from -0.5 to 2.5.
        range.min -= 0.5;
        range.max += 0.5;
    } else if (range.min == range.max) {
        // A single position would give an axis without length, so it is widened by half a unit
        // each way.
        range.min -= 0.5;
        range.max += 0.5;
    }
    // Fixed limits apply when they form a real range; otherwise the range of the data stays.
    if (!axisLook.Automatic && axisLook.Maximum > axisLook.Minimum) {
        range.min = axisLook.Minimum;
        range.max = axisLook.Maximum;
    }

    if (labels.empty()) {
        auto* axis = new QValueAxis;
        axis->setRange(range.min, range.max);
        const double step = NiceStep(range.max - range.min, axisLook.Increment);
        axis->setTickType(QValueAxis::TicksDynamic);
        // Ticks are counted from 0, so they fall on multiples of the step wherever the range
        // starts: a range from 3 to 47 in steps of 10 has ticks at 10, 20, 30 and 40.
        axis->setTickAnchor(0);
        axis->setTickInterval(step);
        axis->setLabelFormat(LabelFormat(step));
        return axis;
    }

    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(range.min);
    axis->setRange(range.min, range.max);
    // The axis is still without labels here. LayOut fills them in through this pointer, since the
    // plot's length is not known yet.
    labelAxis = axis;
    for (const auto& [x, label] : labels)
        if (x >= range.min && x <= range.max)
            pointLabels.emplace(x, label);
    // With horizontal bars the positions run up the left side, where labels compete for height
    // instead of width.
    labelsVertical = horizontal;
    labelFont = axisLook.Font.ToQFont();
    labelIncrement = axisLook.Increment;
    return axis;
}

void TChart::Private::FillPositionLabels(double length)
{
    // This runs at every layout, so the labels of the last one are taken off first.
    const QStringList old = labelAxis->categoriesLabels();
    for (const QString& label : old)
        labelAxis->remove(label);
    const double span = labelAxis->max() - labelAxis->min();
    // After the old labels are gone, nothing is added for an axis without length.
    if (span <= 0 || length <= 0 || pointLabels.empty())
        return;
    const QFontMetrics metrics(labelFont);
    // Made once: compiling the pattern costs more than splitting a label.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    int widest = 0;
    for (const auto& [x, label] : pointLabels) {
        const QStringList lines = label.split(lineBreak);
        int extent = 0;
        // Upright, a label needs the height of its lines; lying, the width of its longest line and
        // 8 pixels between neighbours.
        if (labelsVertical) {
            extent = int(lines.size()) * metrics.height() + 2;
        } else {
            for (const QString& line : lines)
                extent = std::max(extent, metrics.horizontalAdvance(line));
            extent += 8;
        }
        widest = std::max(widest, extent);
    }
    // 600 pixels over a span of 24 make 25 pixels a unit.
    const LabelGrid grid = EvenLabelGrid(pointLabels, length / span, widest, labelIncrement);
    int serial = 0;
    for (const auto& [x, label] : pointLabels)
        if (grid.Keeps(x))
            labelAxis->append(AxisLabelText(label, serial++), x);
}

QValueAxis* TChart::Private::MakeValueAxis(const std::vector<const TChartSeries*>& shown,
                                           const TChartAxis& axisLook) const
{
    TRange data;
    bool fromZero = false;
    // Values of one sign pile up in a stack: 3, -2 and 4 in one category sum to -2 below and 7
    // above, and the axis has to hold both.
    std::map<int, std::pair<double, double>> stacks;  // category: sums below and above 0
    const bool stacked = look.MultiBar == TMultiBar::mbStacked;
    bool percent = false;
    for (const TChartSeries* s : shown) {
        const bool bar = IsBar(s->Kind());
        // Bars and areas are filled from 0, so the axis has to show it. Lines alone may start
        // anywhere.
        fromZero = fromZero || bar || s->Kind() == TSeriesKind::skArea;
        percent = percent || (bar && look.MultiBar == TMultiBar::mbStacked100);
        for (int i = 0; i < s->Count(); ++i) {
            const TChartPoint& point = s->Point(i);
            if (point.Null)
                continue;
            if (bar && stacked) {
                auto& sums = stacks[i];
                (point.Y < 0 ? sums.first : sums.second) += point.Y;
            } else {
                data.Add(point.Y);
            }
        }
    }
    for (const auto& [category, sums] : stacks) {
        data.Add(sums.first);
        data.Add(sums.second);
    }
    if (percent) {
        // Shares of a full stack run from 0 to 100 whatever the values are.
        data.Add(0);
        data.Add(100);
    }
    if (data.Empty()) {
        data.min = 0;
        data.max = 1;
    }
    if (fromZero)
        data.Add(0);

    double lo = data.min;
    double hi = data.max;
    // Each end can be fixed on its own, and with Automatic off both are.
    const bool fixedMin = !axisLook.Automatic || !axisLook.AutomaticMinimum;
    const bool fixedMax = !axisLook.Automatic || !axisLook.AutomaticMaximum;
    if (fixedMin)
        lo = axisLook.Minimum;
    if (fixedMax)
        hi = axisLook.Maximum;
    if (hi == lo && !fixedMin && !fixedMax) {
        // One value alone sits in the middle.
        lo -= 1;
        hi += 1;
    } else if (hi <= lo) {
        // A range that is empty or upside down is repaired around a fixed end: the maximum stays
        // if it alone is fixed, otherwise the minimum does.
        if (fixedMax && !fixedMin)
            lo = hi - 1;
        else
            hi = lo + 1;
    }
    // Automatic ends move outwards to whole steps. Data from 3 to 47 gives a step of 10 and an
    // axis from 0 to 50; a fixed end stays exactly where it was set.
    const double step = NiceStep(hi - lo, axisLook.Increment);
    if (!fixedMin)
        lo = std::floor(lo / step) * step;
    // At least one step lies between the ends, whatever the rounding gives.
    if (!fixedMax)
        hi = std::max(lo + step, std::ceil(hi / step) * step);

    auto* axis = new QValueAxis;
    axis->setRange(lo, hi);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setLabelFormat(LabelFormat(step));
    return axis;
}

void TChart::Private::StyleAxis(QAbstractAxis* axis, const TChartAxis& l)
{
    axis->setVisible(l.Visible);
    axis->setLabelsVisible(l.LabelsVisible);
    // Point labels are thinned out so that they do not overlap; cutting
    // them short as well would lose what is left.
    axis->setTruncateLabels(false);
    axis->setLabelsFont(l.Font.ToQFont());
    axis->setLabelsColor(ColorToQColor(l.Font.Color));
    const QPen axisPen = l.Axis.ToQPen();
    // An empty pen hides the line through its own switch, and the pen is set only where there is
    // something to draw.
    axis->setLineVisible(axisPen.style() != Qt::NoPen);
    if (axisPen.style() != Qt::NoPen)
        axis->setLinePen(axisPen);
    const QPen gridPen = l.Grid.ToQPen();
    axis->setGridLineVisible(gridPen.style() != Qt::NoPen);
    if (gridPen.style() != Qt::NoPen)
        axis->setGridLinePen(gridPen);
    axis->setMinorGridLineVisible(false);
    axis->setShadesVisible(false);
    // Escaped like the labels, so that markup characters in a title show as text.
    axis->setTitleText(l.TitleCaption.toHtmlEscaped());
    axis->setTitleVisible(!l.TitleCaption.isEmpty());
    axis->setTitleFont(l.TitleFont.ToQFont());
    axis->setTitleBrush(ColorToQColor(l.TitleFont.Color));
    axis->setReverse(l.Inverted);
}

void TChart::Private::BuildXY(const std::vector<const TChartSeries*>& shown)
{
    // One horizontal bar series turns the whole chart on its side, with the positions on the left
    // axis and the values at the bottom.
    const bool horizontal = std::any_of(shown.begin(), shown.end(),
                                        [](const TChartSeries* s) { return s->Kind() == TSeriesKind::skHorizBar; });
    std::vector<const TChartSeries*> bars;
    QList<QAbstractSeries*> made;
    for (const TChartSeries* s : shown)
        if (IsBar(s->Kind()))
            bars.push_back(s);
    // Bars are added first, so lines and areas lie over them; HitTest asks in the opposite order
    // for that reason.
    if (!bars.empty())
        made.append(BuildBars(bars, horizontal));
    // Lines alone, none with point labels, are drawn by our own item over
    // one empty series that binds the axes.
    const bool ownLines = std::all_of(shown.begin(), shown.end(), [](const TChartSeries* s) {
        // A bar, an area or point labels anywhere rule this out. A chart with no visible series
        // passes as well and gets just the empty series, which gives its axes something to bind
        // to.
        return s->Kind() == TSeriesKind::skLine && !s->Look().MarksVisible;
    });
    std::vector<TChartLinesItem::Line> lines;
    QLineSeries* anchor = nullptr;
    if (ownLines) {
        anchor = new QLineSeries;
        chart->addSeries(anchor);
        made.append(anchor);
        for (const TChartSeries* s : shown)
            BuildOwnLines(*s, anchor, lines);
    } else {
        for (const TChartSeries* s : shown)
            if (!IsBar(s->Kind()))
                BuildLineOrArea(*s, made);
    }

    const TChartAxis& positionLook = horizontal ? look.LeftAxis : look.BottomAxis;
    const TChartAxis& valueLook = horizontal ? look.BottomAxis : look.LeftAxis;
    QAbstractAxis* position = MakePositionAxis(shown, !bars.empty(), horizontal, positionLook);
    QValueAxis* value = MakeValueAxis(shown, valueLook);
    // A series can attach only axes the chart already has, so both are added before the loop.
    chart->addAxis(position, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(value, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    for (QAbstractSeries* s : made) {
        s->attachAxis(position);
        s->attachAxis(value);
    }
    StyleAxis(position, positionLook);
    StyleAxis(value, valueLook);
    if (anchor)
        linesItem->SetLines(std::move(lines), anchor);
}

void TChart::Private::StyleFrame(bool pie)
{
    const TChartWall& wall = look.BackWall;
    const bool imageInside = !backImage.isNull() && look.BackImageInside;
    // The wall's filling belongs to the scene, which is drawn over the picture inside the plot;
    // with such a picture it has to stay off.
    const bool fill = !pie && wall.Visible && !wall.Transparent && wall.BrushStyle != TChartBrushStyle::bsClear
        && !imageInside;
    const QPen frame = pie ? QPen(Qt::NoPen) : look.Frame.ToQPen();
    // Qt draws the frame as part of the plot's background, so a frame alone needs the background
    // visible too, then with an empty brush.
    chart->setPlotAreaBackgroundVisible(fill || frame.style() != Qt::NoPen);
    chart->setPlotAreaBackgroundBrush(fill ? QBrush(ColorToQColor(wall.Color), QtBrushStyle(wall.BrushStyle))
                                           : QBrush(Qt::NoBrush));
    chart->setPlotAreaBackgroundPen(frame);

}

// Paints colour, gradient and picture over each other. A picture inside the plot is left to the
// callers, who know the plot area.
void TChart::Private::PaintBackground(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, ColorToQColor(look.Color));
    const TChartGradient& g = look.Gradient;
    if (g.Visible) {
        QGradient gradient;
        const QRectF r(area);
        switch (g.Direction) {
        case TGradientDirection::gdBottomTop: gradient = QLinearGradient(r.bottomLeft(), r.topLeft()); break;
        case TGradientDirection::gdLeftRight: gradient = QLinearGradient(r.topLeft(), r.topRight()); break;
        case TGradientDirection::gdRightLeft: gradient = QLinearGradient(r.topRight(), r.topLeft()); break;
        case TGradientDirection::gdFromCenter:
            gradient = QRadialGradient(r.center(), std::max(r.width(), r.height()) / 2);
            break;
        case TGradientDirection::gdFromTopLeft: gradient = QLinearGradient(r.topLeft(), r.bottomRight()); break;
        case TGradientDirection::gdFromBottomLeft: gradient = QLinearGradient(r.bottomLeft(), r.topRight()); break;
        default: gradient = QLinearGradient(r.topLeft(), r.bottomLeft()); break;
        }
        gradient.setColorAt(0, ColorToQColor(g.StartColor));
        // Without a middle colour the gradient runs straight from start to end.
        if (g.MidColor != clNone)
            gradient.setColorAt(0.5, ColorToQColor(g.MidColor));
        gradient.setColorAt(1, ColorToQColor(g.EndColor));
        painter.fillRect(area, gradient);
    }
    if (!backImage.isNull() && !look.BackImageInside)
        PaintBackImage(painter, area);
}

void TChart::Private::PaintBackImage(QPainter& painter, const QRect& area) const
{
    painter.save();
    // A centred picture may be larger than the area; the clip cuts off what sticks out.
    painter.setClipRect(area);
    switch (look.BackImageMode) {
    case TBackImageMode::pbmTile: {
        QBrush brush(backImage);
        // A brush tiles from the painter's origin; shifting it puts the first tile's corner on the
        // area's corner.
        brush.setTransform(QTransform::fromTranslate(area.left(), area.top()));
        painter.fillRect(area, brush);
        break;
    }
    case TBackImageMode::pbmCenter: {
        const QRect placed(QPoint(), backImage.size());
        // Both centres come from rectangles, so the picture moves by their difference.
        painter.drawImage(placed.translated(area.center() - placed.center()), backImage);
        break;
    }
    default: painter.drawImage(area, backImage); break;
    }
    painter.restore();
}

void TChart::Private::PaintTitles(QPainter& painter, const Layout& layout) const
{
    auto paint = [&painter](const TChartTitle& title, const QRect& band) {
        // A band without height means the title is hidden or empty, as ComputeLayout decided.
        if (band.height() <= 0)
            return;
        painter.save();
        painter.setFont(title.Font.ToQFont());
        painter.setPen(ColorToQColor(title.Font.Color));
        const int lineHeight = QFontMetrics(painter.font(), painter.device()).height();
        int y = band.top() + 2;
        for (const QString& line : title.Text) {
            painter.drawText(QRect(band.left(), y, band.width(), lineHeight),
                             int(QtTitleAlignment(title.Alignment) | Qt::AlignVCenter), line);
            y += lineHeight;
        }
        painter.restore();
    };
    paint(look.Title, layout.title);
    paint(look.Foot, layout.foot);
}

TChart::TChart(QWidget* parent) : QWidget(parent), d_(std::make_unique<Private>(this))
{
    d_->chart = new QChart;
    d_->chart->setBackgroundVisible(false);
    d_->chart->setDropShadowEnabled(false);
    d_->chart->setMargins(QMargins(2, 2, 2, 2));
    d_->chart->layout()->setContentsMargins(0, 0, 0, 0);
    // The legend is ours: a compact box beside the plot (PaintLegend).
    d_->chart->legend()->hide();
    d_->linesItem = new TChartLinesItem(d_->chart);
    d_->view = new QChartView(d_->chart, this);
    d_->view->setFrameShape(QFrame::NoFrame);
    d_->view->setBackgroundBrush(Qt::NoBrush);
    // The chart's own background shows through. A style sheet would do the
    // same but makes every chart's creation and polish far costlier.
    d_->view->viewport()->setAutoFillBackground(false);
    d_->view->setRenderHint(QPainter::Antialiasing);
    d_->view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d_->view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view only shows the scene: mouse and wheel go to this widget,
    // which tells what lies under the pointer (HitTest), and on to its
    // parents.
    d_->view->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Marks the new chart as not built; the scene comes with the first paint, drawing or
    // measurement.
    Changed();
}

TChart::~TChart()
{
    // Qt's series go with the chart; ours only hold data.
    d_->series.clear();
}

QSize TChart::sizeHint() const { return QSize(400, 250); }

const TChartLook& TChart::Look() const { return d_->look; }

void TChart::SetLook(const TChartLook& look)
{
    // An equal look changes nothing and so costs no rebuild.
    if (look == d_->look)
        return;
    d_->look = look;
    Changed();
}

void TChart::UpdateLook(const std::function<void(TChartLook&)>& change)
{
    // The change works on a copy, so several fields lead to one comparison and at most one
    // rebuild.
    TChartLook look = d_->look;
    change(look);
    SetLook(look);
}

bool TChart::SetProperty(const QString& name, const QString& text)
{
    TChartLook look = d_->look;
    const bool ok = SetChartProperty(look, name, text);
    // The copy is handed on whatever the result; if it was left as it was, SetLook drops it.
    SetLook(look);
    return ok;
}

QString TChart::Property(const QString& name, bool* found) const
{
    QString text;
    const bool ok = GetChartProperty(d_->look, name, text);
    if (found)
        *found = ok;
    return text;
}

void TChart::SetTitleLines(const QStringList& lines)
{
    UpdateLook([&](TChartLook& l) { l.Title.Text = lines; });
}

QStringList TChart::TitleLines() const { return d_->look.Title.Text; }

void TChart::SetFootLines(const QStringList& lines)
{
    UpdateLook([&](TChartLook& l) { l.Foot.Text = lines; });
}

QStringList TChart::FootLines() const { return d_->look.Foot.Text; }

void TChart::SetBackImage(const QImage& image)
{
    d_->backImage = image;
    Changed();
}

QImage TChart::BackImage() const { return d_->backImage; }

TChartSeries* TChart::AddSeries(TSeriesKind kind, const QString& title)
{
    // The colour follows the number of series present before the new one. After removing one of
    // three, the next takes ChartPaletteColor(2) again.
    const TColor color = ChartPaletteColor(SeriesCount());
    d_->series.push_back(std::unique_ptr<TChartSeries>(new TChartSeries(this, kind, title, color)));
    Changed();
    // The chart owns the series. The pointer stays valid while others are added or removed, as the
    // vector moves the owners and not the series themselves.
    return d_->series.back().get();
}

int TChart::SeriesCount() const { return int(d_->series.size()); }

TChartSeries* TChart::Series(int index) const
{
    return index >= 0 && index < SeriesCount() ? d_->series[std::size_t(index)].get() : nullptr;
}

int TChart::IndexOfSeries(const TChartSeries* series) const
{
    // From the end: series are mostly taken off in the reverse order of
    // their addition.
    for (int i = SeriesCount(); i-- > 0;)
        if (d_->series[std::size_t(i)].get() == series)
            return i;
    return -1;
}

void TChart::DeleteSeries(int index)
{
    if (index < 0 || index >= SeriesCount())
        return;
    // Cleared before the series is destroyed, while the pointers can still be compared.
    if (d_->selected == d_->series[std::size_t(index)].get())
        d_->selected = nullptr;
    d_->series.erase(d_->series.begin() + index);
    // The records of the last build may still name the deleted series; marking the chart dirty
    // makes EnsureBuilt replace them before a hit test reads them.
    Changed();
}

void TChart::ClearSeries()
{
    if (d_->series.empty())
        return;
    d_->selected = nullptr;
    d_->series.clear();
    Changed();
}

void TChart::BeginUpdate() { ++d_->updateLevel; }

void TChart::EndUpdate()
{
    // Only the outermost end asks for the paint, and only if something changed in between. An end
    // without a begin does nothing.
    if (d_->updateLevel > 0 && --d_->updateLevel == 0 && d_->dirty)
        Changed();
}

void TChart::SeriesChanged() { Changed(); }

void TChart::Changed()
{
    // Set before the early returns, so changes made while hidden or inside an update are not lost.
    d_->dirty = true;
    // A hidden chart is measured and built when shown, drawn or asked.
    if (d_->updateLevel > 0 || !isVisible())
        return;
    // Changes until the next paint (a trend's points, one by one) are
    // measured, placed and built by it, once; a chart scrolled out of
    // sight is not painted, so none of it is done.
    if (d_->paintPending)
        return;
    d_->paintPending = true;
    update();
}

void TChart::Draw(QPainter& painter, const QRect& target)
{
    const Private::Layout layout = d_->ComputeLayout(target, painter.device());
    // Screen and target share one scene. It is laid out for the target now and, if the sizes
    // differ, for the widget again at the end.
    const QSize shownSize = d_->view->size();
    d_->EnsureBuilt(layout.chart.size());
    painter.save();
    d_->PaintBackground(painter, target);

    QChart* chart = d_->chart;
    // The picture inside the plot has to be painted before the scene, which then draws grid and
    // series over it.
    if (!d_->backImage.isNull() && d_->look.BackImageInside)
        d_->PaintBackImage(painter, chart->plotArea().toRect().translated(layout.chart.topLeft()));
    painter.setRenderHint(QPainter::Antialiasing);
    // The scene's part from its origin in the chart's size goes into the layout's chart area, so
    // one scene unit stays one unit of the target.
    chart->scene()->render(&painter, QRectF(layout.chart), QRectF(QPointF(0, 0), QSizeF(layout.chart.size())),
                           Qt::IgnoreAspectRatio);
    d_->PaintTitles(painter, layout);
    d_->PaintLegend(painter, layout);
    painter.restore();
    // Back to the widget's own layout (labels thinned for its width).
    if (layout.chart.size() != shownSize)
        d_->LayOut(shownSize);
}

QImage TChart::RenderToImage(const QSize& size)
{
    // Without a usable size the widget's own is taken, and the picture is at least 1 x 1, since a
    // null image cannot be painted on.
    const QSize imageSize = size.isValid() && !size.isEmpty() ? size : this->size();
    QImage image(imageSize.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    Draw(painter, image.rect());
    return image;
}

QRect TChart::PlotArea()
{
    // Works on a hidden chart too, as it brings geometry and scene up to date itself. The result
    // is in widget coordinates, so the view's offset is added.
    d_->UpdateViewGeometry();
    d_->EnsureBuilt(d_->view->size());
    d_->chart->layout()->activate();
    return d_->chart->plotArea().toRect().translated(d_->view->geometry().topLeft());
}

QPointF TChart::Private::ToChart(const QPoint& pos) const
{
    return chart->mapFromScene(view->mapToScene(pos - view->geometry().topLeft()));
}

// The way back from ToChart. The view answers in whole pixels, so positions are rounded to the
// screen's grid.
QPointF TChart::Private::ToWidget(const QPointF& chartPos) const
{
    return QPointF(view->mapFromScene(chart->mapToScene(chartPos))) + QPointF(view->geometry().topLeft());
}

namespace {

double DistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    // For the segment from (0, 0) to (10, 0), the point (5, 3) gives t = 0.5 and distance 3. The
    // point (13, 4) would give 1.3, is held at 1 and is 5 away from the end. A segment without
    // length counts as its start point.
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

} // namespace

TChart::THit TChart::Private::HitLine(const QPoint& pos) const
{
    const QPointF at(pos);
    const QRectF plot = QRectF(ToWidget(chart->plotArea().topLeft()), ToWidget(chart->plotArea().bottomRight()));
    // In drawing order: an area's filling covers what came before it; of
    // the lines in reach the nearest wins, a later one on a tie.
    THit best;
    double bestDistance = std::numeric_limits<double>::max();
    for (const DrawnRun& run : runs) {
        std::vector<QPointF> shown;
        // Values are mapped at each call through the axes of the Qt series, so the test follows
        // the layout just made.
        for (const QPointF& value : run.values)
            shown.push_back(ToWidget(chart->mapToPosition(value, run.mappedBy)));
        if (shown.empty())
            continue;
        auto distanceTo = [&at](const QPointF& p) { return std::hypot(at.x() - p.x(), at.y() - p.y()); };
        if (run.series->Kind() == TSeriesKind::skArea && shown.size() > 1) {
            QPolygonF filling(QList<QPointF>(shown.begin(), shown.end()));
            // The upper line is closed along the plot's bottom, from the last point back to the
            // first.
            filling << QPointF(shown.back().x(), plot.bottom()) << QPointF(shown.front().x(), plot.bottom());
            if (filling.containsPoint(at, Qt::OddEvenFill)) {
                // Inside a filling the point nearest along x is reported, however far below the
                // line the pointer is.
                std::size_t nearest = 0;
                for (std::size_t k = 1; k < shown.size(); ++k)
                    if (std::abs(shown[k].x() - at.x()) < std::abs(shown[nearest].x() - at.x()))
                        nearest = k;
                best = {const_cast<TChartSeries*>(run.series), run.points[nearest]};
                // The distance starts over: lines drawn earlier lie under this filling, and a
                // later one in reach may win at any distance within its tolerance.
                bestDistance = std::numeric_limits<double>::max();
            }
        }
        // A line is hard to hit exactly: a few pixels beside it count. An
        // area's own filling is target enough, so its edge counts as drawn.
        const TSeriesLook& l = run.series->Look();
        // Half of the thicker of pen and marker, which is how far the drawing itself extends from
        // the line.
        const double reach = std::max(l.Pen.Width, l.PointerVisible ? l.PointerSize : 0) / 2.0;
        // A line with a pen of 1 has a reach of 0.5 and a tolerance of 4; a pen of 6 gives 6. An
        // area's edge with a pen of 1 gets just 1.
        const double tolerance = run.series->Kind() == TSeriesKind::skArea ? reach + 0.5 : std::max(4.0, reach + 3);
        // The distance to the point itself comes first, so a run of a single point can be hit as
        // well.
        for (std::size_t k = 0; k < shown.size(); ++k) {
            double distance = distanceTo(shown[k]);
            std::size_t nearest = k;
            if (k + 1 < shown.size()) {
                const double toSegment = DistanceToSegment(at, shown[k], shown[k + 1]);
                if (toSegment < distance) {
                    distance = toSegment;
                    // On a segment the nearer of its two ends is the point reported.
                    nearest = distanceTo(shown[k + 1]) < distanceTo(shown[k]) ? k + 1 : k;
                }
            }
            if (distance <= tolerance && distance <= bestDistance) {
                bestDistance = distance;
                best = {const_cast<TChartSeries*>(run.series), run.points[nearest]};
            }
        }
    }
    return best;
}

TChart::THit TChart::Private::HitBars(const QPoint& pos) const
{
    // Without bars in the last build there is nothing to map the position with.
    if (!drawnBars || barSeries.empty())
        return {};
    // Bars stand at the categories 0, 1, ...: the series' share of the bar
    // width side by side, or the whole width stacked.
    const bool horizontal = barSeries.front()->Kind() == TSeriesKind::skHorizBar;
    const QPointF value = chart->mapToValue(ToChart(pos), drawnBars);
    const double along = horizontal ? value.y() : value.x();
    const double height = horizontal ? value.x() : value.y();
    // Categories are whole numbers, and the nearest is the candidate. With a bar width of 0.7,
    // position 2.3 lies 0.3 off category 2 and hits its group; 2.4 falls into the space between.
    const int category = int(std::lround(along));
    const double width = drawnBars->barWidth();
    const double offset = along - category;
    if (category < 0 || std::abs(offset) > width / 2)
        return {};
    auto valueAt = [category](const TChartSeries* s) {
        // A shorter series or a null point counts as 0, just as the bars were filled.
        return category < s->Count() && !s->Point(category).Null ? s->Point(category).Y : 0.0;
    };
    auto between = [height](double from, double to) {
        // Handles bars on either side of 0. A bar without height has from equal to to and cannot
        // be hit.
        return height >= std::min(from, to) && height <= std::max(from, to) && from != to;
    };
    if (barsPerPoint) {
        const TChartSeries* s = barSeries.front();
        return between(0, valueAt(s)) ? THit{const_cast<TChartSeries*>(s), category} : THit{};
    }
    const TMultiBar multi = look.MultiBar;
    if (multi != TMultiBar::mbStacked && multi != TMultiBar::mbStacked100) {
        const int n = int(barSeries.size());
        // Three series at width 0.6 get 0.2 each: an offset of 0.15 gives 0.45 / 0.2 = 2.25, so
        // the third series. The clamp catches the right edge, where the quotient equals n.
        const int k = std::clamp(int(std::floor((offset + width / 2) / (width / n))), 0, n - 1);
        const TChartSeries* s = barSeries[std::size_t(k)];
        return between(0, valueAt(s)) ? THit{const_cast<TChartSeries*>(s), category} : THit{};
    }
    double total = 0;
    for (const TChartSeries* s : barSeries)
        total += std::abs(valueAt(s));
    // In a full stack values become shares: 1 and 3 sum to 4, the scale is 25 and the bars run
    // from 0 to 25 and from 25 to 100.
    const double scale = multi == TMultiBar::mbStacked100 ? (total > 0 ? 100 / total : 0) : 1;
    double above = 0, below = 0;
    for (const TChartSeries* s : barSeries) {
        const double v = valueAt(s) * scale;
        // Positive and negative values pile up apart. The reference makes the addition below move
        // the right one of the two bases.
        double& base = v < 0 ? below : above;
        if (between(base, base + v))
            return {const_cast<TChartSeries*>(s), category};
        base += v;
    }
    return {};
}

TChart::THit TChart::Private::HitPie(const QPoint& pos) const
{
    if (!drawnPie)
        return {};
    const QRectF plot = chart->plotArea();
    // The pie's position is a fraction of the plot area, as is its size, which is measured on the
    // shorter side.
    const QPointF centre(plot.left() + plot.width() * drawnPie->horizontalPosition(),
                         plot.top() + plot.height() * drawnPie->verticalPosition());
    const double radius = std::min(plot.width(), plot.height()) / 2 * drawnPie->pieSize();
    const QPointF d = ToChart(pos) - centre;
    if (std::hypot(d.x(), d.y()) > radius)
        return {};
    // Slices turn clockwise from twelve o'clock.
    double angle = std::atan2(d.x(), -d.y()) * 180 / M_PI;
    // atan2 gives -180 to 180 degrees. A point straight to the left comes out as -90 and becomes
    // 270, which suits the slices' range from 0 to 360.
    if (angle < 0)
        angle += 360;
    // The start belongs to a slice and the end does not, so a shared border is hit once.
    for (const auto& [slice, point] : slices)
        if (angle >= slice->startAngle() && angle < slice->startAngle() + slice->angleSpan())
            return {const_cast<TChartSeries*>(pieSeries), point};
    return {};
}

TChart::THit TChart::HitTest(const QPoint& pos)
{
    d_->UpdateViewGeometry();
    d_->EnsureBuilt(d_->view->size());
    d_->chart->layout()->activate();
    if (!d_->view->geometry().contains(pos))
        return {};
    // A pie has no axes and tests its own radius, so the plot area check below does not apply to
    // it.
    if (d_->drawnPie)
        return d_->HitPie(pos);
    if (!d_->chart->plotArea().contains(d_->ToChart(pos)))
        return {};
    // Lines and areas are drawn over the bars.
    const THit line = d_->HitLine(pos);
    return line.Series ? line : d_->HitBars(pos);
}

TChart::TPart TChart::PartAt(const QPoint& pos)
{
    const Private::Layout layout = d_->ComputeLayout(rect(), this);
    if (layout.title.contains(pos))
        return TPart::Title;
    // PlotArea builds the scene if needed, so it has to run before drawnPie is read.
    const QRect plot = PlotArea();
    if (d_->drawnPie || plot.isEmpty() || !layout.chart.contains(pos))
        return TPart::None;
    // The axes' lines lie on the plot's edges: a few pixels into the plot
    // still count. The left axis' end labels stand half a line past the
    // plot's top and bottom; the bottom axis' last label may run on to
    // the chart's right edge.
    constexpr int reach = 3;
    const int labelHalf = QFontMetrics(d_->look.LeftAxis.Font.ToQFont(), this).height() / 2;
    // The left axis is tested first, so it wins in the corner where both would match.
    if (d_->look.LeftAxis.Visible && pos.x() < plot.left() + reach && pos.y() >= plot.top() - labelHalf
        && pos.y() <= plot.bottom() + labelHalf)
        return TPart::LeftAxis;
    if (d_->look.BottomAxis.Visible && pos.y() > plot.bottom() - reach && pos.x() >= plot.left() - reach)
        return TPart::BottomAxis;
    return TPart::None;
}

void TChart::SetSeriesHints(bool on)
{
    d_->seriesHints = on;
    // Hints have to follow the pointer without a button held, and such moves arrive only with
    // tracking.
    setMouseTracking(on);
    if (!on) {
        unsetCursor();
        setToolTip({});
    }
}

bool TChart::SeriesHints() const { return d_->seriesHints; }

QString TChart::HintText(const THit& hit) const
{
    // An empty hit, or an index past the end of the series, gives no text.
    if (!hit.Series || hit.Point < 0 || hit.Point >= hit.Series->Count())
        return {};
    const TChartPoint& point = hit.Series->Point(hit.Point);
    QStringList parts;
    if (!hit.Series->Title().isEmpty())
        parts << hit.Series->Title();
    // A label of several lines (a time over its day) reads as one.
    QString label = point.Label;
    label.replace(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")), QStringLiteral(" "));
    if (!label.isEmpty())
        parts << label;
    // The parts read as "Load, 10:00, 42"; an empty title or label is left out. The handler runs
    // last, on the finished text.
    parts << NumberText(point.Y);
    QString text = parts.join(QStringLiteral(", "));
    if (OnGetHint)
        OnGetHint(hit, text);
    return text;
}

TChartSeries* TChart::SelectedSeries() const
{
    // The pointer is compared with the list and not followed, so one that is no longer listed
    // gives null.
    return IndexOfSeries(d_->selected) >= 0 ? const_cast<TChartSeries*>(d_->selected) : nullptr;
}

TChart::TPart TChart::SelectedPart() const { return d_->selectedPart; }

void TChart::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!d_->seriesHints)
        return;
    // While the left button is held the pointer is dragging something; no hit test runs and no
    // hint is shown.
    if (event->buttons() & Qt::LeftButton) {
        unsetCursor();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const THit hit = HitTest(pos);
    const QString text = HintText(hit);
    if (hit.Series || PartAt(pos) != TPart::None)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    setToolTip(text);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void TChart::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    // A double click's second press reaches here too (QWidget's default):
    // the first one has selected already.
    if (!d_->seriesHints || event->button() != Qt::LeftButton || event->type() == QEvent::MouseButtonDblClick)
        return;
    const QPoint pos = event->position().toPoint();
    const THit hit = HitTest(pos);
    if (hit.Series) {
        // The selection is stored before either signal goes out, so a handler that asks for it
        // gets the new one.
        d_->selected = hit.Series;
        d_->selectedPart = TPart::None;
        Q_EMIT SeriesClicked(hit.Series, hit.Point);
        Q_EMIT SelectionChanged(SeriesSelected);
        return;
    }
    // Missing every series drops the series selection; an axis or the title under the pointer
    // takes its place.
    d_->selected = nullptr;
    d_->selectedPart = PartAt(pos);
    if (d_->selectedPart != TPart::None)
        Q_EMIT SelectionChanged(PartSelected);
}

void TChart::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!d_->seriesHints)
        return;
    unsetCursor();
    setToolTip({});
    QToolTip::hideText();
}

void TChart::paintEvent(QPaintEvent*)
{
    // The scene the view paints next, as a child of this widget in the
    // same pass (also for a grab of a hidden chart).
    d_->paintPending = false;
    d_->UpdateViewGeometry();
    // Built before painting starts, since the picture inside the plot needs the final plot area.
    d_->EnsureBuilt(d_->view->size());
    QPainter painter(this);
    // This widget paints first and the view, its child, afterwards; the view has no background, so
    // what is painted here shows through around and behind the series.
    d_->PaintBackground(painter, rect());
    if (!d_->backImage.isNull() && d_->look.BackImageInside)
        d_->PaintBackImage(painter, PlotArea());
    const Private::Layout layout = d_->ComputeLayout(rect(), this);
    d_->PaintTitles(painter, layout);
    d_->PaintLegend(painter, layout);
}

void TChart::showEvent(QShowEvent*)
{
    // Painted next, and built then.
    d_->UpdateViewGeometry();
}

void TChart::resizeEvent(QResizeEvent*)
{
    // Laid out for the new size when painted next.
    d_->UpdateViewGeometry();
}
