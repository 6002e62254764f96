#pragma once
// The suite's shared, observable list of objects.
//
// TListStorage is a list of QObjects (their properties are what grids show)
// with its own lock and a change notifier. Observers hear every addition,
// deletion, change, clear and reset with a change code. Several parties
// read and change one storage, so it is reference-counted: hold it by
// std::shared_ptr. Every registered observer keeps the storage alive too,
// until it is removed again.
//
// Ownership: an owning storage (the default) adopts the plain pointers it
// is given and destroys them when they leave the list; a storage that does
// not own its objects only points at them. Each entry keeps the ownership
// it was added with. A std::shared_ptr given to either kind is kept as one
// reference, dropped when the entry leaves the list.
//
// Locking: Add, Insert, Delete, Remove and Clear lock by themselves; a
// caller that wants several steps to be atomic, or that reads items while
// another thread may change the list, holds BeginWrite or BeginRead around
// them. Both locks are re-entrant for the owning thread.
//
// Notifications run synchronously on the thread that changed the list. The
// "before" codes (BeforeDelete, BeforeClear) are sent while the write lock
// is held, so the object is still in the list and cannot vanish while
// observers look at it; every other code is sent after the lock is
// released, and only when the change really happened. An observer that
// throws neither stops the change nor the other observers: the first
// exception reaches the caller once the change is complete.
#include "foundation/RefCounted.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

class QObject;
class TReadWriteSync;
class TXCriticalSection;
class TListStorage;

// The codes passed to observers, with the object concerned.
enum class StorageChange {
    BeforeDelete = 0, // the object about to go
    AfterDelete = 1,  // no object
    Added = 2,        // the new object
    Changed = 3,      // the changed object
    BeforeClear = 4,  // no object
    AfterClear = 5,   // no object
    Reset = 6,        // no object: reload everything
};

enum class StorageLockKind {
    CriticalSection, // a TXCriticalSection named "<class name>.Lock"
    ReadWrite,       // shared reads, exclusive writes
};

// How an observer hears changes made while an update (BeginUpdate) is open.
enum class ObserverMode {
    QuietDuringUpdate, // nothing until the update ends, then the Reset
    EveryChange,       // every notification, also inside updates
};

class IStorageListObserver {
public:
    // inUpdate: an update of the storage is open.
    virtual void StorageChanged(TListStorage& storage, bool inUpdate, StorageChange change, QObject* object) = 0;

protected:
    ~IStorageListObserver() = default;
};

class TListStorage : public TRefCntObject {
public:
    // className names the lock of the critical-section kind ("%s.Lock"):
    // classes derived from the storage pass their own name.
    explicit TListStorage(StorageLockKind kind = StorageLockKind::CriticalSection,
                          const QString& className = QStringLiteral("TListStorage"));
    ~TListStorage() override;

    StorageLockKind LockKind() const { return lockKind_; }
    // "<class name>.Lock".
    const QString& LockName() const { return lockName_; }

    bool OwnsObjects() const;
    // Applies to later additions only.
    void SetOwnsObjects(bool owns);

    // Registers the observer (once; a second call changes its mode). While
    // registered it holds a reference on the storage when the storage is
    // held by std::shared_ptr.
    void AddObserver(IStorageListObserver* observer, ObserverMode mode = ObserverMode::QuietDuringUpdate);
    // False when it was not registered. Waits until calls to the observer
    // running on other threads have returned, so the observer may be
    // destroyed afterwards. Dropping the observer's reference may destroy
    // the storage.
    bool RemoveObserver(IStorageListObserver* observer);

    // Appends the object and returns its index. An owning storage takes a
    // plain pointer even when Add throws before the object went in (it is
    // destroyed then). An exception of an observer comes after the change.
    int Add(QObject* object);
    int Add(std::shared_ptr<QObject> object);
    // Inserts at index (clamped to 0..Count) and returns the index used.
    int Insert(int index, QObject* object);
    // An index outside 0..Count-1 does nothing.
    void Delete(int index);
    // Returns the index the object had, -1 when absent (nothing happens then).
    int Remove(QObject* object);
    // On an empty list nothing is sent.
    void Clear();

    int Count() const;
    // nullptr outside 0..Count-1. The pointer is valid while the caller holds
    // a lock, or while no other thread changes the list.
    QObject* Items(int index) const;
    template <class T>
    T* ItemAs(int index) const
    {
        return dynamic_cast<T*>(Items(index));
    }
    int IndexOf(const QObject* object) const;

    // Reports a change of an object in the list (code 3); nothing when the
    // index is out of range or the object is not in the list.
    void ChangedAt(int index);
    void Changed(QObject* object);

    void BeginRead() const;
    void EndRead() const;
    void BeginWrite() const;
    void EndWrite() const;
    // Exclusive access like BeginWrite; Unlock ends it.
    void Lock() const { BeginWrite(); }
    void Unlock() const { EndWrite(); }
    // Exclusive access within timeoutMs (negative: no limit); false when not
    // granted in time.
    bool TryLock(int timeoutMs) const;
    // Critical-section kind: the section is held by some thread. The
    // reader/writer kind reports false.
    bool IsLocked() const;

    // Nestable. Observers in QuietDuringUpdate mode hear nothing while an
    // update is open; closing the outermost one sends a single Reset.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_.load(); }

    void NotifyReset();

    // Counts every change of the list or report of a changed object, so that
    // caches built over the list (sort orders) can tell they are stale.
    std::uint64_t ChangeCount() const { return changeCount_.load(); }

protected:
    // Hooks for derived lists, called under the write lock. ItemAdded runs
    // after the object went in; when it throws, the addition is undone and
    // nobody is notified. ItemRemoved runs after the object left the list,
    // before it is destroyed; ItemsCleared after a clear emptied the list.
    // Neither of the last two may throw.
    virtual void ItemAdded(QObject* object, int index);
    virtual void ItemRemoved(QObject* object, int index);
    virtual void ItemsCleared();

private:
    struct Entry {
        QObject* object = nullptr;
        bool adopted = false;           // destroyed by the storage
        std::shared_ptr<QObject> hold;  // the storage's reference
    };
    struct ObserverEntry;

    int InsertEntry(int index, Entry entry);
    // Deletes the object (or, without one, the entry at index); returns the
    // index it had, -1 when absent.
    int DeleteEntry(int index, QObject* object);
    void RemoveAt(int index, std::vector<Entry>& removed);
    static void Release(std::vector<Entry>& entries);
    // Calls the observers; returns the first exception one of them threw.
    std::exception_ptr Notify(StorageChange change, QObject* object);

    const StorageLockKind lockKind_;
    const QString lockName_;
    std::unique_ptr<TXCriticalSection> section_;
    std::unique_ptr<TReadWriteSync> sync_;

    std::vector<Entry> items_; // guarded by the lock above
    std::atomic<bool> ownsObjects_{true};

    std::mutex observersMutex_;
    std::vector<std::shared_ptr<ObserverEntry>> observers_;

    std::atomic<int> updateCount_{0};
    std::atomic<std::uint64_t> changeCount_{0};
};

// Scoped locks of a storage.
class TStorageReadLock {
public:
    explicit TStorageReadLock(const TListStorage& storage) : storage_(storage) { storage_.BeginRead(); }
    ~TStorageReadLock() { storage_.EndRead(); }
    TStorageReadLock(const TStorageReadLock&) = delete;
    TStorageReadLock& operator=(const TStorageReadLock&) = delete;

private:
    const TListStorage& storage_;
};

class TStorageWriteLock {
public:
    explicit TStorageWriteLock(const TListStorage& storage) : storage_(storage) { storage_.BeginWrite(); }
    ~TStorageWriteLock() { storage_.EndWrite(); }
    TStorageWriteLock(const TStorageWriteLock&) = delete;
    TStorageWriteLock& operator=(const TStorageWriteLock&) = delete;

private:
    const TListStorage& storage_;
};
