#pragma once
// The web portal of the simulated servers: for every server whose scenario
// gives a "portal", an HTTP and (with a certificate) an HTTPS listener on
// 127.0.0.1 (and, when asked, on the server's own loopback address at the
// standard ports 8008 and 8009) that serve the health page, its detail pages, the NLM load
// page and the volume inventory request to users of the server's tree (basic authentication against the
// directory's passwords). The server's directory object is pointed at the
// ports actually taken. See nwsim/README.md, "Web portal".
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace nwsim {

class SimState;
class PublishedFiles;

class WebPortal : public QObject {
public:
    // A request head larger than this is refused (431) and the link closed.
    static constexpr qsizetype MaxRequestHead = 16 * 1024;
    // A posted body larger than this is refused (400) and the link closed.
    static constexpr qsizetype MaxRequestBody = 64 * 1024;

    WebPortal(SimState& state, bool testControl, QObject* parent = nullptr);
    ~WebPortal() override;

    // Listens for every server with a portal. HTTPS needs both files (PEM);
    // without them only HTTP is served. False with the reason on failure.
    bool start(const QString& certificateFile, const QString& keyFile, QString& error);

    // Where clients that know only a server's address look for its portal.
    static constexpr quint16 StandardHttpPort = 8008;
    static constexpr quint16 StandardHttpsPort = 8009;

    struct Ports {
        QString server;
        quint16 http = 0;
        quint16 https = 0; // 0: not served
        // The server's own loopback address and the standard ports served
        // there (0: not served; empty address: neither).
        QString address;
        quint16 ownHttp = 0;
        quint16 ownHttps = 0;
    };
    const QList<Ports>& ports() const { return ports_; }
    // Where "/VolumeStatus/<vol>/INVENTORY1" writes the inventory (none:
    // the page answers 404).
    void setPublishedFiles(PublishedFiles* files) { published_ = files; }
    // Whether start() also listens on each server's own loopback address at
    // the standard ports (off: those stay free for the demo and for other
    // simulators of the machine).
    void setAddressPortals(bool on) { addressPortals_ = on; }

private:
    struct Listener;
    struct Link;

    void accept(Listener& listener);
    void readRequests(Link* link);
    void answer(Link* link, const QByteArray& method, const QByteArray& target, const QByteArray& authorization,
                const QByteArray& body);
    void send(Link* link, int status, const QByteArray& body, const QByteArray& extraHeaders = {});
    bool authorized(Link* link, const QString& server, const QByteArray& authorization);
    void pointDirectoryAt(const Ports& ports);

    SimState& state_;
    bool testControl_;
    PublishedFiles* published_ = nullptr;
    bool addressPortals_ = false;
    QList<Ports> ports_;
    std::vector<std::unique_ptr<Listener>> listeners_;
};

} // namespace nwsim
