/*
 * Keeps one callback behind a mutex and runs it through a shared copy, so a replacement made on
 * another thread cannot destroy the callback while it is running.
 */
#include "counters/PageBusyHook.h"

#include <memory>
#include <mutex>

namespace {

std::mutex hookLock;
std::shared_ptr<const TPageBusyHook> hook;

} // namespace

void SetPageBusyHook(TPageBusyHook newHook)
{
    // An empty function is stored as null, which NotifyPageBusy tests.
    auto next = newHook ? std::make_shared<const TPageBusyHook>(std::move(newHook)) : nullptr;
    std::lock_guard<std::mutex> guard(hookLock);
    hook = std::move(next);
}

void NotifyPageBusy(int delta)
{
    std::shared_ptr<const TPageBusyHook> current;
    {
        std::lock_guard<std::mutex> guard(hookLock);
        current = hook;
    }
    if (current)
        (*current)(delta); // outside the lock: the hook may take its own
}
