/*
 * Moves a list of named text values between three places: the list itself, a style file and a
 * chart. Loading merges the file's entries into the list, saving writes the list's lines in their
 * present order, and a capture replaces the whole list with what the chart reports. Colours and
 * numbers are turned into text by the setters before they reach the inherited SetValue. Loading
 * also switches sorting off for the refill and sets it again afterwards, so the steps there must
 * keep their order.
 */
#include "trendcommon/ui/TrendChartStyle.h"

#include "trendcommon/StyleFile.h"
#include "ui/Chart.h"

#include <QHash>

#include <utility>
#include <vector>

namespace {

// The chart's entries in the order a capture writes them.
const char* const kCapturedEntries[] = {
    "BackImageMode", "BackImageInside", "Chart3DPercent", "Color", "View3D",
    "Frame.Color", "Frame.Style", "Frame.SmallDots",
    "Gradient.Direction", "Gradient.Visible", "Gradient.StartColor", "Gradient.EndColor",
    "Legend.Visible", "Legend.Alignment", "Legend.ResizeChart", "Legend.Frame.Visible", "Legend.Transparent",
    "Legend.Font", "Legend.ShadowSize", "Legend.ShadowColor", "Legend.Color",
    "Title.Font", "Title.Alignment", "Foot.Font", "Foot.Alignment",
    "LeftAxis.Font", "LeftAxis.Title.Font", "LeftAxis.Inverted", "LeftAxis.Axis.Color", "LeftAxis.Grid.SmallDots",
    "LeftAxis.Grid.Style", "LeftAxis.Grid.Visible", "LeftAxis.Axis.Visible", "LeftAxis.Grid.Color",
    "BottomAxis.Font", "BottomAxis.Axis.Color", "BottomAxis.Inverted", "BottomAxis.Grid.SmallDots",
    "BottomAxis.Grid.Style", "BottomAxis.Grid.Visible", "BottomAxis.Axis.Visible", "BottomAxis.Grid.Color",
    "3D.Elevation", "3D.Orthogonal", "3D.Perspective", "3D.Rotation", "3D.Tilt", "3D.HorizOffset",
    "3D.VertOffset", "3D.Zoom", "3D.ZoomText",
    "BackWall.Color", "BackWall.Pen.Color", "BackWall.Size", "BackWall.Brush.Style", "BackWall.Pen.Visible",
    "LeftWall.Color", "LeftWall.Pen.Color", "LeftWall.Size", "LeftWall.Brush.Style", "LeftWall.Pen.Visible",
    "BottomWall.Color", "BottomWall.Size", "BottomWall.Brush.Style", "BottomWall.Pen.Color",
    "BottomWall.Pen.Visible",
};

// A count, not the last index: the loop stops before it, so the last name removed is
// Series[20].SeriesColor.
constexpr int kClearedSeriesColors = 21;

} // namespace

void TTrendChartStyle::LoadFromFile(const QString& fileName)
{
    // Read everything first: a damaged file changes nothing.
    const std::vector<TStyleEntry> fileEntries = ReadStyleFile(fileName);

    // Merge by name (ignoring case), the last line of a name winning, then
    // rebuild the list unsorted and sort it once.
    std::vector<TStyleEntry> merged;
    // Maps each case-folded name to its place in merged. With A=1 and B=2 in the list, a file line
    // a=3 finds place 0 and changes only the value, so the entry keeps the spelling A.
    QHash<QString, qsizetype> indexOf;
    merged.reserve(size_t(Count()) + fileEntries.size());
    for (int i = 0; i < Count(); ++i) {
        indexOf.insert(GetName(i).toCaseFolded(), qsizetype(merged.size()));
        merged.emplace_back(GetName(i), GetValueAt(i));
    }
    for (const TStyleEntry& entry : fileEntries) {
        const QString key = entry.first.toCaseFolded();
        const auto found = indexOf.constFind(key);
        if (found != indexOf.cend()) {
            merged[size_t(*found)].second = entry.second;
        } else {
            indexOf.insert(key, qsizetype(merged.size()));
            merged.push_back(entry);
        }
    }

    // Read before the switch is turned off below, so that the caller's setting can be put back
    // after the refill.
    const bool autoSort = AutoSort();
    Clear();
    SetAutoSort(false);
    SetSorted(false);
    for (const TStyleEntry& entry : merged)
        SetParam(entry.first, entry.second);  // an empty value is not stored
    SetSorted(true);
    SetAutoSort(autoSort);
}

void TTrendChartStyle::SaveToFile(const QString& fileName) const
{
    QStringList lines;
    lines.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        lines.append(GetLine(i));
    WriteStyleFile(fileName, lines);
}

void TTrendChartStyle::ClearSeriesColors()
{
    for (int i = 0; i < kClearedSeriesColors; ++i)
        Remove(QStringLiteral("Series[%1].SeriesColor").arg(i));
}

void TTrendChartStyle::ReadFromChart(const TChart& chart)
{
    // The old entries go first; otherwise a series that this chart does not have would leave its
    // lines behind.
    Clear();
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        const TChartSeries* series = chart.Series(i);
        const QString prefix = QStringLiteral("Series[%1].").arg(i);
        SetColor(prefix + QLatin1String("SeriesColor"), series->Color());
        // Bars fall through to the line case: a bar series gets BarStyle, LineStyle and LineWidth,
        // a line series only the last two, and another kind nothing beyond its colour.
        switch (series->Kind()) {
        case TSeriesKind::skBar:
        case TSeriesKind::skHorizBar:
            SetText(prefix + QLatin1String("BarStyle"), series->Property(QStringLiteral("BarStyle")));
            [[fallthrough]];
        case TSeriesKind::skLine:
            // The stored name differs from the property it is read from: Pen.Style is kept as
            // LineStyle.
            SetText(prefix + QLatin1String("LineStyle"), series->Property(QStringLiteral("Pen.Style")));
            SetInt(prefix + QLatin1String("LineWidth"), series->Look().Pen.Width);
            break;
        default: break;
        }
    }
    for (const char* entry : kCapturedEntries) {
        // An entry that the chart does not report is left out rather than stored as an empty text.
        bool found = false;
        const QString text = chart.Property(QLatin1String(entry), &found);
        if (found)
            SetText(QLatin1String(entry), text);
    }
}

void TTrendChartStyle::SetColor(const QString& name, TColor color) { SetValue(name, StyleColorText(color)); }

void TTrendChartStyle::SetInt(const QString& name, int value) { SetValue(name, StyleIntText(value)); }
