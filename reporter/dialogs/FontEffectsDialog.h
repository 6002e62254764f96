#pragma once
// The one font dialog of the reporter's font buttons: the font chooser
// without the desktop's native dialog, with its effects (underline,
// strike-out) and a font colour, and an "Apply" button that hands the
// font over without closing.
//
// Fonts are TChartFont values: a name the desktop lacks ("Tahoma") stays
// as written unless the user picks another family.
#include "ui/StyleValues.h"

#include <QDialog>

#include <functional>

class QFontDialog;
class TColorPicker;
struct TStreamFont;

class TFontEffectsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFontEffectsDialog(QWidget* parent = nullptr);

    void SetChartFont(const TChartFont& font);
    TChartFont ChartFont() const;
    // Opens modally; true on OK (OK and Apply both fire OnApply).
    bool Execute(TChartFont& font);
    std::function<void(const TChartFont&)> OnApply;

    QFontDialog* Chooser() const { return chooser_; }
    TColorPicker* ColorButton() const { return color_; }

private:
    QFontDialog* chooser_ = nullptr;
    TColorPicker* color_ = nullptr;
    TChartFont loaded_;
    QString shownFamily_;
    bool shownBold_ = false;
    bool shownItalic_ = false;
};

// The reporter's stored fonts (report texts) as chart fonts and back.
TChartFont ChartFontOf(const TStreamFont& font);
TStreamFont StreamFontOf(const TChartFont& font);
