/*
 * Applies named looks to two families of charts. For a TChart, one shared default style is applied
 * and then partly overwritten with colours from the Office palette. For a line chart behind
 * IG32StyledChart, the look is written out as name=value lines and handed over as a parameter
 * list. Palette colours are read on each call, so a chart takes on a changed palette when its
 * style is applied again. A control of another class, or a name the provider does not handle, is
 * left alone.
 */
#include "ui/ChartStyleProviders.h"

#include "foundation/ParamList.h"
#include "ui/Chart.h"
#include "ui/OfficeStyleColors.h"

namespace {

// Numbers with "$" are hexadecimal: "$14" is 20, "$168" is 360 and "$64" is 100. The order of the
// lines has no effect on the chart, as ApplyToChart follows its own tables. With no "Bitmap" line,
// applying this style also clears the chart's back image.
const char* const kDefaultChartStyle[] = {
    "BackImageMode=pbmCenter", "BackImageInside=False", "Chart3DPercent=$14", "Color=clBtnFace", "View3D=False",
    "Frame.Color=clBlack", "Frame.Style=psSolid", "Frame.SmallDots=False", "Gradient.Visible=False",
    "Legend.Visible=False", "Legend.Alignment=laRight", "Legend.ResizeChart=True", "Legend.Frame.Visible=True",
    "Legend.Transparent=False", "Legend.Font=Tahoma,6,clBlack,[]", "Legend.ShadowSize=$3",
    "Legend.ShadowColor=clBlack", "Legend.Color=clWhite", "LeftAxis.Font=MS Serif,6,clNavy,[]",
    "LeftAxis.Inverted=False", "LeftAxis.Axis.Color=clBlack", "LeftAxis.Grid.SmallDots=False",
    "LeftAxis.Grid.Style=psDot", "LeftAxis.Grid.Visible=True", "LeftAxis.Axis.Visible=False",
    "LeftAxis.Grid.Color=clGreen", "BottomAxis.Axis.Color=clBlack", "BottomAxis.Inverted=False",
    "BottomAxis.Grid.SmallDots=False", "BottomAxis.Grid.Style=psDot", "BottomAxis.Grid.Visible=True",
    "BottomAxis.Axis.Visible=False", "BottomAxis.Grid.Color=clGreen", "3D.Elevation=$13B", "3D.Orthogonal=True",
    "3D.Perspective=$F", "3D.Rotation=$168", "3D.Tilt=0", "3D.HorizOffset=0", "3D.VertOffset=0", "3D.Zoom=$64",
    "3D.ZoomText=True", "BackWall.Color=clBlack", "BackWall.Pen.Color=clBlack", "BackWall.Size=0",
    "BackWall.Brush.Style=bsSolid", "BackWall.Pen.Visible=False", "LeftWall.Color=$0080FFFF",
    "LeftWall.Pen.Color=clBlack", "LeftWall.Size=0", "LeftWall.Brush.Style=bsSolid", "LeftWall.Pen.Visible=True",
    "BottomWall.Color=clWhite", "BottomWall.Size=0", "BottomWall.Brush.Style=bsSolid",
    "BottomWall.Pen.Color=clBlack", "BottomWall.Pen.Visible=True",
};

// Parameter values travel as text, so every colour below goes through this conversion.
QString Color(TColor color) { return ColorToString(color); }

} // namespace

bool TChartStyles::HandlesStyle(const QString& name) const
{
    return name == QLatin1String("Chart.Default") || name == QLatin1String("Chart.Dark")
        || name == QLatin1String("Chart.Light");
}

void TChartStyles::FillDefaultStyle(TChartStyle& style)
{
    for (const char* line : kDefaultChartStyle)
        style.AddLine(QLatin1String(line));
}

const TChartStyle& TChartStyles::DefaultStyle()
{
    // All three style names share this one object. It is not rebuilt, so the reference stays good
    // for as long as the provider lives.
    if (!default_) {
        default_ = std::make_unique<TChartStyle>();
        FillDefaultStyle(*default_);
    }
    return *default_;
}

void TChartStyles::ApplyStyle(const QString& name, QObject* control)
{
    // The cast gives null for a null control as well as for one of another class.
    auto* chart = qobject_cast<TChart*>(control);
    if (!chart || !HandlesStyle(name))
        return;
    // Spans the default style and the changes after it. ApplyToChart opens an update of its own
    // inside this one, so the two calls must nest.
    chart->BeginUpdate();
    DefaultStyle().ApplyToChart(*chart);
    // "Chart.Default" and "Chart.Dark" both take the darkened wall; the name is not looked at
    // again, so these two come out alike.
    const TColor wall = name == QLatin1String("Chart.Light") ? LightenColor(OfficeChartColor1(), 30)
                                                             : DarkenColor(OfficeChartColor1(), 40);
    // Replaces the black back wall and the dotted grids that the default style has just set.
    chart->UpdateLook([wall](TChartLook& l) {
        l.BackWall.Color = wall;
        l.LeftAxis.Grid.Style = TChartPenStyle::psSolid;
        l.BottomAxis.Grid.Style = TChartPenStyle::psSolid;
    });
    // Needs the wall colour chosen above. On a display with few colours it does nothing and the
    // grids stay the default style's clGreen.
    ColoriseGrid(*chart, wall);
    chart->UpdateLook([](TChartLook& l) {
        l.Gradient.StartColor = OfficeChartColor1();
        l.Gradient.EndColor = LightenColor(OfficeChartColor2(), 20);
        // The middle colour repeats the end colour.
        l.Gradient.MidColor = l.Gradient.EndColor;
        l.Gradient.Direction = TGradientDirection::gdBottomTop;
        // Overrides "Gradient.Visible=False" from the default style, in 2D as well as 3D.
        l.Gradient.Visible = true;
    });
    chart->EndUpdate();
}

bool TG32ChartsStyles::HandlesStyle(const QString& name) const
{
    return name == QLatin1String("G32Chart.Default") || name == QLatin1String("G32Chart.Dark")
        || name == QLatin1String("G32Chart.Light");
}

QStringList TG32ChartsStyles::StyleParams(const QString& name, int dataLabelsKind)
{
    QStringList lines;
    auto add = [&lines](const char* key, const QString& value) { lines << QLatin1String(key) + QLatin1Char('=') + value; };
    // The chart's present label kind is passed back to it unchanged, so that applying a style does
    // not reset it.
    const QString labels = QString::number(dataLabelsKind);
    // This is the one branch with a gradient background; the other two give a solid colour.
    if (name == QLatin1String("G32Chart.Default")) {
        add("BackgroundGradientStartColor", Color(LightenColor(OfficeBackColor1(), 45)));
        add("BackgroundGradientEndColor", Color(LightenColor(OfficeBackColor1(), 25)));
        add("CanvasBorder", QStringLiteral("True"));
        add("CanvasBorderColor", Color(0x555555));
        add("DataPlotBorder", QStringLiteral("False"));
        add("DataPlotBorderColor", Color(0x555555));
        add("DataPlotKind", QStringLiteral("1"));
        add("DataLabelsKind", labels);
        add("GridLineColor", Color(0xCECECE));
        add("GridBandsKind", QStringLiteral("2"));
        add("GridBandsOddColor", Color(0xFFFFFF));
        add("GridBandsEvenColor", Color(LightenColor(OfficeBackColor1(), 25)));
        add("BaseFontColor", Color(0x555555));
    } else if (name == QLatin1String("G32Chart.Light")) {
        add("BackgroundSolidColor", Color(0xF8F8F8));
        add("CanvasBorder", QStringLiteral("True"));
        add("CanvasBorderColor", Color(0x545454));
        add("DataPlotBorder", QStringLiteral("False"));
        add("DataPlotKind", QStringLiteral("0"));
        add("DataPlotShadow", QStringLiteral("True"));
        add("DataLabelsKind", labels);
        add("GridLineColor", Color(0xF8F8F8));
        add("GridBandsKind", QStringLiteral("1"));
        // Bands and font follow the Office palette here, whereas the dark style below uses fixed
        // colours throughout.
        add("GridBandsGradientStartColor", Color(OfficeBackColor1()));
        add("GridBandsGradientEndColor", Color(OfficeBackColor2()));
        add("BaseFontColor", Color(OfficeTextColor()));
    } else if (name == QLatin1String("G32Chart.Dark")) {
        add("BackgroundSolidColor", Color(0xFFFFFF));
        add("CanvasBorder", QStringLiteral("False"));
        add("DataPlotBorder", QStringLiteral("False"));
        add("DataPlotKind", QStringLiteral("3"));
        add("DataPlotShadow", QStringLiteral("True"));
        add("DataLabelsKind", labels);
        add("GridLineColor", Color(0xA4A4A4));
        add("GridBandsKind", QStringLiteral("1"));
        add("GridBandsGradientStartColor", Color(0xB7B6B6));
        add("GridBandsGradientEndColor", Color(0xE9EAEA));
        add("BaseFontColor", Color(0x5A5048));
        add("LegendBorder", QStringLiteral("True"));
        add("LegendBorderColor", Color(0xC8C8C8));
        add("LegendGradientColor", Color(0xF3F3F3));
    } else {
        // Leaves before the shared lines are added, so an unknown name yields an empty list and
        // not a partial style.
        return lines;
    }
    // Font and margins common to the three styles, placed after the lines of their own.
    add("BaseFontName", QStringLiteral("Verdana"));
    add("BaseFontSize", QStringLiteral("6"));
    add("YAxisTitlePadding", QStringLiteral("0"));
    add("TopMargin", QStringLiteral("6"));
    add("LeftMargin", QStringLiteral("0"));
    add("RightMargin", QStringLiteral("3"));
    add("BottomMargin", QStringLiteral("2"));
    return lines;
}

void TG32ChartsStyles::ApplyStyle(const QString& name, QObject* control)
{
    // IG32StyledChart is not a QObject class, so dynamic_cast is what can reach it from the
    // control.
    auto* chart = dynamic_cast<IG32StyledChart*>(control);
    if (!chart || !HandlesStyle(name))
        return;
    TParamList params;
    params.SetAutoSort(false);  // keep the order the style gives
    // The label kind is read before any parameter is applied.
    for (const QString& line : StyleParams(name, chart->DataLabelsKind()))
        params.AddLine(line);
    // The list lives on the stack, so the chart must take what it needs during the call and not
    // keep the pointer.
    chart->ApplyStyleParams(&params);
    // These come after the parameters so that they have the last word, even over the dark style's
    // legend settings.
    chart->SetShowLegend(false);
    chart->SetDataLabelsVisible(false);
}
