/*
 * Turns Base64 text into bytes. Both public overloads wrap their view in a small local adapter
 * with size() and a char16_t index, so one template decodes 8-bit and UTF-16 text alike. It works
 * through groups of four characters, and only the last group may give fewer than three bytes.
 */
#include "foundation/Base64.h"

namespace {

unsigned sextet(char16_t c)
{
    if (c >= 'A' && c <= 'Z')
        return unsigned(c - 'A');
    if (c >= 'a' && c <= 'z')
        return unsigned(c - 'a') + 26;
    if (c >= '0' && c <= '9')
        return unsigned(c - '0') + 52;
    if (c == '+')
        return 62;
    return 63;
}

template <class Text>
QByteArray decode(const Text& text)
{
    const qsizetype length = text.size();
    if (length % 4 != 0)
        throw EBase64Error(QStringLiteral("Base64: Incorrect string format"));
    QByteArray bytes;
    bytes.reserve(length / 4 * 3);
    for (qsizetype i = 0; i < length; i += 4) {
        const auto at = [&](qsizetype k) { return char16_t(text[i + k]); };
        const unsigned bits = sextet(at(0)) << 18 | sextet(at(1)) << 12 | sextet(at(2)) << 6 | sextet(at(3));
        int count = 3;
        // Padding is looked for in the last group only; an '=' elsewhere decodes as 63. For "TQ=="
        // the sextets 19 and 16 make 0x4D the top byte, and count 1 drops the lower bits that the
        // two '=' filled.
        if (i + 4 == length) {
            if (at(2) == '=')
                count = 1;
            else if (at(3) == '=')
                count = 2;
        }
        bytes.append(char(bits >> 16));
        if (count > 1)
            bytes.append(char(bits >> 8));
        if (count > 2)
            bytes.append(char(bits));
    }
    return bytes;
}

} // namespace

QByteArray Base64Decode(QByteArrayView text)
{
    struct Bytes {
        QByteArrayView view;
        qsizetype size() const { return view.size(); }
        char16_t operator[](qsizetype i) const { return char16_t(static_cast<unsigned char>(view[i])); }
    };
    return decode(Bytes{text});
}

QByteArray Base64Decode(QStringView text)
{
    struct Chars {
        QStringView view;
        qsizetype size() const { return view.size(); }
        char16_t operator[](qsizetype i) const { return view[i].unicode(); }
    };
    return decode(Chars{text});
}
