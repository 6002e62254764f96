/*
 * Serves six colours from a constant table, picking the row by the current scheme number at each
 * call. A scheme change therefore shows at the next call, but a colour the caller has stored does
 * not follow.
 */
#include "ui/OfficeStyleColors.h"

#include "ui/OfficeColorScheme.h"

#include <array>

namespace {

// The rows below fill these by position. back1, back2 and frame repeat the window, toolBarDark and
// frame values of OfficeColorScheme.cpp, so change both together.
struct TStyleColors {
    TColor back1, back2, chart1, chart2, frame, text;
};

// Blue, silver and black: light shades of each scheme's bars, so that
// headers and charts stay readable on all three.
constexpr std::array<TStyleColors, 3> kSchemes = {{
    {RGB(213, 228, 244), RGB(192, 216, 246), RGB(185, 211, 245), RGB(227, 239, 255), RGB(139, 173, 214),
     RGB(21, 66, 139)},
    {RGB(225, 228, 233), RGB(209, 213, 219), RGB(205, 209, 216), RGB(245, 246, 248), RGB(165, 172, 181),
     RGB(48, 48, 48)},
    {RGB(211, 213, 217), RGB(185, 188, 194), RGB(169, 173, 180), RGB(233, 234, 236), RGB(124, 127, 133),
     RGB(16, 16, 16)},
}};

const TStyleColors& Current()
{
    const int scheme = OfficeColorScheme();
    return kSchemes[std::size_t(scheme >= 0 && scheme < 3 ? scheme : 0)];
}

} // namespace

TColor OfficeBackColor1() { return Current().back1; }
TColor OfficeBackColor2() { return Current().back2; }
TColor OfficeChartColor1() { return Current().chart1; }
TColor OfficeChartColor2() { return Current().chart2; }
TColor OfficeFrameColor() { return Current().frame; }
TColor OfficeTextColor() { return Current().text; }
bool ThemedOfficeColors() { return true; }
