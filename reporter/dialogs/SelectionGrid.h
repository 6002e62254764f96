#pragma once
// TCustomSelectionGrid: a grid of booleans drawn as cells under column
// labels and beside row labels, marked with the mouse. A left-button drag
// marks the rectangle it covers (toggles it with InvertSelection), a
// right-button drag clears it. During a drag the grid holds the mouse and
// clamps the pointer to the grid rectangle, so a drag released outside the
// control applies to the rectangle clipped to the grid.
#include "ui/ColorUtils.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;

enum TCustomSelectionGridSelectionStyle { tgssRect, tgssCircle };

// Where the cells lie in a control of a given size.
struct TSelectionGridLayout {
    QRect grid;  // empty without rows or columns
    int cellWidth = 0;
    int cellHeight = 0;
};
// Cell width = (width - widest row label - 10) div columns; cell height =
// (height - column text height - 4) div rows; the grid is right- and
// bottom-aligned in the control.
TSelectionGridLayout ComputeSelectionGridLayout(const QSize& control, int rows, int columns, int rowLabelWidth,
                                                int textHeight);

class TCustomSelectionGrid : public QWidget {
    Q_OBJECT
public:
    explicit TCustomSelectionGrid(QWidget* parent = nullptr);
    ~TCustomSelectionGrid() override;

    int RowCount() const { return rows_; }
    int ColCount() const { return cols_; }
    // Both resize the grid and leave every cell unmarked.
    void SetRowCount(int rows);
    void SetColCount(int columns);

    // Throw "Column or row out of range (row, column)" outside the grid.
    bool GetCell(int row, int column) const;
    void SetCell(int row, int column, bool value);
    void SelectAll();
    void ClearAll();

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor ClearColor() const { return clearColor_; }
    void SetClearColor(TColor color);
    TColor SelectedColor() const { return selectedColor_; }
    void SetSelectedColor(TColor color);
    TColor GridColor() const { return gridColor_; }
    void SetGridColor(TColor color);
    QFont RowLabelsFont() const { return rowFont_; }
    void SetRowLabelsFont(const QFont& font);
    QFont CollabelsFont() const { return colFont_; }
    void SetCollabelsFont(const QFont& font);
    TCustomSelectionGridSelectionStyle SelectionStyle() const { return style_; }
    void SetSelectionStyle(TCustomSelectionGridSelectionStyle style);
    bool InvertSelection() const { return invert_; }
    void SetInvertSelection(bool invert) { invert_ = invert; }
    // A label every n columns; -1 chooses from the label and cell widths.
    int LabelStep() const { return labelStep_; }
    void SetLabelStep(int step);
    // Every n-th column line solid, the others dotted; 0 or less: all dotted.
    int MajorStep() const { return majorStep_; }
    void SetMajorStep(int step);
    bool ShowHints() const { return showHints_; }
    void SetShowHints(bool show) { showHints_ = show; }

    TSelectionGridLayout Layout() const;
    // The label step painting uses (the automatic one resolved).
    int EffectiveLabelStep() const;
    // The cell under a point of the control, clamped into the grid.
    QPoint CellAt(const QPoint& pos) const;
    bool Dragging() const { return drag_ != dkNone; }
    // The cells of the running drag (x columns, y rows).
    QRect DragRect() const { return dragRect_; }
    // The hint window of a running drag; null otherwise.
    QLabel* HintWindow() const { return hint_; }
    // The text of the running drag's rectangle.
    QString SelectionText() const { return SelectionTextOf(dragRect_); }

    QSize sizeHint() const override { return {700, 300}; }

Q_SIGNALS:
    void cellMouseOver(int column, int row);

protected:
    virtual QString RowLabel(int row) const;
    virtual QString ColLabel(int column) const;
    virtual QString SelectionTextOf(const QRect& cells) const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void Resize(int rows, int columns);

private:
    enum TDragKind { dkNone, dkMark, dkClear };
    void StartDrag(TDragKind kind, const QPoint& pos);
    void EndDrag(bool apply);
    void UpdateHint(const QPoint& pos);
    int WidestRowLabel() const;
    int WidestColLabel() const;
    void CheckRange(int row, int column) const;

    int rows_ = 0;
    int cols_ = 0;
    QVector<bool> cells_;
    TColor color_;
    TColor clearColor_ = clWindow;
    TColor selectedColor_ = clGreen;
    TColor gridColor_ = clGray;
    QFont rowFont_;
    QFont colFont_;
    TCustomSelectionGridSelectionStyle style_ = tgssRect;
    bool invert_ = false;
    int labelStep_ = -1;
    int majorStep_ = 0;
    bool showHints_ = true;

    TDragKind drag_ = dkNone;
    QPoint anchor_;      // cell
    QRect dragRect_;     // cells
    int hotRowFirst_ = -1;
    int hotRowLast_ = -1;
    QLabel* hint_ = nullptr;
};
