/*
 * Keeps rows of directory statistics in one list that is either sorted by name, ignoring case, or
 * in order of arrival. In sorted mode lookups and insertions use binary search, so every insertion
 * must keep the order; unsorted lookups scan from the front. AddItem refuses a name already
 * present, while Append accepts it.
 */
#include "netware/filescore/StatResultList.h"

#include <algorithm>

namespace {
bool nameLess(const TStatResultList::Row& row, const QString& name)
{
    return row.Name.compare(name, Qt::CaseInsensitive) < 0;
}
} // namespace

int TStatResultList::IndexOf(const QString& name) const
{
    if (sorted_) {
        auto it = std::lower_bound(rows_.begin(), rows_.end(), name, nameLess);
        if (it != rows_.end() && it->Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(it - rows_.begin());
        return -1;
    }
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TStatResultList::AddItem(const QString& name, std::int32_t fileCount, double size, double allocated)
{
    if (IndexOf(name) >= 0)
        return false;
    Row row{name, TStatRecord{size, allocated, fileCount}};
    // IndexOf found no equal name, so lower_bound gives the only fitting place.
    if (sorted_)
        rows_.insert(std::lower_bound(rows_.begin(), rows_.end(), name, nameLess), row);
    else
        rows_.append(row);
    return true;
}

void TStatResultList::SetSorted(bool sorted)
{
    // The stable sort keeps rows of equal name in their earlier order. Switching sorting off moves
    // nothing.
    if (sorted && !sorted_)
        std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
            return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
        });
    sorted_ = sorted;
}

void TStatResultList::Append(const QString& name, std::int32_t fileCount, double size, double allocated)
{
    Row row{name, TStatRecord{size, allocated, fileCount}};
    // upper_bound places the new row behind its equals: "B" added to "a", "b", "c" lands at index
    // 2, and IndexOf still finds "b" at 1.
    if (sorted_)
        rows_.insert(std::upper_bound(rows_.begin(), rows_.end(), row,
                                      [](const Row& a, const Row& b) {
                                          return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
                                      }),
                     row);
    else
        rows_.append(row);
}
