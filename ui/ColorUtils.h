#pragma once
// Colours as the suite stores them and the arithmetic the look rests on.
//
// A TColor is $00BBGGRR for an RGB value. With the high bit set it names a
// system colour ($FF000000 + the index of the system colour), which is
// resolved through the application's palette (the skin's colours): for
// example clBtnFace is the palette's Button colour, clWindow its Base.
// Every routine here that works on channels resolves system colours first.
#include <QColor>
#include <QPalette>
#include <QString>

#include <cstdint>

using TColor = std::int32_t;

// The suite's named colours.
inline constexpr TColor clSystemColor = TColor(0xFF000000);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;
inline constexpr TColor clHotLight = clSystemColor | 26;
inline constexpr TColor clGradientActiveCaption = clSystemColor | 27;
inline constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
inline constexpr TColor clMenuHighlight = clSystemColor | 29;
inline constexpr TColor clMenuBar = clSystemColor | 30;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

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

// "clBtnFace", "clRed", ... for named colours, else "$00BBGGRR"; and back
// (names ignoring case, "$hex" or decimal). False for text that is neither.
QString ColorToString(TColor color);
bool StringToColor(const QString& text, TColor& color);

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
