#pragma once
// The Office-style colours the named styles take from the colour scheme in
// use (OfficeColorScheme()): two background colours of headers and panels,
// two chart background colours, a frame colour and a text colour. All are
// RGB values ($00BBGGRR).
#include "ui/ColorUtils.h"

TColor OfficeBackColor1();
TColor OfficeBackColor2();
TColor OfficeChartColor1();
TColor OfficeChartColor2();
TColor OfficeFrameColor();
TColor OfficeTextColor();
// Whether these colours follow the look in use; here they always follow
// the skin's colour scheme.
bool ThemedOfficeColors();
