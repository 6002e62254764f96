#pragma once
// The chart style list as the trend programs use it: read from and written
// to style files, captured from a chart, and written with typed setters
// that produce exactly the text forms the style's readers accept.
#include "ui/ChartStyle.h"

class TChart;

class TTrendChartStyle : public TChartStyle {
public:
    TTrendChartStyle() = default;

    // Adds the file's entries (a later line of a name replaces the
    // earlier one, and replaces the list's entry); entries the file does
    // not name stay. The list is sorted once at the end. A file that cannot
    // be read or holds a damaged line throws EStyleFileError and leaves the
    // list as it was.
    void LoadFromFile(const QString& fileName);
    // Every entry as "name=value" and CR LF; EStyleFileError on failure.
    void SaveToFile(const QString& fileName) const;

    void RemoveEntry(const QString& name) { Remove(name); }
    // Removes the colours of the series 0 to 20; higher ones stay.
    void ClearSeriesColors();

    // Clears the list and captures the chart's look: per series its colour
    // (and bar style, line style and width of bar and line series), then
    // the chart, frame, gradient, legend, titles, both axes, the 3D view
    // and the walls. ApplyToChart of the result gives another chart the
    // same values.
    void ReadFromChart(const TChart& chart);

    void SetColor(const QString& name, TColor color);
    // "0", "$14", "$13B", "$FFFFFFFF" (two's complement for negatives).
    void SetInt(const QString& name, int value);
    void SetText(const QString& name, const QString& text) { SetValue(name, text); }
    // "Tahoma,6,clBlack,[]": the name as written (the chart maps it to an
    // installed font when it draws).
    static QString FontToStr(const TChartFont& font) { return ::FontToStr(font); }
};
