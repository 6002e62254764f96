// The zoom steps and the texts the zoom box and the page box read.
#include "reporter/view/ZoomSteps.h"

#include <gtest/gtest.h>

namespace {

TEST(ZoomSteps, StepsAndCuts)
{
    // Stepping in multiplies by 1.2, stepping out by 0.8333, and results above 1 are cut to two
    // decimals, not rounded: 1.44 gives 1.728, so 1.72. Smaller results keep their digits: 0.5 out
    // is 0.41665. The steps do not apply the upper limit, as 4.0 in gives 4.8; ClampZoom does that
    // separately.
    const struct {
        double from;
        bool in;
        double expected;
    } cases[] = {
        {1.0, true, 1.2},  {1.2, true, 1.44},  {1.44, true, 1.72}, {0.5, true, 0.6},
        {1.0, false, 0.8333}, {1.3, false, 1.08}, {0.5, false, 0.41665}, {4.0, true, 4.8},
    };
    for (const auto& c : cases) {
        const double result = c.in ? ZoomInFactor(c.from) : ZoomOutFactor(c.from);
        EXPECT_DOUBLE_EQ(result, c.expected) << c.from << (c.in ? " in" : " out");
    }
    EXPECT_EQ(ZoomText(ZoomInFactor(1.0)), QStringLiteral("120%"));
    EXPECT_EQ(ZoomText(ZoomOutFactor(1.0)), QStringLiteral("83.33%"));
    EXPECT_EQ(ZoomText(0.0833), QStringLiteral("8.33%"));
    EXPECT_EQ(ZoomText(2.5), QStringLiteral("250%"));
    EXPECT_DOUBLE_EQ(CutZoom(1.2345), 1.23);
    EXPECT_DOUBLE_EQ(CutZoom(0.12345), 0.12345);
    EXPECT_DOUBLE_EQ(ClampZoom(10), 4.0);
    EXPECT_DOUBLE_EQ(ClampZoom(0.01), 0.0833);
}

TEST(ZoomSteps, TypedZoomAndPages)
{
    // The percent sign is optional. Parsing and accepting are separate: "450" reads as 4.5 and is
    // then refused for exceeding 4.0, while text that is no number reads as 0, which is below the
    // lower limit of 0.0833.
    const struct {
        const char* text;
        double zoom;
        bool accepted;
    } zooms[] = {
        {"75%", 0.75, true}, {"75", 0.75, true}, {"8.33%", 0.0833, true}, {"400%", 4.0, true},
        {"5", 0.05, false},  {"450", 4.5, false}, {"abc", 0, false},     {"", 0, false},
    };
    for (const auto& z : zooms) {
        EXPECT_NEAR(ZoomOfText(QLatin1String(z.text)), z.zoom, 1e-12) << z.text;
        EXPECT_EQ(ZoomAccepted(ZoomOfText(QLatin1String(z.text))), z.accepted) << z.text;
    }
    EXPECT_EQ(MagnificationMessage(),
              QStringLiteral("The value of magnification must be \"Fit Width\", \"Fit Page\"\n"
                             "or a value between 8.33% and 400%"));

    const struct {
        const char* text;
        // 0 means no such page. With 20 pages, "21" and "2.5" both give 0, while blanks around a
        // number are ignored.
        int page;
    } pages[] = {{"1", 1}, {"20", 20}, {" 7 ", 7}, {"0", 0}, {"21", 0}, {"x", 0}, {"-1", 0}, {"2.5", 0}, {"", 0}};
    for (const auto& p : pages)
        EXPECT_EQ(PageOfText(QLatin1String(p.text), 20), p.page) << p.text;
    EXPECT_EQ(NoPageMessage(QStringLiteral("21")), QStringLiteral("There is no page 21 in this report."));
    EXPECT_EQ(ZoomEntries().size(), 12);
}

} // namespace
