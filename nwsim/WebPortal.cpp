/*
 * Runs the portal's listeners and speaks just enough HTTP/1.x for the pages behind them. start()
 * opens the sockets and records the ports, accept() gives each connection a Link, and
 * readRequests() cuts whole requests out of the bytes gathered in that Link. answer() picks the
 * page and applies the simulated faults, and send() writes the reply. The Link's close and waiting
 * flags steer the loop: either one stops further requests from being taken, and close must be set
 * before send(), which reads it. The work is driven by Qt signals and timers, so the event loop
 * has to run.
 */
#include "nwsim/WebPortal.h"

#include "nwsim/PortalLockPages.h"
#include "nwsim/PublishedFiles.h"
#include "nwsim/SimState.h"
#include "platform/PeerCredentials.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

#include <unistd.h>

namespace nwsim {

// Held through unique_ptr, so its address stays the same while listeners_ grows; the signal
// connection made in start() keeps a plain pointer to it.
struct WebPortal::Listener {
    QString server;
    bool secure = false;
    std::unique_ptr<QTcpServer> socket;
};

// The state of one connection. accept() creates it and the destruction of its socket deletes it,
// so code that runs later must test a QPointer to the socket before it touches the link.
struct WebPortal::Link {
    QPointer<QTcpSocket> socket;
    QString server;
    bool secure = false;
    // Bytes received and not yet consumed: part of a request, or several requests sent one after
    // the other.
    QByteArray input;
    bool close = false; // the client asked for it, or the request was bad
    bool waiting = false; // an answer held back (slow fault)
    QByteArray lastLogin; // the authorization that last passed
    bool continued = false; // "100 Continue" sent for the body being read
};

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    }
    return "Error";
}

QByteArray errorPage(int status)
{
    return "<HTML><BODY><H1>" + QByteArray::number(status) + " " + reason(status) + "</H1></BODY></HTML>\n";
}

// The loaded modules' names, for the NLM load page.
QStringList moduleNames(const Server& server)
{
    QStringList names;
    for (const SimNlm& m : server.system.nlms.loaded())
        names << m.fileName;
    return names;
}

// "/VolumeStatus/<vol>/INVENTORY1" (any case): the volume; else empty.
QString inventoryVolume(const QString& path)
{
    // The leading slash yields an empty first part: "/VolumeStatus/SYS/INVENTORY1" splits into "",
    // "VolumeStatus", "SYS" and "INVENTORY1". A trailing slash would make a fifth part and is
    // refused. An empty volume part comes back as empty too, which the caller reads as no match.
    const QStringList parts = path.split(u'/');
    if (parts.size() != 4 || !parts[0].isEmpty() ||
        parts[1].compare(QLatin1String("VolumeStatus"), Qt::CaseInsensitive) != 0 ||
        parts[3].compare(QLatin1String("INVENTORY1"), Qt::CaseInsensitive) != 0)
        return {};
    return parts[2];
}

} // namespace

WebPortal::WebPortal(SimState& state, bool testControl, QObject* parent)
    : QObject(parent), state_(state), testControl_(testControl)
{
}

// Defined here because destroying listeners_ needs the full Listener type, which the header only
// declares.
WebPortal::~WebPortal() = default;

bool WebPortal::start(const QString& certificateFile, const QString& keyFile, QString& error)
{
    QSslConfiguration tls;
    // One name without the other counts as no certificate: the HTTPS rounds below are then skipped
    // and no error is given.
    const bool secure = !certificateFile.isEmpty() && !keyFile.isEmpty();
    if (secure) {
        if (!QSslSocket::supportsSsl()) {
            error = QStringLiteral("TLS is not available");
            return false;
        }
        QFile cf(certificateFile), kf(keyFile);
        if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read the portal certificate or key");
            return false;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromData(cf.readAll(), QSsl::Pem);
        // The key is parsed as RSA only, so a PEM key of another kind comes out null and is
        // reported below.
        const QSslKey key(kf.readAll(), QSsl::Rsa, QSsl::Pem);
        if (chain.isEmpty() || key.isNull()) {
            error = QStringLiteral("the portal certificate or key is not PEM (an RSA key)");
            return false;
        }
        tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients log in with a password
    }
    // A listener of one server's portal; null when the port is taken.
    auto listen = [&](const Server& server, bool https, const QHostAddress& address, quint16 port,
                      QString& why) -> QTcpServer* {
        auto listener = std::make_unique<Listener>();
        listener->server = server.name;
        listener->secure = https;
        if (https) {
            // QSslServer queues a connection once its TLS handshake is done, so accept() and
            // everything after it handle both kinds of socket alike. A handshake that takes longer
            // than 10 seconds is dropped.
            auto tlsServer = std::make_unique<QSslServer>();
            tlsServer->setSslConfiguration(tls);
            tlsServer->setHandshakeTimeout(10000);
            listener->socket = std::move(tlsServer);
        } else {
            listener->socket = std::make_unique<QTcpServer>();
        }
        if (!listener->socket->listen(address, port)) {
            why = listener->socket->errorString();
            return nullptr;
        }
        // Taken before the move below empties the unique_ptr; the object itself does not move.
        Listener* raw = listener.get();
        // For a TLS server newConnection can fire before the handshake has finished, when there is
        // nothing to take yet; this signal comes when the connection is in the queue.
        connect(raw->socket.get(), &QTcpServer::pendingConnectionAvailable, this, [this, raw] { accept(*raw); });
        listeners_.push_back(std::move(listener));
        return raw->socket.get();
    };
    for (Server& server : state_.servers()) {
        if (!server.portal.enabled)
            continue;
        Ports ports;
        ports.server = server.name;
        for (bool https : {false, true}) {
            if (https && !secure)
                continue;
            // With a wanted port of 0 the system picks a free one, so the port recorded below is
            // read back from the socket.
            const quint16 wanted = https ? server.portal.httpsPort : server.portal.httpPort;
            QString why;
            const QTcpServer* socket = listen(server, https, QHostAddress(QHostAddress::LocalHost), wanted, why);
            if (!socket) {
                error = QStringLiteral("portal of %1 cannot listen on port %2: %3").arg(server.name).arg(wanted).arg(why);
                return false;
            }
            (https ? ports.https : ports.http) = socket->serverPort();
        }
        // Clients that know only the server's address look for its portal
        // there, on the standard ports: a server on a loopback address of
        // its own is served there too. Another simulator of the machine may
        // hold them: the portal is then found through the directory alone.
        const QHostAddress own(server.address);
        if (addressPortals_ && own.protocol() == QAbstractSocket::IPv4Protocol && own.isLoopback() &&
            own != QHostAddress(QHostAddress::LocalHost)) {
            for (bool https : {false, true}) {
                if (https && !secure)
                    continue;
                const quint16 standard = https ? StandardHttpsPort : StandardHttpPort;
                QString why;
                if (listen(server, https, own, standard, why))
                    (https ? ports.ownHttps : ports.ownHttp) = standard;
                else
                    std::fprintf(stderr, "nwsim: portal of %s not on %s:%u: %s\n", qPrintable(server.name),
                                 qPrintable(server.address), unsigned(standard), qPrintable(why));
            }
            // The address is recorded only if at least one of the two standard ports could be
            // opened there.
            if (ports.ownHttp || ports.ownHttps)
                ports.address = server.address;
        }
        ports_ << ports;
        pointDirectoryAt(ports);
    }
    return true;
}

// The server's "portal" addresses in its directory object become the
// ports taken, so a client that reads them finds this portal.
void WebPortal::pointDirectoryAt(const Ports& ports)
{
    const Server* server = state_.findServer(ports.server);
    // A server without a tree or a directory name has no object to update; its portal still runs.
    if (!server || server->tree.isEmpty() || server->directoryName.isEmpty())
        return;
    DirObject* object = state_.findObject(server->tree, server->directoryName);
    if (!object)
        return;
    // The map's keys are compared by exact spelling. An attribute stored as "NETWORK ADDRESS"
    // keeps that key, so the insert at the end replaces it instead of adding a second one beside
    // it.
    QString key = QStringLiteral("Network Address");
    for (auto it = object->attributes.begin(); it != object->attributes.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            key = it.key();
    QStringList values = object->attributes.value(key);
    values.removeIf([](const QString& v) {
        return v.startsWith(QLatin1String("URL:"), Qt::CaseInsensitive) &&
               v.endsWith(QLatin1String("/portal"), Qt::CaseInsensitive);
    });
    values << QStringLiteral("URL:http://127.0.0.1:%1/portal").arg(ports.http);
    if (ports.https)
        values << QStringLiteral("URL:https://127.0.0.1:%1/portal").arg(ports.https);
    object->attributes.insert(key, values);
}

void WebPortal::accept(Listener& listener)
{
    // One signal may stand for several queued connections, so the queue is emptied each time.
    while (QTcpSocket* socket = listener.socket->nextPendingConnection()) {
        // A peer of another user gets nothing, as on the wire.
        const auto uid = platform::LoopbackPeerUid(int(socket->socketDescriptor()));
        // A peer whose user cannot be determined is treated like a foreign one.
        if (!uid || *uid != geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* link = new Link;
        link->socket = socket;
        link->server = listener.server;
        link->secure = listener.secure;
        connect(socket, &QTcpSocket::readyRead, this, [this, link] { readRequests(link); });
        // Deferred deletion matters: send() may disconnect the socket while readRequests() is
        // still looping over its link, and the link must last until control is back in the event
        // loop.
        connect(socket, &QTcpSocket::disconnected, this, [socket] { socket->deleteLater(); });
        connect(socket, &QObject::destroyed, this, [link] { delete link; });
        // Data may have arrived before readyRead was connected, and no further signal would
        // announce it.
        readRequests(link);
    }
}

// Takes as many complete requests as the input holds. It is called for new data and again after a
// held-back answer, and it may be called with nothing new to read.
void WebPortal::readRequests(Link* link)
{
    if (!link->socket)
        return;
    // Done even while an answer is waiting: the bytes pile up in input and are looked at once that
    // answer has gone out.
    link->input += link->socket->readAll();
    while (!link->waiting && !link->close) {
        const qsizetype end = link->input.indexOf("\r\n\r\n");
        if (end < 0) {
            if (link->input.size() > MaxRequestHead) {
                link->close = true;
                send(link, 431, errorPage(431));
            }
            return;
        }
        // The test above covers only a head whose end has not arrived; an oversized one that came
        // in complete is caught here.
        if (end > MaxRequestHead) {
            link->close = true;
            send(link, 431, errorPage(431));
            return;
        }
        // Splitting at the line feed leaves a carriage return on each line, which the trimming
        // removes.
        const QList<QByteArray> lines = link->input.left(end).split('\n');
        // "GET /NWHealth HTTP/1.1" gives exactly three parts; a doubled space gives a fourth,
        // empty one and the request is refused.
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        if (request.size() != 3 || !request[2].startsWith("HTTP/1.")) {
            link->close = true;
            send(link, 400, errorPage(400));
            return;
        }
        QByteArray authorization;
        // HTTP/1.1 keeps the link open unless the client says "close"; HTTP/1.0 closes it unless
        // the client says "keep-alive". Another Connection value leaves this default as it is.
        bool keepAlive = request[2] == "HTTP/1.1";
        bool chunked = false;
        bool expectContinue = false;
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Skips lines without a colon or without a name before it, among them empty ones.
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "authorization")
                authorization = value;
            else if (name == "connection")
                keepAlive = value.toLower() == "keep-alive" || (keepAlive && value.toLower() != "close");
            else if (name == "content-length")
                length = value.toLongLong();
            else if (name == "transfer-encoding")
                chunked = true;
            else if (name == "expect")
                expectContinue = value.toLower() == "100-continue";
        }
        // Only a POST's body of known length is read (the release form);
        // any other body ends the link so it is never read as a request.
        const bool post = request[0] == "POST";
        // Tested before waiting for the body, so an oversized or chunked one is refused as soon as
        // its head is read.
        if (post && (chunked || length < 0 || length > MaxRequestBody)) {
            link->close = true;
            send(link, 400, errorPage(400));
            return;
        }
        // With the head's end at 200 and a length of 50, 254 bytes are needed: the 4 are the blank
        // line's "\r\n\r\n". Nothing is removed from input until then, so the head is parsed anew
        // with each arrival; the continued flag lives in the link so that "100 Continue" goes out
        // once per body.
        if (post && link->input.size() < end + 4 + length) {
            if (expectContinue && !link->continued && link->socket) {
                link->continued = true;
                link->socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            return; // the body is still coming
        }
        // Reset so that the next request on this link can get its own "100 Continue".
        link->continued = false;
        const QByteArray body = post ? link->input.mid(end + 4, length) : QByteArray();
        // The request is removed before it is answered, leaving the next one, if already here, at
        // the front of input.
        link->input.remove(0, end + 4 + (post ? length : 0));
        // Set before answer(), because send() derives the Connection header from it. The unread
        // body of a request other than POST stays in input, and the closed link keeps the loop
        // from parsing it.
        link->close = !keepAlive || chunked || (!post && length != 0);
        answer(link, request[0], request[1], authorization, body);
    }
}

bool WebPortal::authorized(Link* link, const QString& serverName, const QByteArray& authorization)
{
    if (!authorization.startsWith("Basic "))
        return false;
    // The header that last passed on this link is accepted without decoding it or looking up the
    // user again.
    if (!link->lastLogin.isEmpty() && authorization == link->lastLogin)
        return true;
    const QByteArray pair = QByteArray::fromBase64(authorization.mid(6).trimmed());
    // Split at the first colon, so a password may contain more of them: "user1:a:b" is user
    // "user1" with password "a:b". An empty user name is refused.
    const qsizetype colon = pair.indexOf(':');
    const Server* server = state_.findServer(serverName);
    if (colon <= 0 || !server || server->tree.isEmpty())
        return false;
    const QString user = QString::fromUtf8(pair.left(colon));
    const QString password = QString::fromUtf8(pair.mid(colon + 1));
    const DirObject* object = state_.findObject(server->tree, user);
    // Groups and other objects of the tree cannot log in, even if the name matches.
    if (!object || object->className.compare(QLatin1String("User"), Qt::CaseInsensitive) != 0)
        return false;
    // A user without a stored password gets in with an empty one and no other.
    const bool ok = object->password ? object->password->matches(password) : password.isEmpty();
    if (ok)
        link->lastLogin = authorization;
    return ok;
}

// The order of the checks decides what each request can reach. Test control comes first, so it
// works while PORTAL.NLM is unloaded and needs no login; the update files come before the login;
// the method is checked before the login, so a wrong one gets 405 and not 401. Replies sent on
// these early ways out are not touched by the portal fault, which applies only to the pages
// further down.
void WebPortal::answer(Link* link, const QByteArray& method, const QByteArray& target,
                       const QByteArray& authorization, const QByteArray& body_)
{
    Server* server = state_.findServer(link->server);
    if (!server) {
        link->close = true;
        send(link, 404, errorPage(404));
        return;
    }
    // The target is cut at the question mark before it is decoded, so an encoded one stays in the
    // path: "/a%3Fb?x=1" gives the path "/a?b" and the query "x=1".
    const qsizetype q = target.indexOf('?');
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(target.left(q < 0 ? target.size() : q)));
    const QUrlQuery query(QString::fromUtf8(q < 0 ? QByteArray() : target.mid(q + 1)));

    if (testControl_ && path == QLatin1String("/testcontrol/portal")) {
        // Tests change the page layout and the fault of this server.
        PortalSettings& portal = server->portal;
        // The parsers fill copies, and the settings are stored together only when every given item
        // was valid. A bad item thus changes nothing, and an item left out keeps its current
        // value.
        HealthLayout layout = portal.layout;
        PortalFault fault = portal.fault;
        LockPageForm lockForm = portal.lockForm;
        LockFault lockFault = portal.lockFault;
        quint16 foreignPort = portal.foreignPort;
        if ((query.hasQueryItem(QStringLiteral("page")) &&
             !parseHealthLayout(query.queryItemValue(QStringLiteral("page")), layout)) ||
            (query.hasQueryItem(QStringLiteral("fault")) &&
             !parsePortalFault(query.queryItemValue(QStringLiteral("fault")), fault)) ||
            (query.hasQueryItem(QStringLiteral("lock")) &&
             !parseLockPageForm(query.queryItemValue(QStringLiteral("lock")), lockForm)) ||
            (query.hasQueryItem(QStringLiteral("lockfault")) &&
             !parseLockFault(query.queryItemValue(QStringLiteral("lockfault")), lockFault, foreignPort))) {
            send(link, 400, errorPage(400));
            return;
        }
        portal.layout = layout;
        portal.fault = fault;
        portal.lockForm = lockForm;
        portal.lockFault = lockFault;
        portal.foreignPort = foreignPort;
        send(link, 200, "ok\n");
        return;
    }
    if (testControl_ && path == QLatin1String("/testcontrol/redirect")) {
        // Tests see where a client follows a redirect.
        const QByteArray to = query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded).toUtf8();
        // The value goes into a header line as it is, so a line break in it would start another
        // header.
        if (to.isEmpty() || to.contains('\r') || to.contains('\n')) {
            send(link, 400, errorPage(400));
            return;
        }
        send(link, 302, {}, "Location: " + to + "\r\n");
        return;
    }
    // A NetWare server's portal is its PORTAL.NLM: unloaded, nothing answers.
    if (!server->oes && !server->system.nlms.findLoaded(QStringLiteral("PORTAL.NLM"))) {
        send(link, 503, errorPage(503));
        return;
    }
    // The update files are public downloads: no login.
    static const QString updatesFolder = QStringLiteral("/kalmora/updates/");
    if (method == "GET" && path.startsWith(updatesFolder, Qt::CaseInsensitive) &&
        path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
        // The folder is 17 characters and ".txt" is 4: for "Full.txt" in it the path has 25, and
        // 25 - 17 - 4 leaves the 4 of "full". The name is put in lower case, so the keys of
        // updates must be lower case to be found.
        const QString edition = path.mid(updatesFolder.size(), path.size() - updatesFolder.size() - 4).toLower();
        const auto update = server->portal.updates.constFind(edition);
        if (update == server->portal.updates.cend())
            send(link, 404, errorPage(404));
        else
            send(link, 200, edition.toUtf8() + "\r\n" + update->toUtf8() + "\r\n");
        return;
    }
    // Kept undecoded, since the lock pages are chosen by the query as a whole and not by its
    // items.
    const QByteArray rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    const bool releaseForm = path.compare(QLatin1String("/pzClearFileTag"), Qt::CaseInsensitive) == 0;
    if (method != "GET" && !(method == "POST" && releaseForm)) {
        send(link, 405, errorPage(405), "Allow: GET\r\n");
        return;
    }
    // Singles out the requests about file locks, so that LockFault::Unauthorized can refuse them,
    // even with a valid login, while the other pages still answer.
    const bool lockRequest = releaseForm || rawQuery.compare("LOCK", Qt::CaseInsensitive) == 0 ||
                             rawQuery.toUpper().startsWith("LOCKCLEAR=");
    if (!authorized(link, link->server, authorization) ||
        (lockRequest && server->portal.lockFault == LockFault::Unauthorized)) {
        send(link, 401, errorPage(401), "WWW-Authenticate: Basic realm=\"" + link->server.toUtf8() + "\"\r\n");
        return;
    }

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int status = 200;
    QByteArray body;
    if (path.compare(QLatin1String("/NWHealth"), Qt::CaseInsensitive) == 0) {
        body = healthPage(server->name, server->portal.layout, now);
    } else if (path.startsWith(QLatin1String("/health/"), Qt::CaseInsensitive) &&
               path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)) {
        // "/health/" is 8 characters and ".html" is 5: "/health/cpu.html" has 16, which leaves the
        // 3 of "cpu".
        const QString key = path.mid(8, path.size() - 8 - 5);
        body = healthDetailPage(server->name, key, now);
        if (body.isEmpty())
            status = 404;
    } else if (path.compare(QLatin1String("/DebugInfo/N"), Qt::CaseInsensitive) == 0) {
        body = executedNlmPage(server->name, moduleNames(*server), now);
    } else if (releaseForm) {
        // The form's releases; the answer is the portal's "done" page.
        for (const auto& [portalPath, connection] : formReleases(body_))
            if (server->portal.lockFault != LockFault::Keep)
                releaseFile(state_, *server, serverPathOfPortalPath(portalPath), connection);
        // Under LockFault::Keep nothing was released above, yet the page is the same, so it does
        // not prove to a client that a file was closed.
        body = "<HTML><BODY><H2>Files closed</H2></BODY></HTML>\n";
    } else if (const QString file = serverPathOfPortalPath(path); lockRequest && !file.isEmpty()) {
        std::uint32_t connection = 0;
        if (rawQuery.compare("LOCK", Qt::CaseInsensitive) == 0) {
            // With LockFault::Foreign the page is given a link base on another port; otherwise the
            // base is empty.
            const QString linkBase = server->portal.lockFault == LockFault::Foreign
                                         ? QStringLiteral("https://127.0.0.1:%1").arg(server->portal.foreignPort)
                                         : QString();
            body = lockPage(*server, path, file, linkBase);
        } else if (lockClearConnection(QString::fromUtf8(rawQuery), connection)) {
            if (server->portal.lockFault != LockFault::Keep)
                releaseFile(state_, *server, file, connection);
            body = "<HTML><BODY><H2>File closed</H2></BODY></HTML>\n";
        } else {
            // The query began with "LOCKCLEAR=" but no connection could be read from the rest.
            status = 400;
        }
    } else if (const QString volume = inventoryVolume(path); !volume.isEmpty()) {
        // A portal that fails its pages does no inventory either.
        const PortalFault fault = server->portal.fault;
        // For the other faults status and body stay as they are, 200 and empty, and the switch
        // below puts the fault's own answer in place.
        if (fault == PortalFault::None || fault == PortalFault::Slow) {
            if (published_ && published_->writeInventory(server->name, volume))
                body = "<HTML><BODY><H2>Inventory of volume " + volume.toHtmlEscaped().toUtf8() +
                       " finished</H2></BODY></HTML>\n";
            else
                status = 404;
        }
    } else {
        status = 404;
    }
    // The branches above only set the status; the matching page is filled in here.
    if (status != 200)
        body = errorPage(status);

    // Applied last, over the finished answer. Only ServerError changes the status: a page that was
    // not found still goes out as 404 under EmptyBody or NoTable, just with another body.
    switch (server->portal.fault) {
    case PortalFault::None: break;
    case PortalFault::ServerError: status = 500; body = errorPage(500); break;
    case PortalFault::EmptyBody: body.clear(); break;
    case PortalFault::NoTable: body = pageWithoutTable(); break;
    case PortalFault::Slow: {
        // The answer waits; the link reads nothing more meanwhile.
        link->waiting = true;
        // The timer may fire after the client has gone and the link was deleted with its socket.
        // The lambda therefore tests this copy first and uses the link only if the socket still
        // exists.
        QPointer<QTcpSocket> socket = link->socket;
        QTimer::singleShot(SlowReplyMs, this, [this, link, socket, status, body] {
            if (!socket)
                return;
            link->waiting = false;
            send(link, status, body);
            readRequests(link);
        });
        return;
    }
    }
    send(link, status, body);
}

// The length is counted in bytes, so a client on an open link knows where the reply ends. Each
// line in extraHeaders must bring its own "\r\n", or it would run into the Connection header.
void WebPortal::send(Link* link, int status, const QByteArray& body, const QByteArray& extraHeaders)
{
    if (!link->socket)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status) + "\r\n";
    head += "Content-Type: text/html; charset=utf-8\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += extraHeaders;
    head += link->close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    link->socket->write(head + body);
    // disconnectFromHost() still sends what was written before it closes, so the reply is not cut
    // off as it would be with abort().
    if (link->close)
        link->socket->disconnectFromHost();
}

} // namespace nwsim
