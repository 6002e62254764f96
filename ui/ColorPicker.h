#pragma once
// TColorPicker: a small button whose glyph carries a swatch of the
// selected colour; a click drops down "Choose Color" under it, and a colour
// taken there becomes the selected colour (colorSelected fires). Four
// glyphs (ChooserIndex 1 to 4) suit different uses; the swatch is the
// magenta area of the glyph.
#include "ui/ColorUtils.h"

#include <QImage>
#include <QPointer>
#include <QToolButton>

class TColorStandardDlg;

class TColorPicker : public QToolButton {
    Q_OBJECT
public:
    explicit TColorPicker(QWidget* parent = nullptr);
    ~TColorPicker() override;

    bool Flat() const { return autoRaise(); }
    void SetFlat(bool flat) { setAutoRaise(flat); }
    // A transparent picker shows its parent behind the glyph.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    // A system colour ($00BBGGRR).
    TColor SelectedColor() const { return selected_; }
    void SetSelectedColor(TColor color);
    int ChooserIndex() const { return chooser_; }
    // 1 to 4; other values are ignored.
    void SetChooserIndex(int index);

    // The glyph of a chooser with its swatch filled with a colour.
    static QImage Glyph(int chooserIndex, TColor color);
    // Fills the 4-connected area of one colour that holds Start.
    static void FloodFill(QImage& image, const QPoint& start, QRgb color);

    TColorStandardDlg* DropDown() const { return dropDown_; }
    // What a click does: opens the drop-down under the button, or closes
    // it when it is open.
    void OpenDropDown();

Q_SIGNALS:
    void colorSelected();

private:
    void UpdateGlyph();

    bool transparent_ = false;
    TColor selected_ = clBlack;
    int chooser_ = 1;
    QPointer<TColorStandardDlg> dropDown_;
};
