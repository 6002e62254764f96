#pragma once
// The simulator's TCP server: frames in, one module per facility, frames
// out. Also answers the session hello and the test-control roles (faults).
#include "nwsim/SimModule.h"
#include "nwsim/SimState.h"
#include "nwsim/TrafficCounter.h"

#include <QHostAddress>
#include <QObject>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace nwsim {

class RemoteProcessModule;

class WireServer : public QObject {
public:
    explicit WireServer(SimState& state, QObject* parent = nullptr);
    ~WireServer() override;

    // Listens on 127.0.0.1:port (0: any free port); false on failure.
    bool listen(quint16 port);
    quint16 port() const;
    QString errorString() const;

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    // The reply body for one request body, or nullopt to drop the link.
    void dispatch(QTcpSocket* socket, const QByteArray& body);
    std::int32_t control(std::uint16_t role, nwclient::wire::Reader& args);

    SimState& state_;
    TrafficCounter traffic_;
    QTcpServer* server_;
    std::unique_ptr<RemoteProcessModule> processes_; // reached through SystemModule
    std::vector<std::unique_ptr<SimModule>> modules_;
    QMap<QTcpSocket*, Session> sessions_;
};

} // namespace nwsim
