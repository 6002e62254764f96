/*
 * Turns directory-entry records into rows of the results list and sorts that list. FillFoundObject
 * packs each date above its time, so that SortBy can compare the stamps as plain unsigned numbers.
 * Sorting moves only the items; the folder names stay put, which keeps each DirIndex valid.
 */
#include "netware/filescore/SearchResults.h"

#include "netware/filescore/DirectoryOps.h"
#include "netware/filescore/FileProcessBlocks.h"

#include <QCollator>
#include <algorithm>

namespace searchresults {

// item.Name must be set before the call, because the type name is cut from it.
void FillFoundObject(TFileObject& item, const TNWEntryInfo& e)
{
    item.Attributes = e.attributes;
    item.Size = e.dataStreamSize;
    // With the date in the high half, 1 January 2024 23:58 (0x5821BF40) is below 2 January 2024
    // 0:00 (0x58220000).
    item.Modified = (std::uint32_t(e.modifyDate) << 16) | FilterTime(e.modifyTime);
    item.Created = (std::uint32_t(e.creationDate) << 16) | FilterTime(e.creationTime);
    item.Archived = (std::uint32_t(e.archiveDate) << 16) | FilterTime(e.archiveTime);
    item.Accessed = std::uint32_t(e.lastAccessDate) << 16;
    item.TypeName = ExtractExtension(item.Name);
}

void TFileCache::SortBy(int key, bool ascending)
{
    if (key < 1 || key > 8)
        return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto text = [&](const QString& a, const QString& b) { return collator.compare(a, b); };
    // Compares instead of subtracting, as a difference of two unsigned 32-bit values can wrap.
    auto number = [](std::uint32_t a, std::uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); };
    auto compare = [&](const TFileObject& a, const TFileObject& b) {
        switch (key) {
        case 1: return text(DirNames.value(a.DirIndex), DirNames.value(b.DirIndex));
        case 2: return text(a.Name, b.Name);
        case 3: return number(a.Size, b.Size);
        case 4: return number(a.Modified, b.Modified);
        case 5: return number(a.Created, b.Created);
        case 6: return number(a.Archived, b.Archived);
        case 7: return number(a.Accessed, b.Accessed);
        default: return text(a.TypeName, b.TypeName);
        }
    };
    // Equal rows keep their previous order in both directions, so sorting by name and then by
    // folder leaves the names ordered within each folder. Descending order tests c > 0 rather than
    // negating "less", which would break the strict ordering std::stable_sort needs.
    std::stable_sort(Items.begin(), Items.end(), [&](const TFileObject& a, const TFileObject& b) {
        int c = compare(a, b);
        return ascending ? c < 0 : c > 0;
    });
}

} // namespace searchresults
