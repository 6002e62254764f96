#pragma once
// Colours as the suite stores them and the arithmetic the look rests on;
// the colours, their names and their text are in foundation/ColorNames.h.
//
// A TColor is $00BBGGRR for an RGB value. With the high bit set it names a
// system colour ($FF000000 + the index of the system colour), which is
// resolved through the application's palette (the skin's colours): for
// example clBtnFace is the palette's Button colour, clWindow its Base.
// Every routine here that works on channels resolves system colours first.
#include "foundation/ColorNames.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <cstdint>

inline constexpr TColor RGB(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr int GetRValue(TColor c) { return c & 0xFF; }
inline constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
inline constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }
inline constexpr bool IsSystemColor(TColor c) { return c < 0; }

// The palette role (and group) a system colour stands for.
struct TSysColorRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
TSysColorRole SysColorRole(TColor systemColor);

// A system colour resolved to RGB through the application's palette; other
// values unchanged (clNone and clDefault included).
TColor ColorToRGB(TColor color);
// clNone becomes a fully transparent QColor; clDefault resolves as
// clWindow.
QColor ColorToQColor(TColor color);
// The RGB value of a QColor (alpha dropped).
TColor QColorToColor(const QColor& color);

// Display flags, set by InitColorUtils and read by everybody (main thread).
// HighColorDisplay: more than 8 bits per pixel; TrueColorDisplay: more than
// 16; DarkSystemColors: light text on a dark face (a high-contrast scheme).
extern bool HighColorDisplay;
extern bool TrueColorDisplay;
extern bool DarkSystemColors;

// Sets the three flags from the primary screen (32 bits without one) and
// the palette; returns DarkSystemColors.
bool InitColorUtils();
// The same for a given depth in bits per pixel.
bool InitColorUtils(int bitsPerPixel);

// Rounded to nearest (ties to even) and clamped to 0..255.
int ClampByte(double value);
TColor RGBFromReals(double r, double g, double b);

// Per channel Color1 x Percent / 100 + Color2 x (100 - Percent) / 100.
TColor BlendColors(TColor color1, TColor color2, int percent);
// Color moved Percent per cent of the way to Target (0 gives Color, 100 or
// more Target). On a display of 8 bits or fewer Percent becomes
// (Percent div 50) x 2 first. The result is always RGB.
TColor MixColors(TColor color, TColor target, int percent);
TColor LightenColor(TColor color, int percent);
TColor DarkenColor(TColor color, int percent);
// Weighted grey (20 % red, 50 % green, 30 % blue) in all three channels.
TColor GreyValue(TColor color);
bool IsLighter(TColor color1, TColor color2);
// The grey value is at least 96.
bool IsLightColor(TColor color);
