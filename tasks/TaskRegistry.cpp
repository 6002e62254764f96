#include "tasks/TaskRegistry.h"

#include "tasks/TaskObject.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

struct TTaskClassDef {
    std::int32_t typeId;
    TTaskClass taskClass;
};

std::mutex registryLock;

std::vector<TTaskClassDef>& TaskClassList()
{
    static std::vector<TTaskClassDef> list;
    return list;
}

} // namespace

void RegisterTaskClass(std::int32_t typeId, TTaskClass taskClass)
{
    std::lock_guard hold(registryLock);
    TaskClassList().push_back({typeId, std::move(taskClass)});
}

TTaskClass FindTaskClass(std::int32_t typeId)
{
    std::lock_guard hold(registryLock);
    for (const TTaskClassDef& def : TaskClassList())
        if (def.typeId == typeId)
            return def.taskClass;
    return {};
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
