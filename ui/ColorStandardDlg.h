#pragma once
// "Choose Color": the colour picker's drop-down. A row of eight recently
// used colours above a palette of 48 (6 rows of 8: greys, then seven hues
// from light to dark), and buttons to the other choosers: "234" (the
// 234-colour grid), "RGB", "Hex" (the honeycomb) and "More" (the colour
// dialog of the desktop). A press outside closes it; it closes when a
// colour is taken.
//
// Cells are indexed 0 to 7 for the recent row and 8 to 55 for the palette
// in reading order; the arrow keys move the hot cell through them (up from
// palette row 0 reaches the recent row).
#include "ui/ColorCells.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QPushButton;

class TColorStandardDlg : public QWidget {
    Q_OBJECT
public:
    enum { kRecentCount = 8, kPaletteRows = 6, kPaletteColumns = 8, kCellCount = 56 };
    enum TSubDialog { sd234, sdRGB, sdHex, sdMore };

    // OwnerControl: the control the drop-down belongs to (its window owns
    // the sub-dialogs).
    explicit TColorStandardDlg(QWidget* ownerControl = nullptr);
    ~TColorStandardDlg() override;

    static const std::array<TRgbValue, 48>& PaletteColors();
    // The process-wide recent colours (eight; entry 0 is the current one).
    static QList<TRgbValue> RecentColors();
    // Moves a colour to the front: the first equal entry (or the last
    // entry when none is equal) is taken out and the colour put first.
    static void PushRecentColor(QList<TRgbValue>& recent, TRgbValue color);

    // A system colour ($00BBGGRR): becomes Color, goes to the front of the
    // recent colours and selects recent cell 0.
    void SetColor(TColor systemColor);
    TRgbValue Color() const { return color_; }
    TRgbValue CellColor(int index) const;
    int HotCell() const { return hot_; }
    void SetHotCell(int index);
    int SelectedCell() const;

    // Takes a colour: a new one becomes Color, goes to the front of the
    // recent colours and fires colorChanged. Then the drop-down closes,
    // unless a sub-dialog is open.
    void SelectColor(TRgbValue color);
    bool InSubDialog() const { return inSubDialog_; }
    // Hides the drop-down, runs a chooser modally from Color (OK takes its
    // colour), then closes.
    void OpenSubDialog(TSubDialog kind);

    QWidget* OwnerControl() const { return owner_; }

Q_SIGNALS:
    void colorChanged();
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void RefreshRecent();

    QPointer<QWidget> owner_;
    TColorCellGrid* recent_ = nullptr;
    TColorCellGrid* palette_ = nullptr;
    TRgbValue color_ = 0;
    int hot_ = -1;
    bool inSubDialog_ = false;
};
