/*
 * Answers who is connected to a server and which groups users belong to, filling lists with a text
 * and a number per entry. The two scans first offer the work to the agent through ScanThroughAgent
 * and walk the connection numbers themselves when it returns false. The walks, ListUserConnections
 * and readMembership ask whether the connection is a directory one, which decides the calls that
 * supply the data. Functions given a ConnRef open a RefHandle where they need a handle, so it is
 * closed on every way out.
 */
#include "netware/ServerConnections.h"

#include "netware/AgentScans.h"
#include "netware/ConnLookups.h"
#include "netware/NameCache.h"
#include "netware/NWErrors.h"
#include "netware/RefHandle.h"
#include "netware/client/ConnectionServices.h"

namespace {

constexpr std::int32_t NoConsolePrivileges = 0x89C6;

// Runs the agent's connection scan and hands the finished process to
// fetch. False when the agent path is not taken (switch off, no process,
// not started), so that the caller walks the library instead.
template <class Fetch>
bool ScanThroughAgent(ConnHandle handle, const std::atomic<bool>* cancel, Fetch fetch)
{
    if (!nwswitches::scanConnectionsThroughAgent)
        return false;
    // The process is built on a reference, so one is taken from the caller's handle; without it
    // the library walk takes over.
    ConnRef ref = 0;
    if (nwclient::GetConnRef(handle, ref) != 0)
        return false;
    TScanActiveConnsProcess process(ref, QString(), nwswitches::listUnauthenticatedConnections, &NameCache(),
                                    nutDefault);
    if (!process.IsStarted())
        return false;
    try {
        PollScan(process, cancel);
        fetch(process);
    } catch (const TNWException&) {
        // A failure of the agent ends the scan with what it delivered.
    }
    // True even after a failure, so the caller does not start a second scan through the library.
    return true;
}

} // namespace

std::optional<int> MaxConnectionNumber(ConnHandle handle)
{
    nwclient::ServerConnLimits limits;
    if (nwclient::GetServerConnLimits(handle, limits) != 0)
        return std::nullopt;
    return limits.maxConnections;
}

QString GetConnUserName(ConnRef ref)
{
    ConnInfoRecord record{};
    if (ref == 0 || ReadConnInfoRecord(ref, 1, record) != 0)
        return {};
    RefHandle handle(ref);
    if (!handle)
        return {};
    return NameCache().GetObjectName(handle.get(), record.userId, true);
}

void ScanLoggedInUsers(ConnHandle handle, TaggedStringList& list, bool checkUserInfo, const std::atomic<bool>* cancel)
{
    if (ScanThroughAgent(handle, cancel, [&](TScanActiveConnsProcess& process) {
            list.setSorted(true, true);
            list.clear();
            process.GetLoggedInUsers(list);
        }))
        return;

    std::optional<int> max = MaxConnectionNumber(handle);
    if (!max)
        return;
    // Sorting without duplicates makes a user with three connections appear once. It is set up
    // only after the limit was read, so a failure there leaves the list alone.
    list.setSorted(true, true);
    list.clear();
    bool directory = IsDirectoryConnection(handle);
    // Both ends count: a maximum of 100 means numbers 0 to 100, or 101 queries. Cancelling keeps
    // the entries gathered so far.
    for (int n = 0; n <= *max && !IsCancelled(cancel); ++n) {
        nwclient::ConnectionInformation info;
        if (nwclient::GetConnectionInformation(handle, static_cast<std::uint16_t>(n), info) != 0 || info.objectId == 0)
            continue;
        QString name = info.objectName;
        if (directory) {
            QString userName;
            std::uint32_t id = 0;
            // Only the completion code matters here; userName and id are dropped, and the name is
            // looked up by object id below.
            if (checkUserInfo && nwclient::GetConnectionUserInfo(handle, static_cast<std::uint16_t>(n), userName, id) != 0)
                continue;
            name = DirectoryObjectName(handle, info.objectId);
        }
        if (!name.isEmpty())
            list.add(name, info.objectId);
    }
}

void ScanLoggedInUsersByRef(ConnRef ref, TaggedStringList& list)
{
    RefHandle handle(ref);
    if (handle)
        ScanLoggedInUsers(handle.get(), list, false, nullptr);
}

void ScanActiveConnections(ConnHandle handle, TaggedStringList& list, const std::atomic<bool>* cancel)
{
    if (ScanThroughAgent(handle, cancel, [&](TScanActiveConnsProcess& process) {
            list.setSorted(true, true);
            list.clear();
            process.GetConnectionLines(list);
        }))
        return;

    // Cleared before the limit is read, unlike in the walk of ScanLoggedInUsers, so a failed query
    // leaves an empty list instead of old lines.
    list.clear();
    list.setSorted(true, true);
    std::optional<int> max = MaxConnectionNumber(handle);
    if (!max)
        return;
    bool directory = IsDirectoryConnection(handle);
    for (int n = 0; n <= *max && !IsCancelled(cancel); ++n) {
        nwclient::ConnectionInformation info;
        if (nwclient::GetConnectionInformation(handle, static_cast<std::uint16_t>(n), info) != 0)
            continue;
        QString name;
        int mark = 0;
        if (info.objectId == 0) {
            if (!nwswitches::listConnectionsWithoutUser)
                continue;
            name = NotLoggedInText();
            mark = 1;
        } else if (directory) {
            QString userName;
            std::uint32_t id = 0;
            // A nonzero code drops the connection unless listUnauthenticatedConnections is on. A
            // connection kept that way is tagged 1, except that NoConsolePrivileges gets 0 like a
            // success.
            std::int32_t code = nwclient::GetConnectionUserInfo(handle, static_cast<std::uint16_t>(n), userName, id);
            if (code != 0 && !nwswitches::listUnauthenticatedConnections)
                continue;
            name = DirectoryObjectName(handle, info.objectId);
            mark = code == 0 || code == NoConsolePrivileges ? 0 : 1;
        } else {
            name = info.objectName;
        }
        // The number is padded to three places: 7 gets two blanks before it and 12 gets one, which
        // lines the numbers up and suits a list sorted by text.
        QString line = QStringLiteral("%1: %2").arg(n, 3).arg(name);
        QString address = GetConnAddressText(handle, n, false, false);
        if (!address.isEmpty())
            line += QStringLiteral(" - ") + address;
        list.add(line, mark);
    }
}

void ListUserConnections(ConnHandle handle, TaggedStringList& list, const QString& userName, std::uint32_t objectId)
{
    bool directory = IsDirectoryConnection(handle);
    QList<std::uint32_t> numbers;
    std::int32_t code = directory ? nwclient::GetConnListFromObject(handle, objectId, 126, numbers)
                                  : nwclient::GetConnListOfName(handle, userName, nwclient::bindery::User, 50, numbers);
    if (code != 0)
        return;
    for (std::uint32_t n : numbers) {
        // Stays 0 on a bindery server, where no user information is asked for. On a directory
        // server a failing code becomes the tag if listUnauthenticatedConnections lets the entry
        // through.
        std::int32_t infoCode = 0;
        if (directory) {
            QString name;
            std::uint32_t id = 0;
            infoCode = nwclient::GetConnectionUserInfo(handle, static_cast<std::uint16_t>(n), name, id);
            if (infoCode != 0 && !nwswitches::listUnauthenticatedConnections)
                continue;
        }
        list.add(GetConnAddressText(handle, static_cast<int>(n), true, true), infoCode);
    }
}

namespace {

void readMembership(ConnRef ref, const QString& name, const QString& attribute, const QString& property,
                    std::uint16_t type, TaggedStringList& list)
{
    bool directory = false;
    {
        // The block closes this handle before the reading starts, since the readers take the
        // reference and ReadBinderySetProperty opens its own handle. A handle that cannot be
        // opened counts as no directory.
        RefHandle handle(ref);
        directory = handle && IsDirectoryConnection(handle.get());
    }
    if (!directory) {
        ReadBinderySetProperty(ref, name, property, type, list);
        return;
    }
    // Only the directory branch empties the list; the bindery branch above appends to it.
    list.clear();
    try {
        QStringList values;
        if (ReadDirectoryValues(ref, name, attribute, values))
            for (const QString& v : values)
                list.add(v);
    } catch (const std::exception&) {
        // Whatever was read before the failure stays.
    }
}

} // namespace

void GetUserGroups(ConnRef ref, const QString& userName, TaggedStringList& list)
{
    readMembership(ref, userName, QStringLiteral("Group Membership"), QStringLiteral("GROUPS_I'M_IN"),
                   nwclient::bindery::User, list);
}

void GetGroupMembers(ConnRef ref, const QString& groupName, TaggedStringList& list)
{
    readMembership(ref, groupName, QStringLiteral("Member"), QStringLiteral("GROUP_MEMBERS"), nwclient::bindery::Group,
                   list);
}

void ReadBinderySetProperty(ConnRef ref, const QString& objectName, const QString& propertyName,
                            std::uint16_t objectType, TaggedStringList& list)
{
    RefHandle handle(ref);
    if (!handle)
        return;
    // Segments of 128 bytes, 32 object ids each, counted from 1.
    for (int segment = 1; segment <= 255; ++segment) {
        // segment is an int because a byte counter could never exceed 255 and the loop condition
        // would always hold; it is narrowed only for the call. At most 255 * 32 = 8160 ids are
        // read.
        QByteArray value;
        bool more = false;
        if (nwclient::ReadPropertyValue(handle.get(), objectName, objectType, propertyName,
                                        static_cast<std::uint8_t>(segment), value, more) != 0)
            return;
        for (int i = 0; i < 32; ++i) {
            // Ids are stored low byte first: the bytes 05 00 00 01 give 0x01000005.
            std::uint32_t id = 0;
            for (int b = 3; b >= 0; --b)
                id = (id << 8) | static_cast<std::uint8_t>(value[i * 4 + b]);
            // A zero id ends this segment only; whether another one is read depends on more.
            if (id == 0)
                break;
            QString name;
            std::uint16_t type = 0;
            if (nwclient::GetBinderyObjectName(handle.get(), id, name, type) == 0)
                list.add(name, id);
        }
        if (!more)
            return;
    }
}
