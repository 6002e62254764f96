#pragma once
// Character entities of HTML and XML text: the Latin-1 set, the markup
// entities and a few aliases, and numeric references.
#include <QString>
#include <QStringView>

#include <span>

struct THTML2Char {
    const char* Name;
    int Code;
};

// The named entities (104), sorted by name in case-sensitive ordinal order.
std::span<const THTML2Char> HTMLEntityTable();
// The character code of a named entity (case-sensitive); 0 when unknown.
int EntityCode(QStringView name);
// Replaces "&name;", "&#decimal;" and "&#xhex;" by their characters (any
// Unicode code point). Anything else starting with "&" - an unknown name,
// a missing ";", an invalid number - is kept as it stands.
QString HTMLDecode(QStringView text);
// Replaces <, &, >, ", ' and the non-breaking space by entities. With
// keepEntities, an "&" that already starts one of those six entities is
// copied unchanged with it.
QString HTMLEncode(QStringView text, bool keepEntities);
