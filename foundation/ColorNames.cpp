/*
 * Converts colours to text and back through one constant table of names. ColorToString falls back
 * to a hexadecimal form for a colour without a name, and StringToColor reads that form as well as
 * names and decimal numbers, so what the first writes the second can read. The table is constant,
 * so no locking is needed.
 */
#include "foundation/ColorNames.h"

#include <array>

namespace {

struct NamedColor {
    TColor color;
    const char* name;
};

// The array's size is deduced, so a new row needs no count changed. Order matters: ColorToString
// returns the first row that matches, so where two names share a value the earlier one is written,
// while StringToColor accepts both.
constexpr std::array kNamedColors = {
    NamedColor{clBlack, "clBlack"},
    NamedColor{clMaroon, "clMaroon"},
    NamedColor{clGreen, "clGreen"},
    NamedColor{clOlive, "clOlive"},
    NamedColor{clNavy, "clNavy"},
    NamedColor{clPurple, "clPurple"},
    NamedColor{clTeal, "clTeal"},
    NamedColor{clGray, "clGray"},
    NamedColor{clSilver, "clSilver"},
    NamedColor{clRed, "clRed"},
    NamedColor{clLime, "clLime"},
    NamedColor{clYellow, "clYellow"},
    NamedColor{clBlue, "clBlue"},
    NamedColor{clFuchsia, "clFuchsia"},
    NamedColor{clAqua, "clAqua"},
    NamedColor{clWhite, "clWhite"},
    NamedColor{clMoneyGreen, "clMoneyGreen"},
    NamedColor{clSkyBlue, "clSkyBlue"},
    NamedColor{clCream, "clCream"},
    NamedColor{clMedGray, "clMedGray"},
    NamedColor{clLtGray, "clLtGray"},
    NamedColor{clDkGray, "clDkGray"},
    NamedColor{clNone, "clNone"},
    NamedColor{clDefault, "clDefault"},
    NamedColor{clScrollBar, "clScrollBar"},
    NamedColor{clBackground, "clBackground"},
    NamedColor{clActiveCaption, "clActiveCaption"},
    NamedColor{clInactiveCaption, "clInactiveCaption"},
    NamedColor{clMenu, "clMenu"},
    NamedColor{clWindow, "clWindow"},
    NamedColor{clWindowFrame, "clWindowFrame"},
    NamedColor{clMenuText, "clMenuText"},
    NamedColor{clWindowText, "clWindowText"},
    NamedColor{clCaptionText, "clCaptionText"},
    NamedColor{clActiveBorder, "clActiveBorder"},
    NamedColor{clInactiveBorder, "clInactiveBorder"},
    NamedColor{clAppWorkSpace, "clAppWorkSpace"},
    NamedColor{clHighlight, "clHighlight"},
    NamedColor{clHighlightText, "clHighlightText"},
    NamedColor{clBtnFace, "clBtnFace"},
    NamedColor{clBtnShadow, "clBtnShadow"},
    NamedColor{clGrayText, "clGrayText"},
    NamedColor{clBtnText, "clBtnText"},
    NamedColor{clInactiveCaptionText, "clInactiveCaptionText"},
    NamedColor{clBtnHighlight, "clBtnHighlight"},
    NamedColor{cl3DDkShadow, "cl3DDkShadow"},
    NamedColor{cl3DLight, "cl3DLight"},
    NamedColor{clInfoText, "clInfoText"},
    NamedColor{clInfoBk, "clInfoBk"},
    NamedColor{clHotLight, "clHotLight"},
    NamedColor{clGradientActiveCaption, "clGradientActiveCaption"},
    NamedColor{clGradientInactiveCaption, "clGradientInactiveCaption"},
    NamedColor{clMenuHighlight, "clMenuHighlight"},
    NamedColor{clMenuBar, "clMenuBar"},
};

} // namespace

QString ColorToString(TColor color)
{
    for (const NamedColor& named : kNamedColors)
        if (named.color == color)
            return QString::fromLatin1(named.name);
    // Eight digits, padded with zeros: an unnamed colour 0x123456 becomes "$00123456".
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

// Surrounding blanks and letter case are ignored. On failure the result is false and color keeps
// its old value.
bool StringToColor(const QString& text, TColor& color)
{
    const QString trimmed = text.trimmed();
    for (const NamedColor& named : kNamedColors) {
        if (trimmed.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) {
            color = named.color;
            return true;
        }
    }
    bool ok = false;
    qint64 value = 0;
    if (trimmed.startsWith(QLatin1Char('$')))
        value = trimmed.mid(1).toLongLong(&ok, 16);
    else
        value = trimmed.toLongLong(&ok, 10);
    // The range covers the signed and the unsigned reading of 32 bits, so "-16777211" and
    // "$FF000005" give the same colour. The value is parsed as 64 bits so that 4294967296 is
    // refused here rather than wrapped to 0.
    if (!ok || value < INT32_MIN || value > qint64(UINT32_MAX))
        return false;
    color = TColor(quint32(value));
    return true;
}

// Gives the names in table order, building the list anew on each call.
QStringList ColorNames()
{
    QStringList names;
    for (const NamedColor& named : kNamedColors)
        names.append(QString::fromLatin1(named.name));
    return names;
}
