// The chart both trend programs draw with, under the pointer: the hint and
// hand cursor over a series, the title and the axes, the clicks that select
// them, the axes after its series are made anew, and the position labels
// at even steps.
#include "ui/Chart.h"

#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>

#include <cmath>
#include <functional>

namespace {

// Five points P0..P4 at 10, 30, 50, 70, 90 on a value axis fixed to 0-100.
TChartSeries* FillFive(TChart& chart, TSeriesKind kind, const QString& title)
{
    // With the axis fixed to 0-100 a value's share of the plot's height can be worked out by hand:
    // 70 stands at 0.70 from the bottom. An automatic axis would choose its own range and the
    // places computed in the tests would miss the points.
    chart.UpdateLook([](TChartLook& l) {
        l.Legend.Visible = false;
        l.LeftAxis.Automatic = false;
        l.LeftAxis.Minimum = 0;
        l.LeftAxis.Maximum = 100;
    });
    TChartSeries* series = chart.AddSeries(kind, title);
    // The hint texts and point numbers in the tests follow from this: i = 3 gives 10 + 20 * 3 = 70
    // with the label "P3".
    for (int i = 0; i < 5; ++i)
        series->Add(10 + 20 * i, QStringLiteral("P%1").arg(i));
    return series;
}

// Shows the chart at one fixed size. ASSERT_TRUE returns from the function it stands in, so this
// helper has to stay void.
void ShowAndWait(TChart& chart)
{
    chart.resize(500, 340);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    // Handles the events still waiting after the window came up, so that a test reads PlotArea()
    // after them and not before.
    QCoreApplication::processEvents();
}

// One kind of series and a place where the pointer must hit its fourth point. The place is a share
// of the plot, as the pixels are known only after the layout.
struct PointerCase {
    const char* name;
    TSeriesKind kind;
    // Where point 3 (70) is, as parts of the plot's width and height from
    // its left and bottom: a line's point, inside an area's filling, the
    // middle of a bar.
    double across, up;
};

TEST(ChartPointer, OverASeriesTheHintAndHandThenAClickSelectsIt)
{
    // A line or area runs from edge to edge, so its point 3 of 0..4 is at 3 / 4 = 0.75 across.
    // Bars stand in the middle of five equal slots, which puts it at 3.5 / 5 = 0.70. The height
    // 0.35 is half of 70, well inside a filling or a bar.
    const PointerCase cases[] = {
        {"line", TSeriesKind::skLine, 0.75, 0.70},
        {"area", TSeriesKind::skArea, 0.75, 0.35},
        {"bar", TSeriesKind::skBar, 0.70, 0.35},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chart for each kind, so that neither a selection nor a hint is carried over from
        // the case before.
        TChart chart;
        TChartSeries* series = FillFive(chart, c.kind, QStringLiteral("FS1\\Server\\Requests"));
        chart.SetSeriesHints(true);
        ShowAndWait(chart);
        const QRect plot = chart.PlotArea();
        // Pixels count downwards and values upwards, so the height is taken off the plot's bottom.
        const QPoint onPoint(plot.left() + qRound(plot.width() * c.across),
                             plot.bottom() - qRound(plot.height() * c.up));
        // A tenth from the left and from the top, at a value of about 90. The series reach only
        // some 10 to 20 there: the line climbs from 10 to 30 over the first quarter, and the first
        // bar ends at 10.
        const QPoint empty(plot.left() + plot.width() / 10, plot.top() + plot.height() / 10);

        QTest::mouseMove(&chart, onPoint);
        QCoreApplication::processEvents();
        const QString hint = QStringLiteral("FS1\\Server\\Requests, P3, 70");
        // The text is checked twice: toolTip() is the property kept by the widget,
        // QToolTip::text() is what Qt has on the screen.
        EXPECT_EQ(chart.toolTip(), hint);
        EXPECT_EQ(QToolTip::text(), hint);
        EXPECT_EQ(chart.cursor().shape(), Qt::PointingHandCursor);

        QTest::mouseMove(&chart, empty);
        QCoreApplication::processEvents();
        // Leaving the point has to undo both the hint and the cursor; a text left behind would
        // show over the empty wall.
        EXPECT_EQ(chart.toolTip(), QString());
        EXPECT_EQ(chart.cursor().shape(), Qt::ArrowCursor);

        // The spy stands before the first click, so that a signal sent by the click beside the
        // series would be counted too.
        QSignalSpy clicked(&chart, &TChart::SeriesClicked);
        QTest::mouseClick(&chart, Qt::LeftButton, {}, empty);
        EXPECT_EQ(clicked.count(), 0);
        EXPECT_EQ(chart.SelectedSeries(), nullptr);
        QTest::mouseClick(&chart, Qt::LeftButton, {}, onPoint);
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.at(0).at(0).value<TChartSeries*>(), series);
        // The second argument is the point's index counted from 0, so the point labelled "P3"
        // arrives as 3.
        EXPECT_EQ(clicked.at(0).at(1).toInt(), 3);
        EXPECT_EQ(chart.SelectedSeries(), series);
        // Done while the series is still selected: deleting it has to clear the selection, or
        // SelectedSeries() would hand out a series the chart no longer has.
        chart.DeleteSeries(0);
        EXPECT_EQ(chart.SelectedSeries(), nullptr) << "a deleted series is not selected";
        // The tool tip belongs to the program and not to one chart, so it is taken down before the
        // next case reads QToolTip::text().
        QToolTip::hideText();
    }
}

// Tests the default first, with the pointer right on a point, and turns the hints on afterwards.
// The same chart thus shows that SetSeriesHints alone makes the difference.
TEST(ChartPointer, HintsAreOffUnlessAskedAndTheHintCanBeRewritten)
{
    TChart chart;
    FillFive(chart, TSeriesKind::skLine, QStringLiteral("a"));
    ShowAndWait(chart);
    const QRect plot = chart.PlotArea();
    // The middle of the plot is point 2: index 2 of 0..4 is half the width, and its value 50 is
    // half the height.
    const QPoint onPoint(plot.left() + qRound(plot.width() * 0.5), plot.bottom() - qRound(plot.height() * 0.5));
    QTest::mouseMove(&chart, onPoint);
    EXPECT_EQ(chart.toolTip(), QString()) << "a page's chart shows its own hints";
    EXPECT_EQ(chart.cursor().shape(), Qt::ArrowCursor);

    chart.SetSeriesHints(true);
    // The callback gets the finished hint by reference and may change it. Here it appends to the
    // text, so "a, P2, 50" becomes "a, P2, 50 #2".
    chart.OnGetHint = [](const TChart::THit& hit, QString& text) { text += QStringLiteral(" #%1").arg(hit.Point); };
    // One pixel aside is a new position but still close enough to hit P2, so the chart handles a
    // fresh move with the hints on.
    QTest::mouseMove(&chart, onPoint + QPoint(1, 0));
    EXPECT_EQ(chart.toolTip(), QStringLiteral("a, P2, 50 #2"));
    // With the left button held (a drag) the hint stays as it was.
    QMouseEvent drag(QEvent::MouseMove, QPointF(plot.topLeft() + QPoint(3, 3)),
                     QPointF(chart.mapToGlobal(plot.topLeft() + QPoint(3, 3))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // The event is built by hand so that a move arrives with the left button held and no press
    // before it. For a move the held button stands in buttons(), while button() is NoButton. The
    // place near the plot's corner is far from P2, so a hint worked out anew would differ.
    QCoreApplication::sendEvent(&chart, &drag);
    EXPECT_EQ(chart.toolTip(), QStringLiteral("a, P2, 50 #2"));
    QToolTip::hideText();
}

// Where a pointer stands, by the plot's edges and the title's band.
struct PartCase {
    // A named place and the part the chart must report there. The place is a function because the
    // plot's rectangle is known only once the chart is shown.
    const char* name;
    TChart::TPart part;
    std::function<QPoint(const QRect& plot, const QRect& widget)> at;
};

// The parts come with their borders: one pixel inside the plot still counts as the left axis'
// line, while a place in the column of its labels but at the widget's lower edge belongs to no
// part.
const PartCase PartCases[] = {
    {"the title", TChart::TPart::Title, [](const QRect&, const QRect& w) { return QPoint(w.center().x(), 8); }},
    {"the left axis' labels", TChart::TPart::LeftAxis,
     [](const QRect& p, const QRect&) { return QPoint(p.left() - 12, p.center().y()); }},
    {"the left axis' line", TChart::TPart::LeftAxis,
     [](const QRect& p, const QRect&) { return QPoint(p.left() + 1, p.top() + p.height() / 3); }},
    {"the bottom axis' labels", TChart::TPart::BottomAxis,
     [](const QRect& p, const QRect&) { return QPoint(p.center().x() + 7, p.bottom() + 10); }},
    {"the wall", TChart::TPart::None,
     [](const QRect& p, const QRect&) { return QPoint(p.left() + p.width() / 10, p.top() + p.height() / 10); }},
    {"right of the plot", TChart::TPart::None,
     [](const QRect& p, const QRect&) { return QPoint(p.right() + 6, p.center().y()); }},
    {"below the left axis", TChart::TPart::None,
     [](const QRect& p, const QRect& w) { return QPoint(p.left() - 12, w.bottom() - 2); }},
};

// Takes each place through PartAt, the cursor, a drag and the clicks, with a series selected in
// between, so that every click on a part starts from the same selection.
TEST(ChartPointer, OverTheTitleOrAnAxisTheHandAndAClickSelectsThatPart)
{
    for (const PartCase& c : PartCases) {
        SCOPED_TRACE(c.name);
        TChart chart;
        TChartSeries* series = FillFive(chart, TSeriesKind::skLine, QStringLiteral("FS1.Server|Requests"));
        chart.SetTitleLines({QStringLiteral("Requests of FS1")});
        chart.SetSeriesHints(true);
        ShowAndWait(chart);
        const QRect plot = chart.PlotArea();
        // The title case points at y = 8. If the plot began higher than this, that place could
        // fall into the plot and the case would test something else.
        ASSERT_GT(plot.top(), 20) << "the title's band stands above the plot";
        const QPoint at = c.at(plot, chart.rect());
        EXPECT_EQ(chart.PartAt(at), c.part);

        QTest::mouseMove(&chart, at);
        QCoreApplication::processEvents();
        EXPECT_EQ(chart.cursor().shape(), c.part == TChart::TPart::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
        EXPECT_EQ(chart.toolTip(), QString()) << "only a series has a hint";
        // With the left button held the cursor is the default one.
        QMouseEvent drag(QEvent::MouseMove, QPointF(at), QPointF(chart.mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // Sent directly, with no press before it, so the drag changes the cursor without selecting
        // anything.
        QCoreApplication::sendEvent(&chart, &drag);
        EXPECT_EQ(chart.cursor().shape(), Qt::ArrowCursor);

        // A series selected first: the click clears it and selects the part.
        const QPoint onPoint(plot.left() + qRound(plot.width() * 0.75), plot.bottom() - qRound(plot.height() * 0.70));
        QSignalSpy changed(&chart, &TChart::SelectionChanged);
        // Selecting the series first gives the next click something to clear, also in the cases
        // where it hits no part.
        QTest::mouseClick(&chart, Qt::LeftButton, {}, onPoint);
        ASSERT_EQ(chart.SelectedSeries(), series);
        ASSERT_EQ(changed.count(), 1);
        // takeFirst also removes the record, so the count for the next click starts from 0 again.
        EXPECT_EQ(changed.takeFirst().at(0).toInt(), int(TChart::SeriesSelected));
        QSignalSpy clicked(&chart, &TChart::SeriesClicked);
        QTest::mouseClick(&chart, Qt::LeftButton, {}, at);
        EXPECT_EQ(chart.SelectedSeries(), nullptr);
        EXPECT_EQ(chart.SelectedPart(), c.part);
        EXPECT_EQ(clicked.count(), 0);
        // Clicking the background drops the selected series silently: SelectedSeries() is null,
        // but no SelectionChanged is sent.
        if (c.part == TChart::TPart::None) {
            EXPECT_EQ(changed.count(), 0) << "the background selects nothing to tell";
        } else {
            // Clearing the series and selecting the part are told by one signal, which names the
            // part and not the series that was left.
            ASSERT_EQ(changed.count(), 1);
            EXPECT_EQ(changed.at(0).at(0).toInt(), int(TChart::PartSelected));
        }
        // A right click selects nothing.
        changed.clear();
        // The right click goes to a point of the series, where a left click would have changed the
        // selection; the part selected before has to remain.
        QTest::mouseClick(&chart, Qt::RightButton, {}, onPoint);
        EXPECT_EQ(chart.SelectedPart(), c.part);
        EXPECT_EQ(changed.count(), 0);
    }
}

TEST(ChartPointer, HiddenAxesAndTitlesAndPiesHaveNoPartsAndADoubleClickSelectsNothing)
{
    TChart chart;
    TChartSeries* series = FillFive(chart, TSeriesKind::skLine, QStringLiteral("a"));
    chart.SetTitleLines({QStringLiteral("Title")});
    chart.SetSeriesHints(true);
    ShowAndWait(chart);
    // Not const, because hiding and showing axes moves the plot and the rectangle is read again
    // further down.
    QRect plot = chart.PlotArea();
    const QPoint title(chart.width() / 2, 8), left(plot.left() - 12, plot.center().y()),
        bottom(plot.center().x(), plot.bottom() + 10);
    // Makes sure that the three places hit their parts while these are visible; without it the
    // checks after hiding could pass for a wrong place.
    ASSERT_EQ(chart.PartAt(title), TChart::TPart::Title);
    ASSERT_EQ(chart.PartAt(left), TChart::TPart::LeftAxis);
    ASSERT_EQ(chart.PartAt(bottom), TChart::TPart::BottomAxis);
    chart.UpdateLook([](TChartLook& l) {
        l.Title.Visible = false;
        l.LeftAxis.Visible = false;
        l.BottomAxis.Visible = false;
    });
    // Asks only that the hidden part is not reported. With the title and axes gone the plot may
    // take their room, so None is not demanded.
    EXPECT_NE(chart.PartAt(title), TChart::TPart::Title);
    EXPECT_NE(chart.PartAt(left), TChart::TPart::LeftAxis);
    EXPECT_NE(chart.PartAt(bottom), TChart::TPart::BottomAxis);

    // The second press of a double click on a series tells nothing anew.
    chart.UpdateLook([](TChartLook& l) { l.LeftAxis.Visible = true; });
    // The rectangle is read again since the left axis is back; a point computed from the old one
    // could miss the line.
    plot = chart.PlotArea();
    const QPoint onPoint(plot.left() + qRound(plot.width() * 0.5), plot.bottom() - qRound(plot.height() * 0.5));
    QSignalSpy changed(&chart, &TChart::SelectionChanged);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, onPoint);
    ASSERT_EQ(changed.count(), 1);
    // Only the event of the second press is sent, on the point selected just before. The count
    // staying at 1 shows that it does not repeat the signal.
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(onPoint), QPointF(chart.mapToGlobal(onPoint)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &second);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(chart.SelectedSeries(), series);

    // A pie has no axes: beside it is background.
    chart.ClearSeries();
    TChartSeries* pie = chart.AddSeries(TSeriesKind::skPie, QStringLiteral("p"));
    pie->Add(30, QStringLiteral("x"));
    pie->Add(70, QStringLiteral("y"));
    plot = chart.PlotArea();
    // The two places are at the left and bottom edges of the widget, where a line chart would have
    // its axes.
    EXPECT_EQ(chart.PartAt(QPoint(3, chart.height() / 2)), TChart::TPart::None);
    EXPECT_EQ(chart.PartAt(QPoint(chart.width() / 2, chart.height() - 3)), TChart::TPart::None);
}

// A line's points show as round markers of the line's colour, a lone
// point (no line through it) as well, and none when its pointer is off.
TEST(ChartPoints, ALinesPointsShowAsMarkersOfItsColour)
{
    struct Case {
        bool pointer;
        int size;
    };
    // Size 2 and size 6 show that the marker follows PointerSize; the case with the pointer off
    // shows that the red found in the others comes from the marker.
    for (const Case c : {Case{true, 2}, Case{true, 6}, Case{false, 6}}) {
        SCOPED_TRACE(QStringLiteral("pointer %1, size %2").arg(c.pointer).arg(c.size).toStdString());
        TChart chart;
        // The fixed range puts the value 50 at half the height, and with the grids off no grid
        // line crosses the pixels that are counted.
        chart.UpdateLook([](TChartLook& l) {
            l.Legend.Visible = false;
            l.LeftAxis.Automatic = false;
            l.LeftAxis.Minimum = 0;
            l.LeftAxis.Maximum = 100;
            l.LeftAxis.Grid.Visible = false;
            l.BottomAxis.Grid.Visible = false;
        });
        TChartSeries* series = chart.AddSeries(TSeriesKind::skLine, QStringLiteral("a"));
        series->UpdateLook([&](TSeriesLook& l) {
            l.Color = clRed;
            l.Pen.Color = clRed;
            l.PointerVisible = c.pointer;
            l.PointerSize = c.size;
        });
        // A single point has no line, so red pixels around it can come only from its marker.
        series->Add(50, QStringLiteral("only"));
        ShowAndWait(chart);
        const QRect plot = chart.PlotArea();
        const QImage shown = chart.grab().toImage();
        const QPoint at(plot.center().x(), plot.top() + plot.height() / 2);
        // Counts within 9 by 9 pixels around the point, 81 in all. That is more than the largest
        // count allowed below, 64, so a marker that is too big can still be noticed.
        int red = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const QColor pixel = shown.pixelColor(at + QPoint(dx, dy));
                // The limits leave room for edges blended with the background: a pixel counts when
                // it is mostly red, not only when it is pure red.
                if (pixel.red() > 200 && pixel.green() < 90 && pixel.blue() < 90)
                    ++red;
            }
        // For size 6 at least 6 * 6 / 2 = 18 pixels are wanted, for size 2 at least 2. Half the
        // square allows for the round shape.
        if (c.pointer)
            EXPECT_GE(red, c.size * c.size / 2) << "the marker is drawn, about its size";
        else
            EXPECT_EQ(red, 0);
        // One pixel more on each side is allowed for blended edges: 8 * 8 = 64 for size 6 and 4 *
        // 4 = 16 for size 2.
        if (c.pointer)
            EXPECT_LE(red, (c.size + 2) * (c.size + 2)) << "and no larger";
    }
}

// Reaches the Qt chart inside the TChart, so that a test can look at the axes Qt really holds.
// Null when there is no QChartView among the children.
QChart* QtChartOf(TChart& chart)
{
    auto* view = chart.findChild<QChartView*>();
    return view ? view->chart() : nullptr;
}

// Series made anew between two layouts, as a change of graph does: the
// axes are those of the new series only.
TEST(ChartAxes, SeriesMadeAnewGetAxesOfTheirOwnValuesOnly)
{
    for (TSeriesKind kind : {TSeriesKind::skBar, TSeriesKind::skArea, TSeriesKind::skPie, TSeriesKind::skLine}) {
        SCOPED_TRACE(int(kind));
        TChart chart;
        ShowAndWait(chart);
        // The values move up by 100 with each round, so an axis kept from the round before would
        // end too low: round 2 reaches 251, round 1 only 151.
        for (int round = 1; round <= 3; ++round) {
            while (chart.SeriesCount() > 0)
                chart.DeleteSeries(0);
            // Called for the layout and not for its result: the chart is laid out once without
            // series before the new ones come.
            chart.PlotArea();
            for (int s = 0; s < 2; ++s) {
                TChartSeries* series = chart.AddSeries(kind, QStringLiteral("s%1").arg(s));
                for (int i = 0; i < 6; ++i)
                    series->Add(round * 100 + 10 * i + s, QStringLiteral("%1").arg(i));
                // A pie gets one series only; the other kinds get two, to show that both share one
                // pair of axes.
                if (kind == TSeriesKind::skPie)
                    break;
            }
            chart.PlotArea();
            QCoreApplication::processEvents();
            QChart* qt = QtChartOf(chart);
            ASSERT_NE(qt, nullptr);
            const QList<QAbstractAxis*> axes = qt->axes();
            if (kind == TSeriesKind::skPie) {
                EXPECT_TRUE(axes.isEmpty());
                continue;
            }
            // One axis across and one upwards. More than two would mean that axes of deleted
            // series were left behind.
            ASSERT_EQ(axes.size(), 2) << "round " << round;
            const QList<QAbstractAxis*> values = qt->axes(Qt::Vertical);
            ASSERT_EQ(values.size(), 1);
            auto* value = qobject_cast<QValueAxis*>(values.front());
            ASSERT_NE(value, nullptr);
            // The highest value is the last point of the second series: round * 100 + 10 * 5 + 1,
            // which is 151 in the first round.
            EXPECT_GE(value->max(), round * 100 + 51) << "round " << round;
            EXPECT_GT(value->max(), 1.0);
            for (QAbstractAxis* axis : axes)
                EXPECT_TRUE(axis->isVisible());
            // Every Qt series has to hang on both axes; one without them would be drawn to a scale
            // of its own.
            for (QAbstractSeries* s : qt->series())
                EXPECT_EQ(s->attachedAxes().size(), 2);
        }
    }
}

// Position labels of a day at minutes, as the day view shows them.
struct LabelCase {
    const char* name;
    int width;
    int spacing;    // minutes between points
    int firstMinute;
    // Minutes from gapFrom up to but not including gapTo get no point. With -1 for both nothing is
    // left out, since every minute is at least -1.
    int gapFrom, gapTo;  // minutes without any point
    bool minutes = true;  // the axis' increment a minute: steps of the clock
};

TEST(ChartLabels, TimeLabelsStandAtEvenRoundSteps)
{
    const LabelCase cases[] = {
        {"minutes from 9:47", 600, 1, 9 * 60 + 47, -1, -1},
        {"five minutes from 9:45", 600, 5, 9 * 60 + 45, -1, -1},
        {"a whole day, narrow", 320, 5, 0, -1, -1},
        {"a whole day, wide", 1400, 5, 0, -1, -1},
        {"with a gap at noon", 700, 5, 6 * 60 + 35, 12 * 60, 13 * 60 + 20},
        {"no increment: steps of the points", 600, 5, 9 * 60 + 45, -1, -1, false},
    };
    // Whole days before the point and the time as a fraction behind it: 9:45 is minute 585, and
    // 585 / 1440 = 0.40625, so it stands at 46000.40625.
    const double day = 46000;  // days since 1899 (a date in 2025)
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChart chart;
        chart.UpdateLook([&](TChartLook& l) {
            l.Legend.Visible = false;
            l.BottomAxis.Increment = c.minutes ? 1.0 / 1440 : 0;
        });
        TChartSeries* series = chart.AddSeries(TSeriesKind::skLine, QStringLiteral("a"));
        for (int minute = c.firstMinute; minute < 24 * 60; minute += c.spacing) {
            // The hour is written without a leading zero and the minute with two digits: minute
            // 587 gives "9:47".
            const QString label = QStringLiteral("%1:%2").arg(minute / 60).arg(minute % 60, 2, 10, QLatin1Char('0'));
            if (minute < c.gapFrom || minute >= c.gapTo)
                series->AddXY(day + minute / 1440.0, 5 + minute % 7, label);
        }
        chart.resize(c.width, 300);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        const QRect plot = chart.PlotArea();
        QCoreApplication::processEvents();
        auto* axis = qobject_cast<QCategoryAxis*>(QtChartOf(chart)->axes(Qt::Horizontal).value(0));
        ASSERT_NE(axis, nullptr);
        std::vector<int> minutes;
        for (const QString& label : axis->categoriesLabels()) {
            // Turns the label's place back into a minute of the day. It is rounded, because a
            // fraction such as 587 / 1440 is not exact in a double.
            const int minute = int(std::lround((axis->endValue(label) - day) * 1440));
            // Cuts off a tail beginning with "<!--", which is not part of the time. Without such a
            // tail indexOf gives -1, and left(-1) returns the whole label.
            const QString text = label.left(label.indexOf(QLatin1String("<!--")));
            EXPECT_EQ(text, QStringLiteral("%1:%2").arg(minute / 60).arg(minute % 60, 2, 10, QLatin1Char('0')));
            minutes.push_back(minute);
        }
        // Three labels give at least two distances, so there is a step to find and another one to
        // compare it with.
        ASSERT_GE(minutes.size(), 3u);
        std::vector<int> steps;
        for (std::size_t i = 1; i < minutes.size(); ++i)
            steps.push_back(minutes[i] - minutes[i - 1]);
        // The smallest distance is the step, since a gap in the points can only make a distance
        // longer.
        const int step = *std::min_element(steps.begin(), steps.end());
        // Round steps of the clock, every label on a multiple of its step;
        // without the increment whole numbers of points.
        EXPECT_EQ(step % c.spacing, 0);
        // The step divides an hour or is made of whole hours: 15 and 120 pass, 25 fails both ways.
        if (c.minutes)
            EXPECT_TRUE(60 % step == 0 || step % 60 == 0) << step;
        for (std::size_t i = 0; i < minutes.size(); ++i) {
            if (c.minutes)
                EXPECT_EQ(minutes[i] % step, 0) << minutes[i];
            // True for the two labels on either side of the gap. In the cases without a gap it
            // stays false, as no minute is below -1.
            const bool acrossTheGap = i > 0 && minutes[i - 1] < c.gapFrom && minutes[i] >= c.gapTo;
            if (i > 0 && !acrossTheGap)
                EXPECT_EQ(steps[i - 1], step) << "after " << minutes[i - 1];
            // The distance over the gap may be several steps, but whole ones, so the labels behind
            // it keep to the same grid.
            if (acrossTheGap)
                EXPECT_EQ(steps[i - 1] % step, 0) << "after " << minutes[i - 1];
        }
        // Labels do not run into each other, nor stand much further apart
        // than they need.
        const QFontMetrics metrics(axis->labelsFont());
        // The axis counts in days, so its range times 1440 is the number of minutes spread over
        // the plot's width.
        const double pixelsPerMinute = plot.width() / ((axis->max() - axis->min()) * 1440);
        const double apart = step * pixelsPerMinute;
        EXPECT_GE(apart, metrics.horizontalAdvance(QStringLiteral("23:55")));
        // The counts are bounded from both sides by the width of "23:55". On a plot of 600 pixels
        // with labels 30 wide at most 21 may stand, and at least 600 / 180, cut to 3.
        EXPECT_LE(minutes.size() * 1.0, plot.width() / double(metrics.horizontalAdvance(QStringLiteral("23:55"))) + 1);
        EXPECT_GE(minutes.size(), std::size_t(plot.width() / (6.0 * metrics.horizontalAdvance(QStringLiteral("23:55")))));
    }
}

} // namespace
