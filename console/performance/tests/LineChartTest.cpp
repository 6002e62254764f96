// The line chart against a real offscreen widget: the value axis, the
// division count, gaps, the scrolling grid, the crosshair and the hints,
// and the text routines it draws with.
#include "console/performance/ChartRange.h"
#include "console/performance/ChartText.h"
#include "console/performance/LineChart.h"

#include "foundation/ParamList.h"

#include <QCoreApplication>
#include <QFont>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

QFont TestFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    return font;
}

// A chart of one series with the given values (empty marker for gaps),
// labelled "t0", "t1" ...
struct ChartFixture {
    // Attaches the source before filling it, so the chart follows the data through the change
    // reports, and batches the points so that one report covers them all. The final Render gives
    // the points the pixel positions that PixelOf reads.
    explicit ChartFixture(const QList<qint64>& values, QSize size = {400, 300}, const QString& name = {})
    {
        TParamList params;
        params.AddLine(QStringLiteral("BaseFontName=DejaVu Sans"));
        chart.ApplyStyleParams(&params);
        chart.resize(size);
        chart.SetDataSource(&data);
        data.BeginUpdate();
        series = &data.AddSeries(std::make_unique<TG32ChartsSeries>(name), clRed);
        for (int i = 0; i < values.size(); ++i) {
            // One label per value, gaps included, keeps the two series aligned by index; the hint
            // for point i relies on it.
            data.GetLabelSeries()->Add(QStringLiteral("t%1").arg(i), kEmptyPoint);
            series->Add(QString(), values[i]);
        }
        data.EndUpdate();
        chart.Render();
    }
    // Valid after a Render. A point with no pixel gives (0, 0) instead of failing, so this is no
    // use for gaps.
    QPoint PixelOf(int point) const
    {
        return series->Items(point).Pixels().value(0).toPoint();
    }

    // Declared before the chart, so it is destroyed after it and the chart's pointer to it stays
    // valid.
    TG32ChartsDataSource data;
    TG32LineChart chart;
    TG32ChartsSeries* series = nullptr;
};

} // namespace

TEST(ChartRange, RoundsOutwardToNiceSteps)
{
    // The range is d equal steps long. A positive highest value that would fall on the top edge
    // gets a bigger step: 0..100 in 5 divisions gives 0..150 in steps of 30, and in 10 divisions
    // 0..200 in steps of 20.
    struct Case {
        qint64 lo, hi;
        int d;
        TChartRange expected;
    };
    const Case cases[] = {
        {0, 37, 5, {0, 50}},     {0, 100, 5, {0, 150}},  {0, 100, 10, {0, 200}},
        {-20, 30, 5, {-30, 120}}, {0, 3, 5, {0, 10}},     {-700, 0, 5, {-800, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NiceRange(c.lo, c.hi, c.d), c.expected) << c.lo << ".." << c.hi << "/" << c.d;
    EXPECT_EQ(AutoChartRange(true, 0, 0, 5), (TChartRange{0, 10}));
    EXPECT_EQ(AutoChartRange(false, 5, 50, 5), (TChartRange{0, 100}));
    EXPECT_EQ(AutoChartRange(true, 10, 37, 5), (TChartRange{0, 50})) << "the range always includes 0";
    // Wide ranges end, and keep the data range when no step fits.
    EXPECT_EQ(NiceRange(kMin + 1, kMax, 5), (TChartRange{kMin + 1, kMax}));
    EXPECT_EQ(NiceRange(0, kMax, 10), (TChartRange{0, kMax}));
    // Five steps of 1e18 end at 5e18, still below the qint64 limit of about 9.22e18, so this wide
    // range is rounded and not kept as it is.
    const TChartRange big = NiceRange(0, 4'000'000'000'000'000'000LL, 5);
    EXPECT_EQ(big, (TChartRange{0, 5'000'000'000'000'000'000LL}));
    // Halves go to the even neighbour, unlike std::round, which would give 3 for 2.5 and -3 for
    // -2.5.
    EXPECT_EQ(RoundEven(2.5L), 2);
    EXPECT_EQ(RoundEven(3.5L), 4);
    EXPECT_EQ(RoundEven(-2.5L), -2);
}

TEST(LineChart, AxisFollowsTheDataOrTheFixedRange)
{
    ChartFixture f({0, 12, 37, 20});
    EXPECT_EQ(f.chart.Lowest(), 0);
    EXPECT_EQ(f.chart.Highest(), 50);
    // The division count depends on the text height of the font in use, so both outcomes are
    // accepted: 50 over 5 divisions is 10, over 10 it is 5.
    EXPECT_EQ(f.chart.Step(), f.chart.Divisions() == 5 ? 10 : 5);
    f.chart.SetAutoRange(false);
    f.chart.SetFixedRange(0, 100);
    f.series->Items(0).SetValue(5000); // the fixed range takes effect at a data change
    EXPECT_EQ(f.chart.Lowest(), 0);
    EXPECT_EQ(f.chart.Highest(), 100);

    // The span between the first two values does not fit in a qint64, so this exercises the axis
    // arithmetic where a plain difference would overflow.
    ChartFixture extremes({kMin + 1, kMax, 0});
    EXPECT_EQ(extremes.chart.Lowest(), kMin + 1);
    EXPECT_EQ(extremes.chart.Highest(), kMax);
    EXPECT_FALSE(extremes.chart.Render().isNull());
}

TEST(LineChart, ATallerPlotThan15TextLinesHasTenDivisions)
{
    ChartFixture small({1, 2, 3}, {300, 120});
    EXPECT_EQ(small.chart.Divisions(), 5);
    const int h = small.chart.TextHeight();
    ASSERT_GT(h, 0);
    EXPECT_LT(small.chart.PlotRect().height(), 15 * h);
    // The height is built from the measured text height, so the plot passes 15 lines whatever font
    // is found.
    ChartFixture tall({1, 2, 3}, {300, 40 * h + 200});
    tall.chart.Changed(); // the division count uses the previous layout's plot
    EXPECT_GE(tall.chart.PlotRect().height(), 15 * h);
    EXPECT_EQ(tall.chart.Divisions(), 10);
}

TEST(LineChart, AnEmptyPointBreaksTheLineAndHasNoPixelOrHint)
{
    // Points 1 and 3 have the same value, so they share a pixel row, and a line drawn across the
    // gap would lie on the row scanned below.
    ChartFixture f({10, 30, kEmptyPoint, 30, 10}, {400, 300}, QStringLiteral("Packets"));
    const QImage image = f.chart.Render();
    EXPECT_TRUE(f.series->Items(2).Pixels().isEmpty());
    ASSERT_EQ(f.series->Items(1).Pixels().size(), 1);
    // Between the points around the gap no line is drawn.
    const QPoint a = f.PixelOf(1), b = f.PixelOf(3);
    int red = 0;
    // Four pixels are left out at both ends so that the ink at the two points themselves is not
    // counted.
    for (int x = a.x() + 4; x < b.x() - 4; ++x)
        if (qRed(image.pixel(x, a.y())) > 200 && qGreen(image.pixel(x, a.y())) < 80)
            ++red;
    EXPECT_EQ(red, 0);
    // ... while the line to the first point is drawn.
    const QPoint mid = (f.PixelOf(0) + f.PixelOf(1)) / 2;
    bool drawn = false;
    // The midpoint is rounded to whole pixels and a slanting line may be blended at its edges,
    // hence two rows of tolerance either way and looser colour limits than above.
    for (int dy = -2; dy <= 2; ++dy)
        drawn = drawn || (qRed(image.pixel(mid.x(), mid.y() + dy)) > 150 && qGreen(image.pixel(mid.x(), mid.y() + dy)) < 120);
    EXPECT_TRUE(drawn);

    // The middle between points 1 and 3 is where point 2 would be, at the height of its
    // neighbours, so the empty hint comes from the gap and not from a miss.
    const QPoint gap((a.x() + b.x()) / 2, f.chart.ValueY(30));
    EXPECT_EQ(f.chart.HintTextAt(gap), QString());
    EXPECT_EQ(f.chart.HintTextAt(a), QStringLiteral("Packets, t1, 30"));
}

TEST(LineChart, HintsNameTheSeriesWhenItHasANameAndStopUnderTheCrosshair)
{
    ChartFixture f({5, 8, 13});
    EXPECT_EQ(f.chart.HintTextAt(f.PixelOf(2)), QStringLiteral("t2, 13"));
    EXPECT_EQ(f.chart.HintTextAt(QPoint(1, 1)), QString()) << "outside the plot";
    f.chart.onGetHint = [](int, int, QString& text, qint64 value, int point, int) {
        text = QStringLiteral("%1@%2").arg(value).arg(point);
    };
    EXPECT_EQ(f.chart.HintTextAt(f.PixelOf(1)), QStringLiteral("8@1"));

    f.chart.tracking = true;
    f.chart.show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(f.PixelOf(1)), QPointF(f.chart.mapToGlobal(f.PixelOf(1))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.chart, &press);
    EXPECT_TRUE(f.chart.CrosshairOn());
    EXPECT_EQ(f.chart.HintTextAt(f.PixelOf(1)), QString());
    EXPECT_FALSE(f.chart.Render().isNull());
}

TEST(LineChart, TheScrollingGridMovesOnePointLeftPerDataChange)
{
    QList<qint64> values;
    for (int i = 0; i < 60; ++i)
        values << i % 7;
    ChartFixture f(values, {600, 200});
    auto indexes = [&f] {
        QList<int> points;
        for (int x : f.chart.GridLineXs())
            for (int i = 0; i < 60; ++i)
                if (f.chart.PointX(i) == x)
                    points << i;
        return points;
    };
    f.chart.SetScrollingGrid(false);
    f.chart.Render();
    const int step = f.chart.LabelStep();
    // With a step of 1 every index would be a multiple and the check below could not fail.
    ASSERT_GT(step, 1);
    for (int i : indexes())
        EXPECT_EQ(i % step, 0) << "without scrolling the lines stay on multiples of the label step";

    f.chart.SetScrollingGrid(true);
    f.chart.Render();
    const QList<int> before = indexes();
    ASSERT_FALSE(before.isEmpty());
    // One refresh: the oldest point out, a new one in.
    f.data.BeginUpdate();
    // Labels and values lose and gain one point in the same batch, so they stay aligned at 60
    // points and the chart sees one data change, which is one step of scrolling.
    f.series->Delete(0);
    f.series->Add(QString(), 3);
    f.data.GetLabelSeries()->Delete(0);
    f.data.GetLabelSeries()->Add(QStringLiteral("t60"), kEmptyPoint);
    f.data.EndUpdate();
    f.chart.Render();
    const QList<int> after = indexes();
    for (int i : before)
        if (i - 1 >= 1)
            EXPECT_TRUE(after.contains(i - 1)) << "line at point " << i << " moves to " << i - 1;
    EXPECT_FALSE(after.contains(before.first()));

    ChartFixture two({1, 2}, {300, 200});
    EXPECT_TRUE(two.chart.GridLineXs().isEmpty()) << "two label points draw no vertical lines";
}

TEST(ChartText, MeasuresAndPlacesText)
{
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QFont font = TestFont();
    const int a = BitmapTextWidth(&painter, QStringLiteral("aaaa"), &font);
    const int b = BitmapTextWidth(&painter, QStringLiteral("bb"), &font);
    EXPECT_EQ(BitmapWidestWord(&painter, QStringLiteral("bb  aaaa"), &font), std::max(a, b));
    EXPECT_EQ(MaxTextWidth(&painter, nullptr, &font), 0);
    const QStringList empty;
    EXPECT_EQ(MaxTextWidth(&painter, &empty, &font), 0);
    const QStringList list{"bb", "aaaa"};
    EXPECT_EQ(MaxTextWidth(&painter, &list, &font), std::max(a, b));
    EXPECT_EQ(BitmapTextWidth(nullptr, QStringLiteral("x")), 0);
    EXPECT_EQ(MeasureText(&painter, QStringLiteral("bb  aaaa"), &font, false),
              BitmapTextWidth(&painter, QStringLiteral("bb  aaaa"), &font));
    // The painter's own font is back after each call.
    const QFont before = painter.font();
    BitmapTextHeight(&painter, QStringLiteral("Wy"), &font);
    EXPECT_EQ(painter.font(), before);

    // Each ellipsis kind fits the width.
    painter.setFont(font);
    const QString longText = QStringLiteral("alpha beta gamma delta epsilon");
    for (int kind : {tePath, teEnd, teWord}) {
        // ElideText is given no font here, so the font set on the painter before the loop has to
        // match the one used to check the width.
        const QString shown = ElideText(&painter, longText, 80, kind);
        EXPECT_LE(painter.fontMetrics().horizontalAdvance(shown), 80) << kind;
        EXPECT_NE(shown, longText) << kind;
    }
    EXPECT_EQ(ElideText(&painter, longText, 80, teNone), longText);

    // Layout 2 in a rectangle exactly as high as the text draws at its top.
    const int h = BitmapTextHeight(&painter, QStringLiteral("Wy"), &font);
    // Finds the first and last row holding a dark pixel; both stay -1 when nothing was drawn,
    // which the check on top then catches.
    auto inkRows = [&](const QImage& img) {
        int top = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
        return std::pair{top, bottom};
    };
    DrawTextAligned(&painter, QRect(10, 20, 150, h), QStringLiteral("Wy"), &font, taLeft, teNone, tlBottom, false);
    painter.end();
    const auto [top, bottom] = inkRows(image);
    EXPECT_GE(top, 20);
    EXPECT_LT(bottom, 20 + h);

    // Turned text reads upwards: the ink is taller than wide, and the
    // first letter sits at the bottom.
    QImage turned(60, 200, QImage::Format_ARGB32_Premultiplied);
    turned.fill(Qt::white);
    QPainter tp(&turned);
    // The text has its heavy letter first and dots after it, so the half of the image with more
    // ink shows where reading starts.
    DrawTextTurned(&tp, QRect(0, 0, 60, 200), QStringLiteral("W......."), true, &font, taCenter, teNone, tlCenter,
                   false);
    tp.end();
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    long heavyBottom = 0, heavyTop = 0;
    for (int y = 0; y < turned.height(); ++y)
        for (int x = 0; x < turned.width(); ++x)
            if (qGray(turned.pixel(x, y)) < 128) {
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
                (y > 100 ? heavyBottom : heavyTop) += 1;
            }
    ASSERT_GE(maxX, 0);
    EXPECT_GT(maxY - minY, maxX - minX);
    EXPECT_GT(heavyBottom, heavyTop) << "the W is drawn first, at the bottom";
}
