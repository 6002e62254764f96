/*
 * Reads the workstation's connection table and turns its records into lists, lookups, version
 * numbers and address texts. ReadConnInfoRecord fills a whole record, and the scans, the validity
 * test and the version tests build on it; the server and tree name readers ask for their single
 * item directly. The address routines work on an open handle instead of a reference, and their
 * output depends on the showNetworkAddresses switch.
 */
#include "netware/Connections.h"

#include "platform/CodePages.h"

#include <cstring>

using namespace nwclient;

std::int32_t ReadConnInfoRecord(ConnRef ref, int, ConnInfoRecord& r)
{
    // Each entry ties an item number to its field and byte length. The server version entry covers
    // 12 bytes because it fills versionMajor, versionMinor and versionRevision, which lie next to
    // each other in the packed record.
    struct Item {
        std::uint32_t number;
        void* field;
        std::uint32_t length;
    } items[] = {
        {conninfo::AuthState, &r.authenticationState, 4}, {conninfo::BroadcastState, &r.broadcastState, 4},
        {conninfo::ConnRef, &r.connRef, 4},               {conninfo::TreeName, r.treeName, 33},
        {conninfo::ConnNumber, &r.connNumber, 4},         {conninfo::UserId, &r.userId, 4},
        {conninfo::ServerName, r.serverName, 49},         {conninfo::NdsVersion, &r.ndsVersion, 4},
        {conninfo::MaxPacketSize, &r.maxPacketSize, 4},   {conninfo::LicenseState, &r.licenseState, 4},
        {conninfo::Distance, &r.distance, 4},             {conninfo::ServerVersion, &r.versionMajor, 12},
    };
    // The twelve items travel in one request into a copy; each is then
    // taken in order as its own call would have given it, so a failing
    // item leaves it and the items after it as the caller had them.
    constexpr std::uint32_t count = sizeof items / sizeof items[0];
    ConnInfoRecord answered = r;
    const auto* base = reinterpret_cast<char*>(&r);
    ConnInfoItem asked[count];
    // Each buffer points into the copy at the same offset its field has in r, so the answers land
    // in matching places without touching the caller's record.
    for (std::uint32_t i = 0; i < count; ++i)
        asked[i] = ConnInfoItem{items[i].number, items[i].length,
                                reinterpret_cast<char*>(&answered) + (static_cast<char*>(items[i].field) - base)};
    GetConnRefInfoItems(ref, asked, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Three outcomes: a good item is copied, a failed user id is passed over with the field
        // untouched, and another failure ends the read with its code.
        if (asked[i].code == 0)
            std::memcpy(items[i].field, asked[i].buffer, items[i].length);
        else if (asked[i].item != conninfo::UserId)
            return asked[i].code;
    }
    return 0;
}

ConnHandleScope::ConnHandleScope(ConnRef ref)
{
    open_ = ref != 0 && OpenConnByReference(ref, 1, 0, handle_) == 0;
}

ConnHandleScope::~ConnHandleScope()
{
    // The flag decides and not the handle's value, so a handle that was never opened is not
    // closed.
    if (open_)
        CloseConn(handle_);
}

namespace {

template <class Visit>
void scanConnections(bool authenticatedOnly, Visit visit)
{
    std::uint32_t iterator = 0;
    ConnRef ref = 0;
    // iterator holds the scan position between calls. An unreadable record is skipped and does not
    // end the scan, so one bad connection cannot hide those after it.
    while (ScanConnRefs(iterator, ref) == 0) {
        ConnInfoRecord record{};
        if (ReadConnInfoRecord(ref, 1, record) != 0)
            continue;
        if (authenticatedOnly && record.authenticationState == 0)
            continue;
        if (!visit(record))
            return;
    }
}

bool readRecord(ConnRef ref, ConnInfoRecord& record)
{
    // Zeroed first because a failed user id item leaves its field alone; the caller then sees 0
    // and not an old value.
    record = ConnInfoRecord{};
    return ref != 0 && ReadConnInfoRecord(ref, 1, record) == 0;
}

} // namespace

void GetConnectionList(QList<TConnListObj>& list, bool authenticatedOnly)
{
    list.clear();
    scanConnections(authenticatedOnly, [&](const ConnInfoRecord& r) {
        list.append(TConnListObj{r});
        return true;
    });
}

ConnRef FindConnRefByServer(const QString& serverName, bool authenticatedOnly)
{
    // The library skips to the connections of that name itself: a monitor
    // of many servers looks its connections up often, in a table of as
    // many, and the plain scan costs two requests per connection.
    std::uint32_t iterator = 0;
    ConnRef ref = 0;
    while (ScanConnRefsByName(iterator, serverName, ref) == 0) {
        ConnInfoRecord record{};
        if (ReadConnInfoRecord(ref, 1, record) != 0)
            continue;
        if (authenticatedOnly && record.authenticationState == 0)
            continue;
        return record.connRef;
    }
    return 0;
}

bool IsConnRefValid(ConnRef ref)
{
    ConnInfoRecord r;
    return readRecord(ref, r);
}

QString GetConnServerName(ConnRef ref)
{
    char name[49] = {};
    if (ref == 0 || GetConnRefInfo(ref, conninfo::ServerName, sizeof name, name) != 0)
        return {};
    return platform::codepages::fromOem(name);
}

QString GetConnTreeName(ConnRef ref)
{
    char tree[33] = {};
    if (ref == 0 || GetConnRefInfo(ref, conninfo::TreeName, sizeof tree, tree) != 0)
        return {};
    QString t = platform::codepages::fromOem(tree);
    // Padding is stripped from the end only, so "MY_TREE____" becomes "MY_TREE" and the inner
    // underscore stays.
    while (t.endsWith(u'_'))
        t.chop(1);
    return t;
}

bool IsServerVersionAtLeast(ConnRef ref, std::uint16_t major, std::uint16_t minor)
{
    ConnInfoRecord r;
    if (!readRecord(ref, r))
        return false;
    return r.versionMajor > major || (r.versionMajor == major && r.versionMinor >= minor);
}

int GetServerVersion(ConnRef ref)
{
    ConnInfoRecord r;
    if (!readRecord(ref, r))
        return 0;
    return static_cast<int>(r.versionMajor * 100 + r.versionMinor);
}

QString FormatConnAddress(int n, bool withNumber, const ConnAddressRecord& a, bool force)
{
    QString text;
    if (a.type() == 11 || BytesToHex(a.bytes + 4, 6) == QLatin1String("000000000000"))
        text = QStringLiteral("%1.%2.%3.%4 ").arg(a.bytes[0]).arg(a.bytes[1]).arg(a.bytes[2]).arg(a.bytes[3]);
    else
        text = QStringLiteral("%1:%2 ").arg(BytesToHex(a.bytes, 4), BytesToHex(a.bytes + 4, 6));
    text = text.trimmed();
    // Only the address is blanked. The number is still added below when asked for, padded to three
    // places, so 7 becomes "  7:" followed by a space.
    if (!nwswitches::showNetworkAddresses && !force)
        text.clear();
    if (withNumber)
        text = QStringLiteral("%1: %2").arg(n, 3).arg(text);
    return text;
}

QString GetConnAddressText(ConnHandle handle, int n, bool withNumber, bool force)
{
    ConnAddressRecord a;
    if (GetConnAddress(handle, static_cast<std::uint32_t>(n), a) != 0) {
        // An unreadable address gives an empty text only when addresses are switched on and force
        // is off. Otherwise the notice is returned with the number in front, whatever withNumber
        // says.
        if (force || !nwswitches::showNetworkAddresses)
            return QStringLiteral("%1: %2").arg(n, 3).arg(QStringLiteral("No address available"));
        return {};
    }
    return FormatConnAddress(n, withNumber, a, force);
}

bool IsCancelled(const std::atomic<bool>* cancel)
{
    // A null pointer means the caller offers no way to cancel, so the answer is false.
    return cancel && cancel->load();
}

bool IsCancelled(const bool* cancel)
{
    return cancel && *cancel;
}

QString BytesToHex(const std::uint8_t* data, std::uint8_t count)
{
    // toHex writes lower case and keeps leading zeros, so the byte 10 becomes "0a" and then "0A".
    return QByteArray(reinterpret_cast<const char*>(data), count).toHex().toUpper();
}
