#pragma once
// What the colour choosers share: colour values, the cell grids of the
// palette, recent-colour and 234-colour choosers, and keeping dialogs on
// their monitor.
//
// Inside the choosers a colour is 0xRRGGBB; the picker and the rest of the
// suite use TColor ($00BBGGRR). SwapRedBlue converts either way.
#include "ui/ColorUtils.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>

using TRgbValue = quint32;  // 0xRRGGBB

inline constexpr quint32 SwapRedBlue(quint32 value)
{
    return (value & 0x00FF00) | ((value & 0xFF) << 16) | ((value >> 16) & 0xFF);
}
inline QColor RgbValueColor(TRgbValue value) { return QColor::fromRgb(QRgb(0xFF000000u | (value & 0xFFFFFF))); }

// Cells are 16 x 16 pixels on a 20-pixel pitch, 4 pixels in.
QRect ColorCellRect(int column, int row);
// The cell a point falls on (its offset in the pitch at least 4 both
// ways); false between cells and left of or above the first.
bool ColorCellAt(const QPoint& point, int& column, int& row);

enum TColorCellState { ccsNormal, ccsHot, ccsSelected };
// A cell with its frame: sunken in a button-face margin when normal, a
// rounded highlight when hot, a rounded frame with a bump when selected
// (with Themed off: raised and sunken edges instead of the rounded ones).
void DrawColorCell(QPainter& painter, const QPalette& palette, const QRect& cell, TRgbValue color,
                   TColorCellState state, bool themed);
// Whether the cells are drawn themed: while the skin styles windows.
bool ColorCellsThemed();

// A grid of colour cells, indexed in reading order. The mouse makes the
// cell under it hot; a press and a release on cells of this grid report
// the released cell.
class TColorCellGrid : public QWidget {
    Q_OBJECT
public:
    TColorCellGrid(int rows, int columns, QWidget* parent = nullptr);

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int CellCount() const { return rows_ * columns_; }
    void SetColors(const QList<TRgbValue>& colors);
    QList<TRgbValue> Colors() const { return colors_; }
    TRgbValue ColorAt(int index) const;

    int Hot() const { return hot_; }
    void SetHot(int index);
    int Selected() const { return selected_; }
    void SetSelected(int index);
    // -1 when the point is on no cell.
    int CellAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void hotChanged(int index);
    void cellPressed(int index);
    void cellReleased(int index);
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int rows_;
    int columns_;
    QList<TRgbValue> colors_;
    int hot_ = -1;
    int selected_ = -1;
    bool pressed_ = false;
};

// A form's rectangle kept on a monitor: one reaching below it moves up to
// end 24 pixels above its bottom, one starting above it moves to 2 pixels
// below its top; one reaching past the right edge moves left to end 2
// pixels before it, one starting left of it to 2 pixels inside.
QRect FitRectToMonitor(const QRect& form, const QRect& monitor);
// The same for a window on the monitor nearest to Reference's top-left
// corner (the window's own when Reference is null).
void FitFormToMonitor(QWidget* form, const QWidget* reference);
// Where a drop-down of Size opens under a button (in global coordinates):
// at its bottom-left corner, right-aligned with the button when it would
// pass the monitor's right edge, above the button when it would pass the
// bottom.
QPoint DropDownPosition(const QRect& button, const QSize& size, const QRect& monitor);
// The geometry of the monitor nearest to a global point.
QRect MonitorNearest(const QPoint& point);
