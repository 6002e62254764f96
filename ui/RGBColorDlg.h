#pragma once
// "Select Color" by its red, green and blue channels: per channel a
// gradient bar, an edit with an up-down and a scroll bar; the new colour
// beside the current one.
#include "ui/ColorCells.h"

#include <QDialog>

class QLineEdit;
class QScrollBar;
class TPaintBox;

// Clamps an edit's text to a channel value: not a number "0", above 255
// "255", below 0 "0". Returns the value.
int ClampEdit(QLineEdit& edit);

class TRGBColorDlg : public QDialog {
    Q_OBJECT
public:
    enum TChannel { chRed = 0, chGreen = 1, chBlue = 2 };

    explicit TRGBColorDlg(QWidget* parent = nullptr);

    // The initial colour (shown as "Current Color") and the three channels.
    void SetColorRGB(TRgbValue color);
    // (Red shl 16) + (Green shl 8) + Blue.
    TRgbValue GetColorRGB() const;
    TRgbValue InitialColor() const { return initial_; }

    int Channel(TChannel channel) const { return values_[channel]; }
    // Clamped to 0..255; updates the channel's edit and scroll bar.
    void SetChannel(TChannel channel, int value);

    QLineEdit* Edit(TChannel channel) const { return edits_[channel]; }
    QScrollBar* ScrollBar(TChannel channel) const { return scrollBars_[channel]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeEdit(TChannel channel);
    void Step(TChannel channel, int delta);

    TRgbValue initial_ = 0;
    int values_[3] = {0, 0, 0};
    int updating_ = 0;
    QLineEdit* edits_[3] = {};
    QScrollBar* scrollBars_[3] = {};
    TPaintBox* bars_[3] = {};
    TPaintBox* newColor_ = nullptr;
    TPaintBox* oldColor_ = nullptr;
};
