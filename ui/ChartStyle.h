#pragma once
// A chart style: a sorted list of name=value lines ("Legend.Font=Tahoma,6,
// clBlack,[]", "Series[0].SeriesColor=clRed", "3D.Rotation=$168") that
// ApplyToChart gives to a chart, plus a search path for its back image.
#include "foundation/Exception.h"
#include "foundation/ParamList.h"
#include "ui/StyleValues.h"

#include <QString>
#include <QStringList>

class TChart;

// A style value that cannot be read ("Invalid colour ...").
class EChartStyleError : public Exception {
public:
    using Exception::Exception;
};

class TChartStyle : public TParamList {
public:
    TChartStyle();

    // A "name=value" line; a line without "=" is ignored, an entry of the
    // same name is replaced. Returns the index, or -1.
    int AddLine(const QString& line);

    // 0 when missing or not a number ("$14" is 20).
    int GetIntValue(const QString& name) const;
    // Default when missing; 0 when present but not a number.
    int GetInt(const QString& name, int defaultValue) const;
    // Default when missing or empty; EChartStyleError when the text is
    // neither a colour name nor a number.
    TColor GetColor(const QString& name, TColor defaultValue) const;
    // See StyleValues.h.
    static bool StrToFont(const QString& text, TChartFont& font) { return ::StrToFont(text, font); }

    // ";"-separated folders where the back image is looked for.
    QStringList SearchPath() const { return searchPath_; }
    void SetSearchPath(const QString& folders);
    // The back image file for a "Bitmap" value: the file itself when it
    // exists, else its name alone beside the program, then in the search
    // path; empty when not found.
    QString FindBackImage(const QString& fileName) const;

    // Gives the chart every entry the style holds, in a fixed order (series
    // colours, bar and line styles; the chart, frame, gradient, legend,
    // titles, axes, 3D view, walls; the back image; colourising). An entry
    // whose text cannot be read is skipped; the chart keeps that value and
    // takes the others.
    void ApplyToChart(TChart& chart) const;

private:
    QStringList searchPath_;
};

// Colour steps of the chart styles; they do nothing on a display of 8 bits
// per pixel or fewer.
// Both grids from a colour (clNone: the back wall's): darkened by 15 per
// cent when it is light, else lightened by 20.
void ColoriseGrid(TChart& chart, TColor color);
// The background as a button-face gradient (shown only in 3D on a true
// colour display) over the button face.
void ColoriseBack(TChart& chart);
// Back wall by kind (2 white, 3 a dark shadow, else a dimmed button face)
// and a light bottom wall.
void ColoriseWalls(TChart& chart, int kind);
