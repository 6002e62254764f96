#pragma once
// Runs the simulator program as a child process (test fixtures, demos):
// starts it on a free loopback port with a scenario and a data folder and
// waits until it listens.
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

namespace nwclient {

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts program with --scenario, --data, --port 0, a port file and
    // --test-control (unless turned off below), plus extraArgs; waits up to
    // timeoutMs for the port. False with errorText() on failure.
    bool start(const QString& program, const QString& scenario, const QString& dataFolder,
               const QStringList& extraArgs = {}, int timeoutMs = 10000);
    // Ends the child and waits for it.
    void stop();
    // Whether the next start serves the test-control roles (on by default:
    // test fixtures and demos set faults and add servers).
    void setTestControl(bool on) { testControl_ = on; }

    quint16 port() const { return port_; }
    // The child's process id (0 when not running).
    qint64 processId() const { return process_ ? process_->processId() : 0; }
    // "127.0.0.1:<port>", the value for KALMORA_NWSIM.
    QString endpoint() const;
    QString errorText() const { return error_; }
    // The port of a server's web portal on 127.0.0.1 (secure: its HTTPS
    // one); 0 when the server has none.
    quint16 portalPort(const QString& server, bool secure) const;

private:
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    QHash<QString, std::pair<quint16, quint16>> portals_; // server -> http, https
    QString error_;
    bool testControl_ = true;
};

} // namespace nwclient
