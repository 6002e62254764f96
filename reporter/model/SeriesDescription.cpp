/*
 * Converts a series description between its comma-separated text and a struct. Parse is lenient:
 * fields that are missing or unreadable fall back to defaults instead of raising. ToText writes
 * all seven fields in the order of TSeriesField, whose values serve as word indexes, so the enum
 * and the format string must change together.
 */
#include "reporter/model/SeriesDescription.h"

#include "foundation/ColorNames.h"

#include <QStringList>

namespace {

constexpr int kMaxWordLength = 256;

QStringList Words(const QString& text)
{
    // Skipping empty parts shifts later fields: "a,,2" gives the words "a" and "2", so the 2 is
    // read as the colour and the multiplier stays 1.
    QStringList words = text.split(u',', Qt::SkipEmptyParts);
    for (QString& word : words)
        word.truncate(kMaxWordLength);
    return words;
}

// Blanks around the number are ignored, so " 3 " gives 3; a missing word or one that is no integer
// gives the fallback.
int IntField(const QStringList& words, int index, int fallback)
{
    if (index >= words.size())
        return fallback;
    bool ok = false;
    const int value = words[index].trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// Fifteen significant digits keep 0.1 as "0.1", where 17 would show the binary rounding error.
QString Number(double value) { return QString::number(value, 'g', 15); }

} // namespace

TSeriesDescription TSeriesDescription::Parse(const QString& text, qint32 defaultColor)
{
    const QStringList words = Words(text);
    TSeriesDescription d;
    d.Color = defaultColor;
    if (words.size() > sfPath)
        d.Path = words[sfPath];
    // Parsed into a local, so an unreadable colour leaves defaultColor in place.
    qint32 color = 0;
    if (words.size() > sfColor && StringToColor(words[sfColor], color))
        d.Color = color;
    if (words.size() > sfMultiplier) {
        bool ok = false;
        const double m = words[sfMultiplier].trimmed().toDouble(&ok); // "." in any locale
        if (ok)
            d.Multiplier = m;
    }
    d.ValueKind = IntField(words, sfValueKind, 0);
    d.BarStyle = IntField(words, sfBarStyle, 0);
    d.PenStyle = IntField(words, sfPenStyle, 0);
    d.PenWidth = IntField(words, sfPenWidth, 1);
    return d;
}

bool TSeriesDescription::HasColor(const QString& text)
{
    const QStringList words = Words(text);
    qint32 color = 0;
    return words.size() > sfColor && StringToColor(words[sfColor], color);
}

QString TSeriesDescription::ToText() const
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
        .arg(Path, ColorToString(Color), Number(Multiplier))
        .arg(ValueKind)
        .arg(BarStyle)
        .arg(PenStyle)
        .arg(PenWidth);
}

QString SetSeriesDescriptionField(const QString& text, TSeriesField field, const QString& value)
{
    // Rewriting makes defaults explicit: a text without a readable colour comes back with 255 in
    // its colour field, unless that is the field being set.
    TSeriesDescription d = TSeriesDescription::Parse(text, 255);
    switch (field) {
    case sfPath: d.Path = value; break;
    case sfColor: StringToColor(value, d.Color); break;
    case sfMultiplier: d.Multiplier = value.toDouble(); break;
    case sfValueKind: d.ValueKind = value.toInt(); break;
    case sfBarStyle: d.BarStyle = value.toInt(); break;
    case sfPenStyle: d.PenStyle = value.toInt(); break;
    case sfPenWidth: d.PenWidth = value.toInt(); break;
    }
    return d.ToText();
}
