/*
 * Draws a honeycomb and a grey strip into two paint boxes and lets the mouse or the arrow keys
 * pick one cell as a colour. Mouse positions become cells through hit tests on the same shapes
 * that are painted, so what is drawn and what reacts agree. Clicks and keys both end in
 * SetSelected, which keeps the selection either empty or on an existing cell and requests the
 * repaints. The hovered cell is tracked apart from it and feeds just the preview hexagon. The
 * caller sets the current colour, runs the dialog and then reads SelectedColor.
 */
#include "ui/ColorHexagonDlg.h"

#include "ui/PaintBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QVBoxLayout>

#include <array>
#include <cstdlib>

namespace {

// Indexed by row, then column. Each row must hold exactly RowLength(row) entries, because
// CellColor checks its index against RowLength and not against the vector: 7 in row 0, 13 in row
// 6, 7 again in row 12.
const std::array<std::vector<TRgbValue>, 13> kHoneycomb = {{
    {0x003060, 0x2F6090, 0x2F60C0, 0x003090, 0x000090, 0x0000CF, 0x000060},
    {0x006060, 0x006090, 0x0097C0, 0x0067CF, 0x0030CF, 0x0000FF, 0x3030FF, 0x303090},
    {0x609890, 0x00989F, 0x30C8CF, 0x00C8FF, 0x0098FF, 0x0067FF, 0x3067FF, 0x3030C0, 0x606790},
    {0x309860, 0x00C890, 0x00C8C0, 0x00FFFF, 0x30C8FF, 0x3097FF, 0x6097FF, 0x6060FF, 0x5F00FF, 0x6000C0},
    {0x309730, 0x00C860, 0x00FF90, 0x60FFCF, 0x60FFFF, 0x60C8FF, 0x90C8FF, 0x9097FF, 0x9067FF, 0x9030FF, 0x9000FF},
    {0x006000, 0x00C800, 0x00FF00, 0x60FF90, 0x90FFC0, 0xCFFFFF, 0xC0C8FF, 0xC097FF, 0xC060FF, 0xC030FF, 0xC000FF,
     0x9000C0},
    {0x003000, 0x009830, 0x2FC82F, 0x60FF60, 0x90FF90, 0xCFFFCF, 0xFFFFFF, 0xFFC8FF, 0xFF97FF, 0xFF68FF, 0xFF00FF,
     0xCF00CF, 0x600060},
    {0x2F6000, 0x009800, 0x60FF30, 0x90FF60, 0xC0FF90, 0xFFFFCF, 0xFFC8CF, 0xFF97CF, 0xFF60C0, 0xFF30CF, 0xCF0090,
     0x902F90},
    {0x303000, 0x609700, 0x90FF2F, 0xCFFF60, 0xFFFF90, 0xFFC890, 0xFF9860, 0xFF6090, 0xFF3090, 0xCF3090, 0x900090},
    {0x60602F, 0x90C800, 0xC0FF39, 0xFFFF60, 0xFFC860, 0xFF9860, 0xFF6060, 0xFF0060, 0xCF6790, 0x903060},
    {0x909760, 0xC0C800, 0xFFFF00, 0xFFC800, 0xFF972F, 0xFF6700, 0xFF6060, 0xC0005F, 0x60002F},
    {0x9F6730, 0xCF9700, 0xFF9700, 0xC06000, 0xFF3000, 0xFF0000, 0xC00000, 0x90002F},
    {0x603000, 0x906000, 0xC03000, 0x903000, 0x900000, 0x7F0000, 0x903030},
}};
// The index is the strip's column: 0 and 7 are the large hexagons at the ends, 1 to 6 the small
// cells at kGreyCells[column - 1].
constexpr std::array<TRgbValue, 8> kGreys = {0xFFFFFF, 0xCFC8CF, 0x909790, 0x606760,
                                             0xC0C0C0, 0x7F7F7F, 0x303030, 0x000000};
// Top-left points of the small grey cells 1 to 6.
constexpr std::array<QPoint, 6> kGreyCells = {QPoint(48, 8),  QPoint(66, 8),  QPoint(84, 8),
                                              QPoint(57, 23), QPoint(75, 23), QPoint(93, 23)};

// An 18 x 11 cell with stepped tips above and below.
QRegion SmallCell(const QPoint& topLeft)
{
    const int x = topLeft.x();
    const int y = topLeft.y();
    QRegion region(x, y, 18, 11);
    // The tips let rows 15 pixels apart and shifted by 9 interlock with neither gap nor overlap.
    // On the first line below a cell its tip covers offsets 2 to 15, the narrowest line of the
    // cell below fills 16 to 19, and the right-hand neighbour's tip starts at 20.
    const struct {
        int offset, width;
    } tips[4] = {{2, 14}, {4, 10}, {5, 8}, {7, 4}};
    for (int i = 0; i < 4; ++i) {
        region += QRegion(x + tips[i].offset, y - 1 - i, tips[i].width, 1);
        region += QRegion(x + tips[i].offset, y + 11 + i, tips[i].width, 1);
    }
    return region;
}

// The point is the upper left shoulder, not the top: the shape reaches 9 pixels above it and 30
// below, so one at (2, 10) runs from y = 1 to about 40 and fits the 44-pixel strip.
QRegion LargeCell(const QPoint& at)
{
    const int x = at.x();
    const int y = at.y();
    const QPolygon hexagon({QPoint(x, y), QPoint(x + 18, y - 9), QPoint(x + 36, y), QPoint(x + 36, y + 21),
                            QPoint(x + 18, y + 30), QPoint(x, y + 21)});
    return QRegion(hexagon);
}

// Joins copies shifted to every offset from -n to n both ways, which widens the shape by n pixels
// on all sides, diagonals included; n = 3 joins 49 copies.
QRegion Grown(const QRegion& region, int n)
{
    QRegion grown = region;
    for (int dx = -n; dx <= n; ++dx)
        for (int dy = -n; dy <= n; ++dy)
            grown += region.translated(dx, dy);
    return grown;
}

} // namespace

TColorHexagonDlg::TColorHexagonDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Color"));
    auto* layout = new QGridLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    honeycomb_ = new TPaintBox(this);
    honeycomb_->setObjectName(QStringLiteral("pbxColorHexagon"));
    honeycomb_->setFixedSize(240, 208);
    honeycomb_->OnPaint = [this](QPainter& p) { PaintHoneycomb(p); };
    honeycomb_->OnMouseMove = [this](QMouseEvent* e) { Hover(HoneycombCellAt(e->position().toPoint())); };
    // The release alone decides the cell, wherever the press was. The Valid test matters because
    // SetSelected takes an invalid cell as a request to clear, so a release in a gap would
    // otherwise drop the selection.
    honeycomb_->OnMouseUp = [this](QMouseEvent* e) {
        const THexCell cell = HoneycombCellAt(e->position().toPoint());
        if (cell.Valid())
            SetSelected(cell);
    };
    layout->addWidget(honeycomb_, 0, 0, 3, 1);

    greys_ = new TPaintBox(this);
    greys_->setObjectName(QStringLiteral("pbxGreyColors"));
    greys_->setFixedSize(160, 44);
    greys_->OnPaint = [this](QPainter& p) { PaintGreys(p); };
    greys_->OnMouseMove = [this](QMouseEvent* e) { Hover(GreyCellAt(e->position().toPoint())); };
    greys_->OnMouseUp = [this](QMouseEvent* e) {
        const THexCell cell = GreyCellAt(e->position().toPoint());
        if (cell.Valid())
            SetSelected(cell);
    };
    layout->addWidget(greys_, 3, 0, Qt::AlignHCenter);

    hover_ = new TPaintBox(this);
    hover_->setObjectName(QStringLiteral("pbxCurrColor"));
    hover_->setFixedSize(64, 74);
    hover_->OnPaint = [this](QPainter& p) {
        const int w = hover_->width();
        const QPolygon hexagon({QPoint(0, 17), QPoint(w / 2 - 1, 0), QPoint(w - 2, 17), QPoint(w - 2, 55),
                                QPoint(w / 2 - 1, 73), QPoint(0, 55)});
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Dark), 1));
        // The preview starts on the white centre, the initial hot_, and stays on the last cell
        // hovered, since Hover ignores points that are on no cell.
        p.setBrush(RgbValueColor(hot_.Valid() ? CellColor(hot_) : current_));
        p.drawPolygon(hexagon);
    };
    layout->addWidget(hover_, 0, 1, Qt::AlignHCenter);

    auto* colors = new QVBoxLayout;
    colors->addWidget(new QLabel(QStringLiteral("New Color"), this), 0, Qt::AlignHCenter);
    currNew_ = new TPaintBox(this);
    currNew_->setObjectName(QStringLiteral("pbxCurrNew"));
    currNew_->setFixedSize(64, 56);
    currNew_->OnPaint = [this](QPainter& p) {
        const QRect r = currNew_->rect().adjusted(0, 0, -1, -1);
        // The frame is drawn on the outermost pixels, so the two fills stay one pixel inside it:
        // 62 x 54 here, the upper 27 lines for the new colour and the lower 27 for the current
        // one. An odd height would give its extra line to the lower half.
        const QRect inner = r.adjusted(1, 1, 0, 0);
        p.fillRect(QRect(inner.left(), inner.top(), inner.width(), inner.height() / 2), RgbValueColor(SelectedColor()));
        p.fillRect(QRect(inner.left(), inner.top() + inner.height() / 2, inner.width(), inner.height() - inner.height() / 2),
                   RgbValueColor(current_));
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(r);
    };
    colors->addWidget(currNew_, 0, Qt::AlignHCenter);
    colors->addWidget(new QLabel(QStringLiteral("Current Color"), this), 0, Qt::AlignHCenter);
    layout->addLayout(colors, 1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 2, 1, 2, 1, Qt::AlignBottom);

    // The arrow keys move the selection wherever the focus is in the dialog.
    qApp->installEventFilter(this);
}

// Ends the filtering before the base class destroys the child widgets, so events sent during that
// no longer come here.
TColorHexagonDlg::~TColorHexagonDlg() { qApp->removeEventFilter(this); }

// The one source of row bounds for painting, hit tests and key moves. Row 0 gives 13 - 6 = 7 and
// row 6 gives 13; a row outside gives 0, which makes IsCell false for it, the default cell (-1,
// -1) included.
int TColorHexagonDlg::RowLength(int row)
{
    if (row == kGreyRow)
        return int(kGreys.size());
    if (row < 0 || row > 12)
        return 0;
    return 13 - std::abs(row - 6);
}

bool TColorHexagonDlg::IsCell(const THexCell& cell) { return cell.Column >= 0 && cell.Column < RowLength(cell.Row); }

// Returns 0 for a cell that does not exist, which is also the value of black, so a caller that
// must tell them apart tests the cell first, as SelectedColor does.
TRgbValue TColorHexagonDlg::CellColor(const THexCell& cell)
{
    if (!IsCell(cell))
        return 0;
    if (cell.Row == kGreyRow)
        return kGreys[std::size_t(cell.Column)];
    return kHoneycomb[std::size_t(cell.Row)][std::size_t(cell.Column)];
}

void TColorHexagonDlg::SetCurrentColor(TRgbValue color)
{
    current_ = color & 0xFFFFFF;
    update();
}

TRgbValue TColorHexagonDlg::SelectedColor() const { return selected_.Valid() ? CellColor(selected_) : current_; }

// A cell outside the grid clears the selection. All changes to selected_ go through here, so
// painting and MoveSelection can rely on a valid selection being a real cell. Both grids repaint
// because the selection can move from one to the other.
void TColorHexagonDlg::SetSelected(const THexCell& cell)
{
    const THexCell next = IsCell(cell) ? cell : THexCell{};
    if (next == selected_)
        return;
    selected_ = next;
    honeycomb_->update();
    greys_->update();
    currNew_->update();
}

void TColorHexagonDlg::Hover(const THexCell& cell)
{
    if (cell == hot_ || !cell.Valid())
        return;
    hot_ = cell;
    hover_->update();
}

// The top-left of cell (0, 0), (57, 10) for the 240-pixel box. The widest row then covers x = 3 to
// 236, which leaves exactly the 3 pixels that the selection rings need on either side.
QPoint TColorHexagonDlg::Origin() const { return QPoint(honeycomb_->width() / 4 - 3, 10); }

QRegion TColorHexagonDlg::CellShape(const THexCell& cell) const
{
    if (!IsCell(cell))
        return QRegion();
    if (cell.Row == kGreyRow) {
        if (cell.Column == 0)
            return LargeCell(QPoint(2, 10));
        if (cell.Column == 7)
            return LargeCell(QPoint(121, 10));
        return SmallCell(kGreyCells[std::size_t(cell.Column - 1)]);
    }
    const QPoint origin = Origin();
    // Each row towards the middle starts half a cell, 9 pixels, further left: row 0 starts at 57,
    // row 1 at 48 and row 6 at 57 - 54 = 3.
    const int x = origin.x() + 18 * cell.Column - 9 * (6 - std::abs(cell.Row - 6));
    const int y = origin.y() + 15 * cell.Row;
    return SmallCell(QPoint(x, y));
}

// Tests the cells one by one. The shapes do not overlap, so the first hit is the only one and the
// order of the search does not matter.
THexCell TColorHexagonDlg::HoneycombCellAt(const QPoint& point) const
{
    for (int row = 0; row <= 12; ++row)
        for (int column = 0; column < RowLength(row); ++column)
            if (CellShape({row, column}).contains(point))
                return {row, column};
    return {};
}

// Being static, this repeats the positions of the large cells that CellShape uses; a change to one
// must be made in the other, or clicks will miss what is painted.
THexCell TColorHexagonDlg::GreyCellAt(const QPoint& point)
{
    if (LargeCell(QPoint(2, 10)).contains(point))
        return {kGreyRow, 0};
    if (LargeCell(QPoint(121, 10)).contains(point))
        return {kGreyRow, 7};
    for (std::size_t i = 0; i < kGreyCells.size(); ++i)
        if (SmallCell(kGreyCells[i]).contains(point))
            return {kGreyRow, int(i) + 1};
    return {};
}

void TColorHexagonDlg::PaintCell(QPainter& painter, const THexCell& cell, const QRegion& shape) const
{
    if (cell == selected_) {
        // Black, white and black around the shape.
        const QColor rings[3] = {Qt::black, Qt::white, Qt::black};
        // The rings go from the widest to the narrowest, each covering the inside of the one
        // before, so one pixel of each stays visible once the cell's own colour is filled in. The
        // filled rectangle is 4 pixels larger than the shape and so covers the widest ring.
        for (int i = 0; i < 3; ++i) {
            painter.setClipRegion(Grown(shape, 3 - i));
            painter.fillRect(shape.boundingRect().adjusted(-4, -4, 4, 4), rings[i]);
        }
    }
    painter.setClipRegion(shape);
    painter.fillRect(shape.boundingRect(), RgbValueColor(CellColor(cell)));
    // The clip must be off again, or the next background fill or cell on this painter could be cut
    // to this shape.
    painter.setClipping(false);
}

void TColorHexagonDlg::PaintHoneycomb(QPainter& painter)
{
    painter.fillRect(honeycomb_->rect(), palette().color(QPalette::Window));
    for (int row = 0; row <= 12; ++row)
        for (int column = 0; column < RowLength(row); ++column)
            if (!(THexCell{row, column} == selected_))
                PaintCell(painter, {row, column}, CellShape({row, column}));
    // The selected cell comes last because its rings reach 3 pixels into the neighbours, which
    // would paint over them.
    if (selected_.Valid() && selected_.Row != kGreyRow)
        PaintCell(painter, selected_, CellShape(selected_));
}

void TColorHexagonDlg::PaintGreys(QPainter& painter)
{
    painter.fillRect(greys_->rect(), palette().color(QPalette::Window));
    for (int column = 0; column < RowLength(kGreyRow); ++column)
        if (!(THexCell{kGreyRow, column} == selected_))
            PaintCell(painter, {kGreyRow, column}, CellShape({kGreyRow, column}));
    // The row test is enough here: an empty selection has row -1.
    if (selected_.Row == kGreyRow)
        PaintCell(painter, selected_, CellShape(selected_));
}

void TColorHexagonDlg::MoveSelection(int key)
{
    if (!selected_.Valid()) {
        SetSelected({6, 6});
        return;
    }
    // Starts from the present cell, so a key with nowhere to go, such as Left on (0, 0) or Down on
    // the strip, leaves it unchanged and SetSelected returns early.
    THexCell cell = selected_;
    const int row = cell.Row;
    switch (key) {
    case Qt::Key_Left:
        if (cell.Column > 0)
            --cell.Column;
        else if (row > 0)
            cell = {row - 1, RowLength(row - 1) - 1};
        break;
    case Qt::Key_Right:
        if (cell.Column + 1 < RowLength(row))
            ++cell.Column;
        else if (row < kGreyRow)
            cell = {row + 1, 0};
        break;
    case Qt::Key_Up:
        // Up goes to the upper right neighbour. In the lower half the row above is one longer and
        // starts half a cell further left, hence column + 1: (7, 3) goes to (6, 4). In the upper
        // half the column stays, cut to the shorter row: (6, 12) goes to (5, 11). From the strip
        // it goes to the start of row 12.
        if (row == kGreyRow)
            cell = {12, 0};
        else if (row > 0)
            cell = {row - 1, std::min(cell.Column + (row - 1 >= 6 ? 1 : 0), RowLength(row - 1) - 1)};
        break;
    case Qt::Key_Down:
        // Down goes to the lower left neighbour and so undoes Up away from the edges: (6, 4)
        // returns to (7, 3). On the left edge of the lower half, column 0 stays 0.
        if (row == 12)
            cell = {kGreyRow, 0};
        else if (row < 12)
            cell = {row + 1, std::min(row <= 5 ? cell.Column : std::max(0, cell.Column - 1), RowLength(row + 1) - 1)};
        break;
    default: return;
    }
    SetSelected(cell);
}

bool TColorHexagonDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and sees the events of all its objects, so the type is
    // tested first; the cast to QKeyEvent below is valid only after that.
    if (event->type() == QEvent::KeyPress && isVisible()) {
        // Objects that are not widgets also pass through here; the cast gives null for them and
        // they are left alone.
        auto* widget = qobject_cast<QWidget*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (widget && (widget == this || isAncestorOf(widget))
            && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)) {
            MoveSelection(key);
            // Consuming the key keeps the focused button from also using the arrow to move the
            // focus.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
