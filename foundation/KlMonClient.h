#pragma once
// The client of the monitor's local server: a remote client to 127.0.0.1
// (by default) at the port the monitor stored, HKLM
// "SOFTWARE\Tovik\Kalmora\7.0\Server" value "Port" (12008 when there is
// none), sending the hello "TOVIK KLSHELL 7.x" CR LF. It waits for no
// events on a connection of its own: the program fetches them with
// ProcessEvents.
#include "foundation/RemoteClient.h"

#include <QString>

#include <memory>

class TKlMonClient : public TCustomRemoteClient {
public:
    TKlMonClient(const QString& host, const QString& port);
};

// A monitor client that is not connected yet (the first request connects
// it). An empty port text reads the stored port.
std::shared_ptr<IRemoteClientEx> CreateMonitorClient(const QString& host = QString::fromLatin1(LocalHostText),
                                                     const QString& port = {});
