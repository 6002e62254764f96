#pragma once
// The programs' way to the monitor: start klmon when it does not run,
// wait until it is ready, connect the process-wide monitor client with
// retries and make the client-services proxy over it.
#include "foundation/Exception.h"
#include "foundation/RemoteKlClient.h"

#include <QString>

#include <memory>

class IRemoteClientEx;

// The monitor could not be reached.
class EKLClientError : public Exception {
public:
    using Exception::Exception;
};

// The named event the monitor sets when it is ready for clients.
inline const QString MonitorSyncEventName = QStringLiteral("KL6_Sync_Event");
// How long a started monitor may take to get ready.
inline constexpr int MonitorSyncWaitMs = 120000;
// How long and how often ConnectMonitorClient tries.
inline constexpr int MonitorConnectTimeoutMs = 15000;
inline constexpr int MonitorConnectRetryMs = 500;

// Creates the ready event, unset, unless it exists (program start).
void OpenMonitorSyncEvent();

// When no monitor of this home runs (RunningMonitorPid): starts the klmon
// of the program folder with "-Embedding" and waits until it is ready (the ready event, at most
// MonitorSyncWaitMs, less when the started program ends first). Raises
// Exception "Can't run Kalmora Monitor" when it cannot be started.
void StartMonitorProgram(const QString& programFolder = {});
// Waits for the ready event, at most MonitorSyncWaitMs; true when it is set.
bool WaitMonitorSyncEvent(int timeoutMs = MonitorSyncWaitMs);

// Starts the monitor when needed and connects the client to it (every
// MonitorConnectRetryMs, starting the monitor again before each retry, for
// MonitorConnectTimeoutMs), then makes the client-services proxy into
// services with the handler. It dials only while the home's monitor runs
// and has set the ready event; when client is empty it is made for
// 127.0.0.1 at the port that monitor stored. Raises EKLClientError "Can't
// connect to Server Monitor" when no connection comes
// about, and what StartMonitorProgram raises. Any thread may call it with
// variables of its own.
bool ConnectMonitorClient(std::shared_ptr<IRemoteClientEx>& client, std::shared_ptr<TRemoteKlClient>& services,
                          IRemoteObject::Handler onLost, const QString& programFolder = {});

// The process-wide monitor client and its client-services proxy; empty
// until ConnectToMonitor (main thread).
std::shared_ptr<IRemoteClientEx>& MonitorClient();
std::shared_ptr<TRemoteKlClient>& MonitorList();
// Drops the proxy, then connects the process-wide pair.
void ConnectToMonitor(IRemoteObject::Handler onLost, const QString& programFolder = {});
// Releases the proxy, then the client.
void DisconnectMonitor();
