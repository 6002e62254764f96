#pragma once
// The tests a file search puts to one directory entry, shared by the
// console's own search and the simulated agent's, so that both roads find
// the same entries: attributes, size, date, the owner's name relation and
// the text inside a file.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace nwwire {

struct EntryFacts {
    std::uint32_t attributes = 0;
    std::uint32_t size = 0;
    std::uint32_t modified = 0; // packed DOS date (high 16 bits) and time
    std::uint32_t created = 0;
    std::uint32_t archived = 0;
    std::uint16_t accessDate = 0;
    std::uint32_t creator = 0;
    std::uint32_t modifier = 0;
    std::uint32_t archiver = 0;
};

struct EntryCriteria {
    std::uint32_t attrValue = 0;
    std::uint32_t attrMask = 0; // 0: no attribute test
    std::uint8_t attrRelation = 0; // 0 any masked bit agrees, 1 all
    std::uint8_t sizeRelation = 255; // 0 equal, 1 less, 2 greater, 3 strictly between; 255 none
    std::uint32_t size1 = 0;
    std::uint32_t size2 = 0;
    std::uint8_t dateKind = 255; // 0 modified, 1 created, 2 archived, 3 accessed; 255 none
    std::uint8_t dateRelation = 0; // 0 equal, 1 before, 2 after, 3 between (inclusive)
    std::uint32_t date1 = 0;
    std::uint32_t date2 = 0;
    std::uint8_t ownerKind = 255; // 0 creator, 1 modifier, 2 archiver; 255 none
    std::uint8_t ownerRelation = 0; // 0 name equal, 1 different, 2 the id has no name
};

bool matchAttributes(const EntryFacts& entry, const EntryCriteria& c);
bool matchSize(const EntryFacts& entry, const EntryCriteria& c);
// Dates below 0x10000 are DOS dates alone (the search form sends them so)
// and are compared with the entry's date word; others are packed
// date-times compared with the packed value.
bool matchDate(const EntryFacts& entry, const EntryCriteria& c);
// Whether the owner test applies: a kind is set, and a name is given
// unless the test is for ids without a name. Fresh requests carry owner
// kind 0 with no name, which asks nothing of the owner.
bool ownerTestWanted(const EntryCriteria& c, const QString& wanted);
// The id the owner test looks at; false for an unknown kind.
bool ownerIdOf(const EntryFacts& entry, const EntryCriteria& c, std::uint32_t& id);
// ownerName: the id's full name ("" when it has none).
bool matchOwnerName(const QString& ownerName, const QString& wanted, const EntryCriteria& c);

// Windows-1252 upper case of one byte (letters with accents included).
std::uint8_t upperAnsi(std::uint8_t c);

// Finds a text in a byte stream fed block by block; a text across two
// blocks is found. Without case sensitivity the text and every byte are
// folded with upperAnsi.
class TextFinder {
public:
    TextFinder(const QByteArray& text, bool caseSensitive);
    // True once the text was seen (in this block or across the last one).
    bool feed(const char* data, qsizetype size);
    bool found() const { return found_; }
    bool empty() const { return text_.isEmpty(); }

private:
    qsizetype search(const QByteArray& haystack) const;

    QByteArray text_;
    bool caseSensitive_;
    QByteArray tail_; // the last text length - 1 bytes seen
    std::vector<qsizetype> skip_;
    bool found_ = false;
};

} // namespace nwwire
