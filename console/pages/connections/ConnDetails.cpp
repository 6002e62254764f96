/*
 * Reads one connection into a TConnDetails and turns it into header texts and per-second chart
 * values. ReadConnDetails picks its requests by server version and leaves the outcome in code,
 * which DetailsHeaderOf then uses to decide what the pane shows. TActivitySampler remembers the
 * totals of the last read, so a rate needs two reads of the same connection in a row.
 */
#include "console/pages/connections/ConnDetails.h"

#include "netware/AgentTransport.h"
#include "netware/NDSContext.h"
#include "netware/NDSObjects.h"
#include "netware/client/ConnectionServices.h"

#include <cstring>

namespace {

constexpr std::int32_t ConnNotLoggedIn = 0x897D;
constexpr std::int32_t NoConsoleRights = 0x89C6;

// Six bytes, lowest first: 01 02 00 00 00 00 gives 0x0201. The caller must make sure that at + 5
// lies inside b.
quint64 U48(const QByteArray& b, int at)
{
    quint64 v = 0;
    for (int i = 5; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

std::uint32_t U32(const QByteArray& b, int at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

QString Hex4(std::uint32_t value)
{
    // Keeps the low 16 bits only, padded to four digits: 10 becomes "000A".
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TConnDetails ReadConnDetails(ConnRef ref, int connNo)
{
    TConnDetails d;
    d.connNo = connNo;
    ConnHandleScope scope(ref);
    // Without a handle the result keeps code -1 and version 0, which the header later shows as
    // "Error: FFFF".
    if (!scope.isOpen())
        return d;
    const ConnHandle handle = scope.handle();
    const auto number = static_cast<std::uint16_t>(connNo);
    d.serverVersion = GetServerVersion(ref);
    if (d.serverVersion < 400) {
        QByteArray request(1, char(nwwire::agent::std5::ConnStats));
        // The connection number goes as four bytes, lowest first: 300 is sent as 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            request.append(char((std::uint32_t(connNo) >> (8 * i)) & 0xFF));
        const agent::Reply reply = agent::RequestOn(handle, request, 24);
        nwclient::ConnectionInformation info;
        const bool hasInfo = nwclient::GetConnectionInformation(handle, number, info) == 0;
        // One of the two answers is enough; only when both fail does code stay -1.
        if (!reply.ok() && !hasInfo)
            return d;
        if (hasInfo) {
            d.objectId = info.objectId;
            std::memcpy(d.loginTime, info.loginTime, sizeof d.loginTime);
            d.userName = GetObjectName(handle, info.objectId);
        }
        d.connType = 2;
        d.status = 1;
        d.code = 0;
        // The counters take 6 + 6 + 4 + 4 = 20 bytes; a shorter reply leaves them at 0 and
        // countersRead false.
        if (reply.ok() && reply.data.size() >= 20) {
            d.bytesRead = U48(reply.data, 0);
            d.bytesWritten = U48(reply.data, 6);
            d.requests = U32(reply.data, 12);
            d.fileLocks = U32(reply.data, 16);
            d.countersRead = true;
        }
    } else {
        nwclient::ConnectionUsage usage;
        d.code = nwclient::GetConnectionUsage(handle, number, usage);
        if (d.code == 0) {
            d.userName = usage.userName;
            d.status = usage.status;
            std::memcpy(d.loginTime, usage.loginTime, sizeof d.loginTime);
            d.connType = usage.connType;
            d.fileLocks = usage.fileLockCount;
            d.recordLocks = usage.recordLockCount;
            d.bytesRead = usage.bytesRead;
            d.bytesWritten = usage.bytesWritten;
            d.requests = usage.requests;
            d.countersRead = true;
        }
        // Asked even when the usage read failed, because the usage data fills no objectId.
        nwclient::ConnectionInformation info;
        if (nwclient::GetConnectionInformation(handle, number, info) == 0)
            d.objectId = info.objectId;
    }
    // Comes last, so that a directory name replaces the one read above; an empty answer keeps the
    // earlier name.
    if (d.objectId != 0 && IsNDSConnection(handle)) {
        const QString name = GetNDSObjectName(handle, d.objectId);
        if (!name.isEmpty())
            d.userName = name;
    }
    d.valid = d.code == 0;
    return d;
}

QString ConnTypeText(std::uint16_t type)
{
    switch (type) {
    case 2: return QStringLiteral("NCP");
    case 3: return QStringLiteral("NLM");
    case 4: return QStringLiteral("AFP");
    case 5: return QStringLiteral("FTAM");
    case 6: return QStringLiteral("ANCP");
    case 11: return QStringLiteral("NCPIP");
    case 0: return QStringLiteral("INT");
    default: return Hex4(type);
    }
}

QString LoginTimeText(const std::uint8_t (&t)[7])
{
    if (t[0] == 0)
        return {};
    // The year byte counts from 1900, so 99 prints as 1999 and 124 as 2024.
    return QString::asprintf("%.2d-%.2d-%d %.2d:%.2d:%.2d", t[2], t[1], 1900 + t[0], t[3], t[4], t[5]);
}

TDetailsHeader DetailsHeaderOf(const TConnDetails& d)
{
    TDetailsHeader h;
    h.user = d.userName;
    // Version 0 means nothing was read and must not pass for an old server, hence the lower bound.
    if (d.serverVersion > 0 && d.serverVersion < 400) {
        h.logged = LoginTimeText(d.loginTime);
        h.type = QStringLiteral("NCP");
        h.tabsVisible = d.code == 0;
        return h;
    }
    h.tabsVisible = d.code == 0;
    if (d.code != 0) {
        // Missing console rights leave the text empty, while other failures show their code.
        if (d.code == ConnNotLoggedIn)
            h.logged = QStringLiteral("Not a licensed connection");
        else if (d.code != NoConsoleRights)
            h.logged = QStringLiteral("Error: ") + Hex4(std::uint32_t(d.code));
        return h;
    }
    h.type = ConnTypeText(d.connType);
    h.logged = LoginTimeText(d.loginTime);
    // Only the low four bits count: 0x11 passes as 1, while 0x10 gives 0 and reads as not logged
    // in.
    const int status = d.status & 0x0F;
    if (status != 1 && status != 2) {
        h.logged = QStringLiteral("Not logged in");
        h.user.clear();
    }
    h.countersShown = true;
    return h;
}

bool TActivitySampler::Add(const TConnDetails& d, qint64 nowMs, double& bytesPerSec, double& requestsPerSec)
{
    const bool same = d.connNo == connNo_;
    if (same) {
        double seconds = double(nowMs - lastMs_) / 1000.0;
        // Also covers a clock that went back to a smaller value; dividing by 1 avoids a zero or
        // negative interval.
        if (seconds <= 0)
            seconds = 1;
        const double bytes = double(qint64(d.bytesWritten - written_) + qint64(d.bytesRead - read_));
        const double requests = double(qint64(d.requests) - qint64(requests_));
        // A drop in one total zeroes both rates. Otherwise 1000 more bytes after 2000 ms give 500
        // per second.
        const bool fellBack = d.bytesRead < read_ || d.bytesWritten < written_ || d.requests < requests_;
        bytesPerSec = fellBack ? 0 : std::max(0.0, bytes / seconds);
        requestsPerSec = fellBack ? 0 : std::max(0.0, requests / seconds);
    } else {
        connNo_ = d.connNo;
    }
    // Every call stores its totals, so the first read of a connection returns false but is the
    // base for the second.
    read_ = d.bytesRead;
    written_ = d.bytesWritten;
    requests_ = d.requests;
    lastMs_ = nowMs;
    return same;
}
