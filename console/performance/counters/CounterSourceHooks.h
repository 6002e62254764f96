#pragma once
// Two process-wide values the programs set at start:
// - the NetWare XML counter source (NWXMLCntSrc.h), which the NetWare
//   counter source merges into its answers; empty when it could not be made;
// - the instance lookup that lists a server's volumes, users and
//   processors for the object (or handler) names "Volume", "User" and
//   "Processor". The console sets it to GetStatsInstances; the monitor sets
//   none. It answers false for names it does not serve.
// Set them before other threads use the sources (the sources are used on
// the main thread only).
#include "console/performance/counters/CounterSource.h"
#include "platform/nwclient/NWClient.h"

#include <functional>

using TInstanceLookup = std::function<bool(const QString& key, nwclient::ConnRef ref, QStringList& list)>;

CounterSourcePtr GlobalXmlCounterSource();
void SetGlobalXmlCounterSource(CounterSourcePtr source);

TInstanceLookup InstanceLookupHook();
void SetInstanceLookupHook(TInstanceLookup hook);
