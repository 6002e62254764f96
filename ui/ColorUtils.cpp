/*
 * Resolves system colours through the application's palette and does channel arithmetic on the
 * result: blending, moving towards a target colour, weighing into a grey. ColorToRGB is the common
 * first step; BlendColors, MixColors and GreyValue call it on their arguments, and the lighten,
 * darken and brightness routines build on those. The display flags are shared state: MixColors
 * reads HighColorDisplay, so its results depend on the last InitColorUtils call. The palette is
 * read at each lookup, so a new palette shows at once in resolved colours, while DarkSystemColors
 * keeps its value until InitColorUtils runs again.
 */
#include "ui/ColorUtils.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

bool HighColorDisplay = true;
bool TrueColorDisplay = true;
bool DarkSystemColors = false;

namespace {

int Channel(TColor color, int shift) { return (color >> shift) & 0xFF; }

} // namespace

// Only the low byte counts, so $FF00000F is index 15 and gives the Button role. Several indices
// share a role, so the mapping cannot be reversed; an index without a case gets the Window colour.
TSysColorRole SysColorRole(TColor systemColor)
{
    using P = QPalette;
    switch (systemColor & 0xFF) {
    case 0: return {P::Active, P::Mid};                 // scroll bar
    case 1: return {P::Active, P::Dark};                // desktop
    case 2: return {P::Active, P::Highlight};           // active caption
    case 3: return {P::Inactive, P::Mid};               // inactive caption
    case 4: return {P::Active, P::Window};              // menu
    case 5: return {P::Active, P::Base};                // window
    case 6: return {P::Active, P::Shadow};              // window frame
    case 7: return {P::Active, P::WindowText};          // menu text
    case 8: return {P::Active, P::Text};                // window text
    case 9: return {P::Active, P::HighlightedText};     // caption text
    case 10: return {P::Active, P::Button};             // active border
    case 11: return {P::Inactive, P::Button};           // inactive border
    case 12: return {P::Active, P::Mid};                // MDI workspace
    case 13: return {P::Active, P::Highlight};
    case 14: return {P::Active, P::HighlightedText};
    case 15: return {P::Active, P::Button};             // button face
    case 16: return {P::Active, P::Dark};               // button shadow
    case 17: return {P::Disabled, P::Text};             // grey text
    case 18: return {P::Active, P::ButtonText};
    case 19: return {P::Inactive, P::WindowText};       // inactive caption text
    case 20: return {P::Active, P::Light};              // button highlight
    case 21: return {P::Active, P::Shadow};             // 3D dark shadow
    case 22: return {P::Active, P::Midlight};           // 3D light
    case 23: return {P::Active, P::ToolTipText};
    case 24: return {P::Active, P::ToolTipBase};
    case 26: return {P::Active, P::Link};               // hot light
    case 27: return {P::Active, P::Highlight};          // caption gradients
    case 28: return {P::Inactive, P::Mid};
    case 29: return {P::Active, P::Highlight};          // menu highlight
    case 30: return {P::Active, P::Window};             // menu bar
    default: return {P::Active, P::Window};
    }
}

// A value that is not a system colour keeps its upper bits, so a caller that needs a plain 24-bit
// value masks the result, as MixColors does.
TColor ColorToRGB(TColor color)
{
    if (!IsSystemColor(color))
        return color;
    const TSysColorRole r = SysColorRole(color);
    return QColorToColor(QGuiApplication::palette().color(r.group, r.role));
}

QColor ColorToQColor(TColor color)
{
    // clNone and clDefault have to be caught before ColorToRGB, which passes both through; their
    // low bytes would then be read as channels.
    if (color == clNone)
        return QColor(0, 0, 0, 0);
    if (color == clDefault)
        color = clWindow;
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor QColorToColor(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

bool InitColorUtils(int bitsPerPixel)
{
    // The depth flags come first because DarkenColor below goes through MixColors, which reads
    // HighColorDisplay. A depth of 16 is high colour but not true colour.
    HighColorDisplay = bitsPerPixel > 8;
    TrueColorDisplay = bitsPerPixel > 16;
    DarkSystemColors = (IsLightColor(clBtnText) && !IsLightColor(clBtnFace))
        || (IsLightColor(DarkenColor(clBtnFace, 60)) && !IsLightColor(clBtnText));
    return DarkSystemColors;
}

bool InitColorUtils()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return InitColorUtils(screen ? screen->depth() : 32);
}

int ClampByte(double value)
{
    // nearbyint rounds ties to even in the default rounding mode.
    return int(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

TColor RGBFromReals(double r, double g, double b)
{
    return RGB(ClampByte(r), ClampByte(g), ClampByte(b));
}

TColor BlendColors(TColor color1, TColor color2, int percent)
{
    // The sums stay real until the final rounding: channels 200 and 100 at 25 per cent give 50 +
    // 75 = 125. A percent outside 0 to 100 extrapolates, and ClampByte then cuts the channel to a
    // byte.
    const TColor c1 = ColorToRGB(color1);
    const TColor c2 = ColorToRGB(color2);
    auto mix = [&](int shift) {
        return Channel(c1, shift) * percent / 100.0 + Channel(c2, shift) * (100 - percent) / 100.0;
    };
    return RGBFromReals(mix(0), mix(8), mix(16));
}

TColor MixColors(TColor color, TColor target, int percent)
{
    if (!HighColorDisplay)
        percent = (percent / 50) * 2;
    const TColor from = ColorToRGB(color) & 0xFFFFFF;
    const TColor to = ColorToRGB(target) & 0xFFFFFF;
    // With both ends returned early, the steps below stay between the two channels, so RGB needs
    // no clamping there.
    if (percent >= 100)
        return to;
    if (percent <= 0)
        return from;
    // The step is signed and rounded before it is added: 60 per cent of the way from 255 to 0 adds
    // -153 and gives 102.
    auto mix = [&](int shift) {
        const int c = Channel(from, shift);
        return c + int(std::nearbyint(percent * (Channel(to, shift) - c) / 100.0));
    };
    return RGB(mix(0), mix(8), mix(16));
}

TColor LightenColor(TColor color, int percent) { return MixColors(color, clWhite, percent); }

TColor DarkenColor(TColor color, int percent) { return MixColors(color, clBlack, percent); }

TColor GreyValue(TColor color)
{
    const TColor c = ColorToRGB(color);
    // The weights add up to 100, so the grey cannot pass 255. Ties go to even: pure green is 127.5
    // and becomes 128, pure blue is 76.5 and becomes 76.
    const int g = int(std::nearbyint((GetRValue(c) * 20 + GetGValue(c) * 50 + GetBValue(c) * 30) / 100.0));
    return RGB(g, g, g);
}

bool IsLighter(TColor color1, TColor color2)
{
    // The channels of a grey are equal, so red alone carries the value. Equal greys give false
    // whichever comes first.
    return GetRValue(GreyValue(color1)) > GetRValue(GreyValue(color2));
}

bool IsLightColor(TColor color) { return GetRValue(GreyValue(color)) >= 96; }
