#pragma once
// The entries a search found, as the search results view shows them, with
// the folders they lie in. The cache is filled and read on the main thread
// only: the search threads hand their found entries over in batches there.
#include "netware/DirEntries.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace searchresults {

struct TFileObject {
    QString Name; // OEM text as the server gives it
    QString TypeName; // the extension
    std::uint32_t Modified = 0; // packed DOS date-time, time 3166 kept as 0
    std::uint32_t Created = 0;
    std::uint32_t Archived = 0;
    std::uint32_t Accessed = 0; // the date in the high 16 bits
    std::uint32_t Size = 0;
    std::uint32_t Attributes = 0;
    bool Selected = false;
    std::int32_t DirIndex = 0; // into the cache's DirNames
};

// Fills an entry from a directory-entry record.
void FillFoundObject(TFileObject& item, const TNWEntryInfo& entry);

class TFileCache {
public:
    QList<TFileObject> Items;
    // Folder names the entries refer to; an index once given never changes.
    QStringList DirNames;

    void Clear()
    {
        Items.clear();
        DirNames.clear();
    }
    int Count() const { return int(Items.size()); }
    // Keys: 1 folder, 2 name (both ignoring case), 3 size, 4 modified,
    // 5 created, 6 archived, 7 accessed (unsigned), 8 type name; other keys
    // leave the order.
    void SortBy(int key, bool ascending);
};

} // namespace searchresults
