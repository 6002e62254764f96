#pragma once
// "Choose Color" with 234 colours: 13 rows of 18, the 216 colours whose
// channels are multiples of 0x33 and a row of greys. Opened from the
// colour drop-down as a pop-up (a press outside cancels), or as a plain
// dialog with a Close button.
#include "ui/ColorCells.h"

#include <QDialog>

#include <array>

class QPushButton;

class TColors255Dlg : public QDialog {
    Q_OBJECT
public:
    enum { kRows = 13, kColumns = 18 };

    explicit TColors255Dlg(QWidget* parent = nullptr, bool asDialog = false);

    // The table, row by row (0xRRGGBB).
    static const std::array<TRgbValue, kRows * kColumns>& Colors();

    TRgbValue CurrentColor() const { return current_; }
    void SetCurrentColor(TRgbValue color);
    int HotCell() const;
    int SelectedCell() const;

    // Takes a cell's colour: the current colour again cancels; another one
    // becomes current and the dialog ends with OK.
    void ChooseColor(TRgbValue color);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TColorCellGrid* grid_;
    QPushButton* closeButton_;
    TRgbValue current_ = 0;
};
