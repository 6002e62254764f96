#pragma once
// Colours as text in the chart definitions' series descriptions: the
// suite's colour names ("clRed", "clBtnFace") or "$" and eight hexadecimal
// digits ($00BBGGRR), and decimal numbers on reading. The same names and
// forms as the chart layer's ColorToString, without its widget library.
#include <QString>

namespace pgvcolors {

inline constexpr qint32 clRed = 0x0000FF;
inline constexpr qint32 clBlue = 0xFF0000;

QString ColorToText(qint32 color);
// False for a text that is neither a name nor a number.
bool TextToColor(const QString& text, qint32& color);
// Every name, for tests that compare them with the chart layer's.
QStringList ColorNames();

} // namespace pgvcolors
