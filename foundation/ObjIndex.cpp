/*
 * Keeps entries in a vector in key order and finds them by binary search. Key lookups, additions
 * and searches for an object go through FindPosition, which leaves its last comparison in
 * lastCompare_; FindKey and FindObjectPosition read that to tell a hit from a mere insertion
 * place. These operations take the one recursive lock, so they can call each other, while the
 * private helpers FindPosition and At take none and rely on their caller. Additions and removals
 * are announced through NotifyEntry with the lock held. Searches by key are right only while the
 * entries are sorted under the current CompareKeys.
 */
#include "foundation/ObjIndex.h"

#include "foundation/Exception.h"

#include <algorithm>

TIndexList::~TIndexList() = default;

bool TIndexList::OwnsObjects() const
{
    std::lock_guard guard(lock_);
    return ownsObjects_;
}

void TIndexList::SetOwnsObjects(bool owns)
{
    std::lock_guard guard(lock_);
    ownsObjects_ = owns;
}

template <class Key>
int TKeyedIndex<Key>::Count() const
{
    std::lock_guard guard(lock_);
    return int(items_.size());
}

// Another thread's search can overwrite the value, so a caller pairing it with its own search must
// hold BeginRead around both. A search of an empty index compares nothing and leaves the old
// value.
template <class Key>
int TKeyedIndex<Key>::LastCompare() const
{
    std::lock_guard guard(lock_);
    return lastCompare_;
}

// The reference points into items_, so it is good only while the caller holds the lock and the
// vector is unchanged.
template <class Key>
const typename TKeyedIndex<Key>::Entry& TKeyedIndex<Key>::At(int position) const
{
    if (position < 0 || position >= int(items_.size()))
        throw Exception(QStringLiteral("Index position out of bounds (%1)").arg(position));
    return items_[size_t(position)];
}

// Binary search that stops at the first equal item it meets: the position
// of an equal item, or where the key belongs.
template <class Key>
int TKeyedIndex<Key>::FindPosition(const Key& key) const
{
    int lo = 0;
    int hi = int(items_.size()) - 1;
    while (hi >= lo) {
        const int mid = int((unsigned(lo) + unsigned(hi)) >> 1);
        // With keys 10, 20, 20, 30, a search for 20 hits position 1 at once and returns it; a
        // search for 25 ends with lo at 3, before the 30.
        lastCompare_ = CompareKeys(items_[size_t(mid)].key, key);
        if (lastCompare_ < 0) {
            lo = mid + 1;
        } else {
            // On a match hi drops below mid and lo becomes mid, which ends the loop with
            // lastCompare_ still 0.
            hi = mid - 1;
            if (lastCompare_ == 0)
                lo = mid;
        }
    }
    return lo;
}

template <class Key>
bool TKeyedIndex<Key>::FindKey(const Key& key, int& position) const
{
    std::lock_guard guard(lock_);
    position = FindPosition(key);
    // The range check comes first because an empty index leaves lastCompare_ from an earlier
    // search, possibly 0.
    return position >= 0 && position < int(items_.size()) && lastCompare_ == 0;
}

template <class Key>
bool TKeyedIndex<Key>::FindObjectPosition(const void* object, int& position) const
{
    std::lock_guard guard(lock_);
    position = -1;
    if (!object)
        return false;
    // The key is read from the object itself, so the object must still be alive here.
    const Key key = KeyOf(object);
    // The search may land inside a run of equal keys, hence the scans both ways. With keys 5, 7,
    // 7, 7, 9 it lands on position 2, then positions 2 and 1 are tried, then 3.
    int found = FindPosition(key);
    if (found < int(items_.size()) && lastCompare_ == 0) {
        // Equal keys sit side by side: look for this very object among them.
        for (int i = found; i >= 0 && CompareKeys(items_[size_t(i)].key, key) == 0; --i)
            if (items_[size_t(i)].object == object)
                return (position = i), true;
        for (int i = found + 1; i < int(items_.size()) && CompareKeys(items_[size_t(i)].key, key) == 0; ++i)
            if (items_[size_t(i)].object == object)
                return (position = i), true;
    }
    // Added under another key, or its key has changed since.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].object == object)
            return (position = int(i)), true;
    return false;
}

template <class Key>
int TKeyedIndex<Key>::AddEntry(Entry entry)
{
    std::lock_guard guard(lock_);
    const int position = FindPosition(entry.key);
    void* object = entry.object;
    items_.insert(items_.begin() + position, std::move(entry));
    NotifyEntry(object, IndexNotification::Added);
    return position;
}

// Position may equal the count, which appends. A place that breaks the key order can make later
// key searches miss entries.
template <class Key>
void TKeyedIndex<Key>::InsertEntry(int position, Entry entry)
{
    std::lock_guard guard(lock_);
    if (position < 0 || position > int(items_.size()))
        throw Exception(QStringLiteral("Index position out of bounds (%1)").arg(position));
    void* object = entry.object;
    items_.insert(items_.begin() + position, std::move(entry));
    NotifyEntry(object, IndexNotification::Added);
}

template <class Key>
bool TKeyedIndex<Key>::RemoveObject(const void* object)
{
    std::shared_ptr<void> released; // dropped after the lock is left
    {
        std::lock_guard guard(lock_);
        int position = -1;
        if (!FindObjectPosition(object, position))
            return false;
        // Moving the reference out before the erase keeps an owned object alive through the
        // notification below.
        released = std::move(items_[size_t(position)].hold);
        void* removed = items_[size_t(position)].object;
        items_.erase(items_.begin() + position);
        NotifyEntry(removed, IndexNotification::Deleted);
    }
    return true;
}

template <class Key>
void TKeyedIndex<Key>::Delete(int position)
{
    std::shared_ptr<void> released;
    {
        std::lock_guard guard(lock_);
        // Called only for its range check, which throws before anything is changed.
        At(position);
        released = std::move(items_[size_t(position)].hold);
        void* removed = items_[size_t(position)].object;
        items_.erase(items_.begin() + position);
        NotifyEntry(removed, IndexNotification::Deleted);
    }
}

template <class Key>
void TKeyedIndex<Key>::Clear()
{
    std::vector<Entry> released;
    {
        std::lock_guard guard(lock_);
        // The entries are still in the index while they are announced, unlike in Delete, where the
        // entry is already gone.
        for (const Entry& entry : items_)
            NotifyEntry(entry.object, IndexNotification::Deleted);
        if (items_.capacity() >= 32) {
            released.swap(items_); // give the storage back
        } else {
            released.assign(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
            items_.clear(); // small: keep the storage
        }
    }
}

// Needed after the order was disturbed by Insert, by changed case sensitivity or by explicit
// changes of comparison. Entries with equal keys keep their relative order.
template <class Key>
void TKeyedIndex<Key>::Sort()
{
    std::lock_guard guard(lock_);
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const Entry& a, const Entry& b) { return CompareKeys(a.key, b.key) < 0; });
}

template <class Key>
void* TKeyedIndex<Key>::ObjectAt(int position) const
{
    std::lock_guard guard(lock_);
    return At(position).object;
}

template <class Key>
std::shared_ptr<void> TKeyedIndex<Key>::HoldAt(int position) const
{
    std::lock_guard guard(lock_);
    return At(position).hold;
}

template <class Key>
Key TKeyedIndex<Key>::KeyAt(int position) const
{
    std::lock_guard guard(lock_);
    return At(position).key;
}

template <class Key>
void TKeyedIndex<Key>::AssignEntries(std::vector<Entry> entries)
{
    std::vector<Entry> released;
    {
        std::lock_guard guard(lock_);
        for (const Entry& entry : items_)
            NotifyEntry(entry.object, IndexNotification::Deleted);
        released.swap(items_);
        items_ = std::move(entries);
        // Added is announced in the order given, before sorting, so positions seen by a listener
        // here are not final.
        for (const Entry& entry : items_)
            NotifyEntry(entry.object, IndexNotification::Added);
        Sort();
    }
}

template <class Key>
std::vector<typename TKeyedIndex<Key>::Entry> TKeyedIndex<Key>::CopyEntries() const
{
    std::lock_guard guard(lock_);
    return items_;
}

// Does nothing by default; the typed index overrides it. Clear and AssignEntries call it while
// looping over items_, so an override must not add or remove entries there.
template <class Key>
void TKeyedIndex<Key>::NotifyEntry(void*, IndexNotification)
{
}

// The member templates are defined in this source, so another key type needs its own line here.
template class TKeyedIndex<QString>;
template class TKeyedIndex<std::int32_t>;

bool TStrKeyedIndex::CaseSensitive() const
{
    std::lock_guard guard(lock_);
    return caseSensitive_;
}

// On a filled index, run Sort afterwards, since the search expects the order of the new
// comparison.
void TStrKeyedIndex::SetCaseSensitive(bool value)
{
    std::lock_guard guard(lock_);
    caseSensitive_ = value;
}

int TStrKeyedIndex::CompareKeys(const QString& a, const QString& b) const
{
    const int c = QString::compare(a, b, caseSensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Compares instead of subtracting, because a difference such as the smallest value minus 1 would
// overflow.
int TIntKeyedIndex::CompareKeys(const std::int32_t& a, const std::int32_t& b) const
{
    return a > b ? 1 : (a < b ? -1 : 0);
}
