/*
 * Stores integers, alone or paired with an object, in a vector that can be kept in ascending
 * order. The base class holds the rules (sorted_, duplicates_, capacity_) and the searches, while
 * the two descendants hold the storage. Adding a value to a sorted list asks Find for both the
 * insertion point and the presence of an equal value, then applies duplicates_. Changes to the
 * contents mostly run inside Change, which puts the events around them; Exchange fires none.
 * capacity_ is the list's own figure beside the vector's and must not fall below the count.
 */
#include "foundation/IntList.h"

#include <algorithm>

namespace {

QString outOfBounds(int position)
{
    return QStringLiteral("Integer list index out of bounds (%1)").arg(position);
}

// Compares instead of subtracting, since the difference of two 32-bit values can overflow.
int compareValues(std::int32_t a, std::int32_t b) { return a > b ? 1 : (a < b ? -1 : 0); }

} // namespace

TCommonIntList::~TCommonIntList() = default;

int TCommonIntList::GetCapacity() const { return capacity_; }

void TCommonIntList::SetCapacity(int capacity)
{
    // This also refuses negative values, as the count is at least 0.
    if (capacity < GetCount())
        throw EIntegerListError(QStringLiteral("Integer list capacity out of bounds (%1)").arg(capacity));
    // Reserved before capacity_ is set, so a failed allocation leaves the old figure. A vector's
    // reserve does not shrink, so a smaller capacity lowers just the number kept here.
    ReserveStorage(capacity);
    capacity_ = capacity;
}

void TCommonIntList::Grow()
{
    // From empty the capacity runs 0, 4, 8, 12, 28, 44, 60, 76, 95: steps of 4 up to 12, then 16,
    // then a quarter once it is above 64.
    const int delta = capacity_ > 64 ? capacity_ / 4 : (capacity_ > 8 ? 16 : 4);
    SetCapacity(capacity_ + delta);
}

void TCommonIntList::Changed()
{
    if (onChange_)
        onChange_(*this);
}

void TCommonIntList::Changing()
{
    if (onChanging_)
        onChanging_(*this);
}

void TCommonIntList::ClearEvents()
{
    onChanging_ = nullptr;
    onChange_ = nullptr;
}

void TCommonIntList::CheckPosition(int position) const
{
    if (position < 0 || position >= GetCount())
        throw EIntegerListError(outOfBounds(position));
}

void TCommonIntList::SetSorted(bool value)
{
    if (value == sorted_)
        return;
    if (value)
        Sort(); // still unsorted here, so Sort orders the values
    sorted_ = value;
}

// Copies the rules alone; the descendants copy the contents.
void TCommonIntList::Assign(const TCommonIntList& source)
{
    duplicates_ = source.duplicates_;
    sorted_ = source.sorted_;
}

// On a miss, position is the place to insert in a sorted list but -1 in an unsorted one. In 2, 5,
// 5, 9 a search for 5 hits index 1, goes on to the left and ends with position 1; a search for 6
// ends with position 3 and false. Find and IndexOf call each other in opposite states of sorted_,
// so the calls do not loop.
bool TCommonIntList::Find(std::int32_t value, int& position) const
{
    if (!sorted_) {
        position = IndexOf(value);
        return position >= 0;
    }
    // Keeps going after a hit, so the result is the first equal value.
    bool found = false;
    int lo = 0;
    int hi = GetCount() - 1;
    while (lo <= hi) {
        // The sum is taken unsigned because two large int indexes could overflow.
        const int mid = int((unsigned(lo) + unsigned(hi)) >> 1);
        const int c = compareValues(Get(mid), value);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0)
                found = true;
        }
    }
    position = lo;
    return found;
}

int TCommonIntList::IndexOf(std::int32_t value) const
{
    if (sorted_) {
        int position = 0;
        return Find(value, position) ? position : -1;
    }
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i) == value)
            return i;
    return -1;
}

// Takes out the first equal value; when there is none, no event fires.
void TCommonIntList::Remove(std::int32_t value)
{
    int position = -1;
    if (sorted_) {
        if (!Find(value, position))
            return;
    } else {
        position = IndexOf(value);
        if (position < 0)
            return;
    }
    Delete(position);
}

// --- TIntList ---------------------------------------------------------------

TIntList::TIntList() = default;

TIntList::~TIntList()
{
    ClearEvents();
    values_.clear();
}

void TIntList::ReserveStorage(int capacity) { values_.reserve(size_t(capacity)); }

std::int32_t TIntList::Get(int position) const
{
    CheckPosition(position);
    return values_[size_t(position)];
}

void TIntList::Put(int position, std::int32_t value)
{
    // The checks run inside Change, so a refused Put still fires both events.
    Change([&] {
        if (sorted_)
            throw EIntegerListError(QStringLiteral("Operation not allowed on sorted list"));
        CheckPosition(position);
        values_[size_t(position)] = value;
    });
}

void TIntList::Exchange(int i, int j)
{
    CheckPosition(i);
    CheckPosition(j);
    std::swap(values_[size_t(i)], values_[size_t(j)]);
}

void TIntList::Sort()
{
    if (sorted_ || values_.size() < 2)
        return;
    Change([&] { std::sort(values_.begin(), values_.end()); });
}

void TIntList::Clear()
{
    if (values_.empty())
        return;
    Change([&] {
        // Swapping with an empty vector gives the memory back, which clear() would not do;
        // capacity_ can then return to 0.
        std::vector<std::int32_t>().swap(values_);
        capacity_ = 0;
    });
}

void TIntList::Assign(const TCommonIntList& source)
{
    if (&source == this)
        return;
    Change([&] {
        TCommonIntList::Assign(source);
        // The new values are gathered aside and swapped in when complete. They need no sorting,
        // since sorted_ is taken from the source along with its order.
        std::vector<std::int32_t> values;
        values.reserve(size_t(std::max(source.GetCapacity(), source.GetCount())));
        for (int i = 0; i < source.GetCount(); ++i)
            values.push_back(source.Get(i));
        values_.swap(values);
        capacity_ = std::max(source.GetCapacity(), source.GetCount());
    });
}

int TIntList::Add(std::int32_t value)
{
    // The end of the list serves the unsorted case; Find overwrites it in a sorted one. With
    // duplicates accepted, adding 3 to 1, 3, 3 inserts at index 1, before its equals. An ignored
    // or refused duplicate returns or throws before any event.
    int position = GetCount();
    if (sorted_ && Find(value, position)) {
        if (duplicates_ == TDuplicates::Ignore)
            return position;
        if (duplicates_ == TDuplicates::Error)
            throw EIntegerListError(QStringLiteral("Integer list does not allow duplicates"));
    }
    // position was worked out before OnChanging fires, so that handler must not add or delete
    // values.
    Change([&] {
        if (GetCount() == capacity_)
            Grow();
        values_.insert(values_.begin() + position, value);
    });
    return position;
}

void TIntList::Delete(int position)
{
    Change([&] {
        CheckPosition(position);
        values_.erase(values_.begin() + position);
    });
}

QList<std::int32_t> TIntList::Values() const { return QList<std::int32_t>(values_.begin(), values_.end()); }

// --- TIntObjectListBase -----------------------------------------------------

TIntObjectListBase::TIntObjectListBase(bool ownsObjects) : ownsObjects_(ownsObjects) {}

// Inside a destructor FreeObject means this class's version; a descendant that overrides it has to
// clear the list in its own destructor.
TIntObjectListBase::~TIntObjectListBase()
{
    ClearEvents();
    for (Pair& pair : pairs_)
        FreeObject(pair);
    pairs_.clear();
}

void TIntObjectListBase::ReserveStorage(int capacity) { pairs_.reserve(size_t(capacity)); }

// Does nothing in a non-owning list, whose entries have an empty hold.
void TIntObjectListBase::FreeObject(Pair& pair) { pair.hold.reset(); }

std::int32_t TIntObjectListBase::Get(int position) const
{
    CheckPosition(position);
    return pairs_[size_t(position)].key;
}

void* TIntObjectListBase::ObjectAt(int position) const
{
    CheckPosition(position);
    return pairs_[size_t(position)].object;
}

// Gives an empty pointer for entries of a non-owning list, even where ObjectAt gives an object.
std::shared_ptr<void> TIntObjectListBase::HoldAt(int position) const
{
    CheckPosition(position);
    return pairs_[size_t(position)].hold;
}

void TIntObjectListBase::Put(int position, std::int32_t value)
{
    if (sorted_)
        throw EIntegerListError(QStringLiteral("Operation not allowed on sorted list"));
    Change([&] {
        CheckPosition(position);
        pairs_[size_t(position)].key = value;
    });
}

void TIntObjectListBase::Exchange(int i, int j)
{
    CheckPosition(i);
    CheckPosition(j);
    std::swap(pairs_[size_t(i)], pairs_[size_t(j)]);
}

void TIntObjectListBase::Sort()
{
    if (sorted_ || pairs_.size() < 2)
        return;
    Change([&] {
        // Stable, so objects with equal keys keep their order.
        std::stable_sort(pairs_.begin(), pairs_.end(), [](const Pair& a, const Pair& b) { return a.key < b.key; });
    });
}

void TIntObjectListBase::Clear()
{
    if (pairs_.empty())
        return;
    Change([&] {
        // The list is already empty when the objects go, so a destructor that looks at it finds no
        // half-released entries. Delete follows the same order.
        std::vector<Pair> released;
        released.swap(pairs_);
        capacity_ = 0;
        for (Pair& pair : released)
            FreeObject(pair);
    });
}

void TIntObjectListBase::Assign(const TCommonIntList& source)
{
    const auto* other = dynamic_cast<const TIntObjectListBase*>(&source);
    if (!other || other == this)
        return;
    TCommonIntList::Assign(source);
    Clear();
    std::vector<Pair> pairs = other->pairs_;
    // Dropping the copied references keeps a non-owning list from prolonging the objects' lives.
    // An owning list that copies from a non-owning one gets bare pointers too.
    if (!ownsObjects_)
        for (Pair& pair : pairs)
            pair.hold.reset();
    pairs_.swap(pairs);
    capacity_ = int(pairs_.size());
    Changed();
}

int TIntObjectListBase::Add(std::int32_t value) { return AddPair(Pair{value, nullptr, {}}); }

// In an owning list a plain pointer is adopted before it gets here, so an ignored or refused
// duplicate destroys that object and the caller must not use it again. A shared_ptr loses just the
// list's reference.
int TIntObjectListBase::AddPair(Pair pair)
{
    int position = GetCount();
    if (sorted_ && Find(pair.key, position)) {
        if (duplicates_ == TDuplicates::Ignore) {
            FreeObject(pair); // the list does not take the object
            return position;
        }
        if (duplicates_ == TDuplicates::Error)
            throw EIntegerListError(QStringLiteral("Integer list does not allow duplicates"));
    }
    InsertPair(position, std::move(pair));
    return position;
}

// A position equal to the count appends. In a sorted list the caller must choose one that keeps
// the keys in order, because Find relies on it.
void TIntObjectListBase::InsertPair(int position, Pair pair)
{
    Change([&] {
        if (position < 0 || position > GetCount())
            throw EIntegerListError(outOfBounds(position));
        if (GetCount() == capacity_)
            Grow();
        pairs_.insert(pairs_.begin() + position, std::move(pair));
    });
}

void TIntObjectListBase::Delete(int position)
{
    Change([&] {
        CheckPosition(position);
        Pair removed = std::move(pairs_[size_t(position)]);
        pairs_.erase(pairs_.begin() + position);
        FreeObject(removed);
    });
}
