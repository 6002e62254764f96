#pragma once
// The text forms of style values, as style lists, chart styles and the
// chart's named properties write them:
// - integers: decimal or "$" and hexadecimal ("$14" is 20; eight digits
//   give a 32-bit two's complement, "$FFFFFFFF" is -1); written as "0" or
//   "$" and upper-case hexadecimal without leading zeros;
// - Booleans: "True" or "False" (read ignoring case);
// - colours: the colour names and "$00BBGGRR" of ColorToString;
// - enumerations: the identifier of the value ("psDot", "laRight");
// - fonts: name, size in points, colour and style set separated by commas,
//   "Tahoma,6,clBlack,[]" or "Verdana,8,$00555555,[fsBold,fsItalic]".
#include "ui/ColorUtils.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <initializer_list>

bool ParseStyleInt(const QString& text, int& value);
QString StyleIntText(int value);
bool ParseStyleBool(const QString& text, bool& value);
QString StyleBoolText(bool value);
bool ParseStyleColor(const QString& text, TColor& color);
QString StyleColorText(TColor color);
// Decimal with "." (numbers that are not whole, such as axis limits).
bool ParseStyleDouble(const QString& text, double& value);
QString StyleDoubleText(double value);

// The identifiers of an enumeration, indexed by value.
class TEnumNames {
public:
    TEnumNames(std::initializer_list<const char*> names);
    // The value of an identifier (ignoring case); false when unknown.
    bool Parse(const QString& text, int& value) const;
    // The identifier of a value; empty when out of range.
    QString Text(int value) const;
    int Count() const { return int(names_.size()); }

private:
    QStringList names_;
};

// A font as styles describe it: the colour belongs to the font.
struct TChartFont {
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

    QString Name = QStringLiteral("Tahoma");
    int Size = 8;  // points
    TColor Color = clBlack;
    int Styles = 0;  // TFontStyle flags

    // The font to draw with (Windows font names become the desktop's).
    QFont ToQFont() const;
    bool operator==(const TChartFont&) const = default;
};

// Reads a font text into Font: the name when the text does not start with
// a comma, the size when a second comma follows it, the colour when a third
// comma follows that, and the rest as the style set ("[]", "[fsBold]").
// A part that cannot be read is skipped and the next parts are still read;
// the result tells whether every part was read.
bool StrToFont(const QString& text, TChartFont& font);
// The inverse: "Tahoma,6,clBlack,[]".
QString FontToStr(const TChartFont& font);
