// The dial gauge: tick steps, range rules, value angles, numbers and bands.
#include "ui/SimpleGauge.h"

#include <gtest/gtest.h>

#include <QImage>

#include <numbers>

namespace {

// Checks the gauge's arithmetic through its public queries and then its painting. Setting a limit
// adjusts the range and the tick step, and ticks, bands and value angles follow from them. Two
// angle scales meet here: tick angles rise from 0 at the minimum to pi/2 at the maximum, while
// value angles fall from pi to pi/2, so a value angle is pi minus the tick angle of the same
// value. Where a test sets no limits, its numbers rest on a new gauge's range of 0 to 100.
constexpr double kPi = std::numbers::pi;

TEST(SimpleGauge, TickStepTable)
{
    // The nonempty ranges come out at 20 to 40 steps: 0..200 by 10 is 20, 20..100 by 2 is 40. An
    // empty range gives 4, whether it sits at 0 or at 100.
    const struct {
        double min, max, step;
    } cases[] = {
        {0, 100, 4},    {0, 50, 2},      {0, 30, 1},     {0, 10, 0.4},    {0, 1000, 40},  {0, 200, 10},
        {0, 500, 20},   {-100, 50, 4},   {20, 100, 2},   {-30, -10, 1},   {-50, 50, 4},   {0, 0, 4},
        {0, 25, 1},     {0, 60, 2},      {100, 100, 4},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TSimpleGauge::TickStepFor(c.min, c.max), c.step) << c.min << ".." << c.max;
}

TEST(SimpleGauge, RangeRulesTable)
{
    // Each row starts from a new gauge at 0..100 and ends with a range at least 10 wide: max 5
    // gives 0..10, max 0 pulls the minimum to -10, and min 95 pushes the maximum to 105.
    const struct {
        const char* what;
        bool setMax;
        double value;
        double min, max;
    } cases[] = {
        {"max 5 becomes 10", true, 5, 0, 10},
        {"max -5 becomes -10, the minimum follows", true, -5, -20, -10},
        {"max 0 stays 0", true, 0, -10, 0},
        {"max 105 keeps the minimum", true, 105, 0, 105},
        {"max 8 beside min 0 is 10", true, 8, 0, 10},
        {"min 95 moves max to 105", false, 95, 95, 105},
        {"min 200 moves max to 210", false, 200, 200, 210},
        {"min -50 keeps max", false, -50, -50, 100},
        {"min 90 leaves exactly 10", false, 90, 90, 100},
    };
    for (const auto& c : cases) {
        TSimpleGauge gauge;
        if (c.setMax)
            gauge.SetMaxValue(c.value);
        else
            gauge.SetMinValue(c.value);
        EXPECT_DOUBLE_EQ(gauge.MinValue(), c.min) << c.what;
        EXPECT_DOUBLE_EQ(gauge.MaxValue(), c.max) << c.what;
        EXPECT_DOUBLE_EQ(gauge.TickStep(), TSimpleGauge::TickStepFor(c.min, c.max)) << c.what;
    }
}

TEST(SimpleGauge, ValuesBeyondTheEndsStopThere)
{
    TSimpleGauge gauge;
    gauge.SetValue(150);
    EXPECT_DOUBLE_EQ(gauge.Value(), 150) << "stored as given";
    EXPECT_DOUBLE_EQ(gauge.ValueOffset(150), 100);
    EXPECT_DOUBLE_EQ(gauge.ValueAngle(150), kPi / 2);
    EXPECT_DOUBLE_EQ(gauge.ValueOffset(-5), 0);
    EXPECT_DOUBLE_EQ(gauge.ValueAngle(-5), kPi);
    EXPECT_DOUBLE_EQ(gauge.ValueAngle(50), kPi * 3 / 4);
    gauge.SetMaxValue(50.7);
    EXPECT_DOUBLE_EQ(gauge.ValueOffset(80), 50) << "the bound's integer part";

    gauge.resize(200, 150);
    const QPointF centre = gauge.Centre();
    const int r = gauge.Radius();
    // AngleToPoint takes a distance beyond the radius and an angle counted from the left, so angle
    // 0 is one radius left of the centre, and pi/2 with 5 is the radius plus 5 above it.
    EXPECT_EQ(gauge.AngleToPoint(0, 0), QPoint(int(centre.x()) - r, int(centre.y())));
    EXPECT_EQ(gauge.AngleToPoint(5, kPi / 2), QPoint(int(centre.x()), int(centre.y()) - r - 5));
}

QStringList Numbers(const TSimpleGauge& gauge)
{
    QStringList numbers;
    for (const TSimpleGauge::TTick& tick : gauge.Ticks())
        if (tick.Major)
            numbers << tick.Text;
    return numbers;
}

TEST(SimpleGauge, TicksAndNumbers)
{
    TSimpleGauge gauge;
    EXPECT_DOUBLE_EQ(gauge.TickStep(), 4);
    const QList<TSimpleGauge::TTick> ticks = gauge.Ticks();
    // 25 steps of 4 plus the tick at 0 make 26.
    ASSERT_EQ(ticks.size(), 26);
    EXPECT_DOUBLE_EQ(ticks.first().Angle, 0);
    EXPECT_DOUBLE_EQ(ticks.last().Angle, kPi / 2);
    EXPECT_EQ(Numbers(gauge), QStringList({"0", "20", "40", "60", "80", "100"}));

    // Counting back from the maximum when the minimum is the larger end.
    gauge.SetMinValue(-100);
    gauge.SetMaxValue(50);
    ASSERT_TRUE(gauge.IsMaxAnchored());
    // From 50 down in steps of 4, the last tick inside the range is -98, 37 steps away. Numbers
    // stand on each fifth tick, so 35 steps down gives -90, and the first tick carries none.
    EXPECT_EQ(Numbers(gauge), QStringList({"-90", "-70", "-50", "-30", "-10", "10", "30", "50"}));
    EXPECT_FALSE(gauge.Ticks().first().Major);
}

TEST(SimpleGauge, BandsTable)
{
    using Band = TSimpleGauge::TBand;
    // Value angle on the 0..100 dial, written out separately from the gauge: 0 gives pi, 50 gives
    // 3/4 pi, 100 gives pi/2.
    auto angle = [](double v) { return kPi / 2 * ((100 - v) / 100 + 1); };
    const struct {
        const char* what;
        TTickBackMode mode;
        double value;
        QList<Band> bands;
    } cases[] = {
        {"track 50: normal 0..50", tbTrackValue, 50, {{kPi, angle(50), clYellow}}},
        {"track 90: normal 0..80, warning 80..90", tbTrackValue, 90,
         {{kPi, angle(80), clYellow}, {angle(80), angle(90), clRed}}},
        {"all", tbDrawAll, 10, {{kPi, angle(80), clYellow}, {angle(80), kPi / 2, clRed}}},
        {"normal only", tbNormalOnly, 95, {{kPi, angle(80), clYellow}}},
        {"warning only", tbWarnOnly, 10, {{angle(80), kPi / 2, clRed}}},
        {"none", tbDisable, 50, {}},
    };
    for (const auto& c : cases) {
        TSimpleGauge gauge;
        TGaugeScaleInfo scale = gauge.Scale();
        scale.TickBackMode = c.mode;
        gauge.SetScale(scale);
        gauge.SetValue(c.value);
        const QList<Band> bands = gauge.Bands();
        ASSERT_EQ(bands.size(), c.bands.size()) << c.what;
        for (qsizetype i = 0; i < bands.size(); ++i) {
            EXPECT_DOUBLE_EQ(bands[i].From, c.bands[i].From) << c.what;
            EXPECT_DOUBLE_EQ(bands[i].To, c.bands[i].To) << c.what;
            EXPECT_EQ(bands[i].Color, c.bands[i].Color) << c.what;
        }
    }

    // Value ranges: each colour from the previous band's end to the next
    // range's value; tracking the value stops at it.
    TSimpleGauge gauge;
    gauge.SetScaleRangeList({{0, clGreen}, {40, clYellow}, {70, clRed}});
    gauge.SetValue(55);
    QList<Band> bands = gauge.Bands();
    // 55 lies in the yellow range that starts at 40, so green runs 0..40, yellow stops at 55
    // instead of 70, and red is absent until the mode draws all bands.
    ASSERT_EQ(bands.size(), 2);
    EXPECT_DOUBLE_EQ(bands[0].From, kPi);
    EXPECT_DOUBLE_EQ(bands[0].To, angle(40));
    EXPECT_EQ(bands[0].Color, clGreen);
    EXPECT_DOUBLE_EQ(bands[1].To, angle(55));
    EXPECT_EQ(bands[1].Color, clYellow);
    TGaugeScaleInfo scale = gauge.Scale();
    scale.TickBackMode = tbDrawAll;
    gauge.SetScale(scale);
    bands = gauge.Bands();
    ASSERT_EQ(bands.size(), 3);
    EXPECT_DOUBLE_EQ(bands[2].From, angle(70));
    EXPECT_DOUBLE_EQ(bands[2].To, kPi / 2);
}

TEST(SimpleGauge, PaintsItsParts)
{
    TSimpleGauge gauge;
    gauge.resize(180, 130);
    TGaugeBackgroundInfo background = gauge.Background();
    background.Color = clWhite;
    gauge.SetBackground(background);
    gauge.SetValue(90);
    const QImage image = gauge.grab().toImage();
    EXPECT_EQ(image.pixelColor(2, image.height() - 2), QColor(Qt::white));
    int reddish = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 0 or 1. The upper limit on green keeps out the yellow band and
            // the white background, while mixed pixels at the red band's edge may still count.
            reddish += c.red() > 150 && c.green() < 120 && c.blue() < 120;
        }
    EXPECT_GT(reddish, 10) << "the warning band up to 90";
}

} // namespace
