// Applying style settings: every key's default when missing, fallbacks for
// texts that do not convert, the band and background rules, and a bad
// colour that stops the list where it stands.
#include "console/performance/ChartsStyle.h"

#include "console/performance/ChartsDataSource.h"
#include "foundation/ParamList.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Builds a list the caller owns. The tests pass get() of the temporary, which lives until the
// whole call expression ends, so the pointer is valid inside ApplyParams and dangling after it.
std::unique_ptr<TParamList> Params(const QStringList& lines)
{
    auto params = std::make_unique<TParamList>();
    for (const QString& line : lines)
        params->AddLine(line);
    return params;
}

} // namespace

TEST(ChartsStyle, AnEmptyListResetsEveryKeyToItsDefault)
{
    TG32ChartsStyle style;
    // Everything away from its default first.
    style.ApplyParams(Params({"BackgroundSolidColor=clRed", "CanvasBorderThickness=9", "FontGap=3",
                              "BaseFontSize=12", "DataLabelsKind=2", "DataLabelsStaggering=True",
                              "DataLabelsStaggerLines=4", "GridBandsKind=2", "GridBandsOddColor=clNavy",
                              "GridBandsEvenColor=clTeal", "TopMargin=3", "LeftMargin=4", "LegendBorderColor=clRed",
                              "LegendBoxPadding=1", "XAxisTitlePadding=1", "DataPlotKind=2"})
                          .get());
    // The kept values checked at the end prove something only if this first list really changed
    // them, hence the hard stop here.
    ASSERT_EQ(style.oddBandColor, ChartArgb(clNavy));
    ASSERT_EQ(style.dataLabels.StaggerLines(), 4);

    // An empty list is not a no-op: a missing key writes its default over the value set above, so
    // thickness 9 goes back to 2 and the top margin from 3 to 18.
    style.ApplyParams(Params({}).get());
    EXPECT_EQ(style.background.startColor, ChartArgb(clWhite));
    EXPECT_FALSE(style.background.IsGradient());
    EXPECT_TRUE(style.canvasBorderOn);
    EXPECT_EQ(style.canvasBorder.color, ChartArgb(clBtnShadow));
    EXPECT_EQ(style.canvasBorder.thickness, 2);
    EXPECT_FLOAT_EQ(style.fontGap, 1.2f);
    EXPECT_EQ(style.captionFont.pointSize(), 7);
    EXPECT_EQ(style.dataLabels.Kind(), 0);
    EXPECT_FALSE(style.dataLabels.Staggering());
    EXPECT_EQ(style.gridBandsKind, 0);
    EXPECT_EQ(style.gridBands.startColor, ChartArgb(clWhite));
    EXPECT_EQ(style.gridLine.color, ChartArgb(clBtnShadow));
    EXPECT_EQ(style.topMargin, 18);
    EXPECT_EQ(style.leftMargin, 18);
    EXPECT_EQ(style.xAxisTitlePadding, 8);
    EXPECT_EQ(style.legendBorder.color, ChartArgb(0x545454));
    EXPECT_EQ(style.legendBoxPadding, 6);
    EXPECT_EQ(style.dataPlotKind, 1);
    // Read only under conditions the defaults do not meet: kept.
    EXPECT_EQ(style.dataLabels.StaggerLines(), 4);
    EXPECT_EQ(style.oddBandColor, ChartArgb(clNavy));
    EXPECT_EQ(style.evenBandColor, ChartArgb(clTeal));
    style.ApplyParams(nullptr); // nothing without a list
}

TEST(ChartsStyle, KeysAndTheirRules)
{
    // One row per rule. The lines go into a fresh style, so a key that the row does not name is
    // not left over from another row when check runs.
    struct Case {
        const char* what;
        QStringList lines;
        std::function<void(const TG32ChartsStyle&)> check;
    };
    const Case cases[] = {
        {"bands kind 2 with only the odd colour: solid, kind 0",
         {"GridBandsKind=2", "GridBandsOddColor=clYellow"},
         [](const TG32ChartsStyle& s) {
             // Kind 2 needs both band colours; with the even one missing, the odd colour becomes
             // the solid colour and the kind itself is rewritten to 0.
             EXPECT_EQ(s.gridBandsKind, 0);
             EXPECT_EQ(s.gridBands.startColor, ChartArgb(clYellow));
             EXPECT_FALSE(s.gridBands.IsGradient());
         }},
        {"bands kind 1 without a start colour: read again as kind 0",
         {"GridBandsKind=1", "GridBandsSolidColor=clSilver"},
         [](const TG32ChartsStyle& s) {
             // Falling back to kind 0 also brings that kind's own key into play, so the solid
             // colour is read although the list asked for kind 1.
             EXPECT_EQ(s.gridBandsKind, 0);
             EXPECT_EQ(s.gridBands.startColor, ChartArgb(clSilver));
         }},
        {"bands kind 1 with both colours: a gradient",
         {"GridBandsKind=1", "GridBandsGradientStartColor=clRed", "GridBandsGradientEndColor=$00FF0000",
          "GridBandsGradientDirection=2"},
         [](const TG32ChartsStyle& s) {
             EXPECT_EQ(s.gridBandsKind, 1);
             EXPECT_TRUE(s.gridBands.IsGradient());
             // Hexadecimal colours are in the order blue, green, red: $00FF0000 has FF in the blue
             // byte and equals clBlue.
             EXPECT_EQ(s.gridBands.endColor, ChartArgb(clBlue));
             EXPECT_EQ(s.gridBands.direction, 2);
         }},
        {"a margin of 300 is kept modulo 256", {"TopMargin=300"},
         [](const TG32ChartsStyle& s) { EXPECT_EQ(s.topMargin, 44); }},
        {"a y-title padding leaves the x-title padding", {"YAxisTitlePadding=20"},
         [](const TG32ChartsStyle& s) {
             EXPECT_EQ(s.yAxisTitlePadding, 20);
             EXPECT_EQ(s.xAxisTitlePadding, 8);
         }},
        {"a plot direction that is no number", {"DataPlotGradientDirection=abc"},
         [](const TG32ChartsStyle& s) { EXPECT_EQ(s.dataPlotGradientDirection, 3); }},
        {"texts that do not convert take their fallbacks",
         {"CanvasBorderThickness=x", "CanvasBorder=maybe", "FontGap=wide", "BaseFontSize=big"},
         [](const TG32ChartsStyle& s) {
             // A number or flag that does not convert ends up as if its key were missing, with no
             // exception; a colour that does not convert raises instead.
             EXPECT_EQ(s.canvasBorder.thickness, 2);
             EXPECT_TRUE(s.canvasBorderOn);
             EXPECT_FLOAT_EQ(s.fontGap, 1.2f);
             EXPECT_EQ(s.dataValues.font.pointSize(), 7);
         }},
        {"the base font size reaches all six fonts; titles stay bold", {"BaseFontSize=12"},
         [](const TG32ChartsStyle& s) {
             for (const QFont* f : {&s.captionFont, &s.subcaptionFont, &s.xTitleFont, &s.yTitleFont,
                                    &s.dataLabels.font, &s.dataValues.font})
                 EXPECT_EQ(f->pointSize(), 12);
             // Setting the size must leave the weight alone: the y title is bold, the data labels
             // are not.
             EXPECT_TRUE(s.yTitleFont.bold());
             EXPECT_FALSE(s.dataLabels.font.bold());
         }},
        {"background: start without end is solid in the start colour", {"BackgroundGradientStartColor=clGray"},
         [](const TG32ChartsStyle& s) {
             EXPECT_FALSE(s.background.IsGradient());
             EXPECT_EQ(s.background.startColor, ChartArgb(clGray));
         }},
        {"legend: the solid fill colour", {"LegendGradientColor=clCream"},
         [](const TG32ChartsStyle& s) { EXPECT_EQ(s.legendFill.startColor, ChartArgb(clCream)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TG32ChartsStyle style;
        style.ApplyParams(Params(c.lines).get());
        c.check(style);
    }
}

TEST(ChartsStyle, ABadColourRaisesAfterTheKeysBeforeIt)
{
    TG32ChartsStyle style;
    // Neither the default 18 nor the 40 of the list, so a 3 at the end shows that the key was not
    // reached at all, not even to reset it.
    style.topMargin = 3;
    EXPECT_THROW(style.ApplyParams(Params({"BackgroundSolidColor=clYellow", "CanvasBorderColor=notacolour",
                                           "TopMargin=40"})
                                       .get()),
                 std::invalid_argument);
    // Nothing is rolled back when the exception leaves ApplyParams: the yellow background stays,
    // so a caller that catches it holds a partly applied style.
    EXPECT_EQ(style.background.startColor, ChartArgb(clYellow));
    EXPECT_EQ(style.topMargin, 3) << "keys after the bad one keep their values";
}

TEST(ChartsStyle, PartsCopyOnlyTheirOwnClass)
{
    TG32ChartSolidStyle a(clRed, 3), b(clBlue, 1);
    TG32ChartGradientStyle g(clLime);
    // A copy between different classes is refused through the return value, not by an exception.
    EXPECT_FALSE(a.CopyFrom(g));
    EXPECT_TRUE(b.CopyFrom(a));
    EXPECT_EQ(b.color, ChartArgb(clRed));
    EXPECT_EQ(b.thickness, 3);
    TG32ChartsDataValues v1, v2;
    v1.font.setPointSize(20);
    v1.SetRotated(true);
    // The rotation is copied but the font is not: v1 has 20 points, v2 ends with 7.
    EXPECT_TRUE(v2.CopyFrom(v1));
    EXPECT_TRUE(v2.Rotated());
    EXPECT_EQ(v2.font.pointSize(), 7) << "the font goes back to the default";
    int changes = 0;
    TG32ChartsDataLabels labels;
    labels.onChange = [&] { ++changes; };
    labels.SetVisible(true);
    labels.SetVisible(false);
    // Labels start out visible, so the first call sets the value they already have and reports
    // nothing; the second is the one change.
    EXPECT_EQ(changes, 1);
}
