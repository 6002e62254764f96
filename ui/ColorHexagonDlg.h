#pragma once
// "Select Color" from a honeycomb: 127 hexagonal cells in 13 rows (row r
// has 13 - |r - 6| cells, white in the centre) and a strip of white, six
// greys and black below it. Cells are (row, column); the strip is row 13
// (0 white, 1 to 6 the greys, 7 black). The mouse and the arrow keys
// select a cell; OK gives the selected cell's colour, or the current
// colour when nothing was selected.
#include "ui/ColorCells.h"

#include <QDialog>
#include <QRegion>

class TPaintBox;

struct THexCell {
    int Row = -1;
    int Column = -1;
    bool Valid() const { return Row >= 0 && Column >= 0; }
    bool operator==(const THexCell&) const = default;
};

class TColorHexagonDlg : public QDialog {
    Q_OBJECT
public:
    enum { kGreyRow = 13 };

    explicit TColorHexagonDlg(QWidget* parent = nullptr);
    ~TColorHexagonDlg() override;

    // Cells in a row (8 in the grey strip, 0 outside).
    static int RowLength(int row);
    static TRgbValue CellColor(const THexCell& cell);
    static bool IsCell(const THexCell& cell);

    TRgbValue CurrentColor() const { return current_; }
    void SetCurrentColor(TRgbValue color);
    // The selected cell's colour, else the current colour.
    TRgbValue SelectedColor() const;
    THexCell Selected() const { return selected_; }
    void SetSelected(const THexCell& cell);
    THexCell Hot() const { return hot_; }

    // The cell under a point of the honeycomb or of the grey strip (each
    // in its own box's coordinates); an invalid cell between cells.
    THexCell HoneycombCellAt(const QPoint& point) const;
    static THexCell GreyCellAt(const QPoint& point);
    // A cell's shape in its box's coordinates.
    QRegion CellShape(const THexCell& cell) const;

    // The arrow keys' moves: left and right through the rows in reading
    // order (the strip after row 12), up and down to the neighbouring row.
    // With nothing selected the first arrow selects the white centre.
    void MoveSelection(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint Origin() const;
    void PaintHoneycomb(QPainter& painter);
    void PaintGreys(QPainter& painter);
    void PaintCell(QPainter& painter, const THexCell& cell, const QRegion& shape) const;
    void Hover(const THexCell& cell);

    TPaintBox* hover_ = nullptr;
    TPaintBox* currNew_ = nullptr;
    TPaintBox* honeycomb_ = nullptr;
    TPaintBox* greys_ = nullptr;
    THexCell selected_;
    THexCell hot_{6, 6};
    TRgbValue current_ = 0;
};
