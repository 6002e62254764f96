/*
 * Carries a style's text values over to a chart. The list holds raw text. ApplyToChart walks fixed
 * tables of names, looks each one up and hands the text to the chart's own property parser, so the
 * order of application comes from the code and not from the sorted list. Series come first, then
 * chart and wall entries, then the back image. The colourising steps run last because they
 * overwrite wall, grid and background colours and read values set before them.
 */
#include "ui/ChartStyle.h"

#include "ui/Chart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace {

// The chart's entries in the order ApplyToChart gives them: chart, frame,
// gradient, legend, titles, axes, 3D view.
const char* const kChartEntries[] = {
    "View3D", "Chart3DPercent", "Color", "Frame.Color", "Frame.Style", "Frame.SmallDots",
    "Gradient.Direction", "Gradient.Visible", "Gradient.StartColor", "Gradient.EndColor",
    "Legend.Visible", "Legend.ResizeChart", "Legend.Alignment", "Legend.Frame.Visible", "Legend.Transparent",
    "Legend.Font", "Legend.ShadowSize", "Legend.ShadowColor", "Legend.Color",
    "Title.Font", "Foot.Font", "Title.Alignment", "Foot.Alignment",
    "LeftAxis.Font", "LeftAxis.Title.Font", "LeftAxis.Inverted", "LeftAxis.Axis.Color", "LeftAxis.Grid.Color",
    "LeftAxis.Axis.Visible", "LeftAxis.Grid.SmallDots", "LeftAxis.Grid.Style", "LeftAxis.Grid.Visible",
    "BottomAxis.Axis.Visible", "BottomAxis.Font", "BottomAxis.Inverted", "BottomAxis.Axis.Color",
    "BottomAxis.Grid.Color", "BottomAxis.Grid.SmallDots", "BottomAxis.Grid.Style", "BottomAxis.Grid.Visible",
    "3D.Elevation", "3D.Perspective", "3D.Rotation", "3D.Tilt", "3D.HorizOffset", "3D.VertOffset", "3D.Zoom",
    "3D.Orthogonal", "3D.ZoomText",
};
// Each wall prefix is joined with each entry, giving names such as "BackWall.Pen.Color"; 3
// prefixes and 5 entries make 15 lookups.
const char* const kWalls[] = {"BackWall.", "LeftWall.", "BottomWall."};
const char* const kWallEntries[] = {"Color", "Size", "Pen.Color", "Brush.Style", "Pen.Visible"};

// Pairs BeginUpdate with EndUpdate on every way out of a scope, exceptions included. It cannot be
// copied, as a copy would end the same update twice.
class TUpdateGuard {
public:
    explicit TUpdateGuard(TChart& chart) : chart_(chart) { chart_.BeginUpdate(); }
    ~TUpdateGuard() { chart_.EndUpdate(); }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    TChart& chart_;
};

} // namespace

TChartStyle::TChartStyle() { SetSorted(true); }

int TChartStyle::AddLine(const QString& line)
{
    // "Legend.Visible" is turned away here, while "Legend.Visible=" passes with an empty value.
    if (!line.contains(QLatin1Char('=')))
        return -1;
    return TParamList::AddLine(line);
}

int TChartStyle::GetIntValue(const QString& name) const { return GetInt(name, 0); }

int TChartStyle::GetInt(const QString& name, int defaultValue) const
{
    // The index tells a missing entry from an unreadable one: with a default of 7, a missing name
    // gives 7 and "abc" gives 0.
    if (IndexOf(name) < 0)
        return defaultValue;
    int value = 0;
    return ParseStyleInt(GetValue(name), value) ? value : 0;
}

TColor TChartStyle::GetColor(const QString& name, TColor defaultValue) const
{
    const QString text = GetValue(name);
    if (text.isEmpty())
        return defaultValue;
    // Unlike ApplyToChart, which skips bad text, this getter throws and names both the text and
    // the entry.
    TColor color = defaultValue;
    if (!ParseStyleColor(text, color))
        throw EChartStyleError(QStringLiteral("Invalid colour \"%1\" for \"%2\"").arg(text, name));
    return color;
}

void TChartStyle::SetSearchPath(const QString& folders)
{
    searchPath_ = folders.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString TChartStyle::FindBackImage(const QString& fileName) const
{
    if (fileName.isEmpty())
        return QString();
    if (QFileInfo(fileName).isFile())
        return fileName;
    // Styles written on Windows name folders with backslashes.
    const QString name = fileName.mid(std::max(fileName.lastIndexOf(QLatin1Char('/')),
                                               fileName.lastIndexOf(QLatin1Char('\\')))
                                      + 1);
    // The name is empty when the path ends in a separator, as "pics\" does; joined to a folder it
    // would only name the folder.
    if (name.isEmpty())
        return QString();
    // The program's folder comes first, so a picture there wins over one of the same name in the
    // search path.
    QStringList folders{QCoreApplication::applicationDirPath()};
    folders += searchPath_;
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(name);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

void TChartStyle::ApplyToChart(TChart& chart) const
{
    TUpdateGuard update(chart);
    // Empty text counts as missing, so the chart keeps its value. The result of SetProperty is not
    // looked at, which is how unreadable entries are passed over.
    auto set = [&](const QString& name, const QString& property) {
        const QString text = GetValue(name);
        if (!text.isEmpty())
            chart.SetProperty(property, text);
    };

    // The chart's series drive the loop: with 2 series, entries for "Series[2]." and above are not
    // looked up.
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        TChartSeries* series = chart.Series(i);
        const QString prefix = QStringLiteral("Series[%1].").arg(i);
        TColor color = clNone;
        if (ParseStyleColor(GetValue(prefix + QLatin1String("SeriesColor")), color))
            series->SetColor(color);
        const QString lineStyle = GetValue(prefix + QLatin1String("LineStyle"));
        const QString lineWidth = GetValue(prefix + QLatin1String("LineWidth"));
        switch (series->Kind()) {
        case TSeriesKind::skBar:
        case TSeriesKind::skHorizBar: {
            const QString barStyle = GetValue(prefix + QLatin1String("BarStyle"));
            if (!barStyle.isEmpty())
                series->SetProperty(QStringLiteral("BarStyle"), barStyle);
            if (!lineStyle.isEmpty())
                series->SetProperty(QStringLiteral("Pen.Style"), lineStyle);
            if (!lineWidth.isEmpty())
                series->SetProperty(QStringLiteral("Pen.Width"), lineWidth);
            break;
        }
        case TSeriesKind::skLine:
            if (!lineStyle.isEmpty())
                series->SetProperty(QStringLiteral("Pen.Style"), lineStyle);
            // Runs even when the style names no colour, so the line's pen ends up in the series
            // colour either way.
            series->UpdateLook([](TSeriesLook& l) { l.Pen.Color = l.Color; });
            if (!lineWidth.isEmpty())
                series->SetProperty(QStringLiteral("Pen.Width"), lineWidth);
            break;
        default: break;
        }
    }

    for (const char* entry : kChartEntries)
        set(QLatin1String(entry), QLatin1String(entry));
    for (const char* wall : kWalls)
        for (const char* entry : kWallEntries)
            set(QLatin1String(wall) + QLatin1String(entry), QLatin1String(wall) + QLatin1String(entry));

    const QString bitmap = GetValue(QStringLiteral("Bitmap"));
    // A style without a bitmap removes the chart's picture, but one whose file is missing or
    // unreadable leaves the present picture in place.
    if (bitmap.isEmpty()) {
        chart.SetBackImage(QImage());
    } else {
        const QString file = FindBackImage(bitmap);
        const QImage image = file.isEmpty() ? QImage() : QImage(file);
        if (!image.isNull())
            chart.SetBackImage(image);
    }
    set(QStringLiteral("BackImageMode"), QStringLiteral("BackImageMode"));
    set(QStringLiteral("BackImageInside"), QStringLiteral("BackImageInside"));

    if (GetValue(QStringLiteral("ColoriseBack")) == QLatin1String("1"))
        ColoriseBack(chart);
    const QString walls = GetValue(QStringLiteral("ColoriseWalls"));
    if (!walls.isEmpty()) {
        // Any text switches this step on; text that is not a number counts as kind 1.
        int kind = 1;
        if (!ParseStyleInt(walls, kind))
            kind = 1;
        ColoriseWalls(chart, kind);
    }
    // Must follow ColoriseWalls, since the grid shade is taken from the back wall colour as it
    // stands now.
    if (GetValue(QStringLiteral("ColoriseGrid")) == QLatin1String("1"))
        ColoriseGrid(chart, chart.Look().BackWall.Color);
}

void ColoriseGrid(TChart& chart, TColor color)
{
    if (!HighColorDisplay)
        return;
    if (color == clNone)
        color = chart.Look().BackWall.Color;
    const TColor grid = IsLightColor(color) ? DarkenColor(color, 15) : LightenColor(color, 20);
    chart.UpdateLook([grid](TChartLook& l) {
        l.LeftAxis.Grid.Color = grid;
        l.BottomAxis.Grid.Color = grid;
    });
}

void ColoriseBack(TChart& chart)
{
    if (!HighColorDisplay)
        return;
    chart.UpdateLook([](TChartLook& l) {
        l.Gradient.StartColor = LightenColor(clBtnFace, 20);
        l.Gradient.EndColor = LightenColor(clBtnFace, 70);
        l.Gradient.Direction = TGradientDirection::gdFromTopLeft;
        // View3D is read at this moment, so it has to be set before; switching the view later does
        // not update the gradient.
        l.Gradient.Visible = l.View3D && TrueColorDisplay;
        l.Color = clBtnFace;
    });
}

void ColoriseWalls(TChart& chart, int kind)
{
    if (!HighColorDisplay)
        return;
    chart.UpdateLook([kind](TChartLook& l) {
        // Kinds other than 2 and 3 all fall through to the button face darkened by 5.
        l.BackWall.Color = kind == 2 ? clWhite : kind == 3 ? DarkenColor(clBtnShadow, 30) : DarkenColor(clBtnFace, 5);
        l.BottomWall.Color = LightenColor(clBtnFace, 45);
    });
}
