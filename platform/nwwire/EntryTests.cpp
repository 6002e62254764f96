/*
 * Decides whether one directory entry meets the criteria of a search, and looks for a text in a
 * stream of bytes. The size and date tests answer false for a relation they do not know, 255
 * included, so a caller should ask them only when such a test is set. The owner test is split into
 * steps so that the caller can look up the name between ownerIdOf and matchOwnerName.
 */
#include "platform/nwwire/EntryTests.h"

namespace nwwire {

bool matchAttributes(const EntryFacts& e, const EntryCriteria& c)
{
    if (c.attrRelation != 0)
        return (e.attributes & c.attrMask) == c.attrValue;
    // The XOR clears the bits that agree. With mask 3, value 1 and attributes 3, bit 0 agrees, so
    // this passes while the all-bits relation fails (3 is not 1). A zero mask never passes here.
    return (c.attrMask & ~(e.attributes ^ c.attrValue)) != 0;
}

bool matchSize(const EntryFacts& e, const EntryCriteria& c)
{
    switch (c.sizeRelation) {
    case 0: return e.size == c.size1;
    case 1: return e.size < c.size1;
    case 2: return e.size > c.size1;
    case 3: return e.size > c.size1 && e.size < c.size2;
    default: return false;
    }
}

bool matchDate(const EntryFacts& e, const EntryCriteria& c)
{
    std::uint32_t packed = 0;
    switch (c.dateKind) {
    case 0: packed = e.modified; break;
    case 1: packed = e.created; break;
    case 2: packed = e.archived; break;
    case 3: packed = std::uint32_t(e.accessDate) << 16; break;
    default: break;
    }
    // With bare dates the time is shifted out, so date1 0x586F equals a modified stamp of
    // 0x586F6DAF. One full date-time in a range makes both bounds compare as packed values.
    bool bare = c.date1 < 0x10000 && (c.dateRelation != 3 || c.date2 < 0x10000);
    std::int32_t value = bare ? std::int32_t(packed >> 16) : std::int32_t(packed);
    std::int32_t d1 = std::int32_t(c.date1);
    std::int32_t d2 = std::int32_t(c.date2);
    switch (c.dateRelation) {
    case 0: return value == d1;
    case 1: return value < d1;
    case 2: return value > d1;
    case 3: return d1 <= value && value <= d2;
    default: return false;
    }
}

bool ownerTestWanted(const EntryCriteria& c, const QString& wanted)
{
    return c.ownerKind != 255 && (c.ownerRelation == 2 || !wanted.isEmpty());
}

bool ownerIdOf(const EntryFacts& e, const EntryCriteria& c, std::uint32_t& id)
{
    switch (c.ownerKind) {
    case 0: id = e.creator; return true;
    case 1: id = e.modifier; return true;
    case 2: id = e.archiver; return true;
    default: return false;
    }
}

bool matchOwnerName(const QString& ownerName, const QString& wanted, const EntryCriteria& c)
{
    if (c.ownerRelation == 2)
        return ownerName.isEmpty();
    bool equal = ownerName.compare(wanted, Qt::CaseInsensitive) == 0;
    return c.ownerRelation == 0 ? equal : !equal;
}

std::uint8_t upperAnsi(std::uint8_t c)
{
    if (c >= 'a' && c <= 'z')
        return std::uint8_t(c - 32);
    if (c == 0x9A || c == 0x9C || c == 0x9E) // š œ ž
        return std::uint8_t(c - 16);
    // Subtracting 32 would give 0xDF, which is ß; the capital Ÿ sits at 0x9F.
    if (c == 0xFF) // ÿ
        return 0x9F;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) // à..þ except ÷
        return std::uint8_t(c - 32);
    return c;
}

TextFinder::TextFinder(const QByteArray& text, bool caseSensitive) : text_(text), caseSensitive_(caseSensitive)
{
    if (!caseSensitive_)
        for (char& ch : text_)
            ch = char(upperAnsi(std::uint8_t(ch)));
    // Horspool's shift table over the (folded) text.
    skip_.assign(256, text_.size());
    // The last byte is left out, so a shift is at least 1 and the search moves on: for "abc", a
    // gives 2, b gives 1 and other bytes 3.
    for (qsizetype i = 0; i + 1 < text_.size(); ++i)
        skip_[std::uint8_t(text_[i])] = text_.size() - 1 - i;
}

qsizetype TextFinder::search(const QByteArray& hay) const
{
    const qsizetype n = text_.size();
    for (qsizetype at = 0; at + n <= hay.size();) {
        qsizetype i = n - 1;
        while (i >= 0 && hay[at + i] == text_[i])
            --i;
        if (i < 0)
            return at;
        at += skip_[std::uint8_t(hay[at + n - 1])];
    }
    return -1;
}

bool TextFinder::feed(const char* data, qsizetype size)
{
    // An empty text must stop here, as search would report it found at 0.
    if (found_ || text_.isEmpty() || size <= 0)
        return found_;
    QByteArray hay = tail_;
    hay.append(data, size);
    if (!caseSensitive_)
        for (qsizetype i = tail_.size(); i < hay.size(); ++i)
            hay[i] = char(upperAnsi(std::uint8_t(hay[i])));
    found_ = search(hay) >= 0;
    // One byte short of the text, the tail cannot match alone: for "abc", the block "xab" leaves
    // "ab" and a following "c" completes it.
    tail_ = hay.right(std::min<qsizetype>(text_.size() - 1, hay.size()));
    return found_;
}

} // namespace nwwire
