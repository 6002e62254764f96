/*
 * Creates the monitor client, settling the port first: a given port text passes unchanged, so the
 * stored port is read just for an empty one.
 */
#include "foundation/KlMonClient.h"

#include "foundation/ServerPort.h"

TKlMonClient::TKlMonClient(const QString& host, const QString& port)
    : TCustomRemoteClient(host, false, 0, QByteArray(KlShellHello), port)
{
}

std::shared_ptr<IRemoteClientEx> CreateMonitorClient(const QString& host, const QString& port)
{
    const QString text = port.isEmpty() ? QString::number(ReadServerPort(KlMonServerPortKey, KlMonDefaultPort)) : port;
    return std::make_shared<TKlMonClient>(host, text);
}
