#pragma once
// The page view's zoom arithmetic and the texts around it, shared by the
// report window and the template editor.
//
// A step multiplies the zoom and rounds the product to six decimals before
// a result above 1 is cut to whole per cent, so the steps land where the
// arithmetic says (100 % -> 120 % -> 144 % -> 172 %) whatever the binary
// form of 1.2.
#include <QString>
#include <QStringList>

inline constexpr double kMinZoom = 0.0833;
inline constexpr double kMaxZoom = 4.0;

double ZoomInFactor(double zoom);
double ZoomOutFactor(double zoom);
// Whole per cent above 1 (truncated), otherwise unchanged.
double CutZoom(double zoom);
// Into kMinZoom..kMaxZoom.
double ClampZoom(double zoom);

// "400%" ... "8.33%", "Fit Page", "Fit Width".
QStringList ZoomEntries();
// "%.0f%%" from 1 up, "%.2f%%" below.
QString ZoomText(double zoom);
// The number before the first "%" read as per cent and turned into a
// factor (0 when it is no number). Accepted when within the limits.
double ZoomOfText(const QString& text);
bool ZoomAccepted(double zoom);
// "The value of magnification must be ..." with the fit entries and the
// limits in per cent.
QString MagnificationMessage();

// A page number typed by the user: accepted from 1 to count; anything else
// (0, above the count, text that is no whole number) gives 0.
int PageOfText(const QString& text, int count);
// "There is no page %s in this report."
QString NoPageMessage(const QString& typed);
