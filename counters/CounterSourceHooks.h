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
#include "counters/CounterSource.h"
#include "netware/client/NWClient.h"

#include <functional>

using TInstanceLookup = std::function<bool(const QString& key, nwclient::ConnRef ref, QStringList& list)>;

CounterSourcePtr GlobalXmlCounterSource();
void SetGlobalXmlCounterSource(CounterSourcePtr source);

TInstanceLookup InstanceLookupHook();
void SetInstanceLookupHook(TInstanceLookup hook);

// At program start, once: makes the NetWare XML counter source from
// "NWXMLCntDefs.xml" (a missing or bad file is logged and leaves a source
// without definitions; a source that cannot be made leaves none) and sets
// the instance lookup (the console passes GetStatsInstances, the monitor
// nothing). StopCounterSources drops both at the end.
void StartCounterSources(TInstanceLookup lookup);
void StopCounterSources();
// "nwpp.cnt", the NetWare counter definitions beside the programs.
QString NWCounterDefinitionsFileName();
