/*
 * Runs work through one process-wide runner when one is installed, or directly otherwise.
 */
#include "foundation/Operation.h"

#include <mutex>
#include <utility>

namespace {

// Created on first use, so a runner can be installed even during static initialization.
std::mutex& RunnerLock()
{
    static std::mutex lock;
    return lock;
}

OperationRunner& Runner()
{
    static OperationRunner runner;
    return runner;
}

} // namespace

OperationRunner SetOperationRunner(OperationRunner runner)
{
    std::lock_guard guard(RunnerLock());
    return std::exchange(Runner(), std::move(runner));
}

bool ExecuteOperation(const TOperationParams& params, const OperationWork& work)
{
    OperationRunner runner;
    {
        // The runner is copied and called outside the lock; a nested operation would otherwise
        // lock the same non-recursive mutex twice.
        std::lock_guard guard(RunnerLock());
        runner = Runner();
    }
    if (runner)
        return runner(params, work);
    if (work)
        work();
    return true;
}

bool ExecuteOperation(const QString& name, const OperationWork& work)
{
    TOperationParams params;
    params.name = name;
    return ExecuteOperation(params, work);
}
