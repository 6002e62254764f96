/*
 * Keeps one table of task kinds for the process, behind a lock. Lookups hand out copies, so
 * callers never hold a pointer into the table once the lock is released.
 */
#include "tasks/TaskRegistry.h"

#include "foundation/KeyedRegistry.h"
#include "tasks/TaskObject.h"

#include <mutex>
#include <utility>

namespace {

// Any thread may look a kind up.
std::mutex registryLock;

// Call it with registryLock held. The table is made on first use, so it does not depend on the
// order of static initialisers.
TKeyedRegistry<std::int32_t, TTaskKind>& TaskKindTable()
{
    static TKeyedRegistry<std::int32_t, TTaskKind> registry(QStringLiteral("task kind registry"));
    return registry;
}

} // namespace

void RegisterTaskKind(TTaskKind kind)
{
    std::lock_guard hold(registryLock);
    // Read before the move, because the order in which Add's arguments are evaluated is not fixed.
    const std::int32_t typeId = kind.TypeId;
    TaskKindTable().Add(typeId, std::move(kind));
}

void RegisterTaskClass(std::int32_t typeId, TTaskClass taskClass)
{
    RegisterTaskKind({typeId, QString(), std::move(taskClass), QString()});
}

std::optional<TTaskKind> FindTaskKind(std::int32_t typeId)
{
    std::lock_guard hold(registryLock);
    const TTaskKind* kind = TaskKindTable().Find(typeId);
    return kind ? std::optional<TTaskKind>(*kind) : std::nullopt;
}

QList<TTaskKind> RegisteredTaskKinds()
{
    std::lock_guard hold(registryLock);
    return TaskKindTable().Entries();
}

TTaskClass FindTaskClass(std::int32_t typeId)
{
    // FindTaskKind takes the lock itself; holding it here as well would deadlock, since the mutex
    // is not recursive.
    const std::optional<TTaskKind> kind = FindTaskKind(typeId);
    return kind ? kind->Make : TTaskClass();
}

std::unique_ptr<TTaskObject> CreateTaskObject(const TTaskClass& taskClass)
{
    if (!taskClass)
        return nullptr;
    try {
        return taskClass();
    } catch (...) {
        return nullptr;
    }
}
