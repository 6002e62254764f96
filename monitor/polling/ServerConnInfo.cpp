/*
 * Finds or opens a client connection to a server and turns the client's binary record and address
 * into texts. ResolveServerConnection searches existing connections before opening one, then calls
 * ReadServerConnInfo, which can also be called alone once a connection is known. Both work on the
 * caller's structure, whose fields serve as input and output, so the order in which they are
 * overwritten matters.
 */
#include "monitor/polling/ServerConnInfo.h"

#include "netware/NDSAttributes.h"
#include "netware/NDSNames.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"
#include "netware/ServerConnect.h"
#include "netware/ServerOperations.h"
#include "platform/CodePages.h"

namespace {

constexpr std::uint16_t IpAddressType = 11;
// The NCP port, for address records that do not carry one.
constexpr int NcpPort = 524;

// Two uppercase digits per byte, without separators.
QString hexBytes(const std::uint8_t* data, int count)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), count).toHex().toUpper());
}


void describeAddress(TNWServerConnInfo& info, const nwclient::ConnAddressRecord& a)
{
    const std::uint8_t* b = a.bytes;
    // The high byte comes first: bytes 2 and 12 give 2 * 256 + 12 = 524. For TCP/IP this number is
    // the port.
    int socket = (b[10] << 8) | b[11];
    if (a.type() == IpAddressType) {
        info.protocol = QStringLiteral("TCP/IP");
        info.ipAddress = QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
        info.transportAddress = QStringLiteral("%1:%2").arg(info.ipAddress).arg(socket ? socket : NcpPort);
    } else if (a.type() == 0) {
        info.protocol = QStringLiteral("IPX");
        info.ipAddress.clear();
        // Network and node keep their leading zeros but the socket does not: network 1, node 1 and
        // socket 0x0451 give "00000001:000000000001:451".
        info.transportAddress =
            QStringLiteral("%1:%2:%3").arg(hexBytes(b, 4), hexBytes(b + 4, 6)).arg(socket, 0, 16);
    } else {
        // Only the protocol is cleared for other address types; the address texts keep what they
        // held.
        info.protocol.clear();
    }
}

} // namespace

void ClearServerConnInfo(TNWServerConnInfo& info)
{
    info = TNWServerConnInfo();
}

int ReadServerConnInfo(TNWServerConnInfo& info, TNWClientConnInfo& client)
{
    // Set first, so both early returns leave the level at 0.
    info.level = 0;
    if (info.connection == 0)
        return 0;
    client = TNWClientConnInfo();
    if (std::int32_t code = ReadConnInfoRecord(info.connection, 2, client.record)) {
        info.errorText = NWErrorText(code);
        return 0;
    }
    const ConnInfoRecord& r = client.record;
    info.info = QStringLiteral("NetWare %1.%2").arg(r.versionMajor).arg(r.versionMinor);
    // One handle serves the address and the user's name: the monitor reads
    // this for every server each second.
    ConnHandleScope handle(info.connection);
    // The server's address as the client holds it (the server's own
    // connection, number 0).
    client.hasAddress = handle.isOpen() && nwclient::GetConnAddress(handle.handle(), 0, client.address) == 0;
    if (client.hasAddress)
        describeAddress(info, client.address);
    else
        info.protocol.clear();
    switch (r.authenticationState) {
    case 1: info.connectionType = QStringLiteral("BINDERY"); break;
    case 2: info.connectionType = QStringLiteral("NDS"); break;
    default: info.connectionType.clear(); break;
    }
    info.level = 1;
    if (info.connectionType == QLatin1String("NDS")) {
        info.level = 2;
        // The record holds the tree and the directory version already.
        const QString recordTree =
            platform::codepages::fromOem(QByteArray(r.treeName, qstrnlen(r.treeName, sizeof r.treeName)));
        // The name is looked up over the handle already open; without one the user stays empty.
        info.loggedUser =
            handle.isOpen() ? GetObjectFullNameOnTree(handle.handle(), r.userId, recordTree, r.ndsVersion != 0)
                            : QString();
        // An IPX connection has no IP address yet, so the directory is asked for one. If it
        // answers, the protocol becomes TCP/IP while transportAddress keeps its IPX form. The tree
        // used is the one the caller supplied, since it is replaced only after this read.
        if (info.ipAddress.isEmpty() && !info.tree.isEmpty()) {
            info.ipAddress = GetServerTCPAddress(info.tree, GetServerDN(info.connection));
            if (!info.ipAddress.isEmpty())
                info.protocol = QStringLiteral("TCP/IP");
        }
    } else {
        info.loggedUser.clear();
    }
    return info.level;
}

void ResolveServerConnection(TNWServerConnInfo& info)
{
    // The searches below take the address without its port: "a.b.c.d:524" becomes "a.b.c.d".
    int colon = info.transportAddress.indexOf(u':');
    if (colon >= 0)
        info.transportAddress.truncate(colon);
    // A failed attempt leaves its text in errorText and lets the next one go on. The server name
    // is replaced only by a name that is not empty.
    auto open = [&](const QString& target) {
        try {
            QString name = OpenServerConnection(target, info.tree, info.connection);
            if (!name.isEmpty())
                info.serverName = name;
        } catch (const TNWException& e) {
            info.errorText = e.message();
        }
    };
    // Existing connections are tried first, by address and then by name, so a new one is opened
    // only when both searches find nothing.
    if (info.connection == 0) {
        info.level = 0;
        if (!info.transportAddress.isEmpty())
            info.connection = FindConnRefByServer(info.transportAddress, false);
        if (info.connection == 0 && !info.serverName.isEmpty())
            info.connection = FindConnRefByServer(info.serverName, false);
        if (info.connection == 0 && !info.transportAddress.isEmpty())
            open(info.transportAddress);
    }
    // Last attempt, by name. The error of the attempt by address is cleared first, so that it does
    // not remain after a success.
    if (info.connection == 0 && !info.serverName.isEmpty()) {
        info.errorText.clear();
        open(info.serverName);
    }
    if (info.connection == 0)
        return;
    TNWClientConnInfo client;
    info.level = ReadServerConnInfo(info, client);
    const char* raw = client.record.treeName;
    // The record's name has a fixed size, so its length is bounded by the array, and trailing
    // underscores are dropped: "TREE____" becomes "TREE". An empty result keeps the expected tree.
    QString tree = TrimRightChar(platform::codepages::fromOem(QByteArray(raw, qstrnlen(raw, sizeof client.record.treeName))), u'_');
    if (!tree.isEmpty())
        info.tree = tree;
}
