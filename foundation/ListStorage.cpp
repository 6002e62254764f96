/*
 * Keeps a locked list of objects and tells registered observers what changes in it. Additions go
 * through InsertEntry, single deletions through DeleteEntry and RemoveAt. Entries that leave the
 * list are collected in a local vector under the write lock, and Release destroys them once that
 * lock scope has ended. Notify works on a snapshot of the observers and returns the first
 * exception, so the change is complete before the caller rethrows it. The storage lock guards the
 * items, while observersMutex_ separately guards the observer list and its entries' state.
 */
#include "foundation/ListStorage.h"

#include "foundation/Exception.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/Timeouts.h"
#include "foundation/ReadWriteSync.h"
#include "foundation/XCriticalSection.h"

#include <QObject>

#include <algorithm>
#include <limits>

struct TListStorage::ObserverEntry {
    IStorageListObserver* observer = nullptr;
    ObserverMode mode = ObserverMode::QuietDuringUpdate;
    std::shared_ptr<TListStorage> keepAlive; // the observer's reference on the storage
    std::vector<int> callingThreads;         // threads inside a call to the observer
    bool removed = false;
};

TListStorage::TListStorage(StorageLockKind kind, const QString& className)
    : lockKind_(kind), lockName_(className + QStringLiteral(".Lock"))
{
    // Just one of the two locks is created; the lock methods below choose by whether section_ is
    // set, so it must stay null for the reader/writer kind.
    if (kind == StorageLockKind::CriticalSection)
        section_ = std::make_unique<TXCriticalSection>(lockName_);
    else
        sync_ = std::make_unique<TReadWriteSync>(lockName_);
}

TListStorage::~TListStorage()
{
    {
        std::lock_guard lock(observersMutex_);
        observers_.clear();
    }
    // The remaining objects go without hooks or notifications: ItemsCleared is not called and no
    // AfterClear is sent.
    Release(items_);
}

bool TListStorage::OwnsObjects() const { return ownsObjects_.load(); }

void TListStorage::SetOwnsObjects(bool owns) { ownsObjects_.store(owns); }

// --- observers --------------------------------------------------------------

void TListStorage::AddObserver(IStorageListObserver* observer, ObserverMode mode)
{
    if (!observer)
        return;
    std::lock_guard lock(observersMutex_);
    for (const auto& entry : observers_) {
        // A repeated registration changes the mode and nothing else; the entry keeps its place in
        // the calling order and its reference on the storage.
        if (entry->observer == observer) {
            entry->mode = mode;
            return;
        }
    }
    auto entry = std::make_shared<ObserverEntry>();
    entry->observer = observer;
    entry->mode = mode;
    entry->keepAlive = Ref<TListStorage>();
    observers_.push_back(std::move(entry));
}

bool TListStorage::RemoveObserver(IStorageListObserver* observer)
{
    // Declared first, so that it goes last: it may hold the final reference.
    std::shared_ptr<TListStorage> keepAlive;
    std::shared_ptr<ObserverEntry> entry;
    {
        std::lock_guard lock(observersMutex_);
        auto it = std::find_if(observers_.begin(), observers_.end(),
                               [&](const auto& e) { return e->observer == observer; });
        if (it == observers_.end())
            return false;
        entry = *it;
        // Notify may still hold this entry in a snapshot after it is erased from the list. The
        // flag, set under the same mutex that Notify checks it under, keeps further calls from
        // starting.
        entry->removed = true;
        keepAlive = std::move(entry->keepAlive);
        observers_.erase(it);
    }
    // A call running on this thread (the observer removes itself from inside
    // its notification) is not waited for.
    const int me = CurrentThreadId();
    // As no new call can start, the other threads' numbers only drain away. If thread 7 removes
    // the observer while callingThreads is {7, 9}, the wait ends when 9 has left, though 7 is
    // still listed.
    WaitForCondition(
        [&] {
            std::lock_guard lock(observersMutex_);
            return std::all_of(entry->callingThreads.begin(), entry->callingThreads.end(),
                               [me](int thread) { return thread == me; });
        },
        InfiniteTimeout);
    return true;
}

std::exception_ptr TListStorage::Notify(StorageChange change, QObject* object)
{
    // Read once, so that the observers of one notification are all told the same even if an update
    // opens or closes meanwhile.
    const bool inUpdate = updateCount_.load() > 0;
    std::vector<std::shared_ptr<ObserverEntry>> snapshot;
    {
        // Observers are called without this mutex, which is not re-entrant, so they may add or
        // remove observers from inside a call. The copy keeps the iteration valid then, and its
        // shared pointers keep the entries alive.
        std::lock_guard lock(observersMutex_);
        snapshot = observers_;
    }
    const int me = CurrentThreadId();
    std::exception_ptr first;
    // Quiet observers first, then those that hear every change; each group
    // from the last registered to the first.
    for (const ObserverMode group : {ObserverMode::QuietDuringUpdate, ObserverMode::EveryChange}) {
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
            ObserverEntry& entry = **it;
            {
                std::lock_guard lock(observersMutex_);
                if (entry.removed || entry.mode != group || (inUpdate && group == ObserverMode::QuietDuringUpdate))
                    continue;
                entry.callingThreads.push_back(me);
            }
            try {
                entry.observer->StorageChanged(*this, inUpdate, change, object);
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
            bool removed = false;
            {
                std::lock_guard lock(observersMutex_);
                auto& threads = entry.callingThreads;
                // Takes out one occurrence only: when an observer's reaction triggers a nested
                // notification, this thread is listed twice and the outer call must stay counted.
                threads.erase(std::find(threads.begin(), threads.end(), me));
                removed = entry.removed;
            }
            if (removed)
                MainThreadDispatcher::Wake(); // RemoveObserver may wait for this call
        }
    }
    return first;
}

namespace {

// The earlier exception wins and a second one is dropped. Callers pass Notify's result as an
// argument, so that notification has run before anything is thrown.
void rethrowIf(std::exception_ptr first, std::exception_ptr second = nullptr)
{
    if (first)
        std::rethrow_exception(first);
    if (second)
        std::rethrow_exception(second);
}

} // namespace

// --- changes ----------------------------------------------------------------

int TListStorage::InsertEntry(int index, Entry entry)
{
    // With 5 entries, an index of -3 becomes 0 and one of 9 becomes 5, which appends.
    index = std::clamp(index, 0, int(items_.size()));
    QObject* object = entry.object;
    items_.insert(items_.begin() + index, std::move(entry));
    try {
        ItemAdded(object, index);
    } catch (...) {
        items_.erase(items_.begin() + index);
        throw;
    }
    // Counted after the hook has accepted the object, so an undone addition does not make caches
    // over the list look stale.
    ++changeCount_;
    return index;
}

int TListStorage::Add(QObject* object)
{
    // The largest int is clamped to the current count under the write lock, so the object is
    // appended even if other threads changed the list before.
    return Insert(std::numeric_limits<int>::max(), object);
}

int TListStorage::Add(std::shared_ptr<QObject> object)
{
    if (!object)
        throw Exception(QStringLiteral("%1: cannot add an empty object").arg(lockName_));
    QObject* raw = object.get();
    int index;
    {
        TStorageWriteLock lock(*this);
        // The entry is not marked as adopted, whatever the storage's ownership setting: Release
        // then drops the reference and never deletes the object itself.
        index = InsertEntry(int(items_.size()), Entry{raw, false, std::move(object)});
    }
    rethrowIf(Notify(StorageChange::Added, raw));
    return index;
}

int TListStorage::Insert(int index, QObject* object)
{
    if (!object)
        throw Exception(QStringLiteral("%1: cannot add an empty object").arg(lockName_));
    // Read once, so that the entry's mark and the cleanup after a failure agree even if
    // SetOwnsObjects is called in between.
    const bool adopted = ownsObjects_.load();
    try {
        TStorageWriteLock lock(*this);
        index = InsertEntry(index, Entry{object, adopted, {}});
    } catch (...) {
        if (adopted)
            delete object; // taken, but it could not go in
        throw;
    }
    rethrowIf(Notify(StorageChange::Added, object));
    return index;
}

void TListStorage::RemoveAt(int index, std::vector<Entry>& removed)
{
    // Needs the write lock and a valid index. The entry is moved out whole, so the object is still
    // alive in the ItemRemoved hook and until the caller releases the vector.
    Entry entry = std::move(items_[size_t(index)]);
    items_.erase(items_.begin() + index);
    ItemRemoved(entry.object, index);
    ++changeCount_;
    removed.push_back(std::move(entry));
}

void TListStorage::Release(std::vector<Entry>& entries)
{
    for (Entry& entry : entries) {
        if (entry.adopted)
            delete entry.object;
        entry.hold.reset();
    }
    entries.clear();
}

void TListStorage::Delete(int index) { DeleteEntry(index, nullptr); }

int TListStorage::Remove(QObject* object) { return object ? DeleteEntry(-1, object) : -1; }

int TListStorage::DeleteEntry(int index, QObject* object)
{
    std::vector<Entry> removed;
    std::exception_ptr before;
    {
        // The write lock covers the search, the BeforeDelete call and the removal, so other
        // threads cannot shift the entries in between. Observers on this thread still can, as the
        // lock is re-entrant.
        TStorageWriteLock lock(*this);
        if (object)
            index = IndexOf(object);
        else if (index >= 0 && index < int(items_.size()))
            object = items_[size_t(index)].object;
        if (index < 0 || index >= int(items_.size()))
            return -1;
        before = Notify(StorageChange::BeforeDelete, object);
        // An observer may have changed the list meanwhile: find the object again.
        int current = index;
        // If the object was at 3 and an observer deleted the entry at 0, it is now found at 2, yet
        // the method still returns 3. The pointer is only compared here, because an observer may
        // already have destroyed the object.
        if (current >= int(items_.size()) || items_[size_t(current)].object != object)
            current = IndexOf(object);
        if (current >= 0)
            RemoveAt(current, removed);
    }
    // An observer took the object out itself during BeforeDelete. That inner deletion sent its own
    // AfterDelete, so none is sent here.
    if (removed.empty()) {
        rethrowIf(before);
        return index;
    }
    Release(removed);
    // The object has been released by now, which is why null is passed. AfterDelete goes out even
    // when an observer threw on BeforeDelete.
    rethrowIf(before, Notify(StorageChange::AfterDelete, nullptr));
    return index;
}

void TListStorage::Clear()
{
    std::vector<Entry> removed;
    std::exception_ptr before;
    {
        TStorageWriteLock lock(*this);
        if (items_.empty())
            return;
        before = Notify(StorageChange::BeforeClear, nullptr);
        // Swapping after the notification also takes along what observers added during
        // BeforeClear.
        removed.swap(items_);
        ItemsCleared();
        ++changeCount_;
    }
    Release(removed);
    rethrowIf(before, Notify(StorageChange::AfterClear, nullptr));
}

void TListStorage::ChangedAt(int index)
{
    QObject* object = Items(index);
    if (!object)
        return;
    ++changeCount_;
    rethrowIf(Notify(StorageChange::Changed, object));
}

void TListStorage::Changed(QObject* object)
{
    // A null object gives -1 as well, so it is ignored like one that is not in the list.
    if (IndexOf(object) < 0)
        return;
    ++changeCount_;
    rethrowIf(Notify(StorageChange::Changed, object));
}

void TListStorage::NotifyReset()
{
    ++changeCount_;
    rethrowIf(Notify(StorageChange::Reset, nullptr));
}

void TListStorage::BeginUpdate() { ++updateCount_; }

void TListStorage::EndUpdate()
{
    // A failed exchange reloads count and the test against 0 is repeated, so concurrent calls
    // cannot push the counter below 0. After success count holds the value before the decrement: 2
    // means an outer update is still open, 1 means the last one closed and the Reset is due.
    int count = updateCount_.load();
    do {
        if (count <= 0)
            return; // unbalanced: never below 0
    } while (!updateCount_.compare_exchange_weak(count, count - 1));
    if (count == 1)
        NotifyReset();
}

void TListStorage::ItemAdded(QObject*, int) {}
void TListStorage::ItemRemoved(QObject*, int) {}
void TListStorage::ItemsCleared() {}

// --- reading ----------------------------------------------------------------

int TListStorage::Count() const
{
    TStorageReadLock lock(*this);
    return int(items_.size());
}

QObject* TListStorage::Items(int index) const
{
    TStorageReadLock lock(*this);
    if (index < 0 || index >= int(items_.size()))
        return nullptr;
    return items_[size_t(index)].object;
}

int TListStorage::IndexOf(const QObject* object) const
{
    if (!object)
        return -1;
    // This lock is also taken by threads that already hold the write lock, as DeleteEntry does, so
    // it depends on the locks being re-entrant.
    TStorageReadLock lock(*this);
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].object == object)
            return int(i);
    }
    return -1;
}

// --- locks ------------------------------------------------------------------

void TListStorage::BeginRead() const
{
    // With the critical section readers exclude one another too; only the reader/writer kind lets
    // them overlap.
    if (section_)
        section_->Acquire();
    else
        sync_->BeginRead();
}

void TListStorage::EndRead() const
{
    if (section_)
        section_->Release();
    else
        sync_->EndRead();
}

void TListStorage::BeginWrite() const
{
    if (section_)
        section_->Acquire();
    else
        sync_->BeginWrite();
}

void TListStorage::EndWrite() const
{
    if (section_)
        section_->Release();
    else
        sync_->EndWrite();
}

bool TListStorage::TryLock(int timeoutMs) const
{
    if (section_)
        return section_->TryEnter(timeoutMs);
    return sync_->TryBeginWrite(timeoutMs);
}

bool TListStorage::IsLocked() const { return section_ && section_->IsLocked(); }
