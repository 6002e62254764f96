// Colour arithmetic, gradients, arcs and styled polygons.
#include "ui/ColorUtils.h"
#include "ui/Gradients.h"
#include "ui/PolyDraw.h"
#include "ui/TextFormat.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <numbers>

namespace {

// A known palette for the system colours, restored afterwards.
class ColorTest : public ::testing::Test {
protected:
    // The fixed palette goes in before InitColorUtils runs, because the tests expect the colour
    // module to reflect the palette that was current at that call. Tests that change the palette
    // themselves have to call InitColorUtils again.
    void SetUp() override
    {
        saved_ = QApplication::palette();
        QPalette palette = saved_;
        palette.setColor(QPalette::Button, QColor(212, 208, 200));
        palette.setColor(QPalette::ButtonText, QColor(0, 0, 0));
        palette.setColor(QPalette::Base, QColor(255, 255, 250));
        palette.setColor(QPalette::Dark, QColor(128, 128, 128));
        QApplication::setPalette(palette);
        InitColorUtils(32);
    }
    // Palette and colour depth are both process-wide. The reduced-display test leaves the depth at
    // 16 and the palette test leaves dark colours, so both are put back here for the tests that
    // follow.
    void TearDown() override
    {
        QApplication::setPalette(saved_);
        InitColorUtils(32);
    }
    QPalette saved_;
};

// Comparing the textual form makes a failed expectation print a colour name or a $ value instead
// of a bare decimal number.
QString Hex(TColor c) { return ColorToString(c); }

// The system colours in the table resolve through the palette from SetUp: clBtnFace is (212, 208,
// 200) and clBtnShadow is the Dark entry, 128 grey. Changing that palette means recomputing the
// expected values.
TEST_F(ColorTest, ArithmeticTable)
{
    struct Case {
        const char* what;
        TColor result;
        TColor expected;
    };
    const TColor face = RGB(212, 208, 200);
    // Worked values: in BlendColors the percentage is the share of the first colour, so black and
    // white at 15 give 0.85 * 255 = 216.75, rounded to 217. The grey of (100, 200, 50) is 0.2 *
    // 100 + 0.5 * 200 + 0.3 * 50 = 135. RGBFromReals turns -4 into 0, 300.2 into 255 and 127.5
    // into 128, the even neighbour.
    const Case cases[] = {
        {"Lighten(clBtnFace, 100) is white", LightenColor(clBtnFace, 100), clWhite},
        {"Lighten(clBtnFace, 0) is the face resolved", LightenColor(clBtnFace, 0), face},
        {"Lighten beyond 100 is white", LightenColor(face, 150), clWhite},
        {"Darken(x, 100) is black", DarkenColor(RGB(200, 100, 50), 100), clBlack},
        {"Darken by 50", DarkenColor(RGB(200, 100, 50), 50), RGB(100, 50, 25)},
        {"Mix rounds half to even (0.5 -> 0)", MixColors(RGB(10, 10, 10), RGB(11, 11, 11), 50), RGB(10, 10, 10)},
        {"Mix rounds half to even (1.5 -> 2)", MixColors(RGB(10, 10, 10), RGB(13, 13, 13), 50), RGB(12, 12, 12)},
        {"Mix towards a system colour", MixColors(clBlack, clBtnShadow, 50), RGB(64, 64, 64)},
        {"Blend black and white at 15", BlendColors(clBlack, clWhite, 15), RGB(217, 217, 217)},
        {"Blend red and blue at 50", BlendColors(clRed, clBlue, 50), RGB(128, 0, 128)},
        {"Blend resolves system colours", BlendColors(clBtnFace, clBtnFace, 30), face},
        {"Grey value weights 20/50/30", GreyValue(RGB(100, 200, 50)), RGB(135, 135, 135)},
        {"Grey value of a system colour", GreyValue(clBtnShadow), RGB(128, 128, 128)},
        {"RGBFromReals clamps", RGBFromReals(-4, 300.2, 127.5), RGB(0, 255, 128)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(c.result), Hex(c.expected)) << c.what;
}

// The threshold itself counts as light: 96 passes and 95 does not. IsLighter is strict, so two
// equal colours are not lighter than each other; a change to "at least as light" would break the
// last line.
TEST_F(ColorTest, LightTestBoundary)
{
    EXPECT_TRUE(IsLightColor(RGB(96, 96, 96)));
    EXPECT_FALSE(IsLightColor(RGB(95, 95, 95)));
    EXPECT_TRUE(IsLighter(RGB(0, 200, 0), RGB(200, 0, 0)));  // green weighs more than red
    EXPECT_FALSE(IsLighter(RGB(10, 10, 10), RGB(10, 10, 10)));
}

TEST_F(ColorTest, ReducedColourDisplayMovesInStepsOfTwoPercent)
{
    // On 8 bits the percentage is first reduced to (percent div 50) * 2. So 45 has no effect, 70
    // becomes 2 % and 100 becomes 4 %, which adds 155 * 0.04 = 6.2 to a grey of 100.
    InitColorUtils(8);
    EXPECT_FALSE(HighColorDisplay);
    EXPECT_FALSE(TrueColorDisplay);
    const TColor grey = RGB(100, 100, 100);
    EXPECT_EQ(Hex(LightenColor(grey, 45)), Hex(grey));               // 45 div 50 = 0
    EXPECT_EQ(Hex(LightenColor(grey, 70)), Hex(RGB(103, 103, 103)));  // 2 %: 100 + round(3.1)
    EXPECT_EQ(Hex(LightenColor(grey, 100)), Hex(RGB(106, 106, 106)));  // even 100 becomes 4 %

    // With 16 bits the full percentage applies again although TrueColorDisplay is still false: 100
    // + 155 * 0.45 = 169.75, rounded to 170.
    InitColorUtils(16);
    EXPECT_TRUE(HighColorDisplay);
    EXPECT_FALSE(TrueColorDisplay);
    EXPECT_EQ(Hex(LightenColor(grey, 45)), Hex(RGB(170, 170, 170)));
}

// Ties go to the even neighbour, so 2.5 goes down and 3.5 goes up. Out-of-range input has to
// saturate and not wrap, even for a value as large as 1e9 that is far beyond a byte.
TEST_F(ColorTest, ClampByteRoundsHalfToEven)
{
    EXPECT_EQ(ClampByte(2.5), 2);
    EXPECT_EQ(ClampByte(3.5), 4);
    EXPECT_EQ(ClampByte(-0.7), 0);
    EXPECT_EQ(ClampByte(255.4), 255);
    EXPECT_EQ(ClampByte(1e9), 255);
}

TEST_F(ColorTest, SystemColoursFollowThePalette)
{
    EXPECT_EQ(Hex(ColorToRGB(clBtnFace)), Hex(RGB(212, 208, 200)));
    EXPECT_EQ(Hex(ColorToRGB(clWindow)), Hex(RGB(255, 255, 250)));
    // A plain RGB value passes through ColorToRGB unchanged; only system colours are looked up in
    // the palette.
    EXPECT_EQ(Hex(ColorToRGB(RGB(1, 2, 3))), Hex(RGB(1, 2, 3)));
    EXPECT_EQ(ColorToQColor(RGB(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
    // TColor keeps red in the lowest byte, so red 0x12, green 0x34 and blue 0x56 read as 0x563412.
    // Qt's QRgb has red and blue the other way round, hence the conversion functions.
    EXPECT_EQ(QColorToColor(QColor(0x12, 0x34, 0x56)), TColor(0x563412));

    // The new palette must be set before InitColorUtils is called, since DarkSystemColors is
    // checked only after that call has looked at the dark button colours.
    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Button, QColor(20, 20, 20));
    dark.setColor(QPalette::ButtonText, QColor(255, 255, 255));
    QApplication::setPalette(dark);
    EXPECT_TRUE(InitColorUtils(32));
    EXPECT_TRUE(DarkSystemColors);
}

TEST_F(ColorTest, ColourNamesRoundTrip)
{
    // The inputs cover a name, a name in other case, a $ hexadecimal value, a decimal value and
    // clNone. "255" is red because 0x000000FF fills only the lowest byte.
    const struct {
        const char* text;
        TColor color;
    } cases[] = {{"clBtnFace", clBtnFace}, {"clred", clRed}, {"$0080FFFF", 0x0080FFFF}, {"255", clRed},
                 {"clNone", clNone}};
    for (const auto& c : cases) {
        TColor color = 0;
        ASSERT_TRUE(StringToColor(QString::fromLatin1(c.text), color)) << c.text;
        EXPECT_EQ(color, c.color) << c.text;
        TColor back = 0;
        // The text written by ColorToString has to be readable by StringToColor, whichever
        // notation the colour came in with.
        ASSERT_TRUE(StringToColor(ColorToString(color), back));
        EXPECT_EQ(back, color);
    }
    // A failed parse returns false and leaves the output argument alone, so a caller can preset a
    // default. The second input has eleven hex digits, more than the eight that ColorToString
    // writes.
    TColor untouched = clRed;
    EXPECT_FALSE(StringToColor(QStringLiteral("clNotAColour"), untouched));
    EXPECT_FALSE(StringToColor(QStringLiteral("$12345678901"), untouched));
    EXPECT_EQ(untouched, clRed);
    EXPECT_EQ(ColorToString(clBtnFace), QStringLiteral("clBtnFace"));
    EXPECT_EQ(ColorToString(0x00C0FFEE), QStringLiteral("$00C0FFEE"));
}

// A new QImage has undefined contents, so it is filled at once. The white default also lets a test
// recognise pixels that nothing has drawn on.
QImage Canvas(int w, int h, QColor fill = Qt::white)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

TEST(Gradients, CanvasLinesStepByMulDiv)
{
    QImage image = Canvas(3, 4);
    {
        // The painter lives in its own block so that it has ended before the pixels are read and
        // before the image goes away.
        QPainter p(&image);
        GradientFillCanvas(p, QRect(0, 0, 3, 4), clBlack, gkTopToBottom, clWhite);
    }
    // Line i of 4: 0 + MulDiv(i, 255, 4), rounded half away from zero.
    const int expected[] = {0, 64, 128, 191};
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(qRed(image.pixel(1, y)), expected[y]) << "line " << y;

    QImage reversed = Canvas(4, 2);
    {
        QPainter p(&reversed);
        GradientFillCanvas(p, QRect(0, 0, 4, 2), clBlack, gkRightToLeft, clWhite);
    }
    // Running from right to left the steps count from 1 to 4: the rightmost column gets MulDiv(1,
    // 255, 4) = 64 and the leftmost MulDiv(4, 255, 4) = 255. Here the end colour appears and the
    // pure start colour does not.
    EXPECT_EQ(qRed(reversed.pixel(0, 1)), 255);
    EXPECT_EQ(qRed(reversed.pixel(3, 1)), 64);
}

TEST(Gradients, HeightOneFillsTheStartColourAndOddKindsDrawNothing)
{
    // Each of the three rows carries one case: row 1 the gradient of height one, row 0 the kind
    // that is not drawn, row 2 the rectangle without width. A row that stays white proves that its
    // call drew nothing.
    QImage image = Canvas(5, 3);
    {
        QPainter p(&image);
        GradientFillCanvas(p, QRect(0, 1, 5, 1), clRed, gkTopToBottom, clBlue);
        GradientFillCanvas(p, QRect(0, 0, 5, 1), clRed, gkVerticalMirror, clBlue);  // canvas knows 0..3
        GradientFillCanvas(p, QRect(0, 2, 0, 1), clRed, gkTopToBottom, clBlue);      // empty
    }
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(image.pixel(x, 1), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(x, 0), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(x, 2), qRgb(255, 255, 255));
    }
}

// With four rows the middle is row 2, so the colour climbs 100 per row to the full 200 there and
// then falls back by the same step. The start colour is not repeated in the last row.
TEST(Gradients, BitmapMirrorKindsRunToTheMiddleAndBack)
{
    QImage image = Canvas(2, 4);
    {
        QPainter p(&image);
        FillGradientRect32(p, QRect(0, 0, 2, 4), qRgb(0, 0, 0), gkVerticalMirror, qRgb(200, 0, 0));
    }
    const int expected[] = {0, 100, 200, 100};
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(qRed(image.pixel(0, y)), expected[y]) << "row " << y;

    // Kind 6 is not a known direction. Both colours are opaque black, so any drawing at all would
    // show on the white canvas.
    QImage none = Canvas(2, 2);
    {
        QPainter p(&none);
        FillGradientRect32(p, QRect(0, 0, 2, 2), qRgb(0, 0, 0), 6, qRgb(0, 0, 0));
    }
    EXPECT_EQ(none.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(Gradients, TranslucentColoursBlendOpaqueOnesReplace)
{
    QImage image = Canvas(2, 2);
    {
        QPainter p(&image);
        FillGradientRect32(p, QRect(0, 0, 2, 1), qRgba(0, 0, 0, 128), gkLeftToRight, qRgba(0, 0, 0, 128));
        FillGradientRect32(p, QRect(0, 1, 2, 1), qRgba(0, 0, 255, 255), gkLeftToRight, qRgba(0, 0, 255, 255));
    }
    // Alpha 128 leaves 255 - 128 = 127 of the white. The tolerance allows for rounding during
    // blending, while the canvas itself has to stay fully opaque.
    EXPECT_NEAR(qRed(image.pixel(0, 0)), 127, 2);  // half black over white
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 255));
}

TEST(Gradients, MulDivRoundsHalfAwayFromZero)
{
    EXPECT_EQ(MulDiv(1, 255, 2), 128);
    EXPECT_EQ(MulDiv(1, -255, 2), -128);
    EXPECT_EQ(MulDiv(3, 1, 4), 1);
    // A zero divisor yields -1 instead of a division error, so a caller cannot tell it from a true
    // result of -1.
    EXPECT_EQ(MulDiv(5, 7, 0), -1);
}

// A list for n segments holds one start point and three points per segment, 1 + 3n: 4, 7 and 13
// for one, two and four. Spans of pi or more are halved until they are shorter, so a full circle
// becomes two halves and then four quarters.
TEST(Arcs, SpansOfPiAreHalved)
{
    const struct {
        double from;
        double to;
        qsizetype points;
    } cases[] = {
        {0, std::numbers::pi / 2, 4},       // one segment
        {0, std::numbers::pi, 7},           // exactly 180 degrees: two segments
        {0, 2 * std::numbers::pi, 13},      // a full circle: four
        {0, 0, 0},                          // nothing
        {1.0, 1.0 + 1e-9, 0},               // shorter than a thousandth of a pixel
    };
    for (const auto& c : cases) {
        QList<QPointF> points;
        // The end angle is passed before the start angle. Swapping the two would reverse the
        // direction of the arc.
        ArcToBeziers(points, QPointF(50, 50), 10, 10, c.to, c.from);
        EXPECT_EQ(points.size(), c.points) << c.from << ".." << c.to;
    }
}

TEST(Arcs, QuarterArcTurnsAnticlockwiseOnScreen)
{
    QList<QPointF> points;
    ArcToBeziers(points, QPointF(50, 50), 10, 20, std::numbers::pi / 2, 0);
    ASSERT_EQ(points.size(), 4);
    // This is the usual control point distance for a quarter circle, about 0.5523 of the radius.
    // With radii 10 and 20 the control points land near (60, 38.95) and (55.52, 30).
    const double k = 4.0 / 3.0 * std::tan(std::numbers::pi / 8);
    EXPECT_NEAR(points[0].x(), 60, 1e-9);
    EXPECT_NEAR(points[0].y(), 50, 1e-9);
    EXPECT_NEAR(points[1].x(), 60, 1e-9);
    EXPECT_NEAR(points[1].y(), 50 - 20 * k, 1e-9);
    EXPECT_NEAR(points[2].x(), 50 + 10 * k, 1e-9);
    EXPECT_NEAR(points[2].y(), 30, 1e-9);
    EXPECT_NEAR(points[3].x(), 50, 1e-9);
    EXPECT_NEAR(points[3].y(), 30, 1e-9);  // up on screen

    // A second arc continues the list without a new start point.
    ArcToBeziers(points, QPointF(50, 50), 10, 20, std::numbers::pi, std::numbers::pi / 2);
    EXPECT_EQ(points.size(), 7);
}

TEST(Arcs, DrawnArcCoversItsPath)
{
    QImage image = Canvas(40, 40);
    {
        QPainter p(&image);
        DrawArc32(p, QPointF(20, 20), 15, 0, Qt::black, std::numbers::pi, 0);  // upper half
    }
    // The top of the circle is at y = 20 - 15 = 5, on the border between pixel rows 4 and 5. Which
    // of them comes out darker depends on rasterising, so the darker one is tested.
    EXPECT_LT(std::min(qRed(image.pixel(20, 4)), qRed(image.pixel(20, 5))), 128);  // top of the circle
    EXPECT_EQ(image.pixel(20, 35), qRgb(255, 255, 255));  // the lower half stays empty
}

TEST(PolyDraw, LineFlagsChooseFillOrOutline)
{
    // The expected fill depends on plFilled alone; the antialiasing and subpixel flags must not
    // switch it on or off. The value 15 sets the four lowest bits together.
    const struct {
        int flags;
        bool filled;
    } cases[] = {{0, false}, {plAntialiased, false}, {plAntialiased | plSubPixel, false}, {plFilled, true},
                 {plAntialiased | plFilled, true}, {plAntialiased | plSubPixel | plFilled, true}, {15, true}};
    const QPolygonF square({QPointF(5, 5), QPointF(35, 5), QPointF(35, 35), QPointF(5, 35)});
    for (const auto& c : cases) {
        QImage image = Canvas(40, 40);
        {
            QPainter p(&image);
            DrawPolyStyled(p, square, Qt::black, true, Qt::OddEvenFill, c.flags);
        }
        EXPECT_EQ(image.pixel(20, 20) == qRgb(0, 0, 0), c.filled) << "flags " << c.flags;
        // The left edge at x = 5 runs between columns 4 and 5. The limit of 200 accepts an outline
        // that is spread over both by antialiasing, but not a missing one.
        EXPECT_LT(std::min(qRed(image.pixel(4, 20)), qRed(image.pixel(5, 20))), 200) << "edge, flags " << c.flags;
    }
}

TEST(TextFormat, AlignmentTrimmingAndPathEllipsis)
{
    TStringFormat format;
    // The arguments are horizontal alignment, trimming, vertical alignment and word wrap.
    // Horizontally 1 is right and 2 is centre; vertically 1 is centre and 2 is bottom.
    SetGdipStringFormat(&format, 1, 2, 1, false);
    EXPECT_EQ(format.alignment, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(format.trimming, 2);
    EXPECT_FALSE(format.wordWrap);
    SetGdipStringFormat(&format, 2, 9, 2, true);
    EXPECT_EQ(format.alignment, Qt::AlignHCenter | Qt::AlignBottom);
    // The trimming value 9 is out of range and falls back to 0 rather than being stored.
    EXPECT_EQ(format.trimming, 0);
    SetGdipStringFormat(nullptr, 0, 0, 0, true);  // nothing happens

    EXPECT_EQ(ColorToGdipArgb(clRed), qRgba(255, 0, 0, 255));
    // The input adds up to 79. Only the four lowest bits survive, so 64 is dropped and 15 remains.
    EXPECT_EQ(NormalizeTextFlags(1 | 2 | 4 | 8 | 64), 15);

    const QFontMetrics metrics(QApplication::font());
    const QString path = QStringLiteral("SYS:\\SYSTEM\\CONFIGURATION\\BACKUP\\AUTOEXEC.NCF");
    // The available width is measured from a shortened path in the same font, so the test does not
    // depend on the font installed. The full path is wider and must lose its middle, while the
    // file name has to remain whole.
    const int width = metrics.horizontalAdvance(QStringLiteral("SYS:\\SYS...\\AUTOEXEC.NCF"));
    const QString shown = PathEllipsisText(metrics, path, width);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\\AUTOEXEC.NCF"))) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(QChar(0x2026)) || shown.contains(QStringLiteral("..."))) << qPrintable(shown);
    EXPECT_LE(metrics.horizontalAdvance(shown), width);
    EXPECT_EQ(PathEllipsisText(metrics, QStringLiteral("short"), 1000), QStringLiteral("short"));
}

} // namespace
