/*
 * Runs one installed handler when a bracket object is created and the other when it is destroyed.
 */
#include "netware/BusyBracket.h"

#include <mutex>

namespace {

std::mutex handlersMutex;
std::function<void()> pushHandler, popHandler;

void run(const std::function<void()>& handler)
{
    // Copied under the lock but called after its release, so a handler may itself call
    // SetBusyHandlers without deadlocking.
    std::function<void()> h;
    {
        std::lock_guard lock(handlersMutex);
        h = handler;
    }
    if (h)
        h();
}

} // namespace

void SetBusyHandlers(std::function<void()> push, std::function<void()> pop)
{
    std::lock_guard lock(handlersMutex);
    pushHandler = std::move(push);
    popHandler = std::move(pop);
}

TBusyBracket::TBusyBracket()
{
    run(pushHandler);
}

TBusyBracket::~TBusyBracket()
{
    run(popHandler);
}
