/*
 * Keeps two process-wide values behind one mutex. The getters return copies made under the lock,
 * so a caller can go on using its copy after a setter has replaced the value.
 */
#include "console/performance/counters/CounterSourceHooks.h"

#include <mutex>

namespace {

std::mutex hooksLock;
CounterSourcePtr xmlSource; // guarded by hooksLock
TInstanceLookup instanceLookup; // likewise

} // namespace

CounterSourcePtr GlobalXmlCounterSource()
{
    std::lock_guard guard(hooksLock);
    return xmlSource;
}

void SetGlobalXmlCounterSource(CounterSourcePtr source)
{
    std::lock_guard guard(hooksLock);
    xmlSource = std::move(source);
}

TInstanceLookup InstanceLookupHook()
{
    std::lock_guard guard(hooksLock);
    return instanceLookup;
}

void SetInstanceLookupHook(TInstanceLookup hook)
{
    std::lock_guard guard(hooksLock);
    instanceLookup = std::move(hook);
}
