#pragma once
// A chart template's series description: one text of seven comma-separated
// fields, "path,colour,multiplier,value kind,bar style,pen style,pen
// width". A run of commas counts as one separator (an empty field cannot be
// written: the words after it move forward), a word is cut to 256
// characters, and a missing field takes its default.
#include <QString>

struct TSeriesDescription {
    QString Path; // may hold "*" to match several counters of a server
    qint32 Color = 0;
    double Multiplier = 1.0;
    int ValueKind = 0;
    int BarStyle = 0;
    int PenStyle = 0;
    int PenWidth = 1;

    // defaultColor is taken when the text has no readable colour.
    static TSeriesDescription Parse(const QString& text, qint32 defaultColor);
    QString ToText() const;
    // True when the text names a colour of its own (field 2 is readable).
    static bool HasColor(const QString& text);
};

enum TSeriesField { sfPath = 0, sfColor, sfMultiplier, sfValueKind, sfBarStyle, sfPenStyle, sfPenWidth };
// Rewrites the whole text with one field set and the other six read back.
QString SetSeriesDescriptionField(const QString& text, TSeriesField field, const QString& value);
