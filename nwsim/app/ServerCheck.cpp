/*
 * Tests a running simulator over one loopback socket, the way a client would. One hello opens the
 * session, then each server in turn is attached, opened, asked for its name, closed and detached.
 * All requests share that link and run strictly one after another, because a reply is matched to
 * its request only by order. A problem becomes a line of text for that server and the loop goes on
 * to the next.
 */
#include "ServerCheck.h"

#include "platform/nwwire/Roles.h"
#include "platform/nwwire/Wire.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <pwd.h>
#include <unistd.h>

#include <optional>

namespace nwsim {

namespace wire = nwwire;
using nwwire::Role;

namespace {

// A blocking request-and-reply client that needs no event loop: each step waits on the socket
// itself, for at most the timeout.
class CheckLink {
public:
    explicit CheckLink(int timeoutMs) : timeoutMs_(timeoutMs) {}

    bool open(std::uint16_t port)
    {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        return socket_.waitForConnected(timeoutMs_);
    }

    // The reply's code and results; nullopt when no reply came in time.
    std::optional<std::pair<std::int32_t, wire::Reader>> call(Role role, const wire::Writer& args = {})
    {
        wire::Writer body;
        // The role number leads the frame as 16 bits and the arguments follow directly, so both
        // must go through one call to the framing function.
        body.u16(static_cast<std::uint16_t>(role));
        socket_.write(wire::frame(body.data() + args.data()));
        const QByteArray header = readExactly(4);
        if (header.size() != 4)
            return std::nullopt;
        // The length counts the 4-byte code together with the results, so anything below 4 cannot
        // be a reply. The upper bound keeps a garbled header from making the code wait for a huge
        // body.
        const std::uint32_t length = wire::Reader(header).u32();
        if (length < 4 || length > wire::MaxFrameSize)
            return std::nullopt;
        const QByteArray data = readExactly(length);
        if (data.size() != qsizetype(length))
            return std::nullopt;
        wire::Reader reply(data);
        // Reading the code first leaves the reader at the results, which is where callers go on
        // reading.
        const std::int32_t code = reply.i32();
        return std::make_pair(code, reply);
    }

private:
    QByteArray readExactly(qint64 n)
    {
        QByteArray out;
        while (out.size() < n) {
            // The timeout covers each wait for more bytes, not the whole read, so a reply that
            // keeps trickling in may take longer. On a timeout or a closed link the short result
            // tells the caller.
            if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(timeoutMs_))
                break;
            out += socket_.read(n - out.size());
        }
        return out;
    }

    QTcpSocket socket_;
    int timeoutMs_;
};

// As the codes are written elsewhere: 0x89FB, or -601 for directory codes.
QString hex(std::int32_t code)
{
    // Negative codes stay decimal; others are padded to four digits, so 5 becomes 0x0005.
    if (code < 0)
        return QString::number(code);
    return QStringLiteral("0x") + QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// "" when the server answered, else why not.
QString checkOne(CheckLink& link, const QString& server)
{
    auto attached = link.call(Role::AttachToServer, wire::Writer().name(server).name(QString()));
    if (!attached)
        return QStringLiteral("no answer to the attach");
    if (attached->first != 0)
        return QStringLiteral("the attach gave %1").arg(hex(attached->first));
    const std::uint32_t ref = attached->second.u32();
    QString problem;
    auto opened = link.call(Role::OpenConnByRef, wire::Writer().u32(ref).u32(1));
    if (!opened || opened->first != 0) {
        problem = opened ? QStringLiteral("opening the connection gave %1").arg(hex(opened->first))
                         : QStringLiteral("no answer to opening the connection");
    } else {
        const std::uint32_t handle = opened->second.u32();
        constexpr std::uint32_t ServerNameItem = 7;
        auto info = link.call(Role::ConnInfoByHandle, wire::Writer().u32(handle).u32(ServerNameItem));
        if (!info)
            problem = QStringLiteral("no answer to the information request");
        else if (info->first != 0)
            problem = QStringLiteral("its information gave %1").arg(hex(info->first));
        else if (QString::fromLatin1(info->second.bytes()).section(QChar(0), 0, 0).compare(server, Qt::CaseInsensitive)
                 != 0)
            problem = QStringLiteral("its information names another server");
        link.call(Role::CloseConn, wire::Writer().u32(handle));
    }
    // Reached after a failed open or a wrong name too, since the attach succeeded by then.
    link.call(Role::DetachFromServer, wire::Writer().u32(ref)); // leaves no connection behind
    return problem;
}

} // namespace

QStringList checkServers(std::uint16_t port, const QStringList& servers, int timeoutMs)
{
    CheckLink link(timeoutMs);
    if (!link.open(port))
        return {QStringLiteral("the simulator does not accept links on port %1").arg(port)};
    // The effective user may have no passwd entry, for instance in a container; its number then
    // serves as the name.
    passwd* pw = getpwuid(geteuid());
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(geteuid());
    auto greeted = link.call(Role::Hello, wire::Writer().u16(wire::ProtocolVersion).name(user).u32(getpid()));
    if (!greeted || greeted->first != 0)
        return {QStringLiteral("the simulator refused the hello")};
    QStringList failed;
    for (const QString& server : servers)
        if (QString problem = checkOne(link, server); !problem.isEmpty())
            failed << QStringLiteral("%1: %2").arg(server, problem);
    return failed;
}

} // namespace nwsim
