/*
 * Draws a table of booleans and lets the mouse mark, toggle or clear rectangles of it. Layout()
 * works out the cell geometry from the widget size and the labels on each call, and painting, hit
 * testing and hint placement all use it, so they agree. A press starts a drag, moves stretch
 * dragRect_ from anchor_, and EndDrag writes the rectangle into cells_; until then the drag is
 * only painted. In points and rectangles of cells, x is the column and y the row.
 */
#include "reporter/dialogs/SelectionGrid.h"

#include "foundation/Exception.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TSelectionGridLayout ComputeSelectionGridLayout(const QSize& control, int rows, int columns, int rowLabelWidth,
                                                int textHeight)
{
    TSelectionGridLayout layout;
    if (rows <= 0 || columns <= 0)
        return layout;
    // Whole pixels per cell; the remainder widens the label margins. A 700 by 300 control with 7
    // rows, 24 columns, labels 14 wide and text 16 high gives cells of 676 / 24 = 28 by 280 / 7 =
    // 40, and a grid of 672 by 280 at (27, 19).
    layout.cellWidth = std::max(0, (control.width() - rowLabelWidth - 10) / columns);
    layout.cellHeight = std::max(0, (control.height() - textHeight - 4) / rows);
    const int width = columns * layout.cellWidth;
    const int height = rows * layout.cellHeight;
    // One pixel is kept right and below for the frame.
    layout.grid = QRect(control.width() - width - 1, control.height() - height - 1, width, height);
    return layout;
}

TCustomSelectionGrid::TCustomSelectionGrid(QWidget* parent) : QWidget(parent), color_(clBtnFace)
{
    resize(700, 300);
    // Without tracking, moves arrive only while a button is down, and the hot row and
    // cellMouseOver would not follow a hovering pointer.
    setMouseTracking(true);
}

TCustomSelectionGrid::~TCustomSelectionGrid() = default;

void TCustomSelectionGrid::Resize(int rows, int columns)
{
    // A running drag is dropped before the sizes change: dragRect_ holds cells of the old grid and
    // could index past the new cells_.
    EndDrag(false);
    rows_ = std::max(0, rows);
    cols_ = std::max(0, columns);
    cells_ = QVector<bool>(rows_ * cols_, false);
    update();
}

void TCustomSelectionGrid::SetRowCount(int rows) { Resize(rows, cols_); }
void TCustomSelectionGrid::SetColCount(int columns) { Resize(rows_, columns); }

void TCustomSelectionGrid::CheckRange(int row, int column) const
{
    // Both indexes are checked, not just the combined one: in a grid of 24 columns, row 0 with
    // column 24 would otherwise reach the first cell of row 1.
    if (row < 0 || row >= rows_ || column < 0 || column >= cols_)
        throw Exception(QStringLiteral("Column or row out of range (%1, %2)").arg(row).arg(column));
}

bool TCustomSelectionGrid::GetCell(int row, int column) const
{
    CheckRange(row, column);
    return cells_[row * cols_ + column];
}

void TCustomSelectionGrid::SetCell(int row, int column, bool value)
{
    CheckRange(row, column);
    cells_[row * cols_ + column] = value;
    update();
}

void TCustomSelectionGrid::SelectAll()
{
    cells_.fill(true);
    update();
}

void TCustomSelectionGrid::ClearAll()
{
    cells_.fill(false);
    update();
}

void TCustomSelectionGrid::SetColor(TColor color) { color_ = color, update(); }
void TCustomSelectionGrid::SetClearColor(TColor color) { clearColor_ = color, update(); }
void TCustomSelectionGrid::SetSelectedColor(TColor color) { selectedColor_ = color, update(); }
void TCustomSelectionGrid::SetGridColor(TColor color) { gridColor_ = color, update(); }
void TCustomSelectionGrid::SetRowLabelsFont(const QFont& font) { rowFont_ = font, update(); }
void TCustomSelectionGrid::SetCollabelsFont(const QFont& font) { colFont_ = font, update(); }
void TCustomSelectionGrid::SetSelectionStyle(TCustomSelectionGridSelectionStyle style) { style_ = style, update(); }
void TCustomSelectionGrid::SetLabelStep(int step) { labelStep_ = step, update(); }
void TCustomSelectionGrid::SetMajorStep(int step) { majorStep_ = step, update(); }

QString TCustomSelectionGrid::RowLabel(int row) const { return QString::number(row + 1); }
QString TCustomSelectionGrid::ColLabel(int column) const { return QString::number(column + 1); }

QString TCustomSelectionGrid::SelectionTextOf(const QRect& cells) const
{
    if (cells.isEmpty())
        return QString();
    // Rows come before columns, and a span of one shows a single label. Rows 1 to 3 and columns 2
    // to 5, counted from zero, read "2-4, 3-6" with the default labels.
    QString text = RowLabel(cells.top());
    if (cells.bottom() != cells.top())
        text += QLatin1Char('-') + RowLabel(cells.bottom());
    text += QStringLiteral(", ") + ColLabel(cells.left());
    if (cells.right() != cells.left())
        text += QLatin1Char('-') + ColLabel(cells.right());
    return text;
}

int TCustomSelectionGrid::WidestRowLabel() const
{
    // Measured through the virtual RowLabel, so a subclass with longer labels gets a wider margin
    // without further work.
    const QFontMetrics metrics(rowFont_);
    int widest = 0;
    for (int r = 0; r < rows_; ++r)
        widest = std::max(widest, metrics.horizontalAdvance(RowLabel(r)));
    return widest;
}

int TCustomSelectionGrid::WidestColLabel() const
{
    const QFontMetrics metrics(colFont_);
    int widest = 0;
    for (int c = 0; c < cols_; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(ColLabel(c)));
    return widest;
}

TSelectionGridLayout TCustomSelectionGrid::Layout() const
{
    return ComputeSelectionGridLayout(size(), rows_, cols_, WidestRowLabel(),
                                      QFontMetrics(colFont_).size(0, QStringLiteral("Wy")).height());
}

int TCustomSelectionGrid::EffectiveLabelStep() const
{
    // Zero and negative steps all mean automatic, which also keeps the painting loop from standing
    // still on a step of 0.
    if (labelStep_ > 0)
        return labelStep_;
    const int cellWidth = Layout().cellWidth;
    // The step grows as labels outgrow cells: labels 14 wide over cells of 10 give 28 / 10 = 2, so
    // every second column is labelled; over cells of 28 they give 1.
    return cellWidth > 0 ? std::max(1, 2 * WidestColLabel() / cellWidth) : 1;
}

QPoint TCustomSelectionGrid::CellAt(const QPoint& pos) const
{
    const TSelectionGridLayout layout = Layout();
    // (-1, -1) means there is no cell to hit, either because the table has no rows or columns or
    // because the control is too small for a pixel per cell.
    if (layout.grid.isEmpty() || layout.cellWidth <= 0 || layout.cellHeight <= 0)
        return {-1, -1};
    // Points outside are pulled to the nearest edge cell, which lets a drag continue beyond the
    // grid. With the left edge at 27 and cells 28 wide, x = 60 is column 33 / 28 = 1.
    const int x = std::clamp(pos.x(), layout.grid.left(), layout.grid.right());
    const int y = std::clamp(pos.y(), layout.grid.top(), layout.grid.bottom());
    return {std::min(cols_ - 1, (x - layout.grid.left()) / layout.cellWidth),
            std::min(rows_ - 1, (y - layout.grid.top()) / layout.cellHeight)};
}

void TCustomSelectionGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorToQColor(color_));
    const TSelectionGridLayout layout = Layout();
    if (layout.grid.isEmpty())
        return;
    const QRect& grid = layout.grid;
    const int cw = layout.cellWidth;
    const int ch = layout.cellHeight;
    const QColor highlight = ColorToQColor(clHighlight);
    const QColor clear = ColorToQColor(clearColor_);
    const QColor selected = ColorToQColor(selectedColor_);

    // Cells first, lines over them.
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) {
            const QRect cell(grid.left() + c * cw, grid.top() + r * ch, cw, ch);
            // Cells under the drag are highlighted whatever they hold, since their values change
            // only in EndDrag.
            if (drag_ != dkNone && dragRect_.contains(c, r)) {
                painter.fillRect(cell, highlight);
            } else if (!cells_[r * cols_ + c]) {
                painter.fillRect(cell, clear);
            } else if (style_ == tgssRect) {
                painter.fillRect(cell.adjusted(1, 1, 0, 0), selected);
            } else {
                painter.fillRect(cell, clear);
                painter.setPen(Qt::NoPen);
                painter.setBrush(selected);
                painter.drawEllipse(cell.adjusted(1, 1, -1, -1));
                // Reset here, as the frame's drawRect below would otherwise fill the whole grid
                // with the selected color.
                painter.setBrush(Qt::NoBrush);
            }
        }

    const QColor gridColor = ColorToQColor(gridColor_);
    const QPen dotted(gridColor, 1, Qt::DotLine);
    const QPen solid(gridColor, 1, Qt::SolidLine);
    painter.setPen(dotted);
    for (int r = 1; r < rows_; ++r)
        painter.drawLine(grid.left(), grid.top() + r * ch, grid.left() + cols_ * cw, grid.top() + r * ch);
    for (int c = 1; c < cols_; ++c) {
        // With a major step of 6, columns 6, 12 and 18 start with a solid line.
        painter.setPen(majorStep_ > 0 && c % majorStep_ == 0 ? solid : dotted);
        painter.drawLine(grid.left() + c * cw, grid.top(), grid.left() + c * cw, grid.top() + rows_ * ch);
    }
    painter.setPen(Qt::black);
    // A one-pixel pen draws the rectangle one pixel wider and higher than its size; this is the
    // pixel the layout keeps free.
    painter.drawRect(grid);

    painter.setFont(rowFont_);
    for (int r = 0; r < rows_; ++r) {
        // Without a hot row both bounds are -1, so no row matches.
        const bool hot = r >= hotRowFirst_ && r <= hotRowLast_;
        painter.setPen(hot ? highlight : palette().color(QPalette::WindowText));
        const QRect label(0, grid.top() + r * ch, grid.left() - 5, ch);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, RowLabel(r));
    }
    painter.setFont(colFont_);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(colFont_);
    const int step = EffectiveLabelStep();
    for (int c = 0; c < cols_; c += step) {
        const QString text = ColLabel(c);
        const int width = metrics.horizontalAdvance(text);
        // The label is centred on the column's left line, not on the middle of the cell, so it
        // names where the column starts.
        const int x = grid.left() + c * cw - width / 2;
        painter.drawText(x, grid.top() - 4 - metrics.descent(), text);
    }
}

void TCustomSelectionGrid::StartDrag(TDragKind kind, const QPoint& pos)
{
    const TSelectionGridLayout layout = Layout();
    // Tested before CellAt, which would clamp an outside point to an edge cell. An empty grid
    // contains no point, so a running drag has valid cells.
    if (!layout.grid.contains(pos))
        return;
    drag_ = kind;
    anchor_ = CellAt(pos);
    dragRect_ = QRect(anchor_, anchor_);
    hotRowFirst_ = hotRowLast_ = anchor_.y();
    // The grab keeps moves and the release coming when the pointer leaves the control; EndDrag
    // gives it back.
    grabMouse(Qt::PointingHandCursor);
    if (showHints_) {
        hint_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        hint_->setObjectName(QStringLiteral("SelectionHint"));
        hint_->setAutoFillBackground(true);
        QPalette hintPalette = hint_->palette();
        hintPalette.setColor(QPalette::Window, ColorToQColor(clInfoBk));
        hintPalette.setColor(QPalette::WindowText, ColorToQColor(clInfoText));
        hint_->setPalette(hintPalette);
        hint_->setFrameShape(QFrame::Box);
        hint_->setMargin(2);
        // Text and place are set before the hint is shown, so it does not appear empty or
        // elsewhere first.
        UpdateHint(pos);
        hint_->show();
    }
    update();
}

void TCustomSelectionGrid::UpdateHint(const QPoint& pos)
{
    if (!hint_)
        return;
    hint_->setText(SelectionText());
    hint_->adjustSize();
    const TSelectionGridLayout layout = Layout();
    const int anchorX = layout.grid.left() + anchor_.x() * layout.cellWidth;
    // The hint stays on the side away from the anchor, clear of the marked cells. With the anchor
    // column starting at 200 and a hint 60 wide, a pointer at 100 puts it at 25, and one at 250
    // puts it at 265.
    const QPoint local = pos.x() < anchorX ? QPoint(pos.x() - 15 - hint_->width(), pos.y())
                                           : QPoint(pos.x() + 15, pos.y());
    hint_->move(mapToGlobal(local));
}

void TCustomSelectionGrid::EndDrag(bool apply)
{
    // Callers may end a drag without knowing whether one runs; a second call does nothing.
    if (drag_ == dkNone)
        return;
    releaseMouse();
    delete hint_;
    hint_ = nullptr;
    if (apply)
        for (int r = dragRect_.top(); r <= dragRect_.bottom(); ++r)
            for (int c = dragRect_.left(); c <= dragRect_.right(); ++c) {
                bool& cell = cells_[r * cols_ + c];
                // A clearing drag ignores InvertSelection; a marking drag toggles each cell with
                // it and sets each cell without it.
                cell = drag_ == dkClear ? false : (invert_ ? !cell : true);
            }
    // Reset only after the loop, which still reads the drag kind and its rectangle.
    drag_ = dkNone;
    dragRect_ = QRect();
    update();
}

void TCustomSelectionGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // Pressing the other button during a drag finishes it and applies it; it does not start a
        // new one.
        if (drag_ == dkClear)
            EndDrag(true);
        else if (drag_ == dkNone)
            StartDrag(dkMark, pos);
    } else if (event->button() == Qt::RightButton) {
        // With InvertSelection on, the right button starts no clearing drag: EndDrag applies a
        // running drag or does nothing.
        if (drag_ == dkMark || invert_)
            EndDrag(true);
        else if (drag_ == dkNone)
            StartDrag(dkClear, pos);
    }
}

void TCustomSelectionGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const TSelectionGridLayout layout = Layout();
    if (drag_ == dkNone) {
        if (!layout.grid.contains(pos)) {
            if (hotRowFirst_ >= 0)
                hotRowFirst_ = hotRowLast_ = -1, update();
            return;
        }
        const QPoint cell = CellAt(pos);
        // Repaints only when the row changes, while the signal below goes out on every move, even
        // within one cell.
        if (hotRowFirst_ != cell.y() || hotRowLast_ != cell.y())
            hotRowFirst_ = hotRowLast_ = cell.y(), update();
        Q_EMIT cellMouseOver(cell.x(), cell.y());
        return;
    }
    // The drag point never leaves the grid.
    const QPoint cell = CellAt(pos);
    // Built from the corners: QRect::normalized() is off by one for cells.
    const QRect next(QPoint(std::min(anchor_.x(), cell.x()), std::min(anchor_.y(), cell.y())),
                     QPoint(std::max(anchor_.x(), cell.x()), std::max(anchor_.y(), cell.y())));
    if (next != dragRect_) {
        dragRect_ = next;
        hotRowFirst_ = next.top();
        hotRowLast_ = next.bottom();
        update();
    }
    Q_EMIT cellMouseOver(cell.x(), cell.y());
    // Comes after dragRect_ is updated, as the hint text is made from it. The point is clamped so
    // that the hint stays beside the grid while the pointer wanders off.
    UpdateHint(QPoint(std::clamp(pos.x(), layout.grid.left(), layout.grid.right()),
                      std::clamp(pos.y(), layout.grid.top(), layout.grid.bottom())));
}

void TCustomSelectionGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the button that began the drag ends it here. The release that follows a drag already
    // ended by the other button finds dkNone and is ignored.
    if ((drag_ == dkMark && event->button() == Qt::LeftButton) ||
        (drag_ == dkClear && event->button() == Qt::RightButton)) {
        // Takes in the release position first, so the applied rectangle reaches the last point
        // even without a move event there.
        mouseMoveEvent(event);
        EndDrag(true);
    }
}

void TCustomSelectionGrid::leaveEvent(QEvent*)
{
    // During a drag the hot rows show the dragged rows and must survive the pointer leaving.
    if (drag_ == dkNone && hotRowFirst_ >= 0) {
        hotRowFirst_ = hotRowLast_ = -1;
        update();
    }
}
