#include "tasks/TaskRegistry.h"

#include "foundation/KeyedRegistry.h"
#include "tasks/TaskObject.h"

#include <mutex>
#include <utility>

namespace {

// Any thread may look a kind up.
std::mutex registryLock;

TKeyedRegistry<std::int32_t, TTaskClass>& TaskClasses()
{
    static TKeyedRegistry<std::int32_t, TTaskClass> registry(QStringLiteral("task kind registry"));
    return registry;
}

} // namespace

void RegisterTaskClass(std::int32_t typeId, TTaskClass taskClass)
{
    std::lock_guard hold(registryLock);
    TaskClasses().Add(typeId, std::move(taskClass));
}

TTaskClass FindTaskClass(std::int32_t typeId)
{
    std::lock_guard hold(registryLock);
    const TTaskClass* taskClass = TaskClasses().Find(typeId);
    return taskClass ? *taskClass : TTaskClass();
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
