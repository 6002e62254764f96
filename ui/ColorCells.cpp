/*
 * Paints a grid of colour swatches, tracks the mouse over it, and places windows and drop-downs on
 * a monitor. One set of cell measurements serves both painting and hit-testing, so the cell found
 * under the mouse is the one drawn there. Mouse events are turned into a row-major cell index, or
 * -1 for none, which updates the hot cell and goes out as signals. The hot and selected indexes
 * only choose how paintEvent frames a cell. The placement functions work on plain rectangles and
 * do not depend on the grid.
 */
#include "ui/ColorCells.h"

#include "ui/SkinManager.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <climits>

namespace {

// The pitch must stay the inset plus the cell, 4 + 16 = 20, because ColorCellAt treats everything
// past the inset as cell. Column 2 covers x 44 to 59.
constexpr int kPitch = 20;
constexpr int kInset = 4;
constexpr int kCell = 16;

// A one-pixel edge: sunken is dark at the top left, raised light.
void DrawEdge(QPainter& painter, const QRect& r, bool sunken, const QPalette& palette)
{
    const QColor topLeft = palette.color(sunken ? QPalette::Dark : QPalette::Light);
    const QColor bottomRight = palette.color(sunken ? QPalette::Light : QPalette::Dark);
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

void DrawRounded(QPainter& painter, const QRect& r, const QColor& border, const QBrush& fill)
{
    // Save and restore keep antialiasing from blurring the one-pixel edges drawn afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(border);
    painter.setBrush(fill);
    // The half-pixel shift puts the one-pixel pen on pixel centres, so the antialiased border
    // stays sharp and inside r.
    painter.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter.restore();
}

} // namespace

QRect ColorCellRect(int column, int row) { return QRect(column * kPitch + kInset, row * kPitch + kInset, kCell, kCell); }

// Returns false in the gaps and leaves column and row untouched. There is no upper limit here; the
// caller checks against its own grid. Point (45, 27) gives column 2, row 1, while (45, 23) falls
// in a gap since 23 % 20 is 3.
bool ColorCellAt(const QPoint& point, int& column, int& row)
{
    if (point.x() < 0 || point.y() < 0)
        return false;
    if (point.x() % kPitch < kInset || point.y() % kPitch < kInset)
        return false;
    column = point.x() / kPitch;
    row = point.y() / kPitch;
    return true;
}

bool ColorCellsThemed() { return SkinFormsEnabled; }

// Each state keeps its frame within the outer 3 pixels, so the colour always fills the same 10 by
// 10 square of a 16-pixel cell and does not jump when the state changes.
void DrawColorCell(QPainter& painter, const QPalette& palette, const QRect& cell, TRgbValue color,
                   TColorCellState state, bool themed)
{
    painter.save();
    const QColor face = palette.color(QPalette::Button);
    painter.fillRect(cell, face);
    QRect inside;
    if (state == ccsHot) {
        if (themed) {
            DrawRounded(painter, cell, RgbValueColor(0x003C73), RgbValueColor(0xADC8F7));
            painter.setPen(Qt::white);
            painter.setBrush(Qt::NoBrush);
            // drawRect's outline reaches one pixel past the rectangle's width and height, hence -3
            // against 2: the white ring lies 2 pixels in on all four sides.
            painter.drawRect(cell.adjusted(2, 2, -3, -3));
        } else {
            DrawEdge(painter, cell, false, palette);
            DrawEdge(painter, cell.adjusted(1, 1, -1, -1), true, palette);
        }
        inside = cell.adjusted(3, 3, -3, -3);
    } else if (state == ccsSelected) {
        if (themed)
            DrawRounded(painter, cell, RgbValueColor(0x003C73), face);
        else
            DrawEdge(painter, cell, true, palette);
        DrawEdge(painter, cell.adjusted(1, 1, -1, -1), false, palette);
        DrawEdge(painter, cell.adjusted(2, 2, -2, -2), true, palette);
        inside = cell.adjusted(3, 3, -3, -3);
    } else {
        DrawEdge(painter, cell.adjusted(2, 2, -2, -2), true, palette);
        inside = cell.adjusted(3, 3, -3, -3);
    }
    painter.fillRect(inside, RgbValueColor(color));
    painter.restore();
}

TColorCellGrid::TColorCellGrid(int rows, int columns, QWidget* parent)
    : QWidget(parent), rows_(rows), columns_(columns), colors_(rows * columns, 0)
{
    // Without tracking, move events arrive only while a button is held and the hot cell would not
    // follow the pointer.
    setMouseTracking(true);
    setFixedSize(sizeHint());
}

QSize TColorCellGrid::sizeHint() const { return QSize(columns_ * kPitch + kInset, rows_ * kPitch + kInset); }

void TColorCellGrid::SetColors(const QList<TRgbValue>& colors)
{
    colors_ = colors;
    // Pads a short list with 0 and cuts a long one, because paintEvent indexes colors_ for every
    // cell without a check.
    colors_.resize(CellCount(), 0);
    update();
}

TRgbValue TColorCellGrid::ColorAt(int index) const
{
    return index >= 0 && index < colors_.size() ? colors_[index] : 0;
}

// Emits nothing; the mouse handlers send hotChanged themselves. An index outside the grid becomes
// -1, no hot cell.
void TColorCellGrid::SetHot(int index)
{
    if (index < -1 || index >= CellCount())
        index = -1;
    if (hot_ != index) {
        hot_ = index;
        update();
    }
}

void TColorCellGrid::SetSelected(int index)
{
    if (index < -1 || index >= CellCount())
        index = -1;
    if (selected_ != index) {
        selected_ = index;
        update();
    }
}

int TColorCellGrid::CellAt(const QPoint& point) const
{
    int column = 0, row = 0;
    // The column limit matters: with 8 columns, column 8 of row 0 would otherwise become index 8,
    // the first cell of row 1.
    if (!ColorCellAt(point, column, row) || column >= columns_ || row >= rows_)
        return -1;
    return row * columns_ + column;
}

void TColorCellGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const bool themed = ColorCellsThemed();
    for (int i = 0; i < CellCount(); ++i) {
        // Hot wins when a cell is both hot and selected.
        const TColorCellState state = i == hot_ ? ccsHot : i == selected_ ? ccsSelected : ccsNormal;
        DrawColorCell(painter, palette(), ColorCellRect(i % columns_, i / columns_), colors_[i], state, themed);
    }
}

void TColorCellGrid::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = CellAt(event->position().toPoint());
    if (cell != hot_) {
        SetHot(cell);
        Q_EMIT hotChanged(cell);
    }
}

void TColorCellGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    // A press in a gap is reported too, as -1, whereas a release is reported only over a cell,
    // which need not be the one pressed.
    Q_EMIT cellPressed(CellAt(event->position().toPoint()));
}

void TColorCellGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    const int cell = CellAt(event->position().toPoint());
    if (cell >= 0)
        Q_EMIT cellReleased(cell);
}

void TColorCellGrid::leaveEvent(QEvent* event)
{
    if (hot_ >= 0) {
        SetHot(-1);
        Q_EMIT hotChanged(-1);
    }
    Q_EMIT mouseLeft();
    QWidget::leaveEvent(event);
}

// Bottom and right are handled before top and left, so a form too large for the monitor keeps its
// top left corner visible. On a 1080-high monitor starting at 0, a 300-high form at top 900 moves
// to 1080 - 300 - 24 = 756; one 1200 high first gets -144, then 2.
QRect FitRectToMonitor(const QRect& form, const QRect& monitor)
{
    QRect r = form;
    if (r.top() + r.height() > monitor.top() + monitor.height())
        r.moveTop(monitor.top() + monitor.height() - r.height() - 24);
    if (r.top() < monitor.top())
        r.moveTop(monitor.top() + 2);
    if (r.left() + r.width() > monitor.left() + monitor.width())
        r.moveLeft(monitor.left() + monitor.width() - r.width() - 2);
    if (r.left() < monitor.left())
        r.moveLeft(monitor.left() + 2);
    return r;
}

QRect MonitorNearest(const QPoint& point)
{
    if (QScreen* screen = QGuiApplication::screenAt(point))
        return screen->geometry();
    // The point is on no screen, so take the one with the smallest squared distance; an axis on
    // which the point lies within the screen adds 0.
    QRect best;
    long long bestDistance = LLONG_MAX;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        const QRect g = screen->geometry();
        const long long dx = point.x() < g.left() ? g.left() - point.x() : std::max(0, point.x() - g.right());
        const long long dy = point.y() < g.top() ? g.top() - point.y() : std::max(0, point.y() - g.bottom());
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = g;
        }
    }
    if (best.isNull() && QGuiApplication::primaryScreen())
        best = QGuiApplication::primaryScreen()->geometry();
    return best;
}

void FitFormToMonitor(QWidget* form, const QWidget* reference)
{
    if (!form)
        return;
    const QWidget* ref = reference ? reference : form;
    const QRect monitor = MonitorNearest(ref->frameGeometry().topLeft());
    if (monitor.isNull())
        return;
    const QRect frame = form->frameGeometry();
    const QRect fitted = FitRectToMonitor(frame, monitor);
    // Moves by the difference, so the frame's offset from pos() need not be known.
    if (fitted.topLeft() != frame.topLeft())
        form->move(form->pos() + (fitted.topLeft() - frame.topLeft()));
}

// Opens below the button, left-aligned; on overflow it aligns right edges or goes above, each axis
// on its own. With a 1920-wide monitor at 0, a button at 1850, 40 wide, and a 180-wide list, x
// becomes 1890 - 180 = 1710.
QPoint DropDownPosition(const QRect& button, const QSize& size, const QRect& monitor)
{
    QPoint position(button.left(), button.top() + button.height());
    if (position.x() + size.width() > monitor.left() + monitor.width())
        position.setX(button.left() + button.width() - size.width());
    if (position.y() + size.height() > monitor.top() + monitor.height())
        position.setY(button.top() - size.height());
    return position;
}
