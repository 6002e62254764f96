/*
 * Turns colours into text and back with one table of names, searched from the top in both
 * directions. A colour without a name is written as "$" and hexadecimal digits, which TextToColor
 * reads again, so each colour survives the round trip.
 */
#include "reporter/model/ColorText.h"

#include <QStringList>

#include <array>
#include <cstdint>

namespace pgvcolors {

namespace {

struct NamedColor {
    qint32 color;
    const char* name;
};

// The order matters where two names share a value: the first one is written. 0x00C0C0C0 goes out
// as clSilver and 0x00808080 as clGray, while clLtGray and clDkGray are only understood on
// reading. Values from 0x80000000 up become negative in a qint32, so clBtnFace is -16777201.
constexpr std::array kNamedColors = {
    NamedColor{qint32(0x00000000), "clBlack"},
    NamedColor{qint32(0x00000080), "clMaroon"},
    NamedColor{qint32(0x00008000), "clGreen"},
    NamedColor{qint32(0x00008080), "clOlive"},
    NamedColor{qint32(0x00800000), "clNavy"},
    NamedColor{qint32(0x00800080), "clPurple"},
    NamedColor{qint32(0x00808000), "clTeal"},
    NamedColor{qint32(0x00808080), "clGray"},
    NamedColor{qint32(0x00C0C0C0), "clSilver"},
    NamedColor{qint32(0x000000FF), "clRed"},
    NamedColor{qint32(0x0000FF00), "clLime"},
    NamedColor{qint32(0x0000FFFF), "clYellow"},
    NamedColor{qint32(0x00FF0000), "clBlue"},
    NamedColor{qint32(0x00FF00FF), "clFuchsia"},
    NamedColor{qint32(0x00FFFF00), "clAqua"},
    NamedColor{qint32(0x00FFFFFF), "clWhite"},
    NamedColor{qint32(0x00C0DCC0), "clMoneyGreen"},
    NamedColor{qint32(0x00F0CAA6), "clSkyBlue"},
    NamedColor{qint32(0x00F0FBFF), "clCream"},
    NamedColor{qint32(0x00A4A0A0), "clMedGray"},
    NamedColor{qint32(0x00C0C0C0), "clLtGray"},
    NamedColor{qint32(0x00808080), "clDkGray"},
    NamedColor{qint32(0x1FFFFFFF), "clNone"},
    NamedColor{qint32(0x20000000), "clDefault"},
    NamedColor{qint32(0xFF000000), "clScrollBar"},
    NamedColor{qint32(0xFF000001), "clBackground"},
    NamedColor{qint32(0xFF000002), "clActiveCaption"},
    NamedColor{qint32(0xFF000003), "clInactiveCaption"},
    NamedColor{qint32(0xFF000004), "clMenu"},
    NamedColor{qint32(0xFF000005), "clWindow"},
    NamedColor{qint32(0xFF000006), "clWindowFrame"},
    NamedColor{qint32(0xFF000007), "clMenuText"},
    NamedColor{qint32(0xFF000008), "clWindowText"},
    NamedColor{qint32(0xFF000009), "clCaptionText"},
    NamedColor{qint32(0xFF00000A), "clActiveBorder"},
    NamedColor{qint32(0xFF00000B), "clInactiveBorder"},
    NamedColor{qint32(0xFF00000C), "clAppWorkSpace"},
    NamedColor{qint32(0xFF00000D), "clHighlight"},
    NamedColor{qint32(0xFF00000E), "clHighlightText"},
    NamedColor{qint32(0xFF00000F), "clBtnFace"},
    NamedColor{qint32(0xFF000010), "clBtnShadow"},
    NamedColor{qint32(0xFF000011), "clGrayText"},
    NamedColor{qint32(0xFF000012), "clBtnText"},
    NamedColor{qint32(0xFF000013), "clInactiveCaptionText"},
    NamedColor{qint32(0xFF000014), "clBtnHighlight"},
    NamedColor{qint32(0xFF000015), "cl3DDkShadow"},
    NamedColor{qint32(0xFF000016), "cl3DLight"},
    NamedColor{qint32(0xFF000017), "clInfoText"},
    NamedColor{qint32(0xFF000018), "clInfoBk"},
    NamedColor{qint32(0xFF00001A), "clHotLight"},
    NamedColor{qint32(0xFF00001B), "clGradientActiveCaption"},
    NamedColor{qint32(0xFF00001C), "clGradientInactiveCaption"},
    NamedColor{qint32(0xFF00001D), "clMenuHighlight"},
    NamedColor{qint32(0xFF00001E), "clMenuBar"},
};

} // namespace

QString ColorToText(qint32 color)
{
    for (const NamedColor& named : kNamedColors)
        if (named.color == color)
            return QString::fromLatin1(named.name);
    // The cast to quint32 keeps a negative colour from being written with a minus sign:
    // 0xFF000019, which has no name here, gives "$FF000019". Smaller values are filled with zeros
    // to eight digits.
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

// Names are tried before numbers, without regard to case or outer spaces. color is written only on
// success, so a caller's default survives an empty or unreadable text.
bool TextToColor(const QString& text, qint32& color)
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
    // The range spans both the signed and the unsigned 32-bit reading of a colour. "-16777201" and
    // "4278190095" pass and the casts below turn both into clBtnFace; 4294967296 is refused
    // instead of wrapping to 0.
    if (!ok || value < INT32_MIN || value > qint64(UINT32_MAX))
        return false;
    color = qint32(quint32(value));
    return true;
}

QStringList ColorNames()
{
    QStringList names;
    for (const NamedColor& named : kNamedColors)
        names.append(QString::fromLatin1(named.name));
    return names;
}

} // namespace pgvcolors
