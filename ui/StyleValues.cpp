/*
 * Converts style values between text and typed form: integers, booleans, colours, doubles,
 * enumeration names and chart fonts. The simple parsers trim the text, report success as a bool
 * and assign the result only once the whole text is accepted, so a caller's default survives bad
 * input. StrToFont builds on them but works part by part, and can change some fields even when it
 * returns false.
 */
#include "ui/StyleValues.h"

#include "ui/SkinStyle.h"

#include <QLocale>

#include <array>
#include <cmath>

bool ParseStyleInt(const QString& text, int& value)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1Char('$')) || t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = t.mid(t.startsWith(QLatin1Char('$')) ? 1 : 2);
        // Eight hex digits are all that 32 bits can hold.
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        // Read as unsigned so that the top bit is allowed: "$FFFFFFFF" becomes -1, where a signed
        // read would refuse it.
        const quint32 v = digits.toUInt(&ok, 16);
        if (!ok)
            return false;
        value = int(v);
        return true;
    }
    const int v = t.toInt(&ok, 10);
    if (!ok)
        return false;
    value = v;
    return true;
}

QString StyleIntText(int value)
{
    if (value == 0)
        return QStringLiteral("0");
    // The cast gives negative values their 32-bit pattern, which ParseStyleInt reads back: -1 is
    // written "$FFFFFFFF" and 255 "$FF".
    return QLatin1Char('$') + QString::number(quint32(value), 16).toUpper();
}

bool ParseStyleBool(const QString& text, bool& value)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

QString StyleBoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

bool ParseStyleColor(const QString& text, TColor& color) { return StringToColor(text, color); }

QString StyleColorText(TColor color) { return ColorToString(color); }

bool ParseStyleDouble(const QString& text, double& value)
{
    bool ok = false;
    // The C locale fixes the point as decimal separator whatever the desktop uses. Texts such as
    // "inf" and "nan" can convert successfully, hence the separate test for a finite value.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

QString StyleDoubleText(double value) { return QLocale::c().toString(value, 'g', 15); }

TEnumNames::TEnumNames(std::initializer_list<const char*> names)
{
    // A name's position is its value, so the order of the list passed in must follow the
    // enumeration, starting at 0 and without gaps.
    for (const char* name : names)
        names_ << QString::fromLatin1(name);
}

bool TEnumNames::Parse(const QString& text, int& value) const
{
    const QString t = text.trimmed();
    for (int i = 0; i < names_.size(); ++i) {
        if (names_[i].compare(t, Qt::CaseInsensitive) == 0) {
            value = i;
            return true;
        }
    }
    return false;
}

QString TEnumNames::Text(int value) const
{
    return value >= 0 && value < names_.size() ? names_[value] : QString();
}

namespace {

const std::array<const char*, 4> kFontStyleNames = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

bool ParseFontStyles(const QString& text, int& styles)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    int result = 0;
    // Splitting an empty text still gives one empty name, which is how "[]" is told from a stray
    // comma: "[fsBold,]" gives two names and is refused.
    const QStringList names = t.mid(1, t.size() - 2).split(QLatin1Char(','));
    for (const QString& raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty()) {
            if (names.size() == 1)
                break;  // "[]"
            return false;
        }
        bool known = false;
        for (std::size_t i = 0; i < kFontStyleNames.size(); ++i) {
            if (name.compare(QLatin1String(kFontStyleNames[i]), Qt::CaseInsensitive) == 0) {
                // The position in kFontStyleNames is the bit number: "[fsBold,fsUnderline]" gives
                // 1 | 4 = 5. ToQFont tests the same set through the fsBold... constants, so table
                // and constants must agree.
                result |= 1 << i;
                known = true;
            }
        }
        if (!known)
            return false;
    }
    styles = result;
    return true;
}

} // namespace

QFont TChartFont::ToQFont() const
{
    QFont font(TSkinStyle::SubstituteFontName(Name));
    // QFont needs a point size above zero, so an unset or negative Size becomes 8.
    font.setPointSize(Size > 0 ? Size : 8);
    font.setBold(Styles & fsBold);
    font.setItalic(Styles & fsItalic);
    font.setUnderline(Styles & fsUnderline);
    font.setStrikeOut(Styles & fsStrikeOut);
    return font;
}

bool StrToFont(const QString& text, TChartFont& font)
{
    // Only the first three commas separate parts: the style set has its own.
    QStringList parts;
    // "Tahoma,8,clBlack,[fsBold,fsItalic]" is cut at three commas into four parts, and the comma
    // inside the brackets stays in the last one.
    qsizetype start = 0;
    for (int i = 0; i < 3; ++i) {
        const qsizetype comma = text.indexOf(QLatin1Char(','), start);
        if (comma < 0)
            break;
        parts << text.mid(start, comma - start);
        start = comma + 1;
    }
    parts << text.mid(start);

    bool allRead = true;
    // An empty or absent part keeps what the font already holds: ",10" changes the size alone.
    if (!parts[0].trimmed().isEmpty())
        font.Name = parts[0].trimmed();
    if (parts.size() > 1 && !parts[1].trimmed().isEmpty()) {
        int size = 0;
        // A part that cannot be read keeps its old value and makes the result false, but the parts
        // after it are still applied.
        if (ParseStyleInt(parts[1], size) && size > 0)
            font.Size = size;
        else
            allRead = false;
    }
    if (parts.size() > 2 && !parts[2].trimmed().isEmpty()) {
        TColor color = clBlack;
        if (ParseStyleColor(parts[2], color))
            font.Color = color;
        else
            allRead = false;
    }
    if (parts.size() > 3 && !parts[3].trimmed().isEmpty()) {
        int styles = 0;
        if (ParseFontStyles(parts[3], styles))
            font.Styles = styles;
        else
            allRead = false;
    }
    return allRead;
}

QString FontToStr(const TChartFont& font)
{
    QStringList styles;
    for (std::size_t i = 0; i < kFontStyleNames.size(); ++i)
        if (font.Styles & (1 << i))
            styles << QString::fromLatin1(kFontStyleNames[i]);
    // Writes the parts in the order StrToFont reads them. The brackets are there even without
    // styles, since ParseFontStyles requires them.
    return QStringLiteral("%1,%2,%3,[%4]")
        .arg(font.Name)
        .arg(font.Size)
        .arg(StyleColorText(font.Color), styles.join(QLatin1Char(',')));
}
