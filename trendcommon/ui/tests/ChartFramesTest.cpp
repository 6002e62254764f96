// The rotated chart frame, the gradient backdrop, the hover chart and the
// dotted link label.
#include "TestOutput.h"
#include "trendcommon/ui/Backdrop.h"
#include "trendcommon/ui/DottedLinkLabel.h"
#include "trendcommon/ui/ExChart.h"
#include "trendcommon/ui/RotatedChartFrame.h"
#include "ui/Chart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

TEST(RotatedChartFrame, TurnsTheChartClockwise)
{
    TRotatedChartFrame frame;
    frame.Chart()->SetTitleLines({QStringLiteral("Turned title")});
    TChartSeries* series = frame.Chart()->AddSeries(TSeriesKind::skBar, QStringLiteral("values"));
    for (double v : {3.0, 5.0, 2.0, 7.0})
        series->Add(v);
    // Turned before the resize on purpose: the resize is what gives the chart its swapped size, so
    // 300 by 500 for the frame becomes 500 by 300 for the chart.
    frame.SetRotated(true);
    frame.resize(300, 500);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_FALSE(frame.Chart()->isVisible());
    EXPECT_EQ(frame.Chart()->size(), QSize(500, 300)) << "the chart at the turned size";

    // The chart's own picture at its size, and the frame's turned one:
    // the chart's pixel (x, y) is the picture's (299 - y, x).
    QImage upright(frame.Chart()->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it needs a ground before the chart is rendered onto
    // it.
    upright.fill(Qt::white);
    // Rendering works on a hidden widget, which is needed here because the turned chart is not
    // visible.
    frame.Chart()->render(&upright, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    const QImage turned = frame.RotatedImage();
    ASSERT_EQ(turned.size(), QSize(300, 500));
    // Samples every third pixel both ways, 167 by 100 points. The chart's top left (0, 0) must
    // equal the picture's top right (299, 0), and (498, 297) must equal (2, 498). Counting first
    // gives one failure instead of up to 16700.
    int differences = 0;
    for (int y = 0; y < upright.height(); y += 3)
        for (int x = 0; x < upright.width(); x += 3)
            differences += upright.pixel(x, y) != turned.pixel(299 - y, x);
    EXPECT_EQ(differences, 0);
    // The title runs along the right edge: the chart's top rows hold dark
    // text pixels, which land in the picture's rightmost columns.
    auto darkPixels = [](const QImage& image, const QRect& area) {
        // QRect's right and bottom are the last column and row inside the rectangle, hence the <=
        // in both loops: QRect(270, 0, 30, 500) covers the columns 270 to 299.
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += qGray(image.pixel(x, y)) < 100;
        return count;
    };
    EXPECT_GT(darkPixels(upright, QRect(0, 0, 500, 30)), 0);
    // The chart's rows 0 to 29 land in the columns 299 down to 270, so both areas hold the same
    // pixels and the counts must agree exactly. The check for more than zero above keeps two blank
    // areas from passing.
    EXPECT_EQ(darkPixels(turned, QRect(270, 0, 30, 500)), darkPixels(upright, QRect(0, 0, 500, 30)));
    EXPECT_TRUE(SaveTestPicture(frame.grab().toImage(), QStringLiteral("rotated-chart.png")));

    // Turning back shows the chart fitted to the frame again.
    frame.SetRotated(false);
    EXPECT_TRUE(frame.Chart()->isVisible());
    EXPECT_EQ(frame.Chart()->geometry(), frame.rect());
    // The paint box's type is private to the frame, so it is found by its object name; renaming
    // the object breaks this lookup.
    auto* paintBox = frame.findChild<QWidget*>(QStringLiteral("ChartPaintBox"));
    ASSERT_NE(paintBox, nullptr);
    EXPECT_FALSE(paintBox->isVisible());
}

TEST(RotatedChartFrame, TurningWithoutAResizeKeepsTheChartsBounds)
{
    TRotatedChartFrame frame;
    frame.resize(400, 200);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.Chart()->size(), QSize(400, 200));
    // Turning alone moves no bounds. The chart keeps 400 by 200 until the next resize, which then
    // swaps the frame's 210 by 410 into 410 by 210.
    frame.SetRotated(true);
    EXPECT_EQ(frame.Chart()->size(), QSize(400, 200));
    frame.resize(210, 410);
    EXPECT_EQ(frame.Chart()->size(), QSize(410, 210));
}

// A TColor has red in its lowest byte and a QRgb has blue there, so the channels are taken apart
// and put together again: 0x000000FF becomes 0xFFFF0000, an opaque red.
QRgb Rgb(TColor color) { return qRgb(GetRValue(color), GetGValue(color), GetBValue(color)); }

// 256 bands rarely divide the length evenly: the band that reaches an edge
// or the middle may be one or two steps short of the colour.
::testing::AssertionResult Near(QRgb actual, TColor expected)
{
    // Each channel may be off by up to 4, so 251 passes for 255 and 250 does not. Alpha is not
    // compared. The failure text gives both colours in Qt's #rrggbb form.
    const QRgb want = Rgb(expected);
    if (std::abs(qRed(actual) - qRed(want)) <= 4 && std::abs(qGreen(actual) - qGreen(want)) <= 4
        && std::abs(qBlue(actual) - qBlue(want)) <= 4)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << QColor(actual).name().toStdString() << " is not near "
                                         << QColor(want).name().toStdString();
}

TEST(Backdrop, DirectionsPutTheirColoursAtTheEdges)
{
    const TColor start = 0x000000FF;  // red
    const TColor end = 0x00FF0000;    // blue
    // A middle of -1 means that the middle is not checked, as the four one-way gradients have a
    // blend there. The bdHorz pair changes colour from top to bottom and the bdVert pair from left
    // to right. The two In directions differ: bdHorzIn has the start colour in the middle,
    // bdVertIn the end colour.
    const struct {
        TDirection direction;
        QPoint first, middle, last;  // along the axis
        TColor atFirst, atMiddle, atLast;
    } cases[] = {
        {bdUp, {5, 0}, {5, 50}, {5, 99}, start, -1, end},
        {bdDown, {5, 0}, {5, 50}, {5, 99}, end, -1, start},
        {bdLeft, {0, 5}, {50, 5}, {99, 5}, start, -1, end},
        {bdRight, {0, 5}, {50, 5}, {99, 5}, end, -1, start},
        {bdHorzIn, {5, 0}, {5, 50}, {5, 99}, end, start, end},
        {bdHorzOut, {5, 0}, {5, 50}, {5, 99}, start, end, start},
        {bdVertIn, {0, 5}, {50, 5}, {99, 5}, start, end, start},
        {bdVertOut, {0, 5}, {50, 5}, {99, 5}, end, start, end},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.direction));
        QImage image(100, 100, QImage::Format_RGB32);
        // Green is neither the start nor the end colour, so an edge pixel left unpainted fails the
        // comparison.
        image.fill(Qt::green);
        QPainter painter(&image);
        PaintBackdrop(painter, image.rect(), c.direction, start, end);
        painter.end();
        EXPECT_TRUE(Near(image.pixel(c.first), c.atFirst));
        EXPECT_TRUE(Near(image.pixel(c.last), c.atLast));
        if (c.atMiddle != -1) {
            EXPECT_TRUE(Near(image.pixel(c.middle), c.atMiddle));
        }
        // Bands run across the whole other extent.
        const bool vertical = c.first.x() == c.last.x();
        // Compares a point far from the axis with the one on it: for bdUp the axis runs at x = 5,
        // so (93, 50) must equal (5, 50).
        const QPoint across = vertical ? QPoint(93, c.middle.y()) : QPoint(c.middle.x(), 93);
        EXPECT_EQ(image.pixel(across), image.pixel(c.middle));
    }
}

TEST(Backdrop, BottomBarAndThinLine)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The form is the parent of both backdrops and deletes them when it goes out of scope.
    auto* bar = new TBackdrop(&form);
    bar->setFixedHeight(35);
    bar->SetDirection(bdDown);
    bar->SetStartColor(0x4E4E4E);
    bar->SetEndColor(0x757575);
    auto* line = new TBackdrop(&form);
    line->setFixedHeight(3);
    line->SetDirection(bdVertIn);
    // With equal start and end colours the gradient is one solid colour whatever its direction.
    // The low byte FF is red, so the pixels are expected as qRgb(0xFF, 0xAA, 0x0D).
    line->SetStartColor(0x0DAAFF);
    line->SetEndColor(0x0DAAFF);
    layout->addWidget(bar);
    layout->addWidget(line);
    form.resize(200, 38);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    const QImage barImage = bar->grab().toImage();
    // bdDown has the end colour at the top, so row 0 is the lighter 0x75 and row 34 the darker
    // 0x4E. Unlike the test of the directions, this one allows no tolerance at the edges.
    EXPECT_EQ(barImage.pixel(10, 0), qRgb(0x75, 0x75, 0x75));
    EXPECT_EQ(barImage.pixel(10, 34), qRgb(0x4E, 0x4E, 0x4E));
    // Row by row the bands darken from the top down, in the grey of equal
    // channels.
    for (int y = 1; y < 35; ++y) {
        EXPECT_LE(qRed(barImage.pixel(10, y)), qRed(barImage.pixel(10, y - 1))) << y;
        EXPECT_EQ(qRed(barImage.pixel(10, y)), qBlue(barImage.pixel(10, y))) << y;
    }
    const QImage lineImage = line->grab().toImage();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 200; x += 7)
            ASSERT_EQ(lineImage.pixel(x, y), qRgb(0xFF, 0xAA, 0x0D)) << x << "," << y;

    // A paint handler replaces the gradient.
    int painted = 0;
    bar->SetOnPaint([&](TBackdrop* sender, QPainter& painter) {
        ++painted;
        EXPECT_EQ(sender, bar);
        painter.fillRect(sender->rect(), Qt::white);
    });
    const QImage handled = bar->grab().toImage();
    // At least one call, not exactly one: the grab paints the bar, and the window system may ask
    // for further paints.
    EXPECT_GE(painted, 1);
    EXPECT_EQ(handled.pixel(10, 0), qRgb(255, 255, 255));
    EXPECT_EQ(handled.pixel(10, 34), qRgb(255, 255, 255));

    TBackdrop copy;
    // The copy is never shown, as only its getters are read; they must give the line's values and
    // not those of a new backdrop.
    copy.Assign(*line);
    EXPECT_EQ(copy.Direction(), bdVertIn);
    EXPECT_EQ(copy.StartColor(), 0x0DAAFF);
    EXPECT_EQ(copy.EndColor(), 0x0DAAFF);
}

// Replaces the AppActive check with a plain flag, so a test can act as if another program were
// active without moving the real window focus.
class TTestChart : public TExChart {
public:
    bool active = true;

protected:
    bool AppActive() const override { return active; }
};

TEST(ExChart, EnterAndLeaveFireOncePerVisit)
{
    TTestChart chart;
    chart.resize(200, 150);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    QApplication::processEvents();
    // Whatever the platform sent as the window appeared.
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&chart, &event);
    }
    // If the chart still counted the mouse as inside, the first enter below would be a repeat and
    // fire nothing. The spies are created after this point, so signals from the window's
    // appearance are not counted.
    ASSERT_FALSE(chart.MouseInside());
    QSignalSpy entered(&chart, &TExChart::MouseEnter);
    QSignalSpy left(&chart, &TExChart::MouseLeave);
    auto enter = [&] {
        // The event is sent straight to the chart, so the result does not hang on where the real
        // pointer is.
        QEnterEvent event(QPointF(10, 10), QPointF(10, 10), chart.mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(&chart, &event);
    };
    auto leave = [&] {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&chart, &event);
    };

    // Another program is active: nothing.
    chart.active = false;
    enter();
    EXPECT_EQ(entered.count(), 0);
    EXPECT_FALSE(chart.MouseInside());

    chart.active = true;
    enter();
    enter();
    EXPECT_EQ(entered.count(), 1) << "twice without leaving fires once";
    EXPECT_TRUE(chart.MouseInside());

    // A drag started on the chart: leaving does not count.
    QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(20, 20));
    leave();
    EXPECT_EQ(left.count(), 0);
    EXPECT_TRUE(chart.MouseInside());
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(20, 20));
    leave();
    EXPECT_EQ(left.count(), 1);
    EXPECT_FALSE(chart.MouseInside());
    // A leave with no enter before it is ignored, so the count stays at 1.
    leave();
    EXPECT_EQ(left.count(), 1);

    // The mouse counts as outside by now and the program as active, so a count still at 1 comes
    // from the disabled state and not from the rule of one signal per visit.
    chart.setEnabled(false);
    enter();
    EXPECT_EQ(entered.count(), 1) << "a disabled chart ignores the mouse";
}

TEST(DottedLinkLabel, DotsUnderTheText)
{
    QWidget form;
    // Black text on a white ground makes the threshold of 128 in lastRow a clear choice between
    // dot and ground.
    QPalette white = form.palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    form.setPalette(white);
    form.setAutoFillBackground(true);
    auto* dotted = new TDottedLinkLabel(QStringLiteral("Tahoma, 8 pt"), &form);
    auto* plain = new TDottedLinkLabel(QStringLiteral("Tahoma, 8 pt"), &form);
    plain->SetDottedUnderline(false);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(dotted);
    layout->addWidget(plain);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // Both labels are two pixels taller than a plain TExLabel, so switching the dots off does not
    // change the height that a layout reserves.
    TExLabel reference(QStringLiteral("Tahoma, 8 pt"));
    EXPECT_EQ(dotted->sizeHint().height(), reference.sizeHint().height() + 2);
    EXPECT_EQ(plain->sizeHint().height(), reference.sizeHint().height() + 2);

    auto lastRow = [](QWidget* label) {
        const QImage image = label->grab().toImage();
        QString row;
        const int textWidth = QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("Tahoma, 8 pt"));
        // Reads the bottom row up to 12 pixels and no further than the text. The expected strings
        // have 12 characters, so a text narrower than that would fail; the dots sit on the even
        // columns, from 0.
        for (int x = 0; x < std::min(textWidth, 12); ++x)
            row += qGray(image.pixel(x, image.height() - 1)) < 128 ? QLatin1Char('x') : QLatin1Char('.');
        return row;
    };
    EXPECT_EQ(lastRow(dotted), QStringLiteral("x.x.x.x.x.x."));
    EXPECT_EQ(lastRow(plain), QStringLiteral("............"));
}

} // namespace
