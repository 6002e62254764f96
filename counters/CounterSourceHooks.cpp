/*
 * Keeps the XML counter source and the instance lookup behind one mutex; the getters return copies
 * made under the lock, so callers use their copy without holding it.
 */
#include "counters/CounterSourceHooks.h"

#include "counters/NWXMLCntSrc.h"
#include "platform/Paths.h"

#include <QDir>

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

void StartCounterSources(TInstanceLookup lookup)
{
    // Stays empty when CreateLogged throws. The empty pointer is stored all the same, so a failed
    // start also replaces a source set earlier.
    CounterSourcePtr source;
    try {
        source = TNWXMLCntSrc::CreateLogged();
    } catch (...) {
        // Without the source the NetWare source answers from its own file.
    }
    SetGlobalXmlCounterSource(std::move(source));
    SetInstanceLookupHook(std::move(lookup));
}

void StopCounterSources()
{
    // Empty values take the place of both, under two separate lockings, so a reader in between can
    // see the source gone and the lookup still set.
    SetGlobalXmlCounterSource({});
    SetInstanceLookupHook({});
}

QString NWCounterDefinitionsFileName()
{
    return QDir(platform::paths::programDataFolder()).filePath(QStringLiteral("nwpp.cnt"));
}
