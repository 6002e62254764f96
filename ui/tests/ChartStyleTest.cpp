// Chart styles: the name=value list, its typed reads, and what applying
// one does to a chart.
#include "ui/Chart.h"
#include "ui/ChartStyle.h"
#include "ui/ChartStyleProviders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

// A style is filled line by line through AddLine, and ApplyToChart carries its entries over to a
// chart. The tests read the outcome through the typed getters of the style, the chart's named
// properties or the structure that Look() returns. Unreadable values matter throughout: the
// getters differ in how they report them, and applying a style has to get past them. The
// colourising test depends on the colour depth set through InitColorUtils, which is not kept in
// the style or the chart.
TEST(ChartStyle, LinesAndTypedReads)
{
    TChartStyle style;
    // A line without an equals sign is refused with -1 and stores nothing.
    EXPECT_EQ(style.AddLine(QStringLiteral("no equals sign")), -1);
    style.AddLine(QStringLiteral("Color=clRed"));
    style.AddLine(QStringLiteral("Color=clBlue"));  // replaces
    style.AddLine(QStringLiteral("Chart3DPercent=$14"));
    style.AddLine(QStringLiteral("3D.Rotation=$168"));
    style.AddLine(QStringLiteral("3D.Zoom=abc"));
    style.AddLine(QStringLiteral("Frame.Color=notacolour"));
    // Seven lines were given, but one was refused and the second Color replaced the first, which
    // leaves five.
    EXPECT_EQ(style.Count(), 5);
    EXPECT_TRUE(style.Sorted());
    EXPECT_EQ(style.GetValue(QStringLiteral("color")), QStringLiteral("clBlue"));

    // A dollar sign marks a hexadecimal number: $14 is 16 + 4 = 20, and $168 is 256 + 96 + 8 =
    // 360.
    EXPECT_EQ(style.GetIntValue(QStringLiteral("Chart3DPercent")), 20);
    EXPECT_EQ(style.GetIntValue(QStringLiteral("3D.Rotation")), 360);
    EXPECT_EQ(style.GetIntValue(QStringLiteral("Missing")), 0);
    // The fallback is for a missing name. An entry that is there but unreadable gives 0 instead,
    // as the next check shows.
    EXPECT_EQ(style.GetInt(QStringLiteral("Missing"), 7), 7);
    EXPECT_EQ(style.GetInt(QStringLiteral("3D.Zoom"), 7), 0) << "present but not a number";

    EXPECT_EQ(style.GetColor(QStringLiteral("Color"), clWhite), clBlue);
    EXPECT_EQ(style.GetColor(QStringLiteral("Missing"), clWhite), clWhite);
    // Colours are stricter than numbers: an unreadable one throws, and the fallback is not used.
    EXPECT_THROW(style.GetColor(QStringLiteral("Frame.Color"), clWhite), EChartStyleError);
}

TEST(ChartStyle, DefaultStyleReachesTheChart)
{
    TChart chart;
    TChartStyle style;
    TChartStyles::FillDefaultStyle(style);
    // Pins the size of the default list, so adding or dropping a default entry means changing this
    // number as well.
    EXPECT_EQ(style.Count(), 57);
    style.ApplyToChart(chart);
    // A sample of the default entries. Property gives values back as text in the style's own
    // notation, so hexadecimal numbers and colour names are compared as written.
    const struct {
        const char* property;
        const char* value;
    } expected[] = {
        {"Chart3DPercent", "$14"},       {"3D.Rotation", "$168"},          {"3D.Elevation", "$13B"},
        {"3D.Zoom", "$64"},              {"View3D", "False"},              {"Color", "clBtnFace"},
        {"Legend.Visible", "False"},     {"Legend.Font", "Tahoma,6,clBlack,[]"},
        {"Legend.ShadowSize", "$3"},     {"LeftAxis.Font", "MS Serif,6,clNavy,[]"},
        {"LeftAxis.Grid.Style", "psDot"}, {"LeftAxis.Grid.Color", "clGreen"},
        {"BottomAxis.Axis.Visible", "False"}, {"BackWall.Color", "clBlack"},
        {"LeftWall.Color", "$0080FFFF"}, {"BackImageMode", "pbmCenter"},   {"BottomWall.Pen.Visible", "True"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(chart.Property(QLatin1String(e.property)), QLatin1String(e.value)) << e.property;
}

TEST(ChartStyle, AnUnreadableEntryIsSkippedNotFatal)
{
    TChart chart;
    // A copy, so it keeps the old values after the style is applied; the later "look" is a
    // reference to the changed ones.
    const TChartLook before = chart.Look();
    TChartStyle style;
    // Three entries that cannot be read at all, a font with a bad size, and three good entries
    // that must still arrive.
    for (const char* line : {"Color=notacolour", "3D.Zoom=abc", "Legend.Alignment=laSideways",
                             "Legend.Font=Arial,big,clRed,[]", "Legend.Visible=False", "Chart3DPercent=$14",
                             "LeftAxis.Grid.Style=psDash"})
        style.AddLine(QLatin1String(line));
    // GetColor throws on a text like "notacolour", so applying the style must neither pass that
    // failure on nor stop at it.
    style.ApplyToChart(chart);
    const TChartLook& look = chart.Look();
    EXPECT_EQ(look.Color, before.Color);
    EXPECT_EQ(look.View3DOptions.Zoom, before.View3DOptions.Zoom);
    EXPECT_EQ(look.Legend.Alignment, before.Legend.Alignment);
    // The font keeps its size but takes the name and colour it could read.
    EXPECT_EQ(look.Legend.Font.Name, QStringLiteral("Arial"));
    EXPECT_EQ(look.Legend.Font.Size, before.Legend.Font.Size);
    EXPECT_EQ(look.Legend.Font.Color, clRed);
    EXPECT_FALSE(look.Legend.Visible);
    EXPECT_EQ(look.Chart3DPercent, 20);
    EXPECT_EQ(look.LeftAxis.Grid.Style, TChartPenStyle::psDash);
}

TEST(ChartStyle, SeriesEntriesByKind)
{
    TChart chart;
    // The order of these calls sets the index used in the entry names: bars are Series[0], the
    // line Series[1] and the pie Series[2].
    TChartSeries* bars = chart.AddSeries(TSeriesKind::skBar, QStringLiteral("bars"));
    TChartSeries* line = chart.AddSeries(TSeriesKind::skLine, QStringLiteral("line"));
    TChartSeries* pie = chart.AddSeries(TSeriesKind::skPie, QStringLiteral("pie"));
    TChartStyle style;
    // Widths come both as "$2" and as plain "3", and both forms are read. Series[9] names a series
    // the chart does not have, and the other entries still take effect.
    for (const char* l : {"Series[0].SeriesColor=clNavy", "Series[0].BarStyle=bsRectGradient",
                          "Series[0].LineStyle=psDash", "Series[0].LineWidth=$2", "Series[1].SeriesColor=clTeal",
                          "Series[1].LineStyle=psDot", "Series[1].LineWidth=3", "Series[2].SeriesColor=clLime",
                          "Series[2].LineWidth=5", "Series[9].SeriesColor=clRed"})
        style.AddLine(QLatin1String(l));
    style.ApplyToChart(chart);
    EXPECT_EQ(bars->Color(), clNavy);
    EXPECT_EQ(bars->Look().BarStyle, TBarStyle::bsRectGradient);
    EXPECT_EQ(bars->Look().Pen.Style, TChartPenStyle::psDash);
    EXPECT_EQ(bars->Look().Pen.Width, 2);
    EXPECT_EQ(bars->Look().Pen.Color, clBlack) << "a bar's outline keeps its colour";
    EXPECT_EQ(line->Color(), clTeal);
    EXPECT_EQ(line->Look().Pen.Color, clTeal) << "a line is drawn in the series colour";
    EXPECT_EQ(line->Look().Pen.Style, TChartPenStyle::psDot);
    EXPECT_EQ(line->Look().Pen.Width, 3);
    EXPECT_EQ(pie->Color(), clLime);
    EXPECT_EQ(pie->Look().Pen.Width, 1) << "other kinds take the colour only";
}

TEST(ChartStyle, BackImageIsLookedForInTheSearchPath)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(QDir(folder.path()).filePath(QStringLiteral("back.png"))));

    TChartStyle style;
    // Folders are separated by semicolons. The first does not exist and is passed over, so the
    // picture has to be found in the second.
    style.SetSearchPath(QStringLiteral("/no/such/folder;") + folder.path());
    // The folder in the entry is dropped and just "back.png" is looked for, so a style written
    // with a Windows path works elsewhere too.
    EXPECT_EQ(style.FindBackImage(QStringLiteral("C:\\Styles\\back.png")),
              QDir(folder.path()).filePath(QStringLiteral("back.png")));
    EXPECT_TRUE(style.FindBackImage(QStringLiteral("missing.png")).isEmpty());

    TChart chart;
    style.AddLine(QStringLiteral("Bitmap=C:\\Styles\\back.png"));
    style.ApplyToChart(chart);
    // Checked before the pixel is read, since an empty picture has none.
    ASSERT_FALSE(chart.BackImage().isNull());
    EXPECT_EQ(chart.BackImage().pixelColor(0, 0), QColor(Qt::green));

    // A missing file leaves the picture; no "Bitmap" entry clears it.
    TChartStyle missing;
    missing.AddLine(QStringLiteral("Bitmap=missing.png"));
    // The chart still holds the green picture from the first style, which is what must survive
    // here.
    missing.ApplyToChart(chart);
    EXPECT_FALSE(chart.BackImage().isNull());
    // A style with no entries at all still acts on the chart: it takes the picture away.
    TChartStyle().ApplyToChart(chart);
    EXPECT_TRUE(chart.BackImage().isNull());
}

TEST(ChartStyle, ColourisingOnlyOnHighColourDisplays)
{
    TChartStyle style;
    for (const char* l : {"BackWall.Color=clWhite", "ColoriseGrid=1", "ColoriseWalls=2", "ColoriseBack=1"})
        style.AddLine(QLatin1String(l));

    // The depth holds for the process, not for one chart, so it is set before each style is
    // applied. At 8 the colourising entries change neither the grid nor the bottom wall; at 32
    // they do.
    InitColorUtils(8);
    TChart lowColour;
    const TChartLook before = lowColour.Look();
    style.ApplyToChart(lowColour);
    EXPECT_EQ(lowColour.Look().LeftAxis.Grid.Color, before.LeftAxis.Grid.Color);
    EXPECT_EQ(lowColour.Look().BottomWall.Color, before.BottomWall.Color);

    InitColorUtils(32);
    // A new chart, so that nothing from the first round can pass for a result of this one.
    TChart chart;
    style.ApplyToChart(chart);
    EXPECT_EQ(chart.Look().BackWall.Color, clWhite) << "ColoriseWalls=2 gives a white back wall";
    // The grid colour is derived from the back wall: a light wall gives a darker grid, by 15 here,
    // and a dark colour a lighter one, by 20 in the last check. The grid thus stands out either
    // way.
    EXPECT_EQ(chart.Look().LeftAxis.Grid.Color, DarkenColor(clWhite, 15)) << "grid from the light back wall";
    EXPECT_EQ(chart.Look().BottomAxis.Grid.Color, DarkenColor(clWhite, 15));
    // The bottom wall is derived from the button face colour, not from the white back wall.
    EXPECT_EQ(chart.Look().BottomWall.Color, LightenColor(clBtnFace, 45));
    EXPECT_EQ(chart.Look().Color, clBtnFace);
    EXPECT_FALSE(chart.Look().Gradient.Visible) << "the colourised back shows only in 3D";

    ColoriseGrid(chart, RGB(20, 20, 60));
    EXPECT_EQ(chart.Look().LeftAxis.Grid.Color, LightenColor(RGB(20, 20, 60), 20)) << "a dark colour lightens";
}

} // namespace
