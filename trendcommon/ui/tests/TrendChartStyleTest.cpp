// Chart style lists: capture of a chart's look, the typed writers, style
// files, and what a damaged file does.
#include "trendcommon/StyleFile.h"
#include "trendcommon/ui/TrendChartStyle.h"
#include "ui/Chart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Moves a chart's look between a TChart, a style list and a style file and compares the two ends.
// ReadFromChart, the typed setters or LoadFromFile fill the list, and the getters read single
// entries by name. Whole lists are compared as lines of text, so a difference in order fails too.
// ApplyToChart is given a chart that already has the same series, because series entries are
// addressed by index.
QStringList Lines(const TParamList& list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.append(list.GetLine(i));
    return lines;
}

// The indexes matter to the callers: 0 is the line, 1 the bar and 2 the area. Each kind gives
// different entries when captured.
void AddSeries(TChart& chart)
{
    chart.AddSeries(TSeriesKind::skLine, QStringLiteral("line"));
    chart.AddSeries(TSeriesKind::skBar, QStringLiteral("bar"));
    chart.AddSeries(TSeriesKind::skArea, QStringLiteral("area"));
}

TEST(TrendChartStyle, CaptureApplyCaptureGivesTheSameList)
{
    TChart source;
    AddSeries(source);
    source.Series(0)->SetColor(clTeal);
    source.Series(0)->SetProperty(QStringLiteral("Pen.Style"), QStringLiteral("psDot"));
    // Set as decimal 3 under Pen.Width, captured as $3 under LineWidth: the list has its own names
    // and its own number format.
    source.Series(0)->SetProperty(QStringLiteral("Pen.Width"), QStringLiteral("3"));
    source.Series(1)->SetColor(0x0080FFFF);
    source.Series(1)->SetProperty(QStringLiteral("BarStyle"), QStringLiteral("bsPyramid"));
    source.Series(1)->SetProperty(QStringLiteral("Pen.Width"), QStringLiteral("2"));
    source.Series(2)->SetColor(clNavy);
    // One table sets the values and checks the capture, so they are written just as the list
    // writes them: 42 as $2A, and -10 as $FFFFFFF6.
    const struct {
        const char* name;
        const char* value;
    } changes[] = {
        {"View3D", "True"}, {"Chart3DPercent", "$2A"}, {"Color", "clCream"}, {"Frame.Style", "psDashDot"},
        {"Gradient.Visible", "True"}, {"Gradient.StartColor", "$00102030"}, {"Legend.Alignment", "laBottom"},
        {"Legend.Font", "Verdana,9,clMaroon,[fsBold,fsItalic]"}, {"Legend.ShadowSize", "$7"},
        {"Title.Alignment", "taLeftJustify"}, {"Foot.Font", "Courier New,7,clGreen,[fsUnderline]"},
        {"LeftAxis.Inverted", "True"}, {"LeftAxis.Grid.Style", "psDot"}, {"LeftAxis.Title.Font", "Arial,11,clRed,[]"},
        {"BottomAxis.Grid.Visible", "False"}, {"BottomAxis.Axis.Color", "clPurple"}, {"3D.Rotation", "$13B"},
        {"3D.Tilt", "$FFFFFFF6"}, {"3D.ZoomText", "False"}, {"BackWall.Brush.Style", "bsCross"},
        {"LeftWall.Size", "$5"}, {"BottomWall.Pen.Visible", "False"}, {"BackImageMode", "pbmTile"},
        {"BackImageInside", "True"},
    };
    // A refused name or value stops the test here, before it can look like an error of the
    // capture.
    for (const auto& c : changes)
        ASSERT_TRUE(source.SetProperty(QLatin1String(c.name), QLatin1String(c.value))) << c.name;

    TTrendChartStyle captured;
    captured.ReadFromChart(source);
    for (const auto& c : changes)
        EXPECT_EQ(captured.GetValue(QLatin1String(c.name)), QLatin1String(c.value)) << c.name;
    EXPECT_EQ(captured.GetValue(QStringLiteral("Series[0].SeriesColor")), QStringLiteral("clTeal"));
    EXPECT_EQ(captured.GetValue(QStringLiteral("Series[0].LineStyle")), QStringLiteral("psDot"));
    EXPECT_EQ(captured.GetValue(QStringLiteral("Series[0].LineWidth")), QStringLiteral("$3"));
    EXPECT_EQ(captured.GetValue(QStringLiteral("Series[1].SeriesColor")), QStringLiteral("$0080FFFF"));
    EXPECT_EQ(captured.GetValue(QStringLiteral("Series[1].BarStyle")), QStringLiteral("bsPyramid"));
    EXPECT_EQ(captured.GetValue(QStringLiteral("Series[1].LineWidth")), QStringLiteral("$2"));
    // An area series gives its colour only.
    EXPECT_EQ(captured.GetValue(QStringLiteral("Series[2].SeriesColor")), QStringLiteral("clNavy"));
    // IndexOf gives -1 for a name that is not in the list.
    EXPECT_EQ(captured.IndexOf(QStringLiteral("Series[2].LineStyle")), -1);
    EXPECT_EQ(captured.IndexOf(QStringLiteral("Series[2].BarStyle")), -1);
    // No back image and no colourising.
    for (const char* absent : {"Bitmap", "ColoriseBack", "ColoriseWalls", "ColoriseGrid"})
        EXPECT_EQ(captured.IndexOf(QLatin1String(absent)), -1) << absent;
    // 74 entries in all. The number catches an entry added or lost that the table above does not
    // name, and has to change with the set of captured properties.
    EXPECT_EQ(captured.Count(), 8 + 66) << "eight series entries, 66 of the chart";

    TChart fresh;
    AddSeries(fresh);
    captured.ApplyToChart(fresh);
    TTrendChartStyle again;
    again.ReadFromChart(fresh);
    // Compares all entries, including those left at their defaults.
    EXPECT_EQ(Lines(again), Lines(captured));
}

TEST(TrendChartStyle, TypedWritersReadBack)
{
    // Zero is plain 0; other numbers are hexadecimal without leading zeros, so 315 = 256 + 3 * 16
    // + 11 gives $13B. Negative numbers appear as 32 bits, -1 as $FFFFFFFF, and have to come back
    // negative. The smallest int is written as a subtraction because 2147483648 does not fit an
    // int.
    const struct {
        int value;
        const char* text;
    } ints[] = {{0, "0"}, {20, "$14"}, {315, "$13B"}, {-1, "$FFFFFFFF"}, {-10, "$FFFFFFF6"},
                {2147483647, "$7FFFFFFF"}, {-2147483647 - 1, "$80000000"}};
    TTrendChartStyle style;
    for (const auto& c : ints) {
        style.SetInt(QStringLiteral("N"), c.value);
        EXPECT_EQ(style.GetValue(QStringLiteral("N")), QLatin1String(c.text)) << c.value;
        // The default 12345 is not among the values, so a text that cannot be read back shows up.
        EXPECT_EQ(style.GetInt(QStringLiteral("N"), 12345), c.value) << c.text;
    }
    // Colours with a name are written by name, others as $ and eight digits with leading zeros.
    const struct {
        TColor color;
        const char* text;
    } colors[] = {{clBlack, "clBlack"}, {clBtnFace, "clBtnFace"}, {0x0080FFFF, "$0080FFFF"}, {0x00123456, "$00123456"}};
    for (const auto& c : colors) {
        style.SetColor(QStringLiteral("C"), c.color);
        EXPECT_EQ(style.GetValue(QStringLiteral("C")), QLatin1String(c.text));
        EXPECT_EQ(style.GetColor(QStringLiteral("C"), clNone), c.color) << c.text;
    }
    TChartFont font;
    font.Name = QStringLiteral("Tahoma");
    font.Size = 6;
    font.Color = clBlack;
    // Name, size, colour and the styles in brackets, which stay as [] when there are none.
    EXPECT_EQ(TTrendChartStyle::FontToStr(font), QStringLiteral("Tahoma,6,clBlack,[]"));
    TChartFont back;
    EXPECT_TRUE(TChartStyle::StrToFont(QStringLiteral("Tahoma,6,clBlack,[]"), back));
    EXPECT_EQ(back, font);
    // The value has an equals sign and blanks of its own, which must not be split or trimmed.
    style.SetText(QStringLiteral("T"), QStringLiteral("text = as it is"));
    EXPECT_EQ(style.GetValue(QStringLiteral("T")), QStringLiteral("text = as it is"));
    style.RemoveEntry(QStringLiteral("T"));
    EXPECT_EQ(style.IndexOf(QStringLiteral("T")), -1);
}

TEST(TrendChartStyle, ClearSeriesColorsLeavesTheHighIndexes)
{
    TChart chart;
    for (int i = 0; i < 25; ++i)
        chart.AddSeries(TSeriesKind::skLine);
    TTrendChartStyle style;
    style.ReadFromChart(chart);
    int colours = 0;
    // Each comparison adds 0 or 1, so the sum is the number of colour entries found.
    for (int i = 0; i < 25; ++i)
        colours += style.IndexOf(QStringLiteral("Series[%1].SeriesColor").arg(i)) >= 0;
    EXPECT_EQ(colours, 25);
    style.ClearSeriesColors();
    // Indexes 0 to 20 lose their colour; 21 to 24 keep it.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(style.IndexOf(QStringLiteral("Series[%1].SeriesColor").arg(i)) >= 0, i >= 21) << i;
    EXPECT_GE(style.IndexOf(QStringLiteral("Series[3].LineStyle")), 0) << "only colours go";
}

class StyleFileTest : public ::testing::Test {
protected:
    // The file is closed when the QFile goes out of scope, so the bytes are on disk before the
    // path is used. The name is the same on each call, and Truncate drops the earlier content.
    QString Write(const QByteArray& bytes)
    {
        const QString path = QDir(folder_.path()).filePath(QStringLiteral("look.sty"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QTemporaryDir folder_;
};

TEST_F(StyleFileTest, LoadAddsToTheList)
{
    TTrendChartStyle style;
    style.SetText(QStringLiteral("View3D"), QStringLiteral("True"));
    // Set beforehand so that the empty value in the file has something to remove.
    style.SetText(QStringLiteral("Legend.Visible"), QStringLiteral("False"));
    // The line without an equals sign is skipped. Names match in any case: color=clBlue replaces
    // the value of Color, and the first spelling stays.
    style.LoadFromFile(Write("Color=clRed\r\nno equals sign\r\nZoom=$64\r\ncolor=clBlue\r\n"
                             "Legend.Visible=\r\nAxis=$1\r\nBack=2\r\nFront=3\r\n"));
    EXPECT_EQ(style.GetValue(QStringLiteral("Color")), QStringLiteral("clBlue")) << "the second line wins";
    EXPECT_EQ(style.GetValue(QStringLiteral("View3D")), QStringLiteral("True")) << "not in the file: kept";
    EXPECT_EQ(style.IndexOf(QStringLiteral("Legend.Visible")), -1) << "an empty value removes";
    // Axis, Back and Front come last in the file but are sorted into place, so loading has to keep
    // the list's order.
    EXPECT_EQ(Lines(style), (QStringList{QStringLiteral("Axis=$1"), QStringLiteral("Back=2"),
                                         QStringLiteral("Color=clBlue"), QStringLiteral("Front=3"),
                                         QStringLiteral("View3D=True"), QStringLiteral("Zoom=$64")}));
    EXPECT_TRUE(style.Sorted());
    EXPECT_TRUE(style.AutoSort());
}

TEST_F(StyleFileTest, SaveAndLoadRoundTrip)
{
    TChart chart;
    AddSeries(chart);
    TTrendChartStyle saved;
    saved.ReadFromChart(chart);
    const QString path = QDir(folder_.path()).filePath(QStringLiteral("saved.sty"));
    saved.SaveToFile(path);
    // Opened without the Text flag, so that the line ends are seen as they are on disk.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // One CR LF for each entry; as the count of line feeds is the same, none stands alone.
    EXPECT_EQ(bytes.count("\r\n"), saved.Count());
    EXPECT_EQ(bytes.count('\n'), saved.Count()) << "no bare line feeds";
    // The leading line end makes sure that the whole line matches, not the tail of a longer name.
    EXPECT_TRUE(bytes.contains("\r\nLegend.Font=Tahoma,8,clBlack,[]\r\n"));

    TTrendChartStyle loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(Lines(loaded), Lines(saved));
}

TEST_F(StyleFileTest, DamagedFileIsRefusedWithItsLine)
{
    TTrendChartStyle style;
    style.SetText(QStringLiteral("Color"), QStringLiteral("clRed"));
    // The first two lines are good, and Color=clBlue would change the list if entries were taken
    // while reading. The file has to be checked to its end before the list is touched.
    const QString path = Write(QByteArray("View3D=True\r\nColor=clBlue\r\nLegend.Font=\x01\x02\x03\xff\r\n"));
    // Caught by hand rather than with EXPECT_THROW, to look at the message: it must give the line
    // number and the path.
    try {
        style.LoadFromFile(path);
        FAIL() << "a damaged file was read";
    } catch (const EStyleFileError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("line 3"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
    EXPECT_EQ(Lines(style), QStringList{QStringLiteral("Color=clRed")}) << "nothing of the file was taken";
    EXPECT_TRUE(style.Sorted());

    // A file that cannot be opened, for reading or for writing, raises the same exception type as
    // a damaged one.
    EXPECT_THROW(style.LoadFromFile(QDir(folder_.path()).filePath(QStringLiteral("missing.sty"))), EStyleFileError);
    EXPECT_THROW(style.SaveToFile(QDir(folder_.path()).filePath(QStringLiteral("no/folder/x.sty"))), EStyleFileError);
}

} // namespace
