#pragma once
// The monitor's local server: the protocol's server on 127.0.0.1 at the
// port stored under HKLM "SOFTWARE\Tovik\Kalmora\7.0\Server" (default 12008;
// when that port is busy, any free one, which is then stored), expecting the
// hello "TOVIK KLSHELL 7.x" CR LF and admitting only peers of the monitor's
// own user. Its connections answer three codes of their own:
//
//   1     string client name, int32 number[, int32 second number]: stored
//   16    the heap status: ten uint32 (total address space, uncommitted,
//         committed, allocated, free, free in small blocks, free in big
//         blocks, never used, overhead, error code)
//   4102  statistics: int32 listed connections, int32 live objects, then
//         0, 16384 and 2 -- so no key agreement ever runs with the monitor
//
// The monitor's objects are registered with RegisterServerClass by their
// modules; the event object (0x40000000) is always there. The trend
// database (1024) and the trend queries (512) are the server's own
// classes: they open the trends folder the server was given.
#include "monitor/core/SrvTrendDB.h"
#include "monitor/server/CustomConnection.h"
#include "monitor/server/CustomServer.h"

#include <atomic>
#include <functional>
#include <memory>

// The message log's source for the local server.
inline const QString KlMonServerLogSource = QStringLiteral("Kalmora Shell Server");

class TKlMonConnection : public TCustomConnection {
public:
    using TCustomConnection::TCustomConnection;

    QString ClientName() const;
    qint32 ClientNumber() const;
    qint32 ClientSecondNumber() const;

protected:
    qint32 Dispatch(quint16 code, TPacket& request, TPacket* reply) override;

private:
    mutable std::mutex lock_;
    QString clientName_;
    qint32 clientNumber_ = 0;
    qint32 clientSecondNumber_ = 0;
};

class TKlMonServer : public TCustomServer {
public:
    TKlMonServer();

    // Listens (unless it does already) on 127.0.0.1 at the stored port, or
    // at any free one, which is then stored; failures are logged and the
    // monitor goes on without it. True when it listens.
    bool Start();
    // Waits up to 2 s for a running console to end, then shuts down.
    void Stop();

    // The folder whose trend database the trend objects made from now on
    // open (empty: none).
    void SetTrendsFolder(const QString& folder) { trendsFolder_->Set(folder); }
    QString TrendsFolder() const { return trendsFolder_->Get(); }

    // "Publishing...", event 74565 (data int32 0) to every client, then no
    // new client is accepted. Clients hear it once, however often the
    // closing steps call it.
    void NotifyClientsAndStop();

protected:
    // A warning "$%x: %s" from the local server's log source.
    void OnSocketError(int error) override;
    std::shared_ptr<TCustomConnection> CreateConnection(qint32 number, const QString& peerAddress,
                                                        TTransportChannel& channel) override;

private:
    std::atomic<bool> notified_{false};
    const TrendsFolderPtr trendsFolder_ = std::make_shared<TTrendsFolder>();
};
