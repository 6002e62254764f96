/*
 * Converts between characters and entities, in both directions. Decoding finds the ";" after each
 * "&", then resolves a number by arithmetic or a name by binary search in a table that is sorted
 * on first use. Code 0 means "no such entity" throughout, and the text is then kept as it is.
 * Encoding does not use that table: it has its own short list of the characters that must be
 * replaced.
 */
#include "foundation/HTMLEntities.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// In code order; HTMLEntityTable() sorts a copy by name once.
constexpr THTML2Char entitiesByCode[] = {
    {"quot", 34}, {"amp", 38}, {"apos", 39}, {"lt", 60}, {"gt", 62},
    {"nbsp", 160}, {"iexcl", 161}, {"cent", 162}, {"pound", 163}, {"curren", 164}, {"yen", 165},
    {"brvbar", 166}, {"brkbar", 166}, {"sect", 167}, {"uml", 168}, {"die", 168}, {"copy", 169},
    {"ordf", 170}, {"laquo", 171}, {"not", 172}, {"shy", 173}, {"reg", 174}, {"macr", 175},
    {"hibar", 175}, {"deg", 176}, {"plusmn", 177}, {"sup2", 178}, {"sup3", 179}, {"acute", 180},
    {"micro", 181}, {"para", 182}, {"middot", 183}, {"cedil", 184}, {"sup1", 185}, {"ordm", 186},
    {"raquo", 187}, {"frac14", 188}, {"frac12", 189}, {"frac34", 190}, {"iquest", 191},
    {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194}, {"Atilde", 195}, {"Auml", 196}, {"Aring", 197},
    {"AElig", 198}, {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202}, {"Euml", 203},
    {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206}, {"Iuml", 207}, {"ETH", 208}, {"Ntilde", 209},
    {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214}, {"times", 215},
    {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219}, {"Uuml", 220}, {"Yacute", 221},
    {"THORN", 222}, {"szlig", 223}, {"agrave", 224}, {"aacute", 225}, {"acirc", 226}, {"atilde", 227},
    {"auml", 228}, {"aring", 229}, {"aelig", 230}, {"ccedil", 231}, {"egrave", 232}, {"eacute", 233},
    {"ecirc", 234}, {"euml", 235}, {"igrave", 236}, {"iacute", 237}, {"icirc", 238}, {"iuml", 239},
    {"eth", 240}, {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244}, {"otilde", 245},
    {"ouml", 246}, {"divide", 247}, {"oslash", 248}, {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251},
    {"uuml", 252}, {"yacute", 253}, {"thorn", 254}, {"yuml", 255},
};
constexpr size_t entityCount = std::size(entitiesByCode);
// The sorted copy has exactly this many slots; whoever adds or removes an entry must change the
// number too.
static_assert(entityCount == 104);

// The characters HTMLEncode replaces, with the entity text after "&".
struct Encoding {
    char16_t character;
    QLatin1StringView entity;
};
// Each entity text includes its ";", so a prefix match in HTMLEncode is a match of the whole
// entity. The order of the rows does not matter.
constexpr Encoding encodings[] = {
    {u'<', QLatin1StringView("lt;")},     {u'&', QLatin1StringView("amp;")},
    {u'>', QLatin1StringView("gt;")},     {u'"', QLatin1StringView("quot;")},
    {u'\'', QLatin1StringView("#39;")},   {u'\u00A0', QLatin1StringView("nbsp;")},
};

// Longest name or number between "&" (or "&#") and ";".
constexpr qsizetype maxEntityLength = 10;

// The names are plain ASCII, so this order agrees with the strcmp order of the sorted table, which
// the binary search depends on.
int compareName(QStringView name, const char* entity)
{
    return name.compare(QLatin1StringView(entity), Qt::CaseSensitive);
}

// The code point of a decimal or ("x" + hex) number; 0 when it is not a
// valid character.
char32_t numericCode(QStringView digits)
{
    int base = 10;
    if (digits.startsWith(QLatin1Char('x')) || digits.startsWith(QLatin1Char('X'))) {
        base = 16;
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return 0;
    char32_t code = 0;
    for (QChar c : digits) {
        // isDigit() also accepts the digits of other scripts, hence the limit to codes below 128.
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                          : base == 16 && c.unicode() >= 'a' && c.unicode() <= 'f' ? c.unicode() - 'a' + 10
                          : base == 16 && c.unicode() >= 'A' && c.unicode() <= 'F' ? c.unicode() - 'A' + 10
                                                                                 : -1;
        if (digit < 0)
            return 0;
        code = code * base + digit;
        // Checking after every digit keeps code small enough that the next multiplication by 10 or
        // 16 cannot overflow 32 bits, however long the number.
        if (code > 0x10FFFF)
            return 0;
    }
    // Surrogate halves are not characters by themselves.
    if (code >= 0xD800 && code <= 0xDFFF)
        return 0;
    return code;
}

} // namespace

std::span<const THTML2Char> HTMLEntityTable()
{
    // A function-local static is built once, even when several threads make the first call, and
    // the returned span refers to it from then on.
    static const std::array<THTML2Char, entityCount> sorted = [] {
        std::array<THTML2Char, entityCount> table;
        std::copy(std::begin(entitiesByCode), std::end(entitiesByCode), table.begin());
        std::sort(table.begin(), table.end(),
                  [](const THTML2Char& a, const THTML2Char& b) { return std::strcmp(a.Name, b.Name) < 0; });
        return table;
    }();
    return sorted;
}

int EntityCode(QStringView name)
{
    const auto table = HTMLEntityTable();
    // lower_bound finds the first name not below the wanted one; the equality test that follows
    // tells a hit from a near miss. Case counts: "ETH" is 208, "eth" is 240.
    const auto it = std::lower_bound(table.begin(), table.end(), name,
                                     [](const THTML2Char& e, QStringView n) { return compareName(n, e.Name) > 0; });
    return it != table.end() && compareName(name, it->Name) == 0 ? it->Code : 0;
}

QString HTMLDecode(QStringView text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('&')) {
            result += c;
            ++i;
            continue;
        }
        const bool numeric = i + 1 < text.size() && text[i + 1] == QLatin1Char('#');
        const qsizetype start = i + (numeric ? 2 : 1);
        // Leaves room for ten characters and the ";". The limit also keeps a text full of "&"
        // without any ";" from being searched to its end each time.
        const qsizetype limit = std::min(text.size(), start + maxEntityLength + 1);
        qsizetype end = start;
        while (end < limit && text[end] != QLatin1Char(';'))
            ++end;
        char32_t code = 0;
        // end equals limit when no ";" was found in reach, and equals start for "&;" or "&#;".
        if (end < limit && end > start) {
            const QStringView name = text.sliced(start, end - start);
            code = numeric ? numericCode(name) : char32_t(EntityCode(name));
        }
        if (code == 0) {
            // Not an entity: the "&" is text, and so is what follows it.
            result += c;
            // Moves on by one character only, so that an entity right behind is still found:
            // "&&lt;" becomes "&<".
            ++i;
            continue;
        }
        // A code point above 0xFFFF becomes two UTF-16 units here, which a single QChar could not
        // hold.
        result += QString::fromUcs4(&code, 1);
        // Goes on behind the ";", so the result is not decoded again: "&amp;lt;" becomes "&lt;"
        // and not "<".
        i = end + 1;
    }
    return result;
}

QString HTMLEncode(QStringView text, bool keepEntities)
{
    QString result;
    // The added eighth is only a guess at the growth; the string still grows when it needs more.
    result.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const Encoding* encoding = std::find_if(std::begin(encodings), std::end(encodings),
                                                [c](const Encoding& e) { return e.character == c.unicode(); });
        if (encoding == std::end(encodings)) {
            result += c;
            continue;
        }
        result += QLatin1Char('&');
        // Example with keepEntities: "&lt;" stays "&lt;", but "&copy;" becomes "&amp;copy;"
        // because it is not among the six.
        if (keepEntities && c == QLatin1Char('&')) {
            const QStringView rest = text.sliced(i + 1);
            const Encoding* kept = std::find_if(std::begin(encodings), std::end(encodings),
                                                [rest](const Encoding& e) { return rest.startsWith(e.entity); });
            if (kept != std::end(encodings)) {
                result += kept->entity;
                // Skips the entity's text; the loop's own step then passes the "&".
                i += kept->entity.size();
                continue;
            }
        }
        result += encoding->entity;
    }
    return result;
}
