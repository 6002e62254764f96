/*
 * Keeps named locks that connections take and give back, in an index sorted out by name. Take
 * creates an entry on first use, Release frees it but leaves it in place, and ReleaseAll removes a
 * connection's entries altogether. Each method holds the index's lock from lookup to change, so
 * that positions and entry pointers stay valid in between.
 */
#include "monitor/server/ServerLocks.h"

namespace {

// Holds the index's lock for a scope (reads and writes share one lock).
class IndexGuard {
public:
    explicit IndexGuard(const TIndexList& index) : index_(index) { index_.BeginWrite(); }
    ~IndexGuard() { index_.EndWrite(); }
    IndexGuard(const IndexGuard&) = delete;
    IndexGuard& operator=(const IndexGuard&) = delete;

private:
    const TIndexList& index_;
};

} // namespace

TServerLocks::TServerLocks() : TStrObjIndex<TServerLockInfo>([](const TServerLockInfo& lock) { return lock.Name; }, true)
{
}

bool TServerLocks::Take(const QString& name, const QString& ownerText, qint32 connection)
{
    IndexGuard guard(*this);
    int position = 0;
    if (!Find(name, position)) {
        auto entry = std::make_shared<TServerLockInfo>();
        entry->Name = name;
        position = Add(entry);
    }
    TServerLockInfo* lock = Items(position);
    // The test does not ask who holds the lock, so its own holder also gets false when it tries
    // again.
    if (!lock->IsFree())
        return false;
    lock->Owner = connection;
    lock->OwnerText = ownerText;
    lock->LockTime = QDateTime::currentDateTime();
    return true;
}

void TServerLocks::Release(const QString& name, qint32 connection)
{
    IndexGuard guard(*this);
    int position = 0;
    if (!Find(name, position))
        return;
    TServerLockInfo* lock = Items(position);
    // Another connection's release is ignored without an error.
    if (lock->Owner == connection) {
        lock->Owner = -1;
        lock->OwnerText.clear();
        lock->LockTime = QDateTime();
    }
}

QString TServerLocks::OwnerText(const QString& name) const
{
    IndexGuard guard(*this);
    int position = 0;
    // The text is copied while the guard is held; an unknown name and a released lock both give an
    // empty one.
    return Find(name, position) ? Items(position)->OwnerText : QString();
}

void TServerLocks::ReleaseAll(qint32 connection)
{
    IndexGuard guard(*this);
    // Counting down keeps the indexes still to visit valid, since a deletion shifts only the
    // entries behind it.
    for (int i = Count() - 1; i >= 0; --i)
        if (Items(i)->Owner == connection)
            Delete(i);
}

QString ServerLockOwnerText(const QString& userName, const QString& peerAddress)
{
    return QStringLiteral("User: %1 at %2").arg(userName, peerAddress);
}
