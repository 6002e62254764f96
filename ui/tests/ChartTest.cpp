// The chart layer: named properties, series and points, and what it draws.
#include "ui/Chart.h"
#include "ui/ColorUtils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <vector>

namespace {

// Texts of every kind of property; each name takes the first one that it
// accepts and that changes what it reads back.
const QStringList kOtherValues = {
    QStringLiteral("True"), QStringLiteral("False"), QStringLiteral("$0080FFFF"), QStringLiteral("clRed"),
    QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("12.5"), QStringLiteral("Verdana,9,clMaroon,[fsBold]"),
    QStringLiteral("Arial,7,clRed,[]"), QStringLiteral("psDash"), QStringLiteral("psSolid"),
    QStringLiteral("bsClear"), QStringLiteral("bsSolid"), QStringLiteral("laLeft"), QStringLiteral("laTop"),
    QStringLiteral("taCenter"), QStringLiteral("taRightJustify"), QStringLiteral("gdTopBottom"),
    QStringLiteral("gdFromTopLeft"), QStringLiteral("pbmTile"), QStringLiteral("pbmStretch"),
    QStringLiteral("mbSide"), QStringLiteral("mbNone")};

TEST(ChartProperties, EveryNameReadsBackWhatItWrites)
{
    TChart chart;
    const QStringList names = ChartPropertyNames();
    ASSERT_GT(names.size(), 100);
    auto everything = [&] {
        QStringList values;
        for (const QString& name : names)
            values << chart.Property(name);
        return values;
    };
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        bool found = false;
        const QString before = chart.Property(name, &found);
        ASSERT_TRUE(found) << qPrintable(name);
        const QStringList all = everything();
        QString written;
        for (const QString& candidate : kOtherValues) {
            if (chart.SetProperty(name, candidate) && chart.Property(name) != before) {
                written = candidate;
                break;
            }
        }
        ASSERT_FALSE(written.isEmpty()) << "no other value sticks: " << qPrintable(name) << "=" << qPrintable(before);
        const QString after = chart.Property(name);
        // The value read back is a text the name takes again, and the
        // change touched this name alone.
        EXPECT_TRUE(chart.SetProperty(name, after)) << qPrintable(name) << "=" << qPrintable(after);
        EXPECT_EQ(chart.Property(name.toLower()), after) << "names ignore case: " << qPrintable(name);
        QStringList changed = everything();
        EXPECT_EQ(changed[i], after);
        changed[i] = before;
        EXPECT_EQ(changed, all) << "writing " << qPrintable(name) << " changed other names";
        EXPECT_TRUE(chart.SetProperty(name, before)) << qPrintable(name) << "=" << qPrintable(before);
        EXPECT_EQ(chart.Property(name), before) << qPrintable(name);
    }
    bool found = true;
    EXPECT_TRUE(chart.Property(QStringLiteral("Legend.NoSuchPart"), &found).isEmpty());
    EXPECT_FALSE(found);
    EXPECT_FALSE(chart.SetProperty(QStringLiteral("Legend.NoSuchPart"), QStringLiteral("1")));
}

TEST(ChartProperties, TypedTextsAndRefusals)
{
    TChart chart;
    const struct {
        const char* name;
        const char* text;
        bool ok;
        const char* readBack;
    } cases[] = {
        {"Legend.Alignment", "laBottom", true, "laBottom"},
        {"Legend.Alignment", "laMiddle", false, "laBottom"},
        {"LeftAxis.Grid.Style", "psdashdot", true, "psDashDot"},
        {"Chart3DPercent", "$14", true, "$14"},
        {"Chart3DPercent", "twenty", false, "$14"},
        {"BackWall.Color", "$0080FFFF", true, "$0080FFFF"},
        {"BackWall.Color", "clNoSuch", false, "$0080FFFF"},
        {"View3D", "TRUE", true, "True"},
        {"View3D", "maybe", false, "True"},
        {"BottomAxis.Maximum", "12.5", true, "12.5"},
        {"Title.Font", "Verdana,9,clMaroon,[fsBold]", true, "Verdana,9,clMaroon,[fsBold]"},
        {"Gradient.Direction", "gdFromTopLeft", true, "gdFromTopLeft"},
        {"LeftAxis.StartOffset", "2", true, "$2"},
        {"LeftAxis.EndOffset", "two", false, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chart.SetProperty(QLatin1String(c.name), QLatin1String(c.text)), c.ok) << c.name << "=" << c.text;
        EXPECT_EQ(chart.Property(QLatin1String(c.name)), QLatin1String(c.readBack)) << c.name;
    }
    TChartSeries* series = chart.AddSeries(TSeriesKind::skLine, QStringLiteral("s"));
    EXPECT_TRUE(series->SetProperty(QStringLiteral("SeriesColor"), QStringLiteral("clTeal")));
    EXPECT_EQ(series->Look().Pen.Color, clTeal) << "a line follows its colour";
    EXPECT_TRUE(series->SetProperty(QStringLiteral("Pen.Color"), QStringLiteral("clRed")));
    EXPECT_EQ(series->Color(), clTeal);
    // Pie marks hang on arrows of their own colour.
    EXPECT_TRUE(series->SetProperty(QStringLiteral("Marks.Arrow.Color"), QStringLiteral("$00808080")));
    EXPECT_EQ(series->Look().MarksArrowColor, TColor(8421504));
    EXPECT_FALSE(series->SetProperty(QStringLiteral("Marks.Arrow.Color"), QStringLiteral("grey")));
    EXPECT_FALSE(series->SetProperty(QStringLiteral("BarStyle"), QStringLiteral("bsSquare")));
    EXPECT_EQ(series->Property(QStringLiteral("BarStyle")), QStringLiteral("bsRectangle"));
}

TEST(ChartSeries, PointsGapsAndColours)
{
    TChart chart;
    TChartSeries* s = chart.AddSeries(TSeriesKind::skBar, QStringLiteral("bars"));
    EXPECT_EQ(chart.SeriesCount(), 1);
    EXPECT_EQ(s->Chart(), &chart);
    s->Add(5, QStringLiteral("00:00"));
    s->AddNull(QStringLiteral("01:00"));
    s->Add(7, QStringLiteral("02:00"), clNavy);
    s->AddXY(10, 3);
    ASSERT_EQ(s->Count(), 4);
    EXPECT_EQ(s->Point(1).X, 1);
    EXPECT_TRUE(s->Point(1).Null);
    EXPECT_EQ(s->Point(1).Label, QStringLiteral("01:00"));
    EXPECT_EQ(s->Point(3).X, 10);
    EXPECT_EQ(s->PointColor(0), s->Color());
    EXPECT_EQ(s->PointColor(2), clNavy);
    s->UpdateLook([](TSeriesLook& l) { l.ColorEachPoint = true; });
    EXPECT_EQ(s->PointColor(0), ChartPaletteColor(0));
    EXPECT_EQ(s->PointColor(2), clNavy) << "a point's own colour wins";

    TChartSeries* second = chart.AddSeries(TSeriesKind::skLine);
    EXPECT_NE(second->Color(), s->Color()) << "new series take the next palette colour";
    EXPECT_EQ(chart.IndexOfSeries(second), 1);
    chart.DeleteSeries(0);
    EXPECT_EQ(chart.SeriesCount(), 1);
    EXPECT_EQ(chart.Series(0), second);
    EXPECT_EQ(chart.Series(5), nullptr);
    chart.ClearSeries();
    EXPECT_EQ(chart.SeriesCount(), 0);
}

// Whether a column of the picture holds the colour anywhere in the rows.
bool ColumnHas(const QImage& image, int x, int top, int bottom, const QColor& color)
{
    for (int y = top; y <= bottom; ++y)
        if (image.pixelColor(x, y) == color)
            return true;
    return false;
}

TEST(ChartDrawing, LinesBreakAtGaps)
{
    TChart chart;
    chart.resize(420, 300);
    chart.UpdateLook([](TChartLook& l) {
        l.Legend.Visible = false;
        l.LeftAxis.Grid.Visible = false;
        l.BottomAxis.Grid.Visible = false;
    });
    TChartSeries* s = chart.AddSeries(TSeriesKind::skLine, QStringLiteral("line"));
    s->SetColor(clRed);
    s->UpdateLook([](TSeriesLook& l) { l.Pen.Width = 3; });
    for (int i = 0; i <= 10; ++i) {
        if (i >= 4 && i <= 6)
            s->AddNull(QStringLiteral("gap"));
        else
            s->Add(50);
    }
    const QImage image = chart.RenderToImage();
    ASSERT_EQ(image.size(), QSize(420, 300));
    const QRect plot = chart.PlotArea();
    ASSERT_TRUE(plot.isValid());
    auto xOf = [&plot](double x) { return plot.left() + int(x / 10.0 * plot.width()); };
    const QColor red(255, 0, 0);
    EXPECT_TRUE(ColumnHas(image, xOf(1.5), plot.top(), plot.bottom(), red));
    EXPECT_TRUE(ColumnHas(image, xOf(8.5), plot.top(), plot.bottom(), red));
    EXPECT_FALSE(ColumnHas(image, xOf(5), plot.top(), plot.bottom(), red)) << "no line across the gap";
}

TEST(ChartDrawing, BackgroundBarsPieAndTitles)
{
    TChart chart;
    chart.resize(360, 260);
    chart.UpdateLook([](TChartLook& l) {
        l.Color = clYellow;
        l.BackWall.Color = clWhite;
    });
    chart.SetTitleLines({QStringLiteral("Title")});
    TChartSeries* bars = chart.AddSeries(TSeriesKind::skBar, QStringLiteral("bars"));
    bars->SetColor(clBlue);
    for (int i = 0; i < 5; ++i)
        bars->Add(10 + i * 5, QStringLiteral("P%1").arg(i));
    QImage image = chart.RenderToImage();
    EXPECT_EQ(image.pixelColor(1, image.height() - 2), QColor(255, 255, 0)) << "the chart's colour at the edge";
    const QRect plot = chart.PlotArea();
    // The last bar (the highest) reaches the middle of the plot area.
    bool blue = false;
    for (int x = plot.left(); x <= plot.right() && !blue; ++x)
        blue = image.pixelColor(x, plot.center().y()) == QColor(0, 0, 255);
    EXPECT_TRUE(blue);

    // A pie shows alone, its slices in the palette's colours.
    TChartSeries* pie = chart.AddSeries(TSeriesKind::skPie, QStringLiteral("pie"));
    pie->Add(1, QStringLiteral("a"));
    pie->Add(1, QStringLiteral("b"));
    bars->SetVisible(false);
    image = chart.RenderToImage(QSize(300, 300));
    ASSERT_EQ(image.size(), QSize(300, 300));
    int paletteColoured = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixelColor(x, y) == ColorToQColor(ChartPaletteColor(0))
                || image.pixelColor(x, y) == ColorToQColor(ChartPaletteColor(1)))
                ++paletteColoured;
    EXPECT_GT(paletteColoured, 500);
}

TEST(ChartDrawing, DrawsOntoAnyPainter)
{
    TChart chart;
    chart.AddSeries(TSeriesKind::skArea, QStringLiteral("area"))->Add(3);
    QImage image(200, 150, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    chart.Draw(painter, QRect(50, 50, 100, 80));
    painter.end();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::black)) << "nothing outside the target";
    EXPECT_NE(image.pixelColor(52, 128), QColor(Qt::black)) << "the background inside it";
}

} // namespace

namespace {

TEST(ChartDrawing, TheLegendTakesRoomBesideThePlot)
{
    TChart chart;
    chart.resize(400, 260);
    TChartSeries* a = chart.AddSeries(TSeriesKind::skLine, QStringLiteral("first"));
    TChartSeries* b = chart.AddSeries(TSeriesKind::skBar, QStringLiteral("second"));
    a->Add(1);
    b->Add(2);
    chart.SetProperty(QStringLiteral("Legend.Visible"), QStringLiteral("False"));
    const QRect without = chart.PlotArea();
    chart.SetProperty(QStringLiteral("Legend.Visible"), QStringLiteral("True"));
    const QRect beside = chart.PlotArea();
    EXPECT_LT(beside.right(), without.right() - 20);
    chart.SetProperty(QStringLiteral("Legend.Alignment"), QStringLiteral("laBottom"));
    const QRect below = chart.PlotArea();
    EXPECT_LT(below.bottom(), without.bottom() - 8);
    EXPECT_GT(below.width(), beside.width());
    // Series left out of the legend leave it empty, and it takes no room.
    a->UpdateLook([](TSeriesLook& l) { l.ShowInLegend = false; });
    b->UpdateLook([](TSeriesLook& l) { l.ShowInLegend = false; });
    EXPECT_EQ(chart.PlotArea(), without);
}

} // namespace

namespace {

// Fills a chart the way the trend windows do: one series of a kind with
// values well above 1, so that a left-over 0-1 axis would stand out.
void FillForRebuild(TChart& chart, TSeriesKind kind)
{
    chart.UpdateLook([](TChartLook& l) { l.Legend.Visible = false; });
    TChartSeries* s = chart.AddSeries(kind, QStringLiteral("values"));
    s->SetColor(clBlue);
    for (int i = 0; i < 6; ++i)
        s->Add(200 + 150 * i, QStringLiteral("P%1").arg(i));
}

QImage ShownPicture(TChart& chart)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the widget shows after its series were taken away and made again
// is what a chart that had them from the start shows: nothing of the axes
// the empty chart had stays behind.
TEST(ChartDrawing, RebuiltSeriesLeaveNoStaleAxesOnScreen)
{
    for (TSeriesKind kind : {TSeriesKind::skBar, TSeriesKind::skPie, TSeriesKind::skArea, TSeriesKind::skLine,
                             TSeriesKind::skHorizBar}) {
        SCOPED_TRACE(int(kind));
        TChart fresh;
        fresh.resize(420, 300);
        FillForRebuild(fresh, kind);
        fresh.show();
        const QImage expected = ShownPicture(fresh);

        // Rebuilt at once (PlotArea asks for the layout) from code that
        // runs outside any event, as the analysis does: what Qt Charts
        // leaves for a later deletion never goes there.
        TChart rebuilt;
        rebuilt.resize(420, 300);
        rebuilt.show();
        FillForRebuild(rebuilt, kind);
        rebuilt.PlotArea();
        ShownPicture(rebuilt);
        rebuilt.ClearSeries();
        rebuilt.PlotArea();
        ShownPicture(rebuilt);  // the empty chart's 0-1 axes on screen
        FillForRebuild(rebuilt, kind);
        rebuilt.PlotArea();
        EXPECT_EQ(ShownPicture(rebuilt), expected);
    }
}

// A hidden chart builds its picture only when it is wanted: grabbed while
// hidden, or shown after changes made while hidden, it shows what a chart
// filled while shown shows.
TEST(ChartDrawing, AHiddenChartIsBuiltWhenGrabbedOrShown)
{
    TChart shown;
    shown.resize(420, 300);
    shown.show();
    FillForRebuild(shown, TSeriesKind::skBar);
    const QImage expected = ShownPicture(shown);

    TChart grabbed;
    grabbed.resize(420, 300);
    FillForRebuild(grabbed, TSeriesKind::skBar);
    EXPECT_EQ(ShownPicture(grabbed), expected);

    TChart later;
    later.resize(420, 300);
    later.show();
    ShownPicture(later);
    later.hide();
    FillForRebuild(later, TSeriesKind::skBar);
    later.show();
    EXPECT_EQ(ShownPicture(later), expected);
}

} // namespace

namespace {

struct HitCase {
    const char* name;
    TSeriesKind first;
    TSeriesKind second;  // the first kind again for a lone pie
    TMultiBar multiBar;
};

// Every pixel drawn in a series' own colour hits that series (a pie: the
// slice's point), and plain wall far from any series hits nothing.
TEST(ChartHitTest, PixelsOfASeriesHitItAndTheEmptyWallNothing)
{
    const HitCase cases[] = {
        {"lines", TSeriesKind::skLine, TSeriesKind::skLine, TMultiBar::mbSide},
        {"bars side by side", TSeriesKind::skBar, TSeriesKind::skBar, TMultiBar::mbSide},
        {"stacked bars", TSeriesKind::skBar, TSeriesKind::skBar, TMultiBar::mbStacked},
        {"horizontal bars", TSeriesKind::skHorizBar, TSeriesKind::skHorizBar, TMultiBar::mbSide},
        {"areas", TSeriesKind::skArea, TSeriesKind::skArea, TMultiBar::mbSide},
        {"line over bars", TSeriesKind::skBar, TSeriesKind::skLine, TMultiBar::mbSide},
        {"pie", TSeriesKind::skPie, TSeriesKind::skPie, TMultiBar::mbSide},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChart chart;
        chart.resize(460, 320);
        chart.UpdateLook([&](TChartLook& l) {
            l.Legend.Visible = false;
            l.LeftAxis.Grid.Visible = false;
            l.BottomAxis.Grid.Visible = false;
            l.BackWall.Color = clWhite;
            l.MultiBar = c.multiBar;
        });
        const bool pie = c.first == TSeriesKind::skPie;
        std::vector<TChartSeries*> series;
        series.push_back(chart.AddSeries(c.first, QStringLiteral("a")));
        if (!pie)
            series.push_back(chart.AddSeries(c.second, QStringLiteral("b")));
        const TColor colours[] = {clRed, clBlue};
        for (std::size_t k = 0; k < series.size(); ++k) {
            series[k]->SetColor(colours[k]);
            series[k]->UpdateLook([](TSeriesLook& l) { l.Pen.Width = 5; });
            for (int i = 0; i < 4; ++i)
                series[k]->Add(pie ? 1 + i : (k == 0 ? 20 + 10 * i : 90 - 15 * i), QStringLiteral("P%1").arg(i));
        }
        chart.show();
        const QImage image = ShownPicture(chart);
        const QRect plot = chart.PlotArea();
        auto colourOf = [&](const QPoint& p) { return image.pixelColor(p); };
        // A pie has no wall: the chart's own colour is around it.
        const QColor empty = pie ? colourOf(plot.topLeft() + QPoint(3, 3)) : QColor(Qt::white);
        // Near another series' ink a click may well take that one: the
        // pointer need not sit exactly on a line.
        auto othersNear = [&](const QPoint& p, const QColor& own) {
            for (int dy = -7; dy <= 7; ++dy)
                for (int dx = -7; dx <= 7; ++dx) {
                    const QPoint q = p + QPoint(dx, dy);
                    if (!image.rect().contains(q))
                        continue;
                    const QColor c = colourOf(q);
                    for (const TColor other : colours)
                        if (c == ColorToQColor(other) && c != own)
                            return true;
                }
            return false;
        };
        std::map<std::pair<TChartSeries*, int>, int> hits;
        int misses = 0;
        for (int y = plot.top() + 2; y < plot.bottom() - 2; y += 3) {
            for (int x = plot.left() + 2; x < plot.right() - 2; x += 3) {
                const QPoint p(x, y);
                const TChart::THit hit = chart.HitTest(p);
                bool own = false;
                for (std::size_t k = 0; k < series.size() && !pie; ++k) {
                    if (colourOf(p) == ColorToQColor(colours[k])) {
                        own = true;
                        if (othersNear(p, colourOf(p)))
                            continue;
                        ASSERT_EQ(hit.Series, series[k]) << x << "," << y;
                        ++hits[{hit.Series, 0}];
                    }
                }
                for (int i = 0; pie && i < 4; ++i) {
                    if (colourOf(p) == ColorToQColor(series[0]->PointColor(i))) {
                        own = true;
                        ASSERT_EQ(hit.Series, series[0]) << x << "," << y;
                        ASSERT_EQ(hit.Point, i) << x << "," << y;
                        ++hits[{hit.Series, i}];
                    }
                }
                if (own || colourOf(p) != empty)
                    continue;
                // Wall with no series colour near it.
                bool nearSeries = false;
                for (int dy = -9; dy <= 9 && !nearSeries; ++dy)
                    for (int dx = -9; dx <= 9 && !nearSeries; ++dx) {
                        const QPoint q(x + dx, y + dy);
                        nearSeries = image.rect().contains(q) && colourOf(q) != empty;
                    }
                if (!nearSeries) {
                    EXPECT_EQ(hit.Series, nullptr) << x << "," << y;
                    ++misses;
                }
            }
        }
        EXPECT_EQ(hits.size(), pie ? 4u : 2u) << "every series (slice) was found";
        EXPECT_GT(misses, 20);
    }
}

} // namespace

// The view that shows the plot paints no background of its own: without
// a back wall the chart's background colour shows through it, hidden or
// shown.
TEST(ChartDrawing, TheChartsBackgroundShowsThroughThePlot)
{
    const TColor background = 0x00336699;
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "grabbed hidden");
        TChart chart;
        chart.resize(420, 300);
        chart.UpdateLook([&](TChartLook& l) {
            l.Color = background;
            l.BackWall.Visible = false;
        });
        if (shown)
            chart.show();
        const QImage picture = ShownPicture(chart);
        const QRect plot = chart.PlotArea().adjusted(4, 4, -4, -4);
        ASSERT_FALSE(plot.isEmpty());
        int same = 0, all = 0;
        for (int y = plot.top(); y <= plot.bottom(); y += 3)
            for (int x = plot.left(); x <= plot.right(); x += 3, ++all)
                same += picture.pixelColor(x, y) == ColorToQColor(background);
        EXPECT_GT(same * 10, all * 8) << same << " of " << all;
    }
}

namespace {

// Many line series, drawn with or without point labels: each shows in its
// own colour, a later one over an earlier one where they meet, and the
// pointer there finds the one on top.
TEST(ChartDrawing, ManyLinesShowEachInItsColourInTheirOrder)
{
    for (const bool labels : {false, true}) {
        SCOPED_TRACE(labels ? "with point labels" : "plain");
        TChart chart;
        chart.resize(500, 700);
        chart.UpdateLook([](TChartLook& l) {
            l.Legend.Visible = false;
            l.LeftAxis.Grid.Visible = false;
            l.BottomAxis.Grid.Visible = false;
        });
        constexpr int lines = 40;
        std::vector<TChartSeries*> made;
        for (int n = 0; n < lines; ++n) {
            TChartSeries* s = chart.AddSeries(TSeriesKind::skLine, QStringLiteral("s%1").arg(n));
            s->SetColor(TColor(RGB(n * 6, 250 - n * 6, (n * 37) % 256)));
            s->UpdateLook([labels](TSeriesLook& l) {
                l.Pen.Width = 3;
                l.MarksVisible = labels;
            });
            // The last one lies over the one before it.
            const int level = n == lines - 1 ? n - 1 : n;
            for (int i = 0; i <= 10; ++i)
                s->Add(level * 10);
            made.push_back(s);
        }
        chart.show();
        const QImage image = ShownPicture(chart);
        const QRect plot = chart.PlotArea();
        ASSERT_TRUE(plot.isValid());
        const int x = plot.left() + plot.width() * 3 / 10;
        for (int n = 0; n < lines - 2; ++n)
            EXPECT_TRUE(ColumnHas(image, x, plot.top(), plot.bottom(), ColorToQColor(made[size_t(n)]->Color())))
                << "series " << n;
        const QColor top = ColorToQColor(made.back()->Color());
        EXPECT_FALSE(ColumnHas(image, x, plot.top(), plot.bottom(), ColorToQColor(made[lines - 2]->Color())))
            << "covered by the last one";
        int y = plot.top();
        while (y <= plot.bottom() && image.pixelColor(x, y) != top)
            ++y;
        ASSERT_LE(y, plot.bottom()) << "the last one is drawn";
        EXPECT_EQ(chart.HitTest(QPoint(x, y)).Series, made.back());
    }
}

} // namespace

namespace {

// A chart in a scroll area of its own, placed down a tall page: what a
// report's sheet holds. The pictures are taken from the window on screen
// (what was painted there), not rendered afresh.
struct ScrolledChart {
    QScrollArea area;
    QWidget page;
    TChart* chart;

    explicit ScrolledChart(int top)
    {
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.resize(420, 300);
        page.resize(420, 1400);
        chart = new TChart(&page);
        chart->setGeometry(0, top, 420, 300);
        chart->UpdateLook([](TChartLook& l) { l.Legend.Visible = false; });
        area.setWidget(&page);
    }

    QImage OnScreen()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return area.screen()->grabWindow(area.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
};

void FillValues(TChart& chart, TSeriesKind kind, int first, int step)
{
    chart.ClearSeries();
    TChartSeries* s = chart.AddSeries(kind, QStringLiteral("values"));
    s->SetColor(clBlue);
    for (int i = 0; i < 8; ++i)
        s->Add(first + step * i, QStringLiteral("%1:00").arg(i, 2, 10, QLatin1Char('0')));
}

// A chart is built, placed and laid out when it is painted, not at each
// change: whatever changed since (its values, twice over; while it was
// scrolled out of sight; its size; a legend that takes room from the plot)
// shows on screen when it is painted next, as it shows on a chart that had
// it from the start.
TEST(ChartDrawing, ChangesAfterItIsShownAreOnScreenWhenItIsPaintedNext)
{
    struct Case {
        const char* name;
        int top;  // where the chart stands on its page
        std::function<void(ScrolledChart&)> change;
        bool legend = false;  // shown at the end
    };
    const Case cases[] = {
        {"values changed twice after it was drawn", 0,
         [](ScrolledChart& shown) {
             FillValues(*shown.chart, TSeriesKind::skLine, 900, -100);
             shown.OnScreen();
             FillValues(*shown.chart, TSeriesKind::skLine, 100, 120);
         }},
        {"values changed out of sight, then scrolled to", 1000,
         [](ScrolledChart& shown) {
             FillValues(*shown.chart, TSeriesKind::skLine, 100, 120);
             shown.OnScreen();
             shown.area.verticalScrollBar()->setValue(1000);
         }},
        {"bars replaced by lines after they were drawn", 0,
         [](ScrolledChart& shown) { FillValues(*shown.chart, TSeriesKind::skLine, 100, 120); }},
        {"made narrower after it was drawn", 0,
         [](ScrolledChart& shown) {
             FillValues(*shown.chart, TSeriesKind::skLine, 100, 120);
             shown.OnScreen();
             shown.chart->resize(300, 300);
         }},
        {"a legend shown beside the plot after it was drawn", 0,
         [](ScrolledChart& shown) {
             FillValues(*shown.chart, TSeriesKind::skLine, 100, 120);
             shown.OnScreen();
             shown.chart->UpdateLook([](TChartLook& l) {
                 l.Legend.Visible = true;
                 l.Legend.Alignment = TLegendAlignment::laRight;
             });
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrolledChart shown(c.top);
        FillValues(*shown.chart, TSeriesKind::skBar, 500, 50);
        shown.area.show();
        const QImage before = shown.OnScreen();
        c.change(shown);
        const QImage after = shown.OnScreen();

        ScrolledChart fresh(0);
        fresh.chart->resize(shown.chart->size());
        if (c.legend)
            fresh.chart->UpdateLook([](TChartLook& l) {
                l.Legend.Visible = true;
                l.Legend.Alignment = TLegendAlignment::laRight;
            });
        FillValues(*fresh.chart, TSeriesKind::skLine, 100, 120);
        fresh.area.show();
        const QImage expected = fresh.OnScreen();
        ASSERT_FALSE(expected.isNull());
        EXPECT_NE(before, expected) << "the change shows something else";
        EXPECT_EQ(after, expected);
    }
}

} // namespace
