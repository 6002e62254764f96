/*
 * Turns calls about a server's connections, open files, locks and semaphores into requests and
 * unpacks the replies. Each entry writes its arguments into a wire::Writer, passes it to request
 * with a library and a role, and returns the completion code. Where there are results, a lambda
 * reads them from the reply into the out arguments. The order and width of the writes and reads
 * are the message format, so they can change only together with the answering side. No state is
 * kept between calls: a scan's position lives in the caller's iterator, which is sent with the
 * request and replaced from the reply.
 */
#include "netware/client/ConnectionServices.h"

#include "netware/client/Request.h"
#include "platform/nwwire/RecordIO.h"
#include "netware/client/SimLink.h"

#include <cstring>

namespace nwclient {

namespace {

using detail::request;

// The reply gives a u16 count and then that many u32 numbers; a count of 0 makes an empty list.
// The count is read once, when the loop starts, so the reader ends up just past the last number.
QList<std::uint32_t> readNumbers(wire::Reader& r)
{
    QList<std::uint32_t> numbers;
    for (std::uint16_t n = r.u16(); n > 0; --n)
        numbers << r.u32();
    return numbers;
}

// Same layout as for readNumbers, but names follow the count instead of u32 values.
QStringList readNames(wire::Reader& r)
{
    QStringList names;
    for (std::uint16_t n = r.u16(); n > 0; --n)
        names << r.name();
    return names;
}

// The library an entry is requested through: OpenConnByName uses Clx, AuthenticateConnection uses
// Net, and the other entries use Cal.
constexpr auto Cal = ClientLibrary::CalWin32;
constexpr auto Clx = ClientLibrary::ClxWin32;
constexpr auto Net = ClientLibrary::NetWin32;

} // namespace

NWCCODE GetServerConnLimits(ConnHandle handle, ServerConnLimits& limits)
{
    wire::Writer w;
    w.u32(handle);
    return request(Cal, Role::ServerConnLimits, w, [&](wire::Reader& r) {
        // Filling a local record and assigning it last means the caller's limits change only after
        // both counts have been read.
        ServerConnLimits l;
        l.maxConnections = r.u16();
        l.connectionsInUse = r.u16();
        limits = l;
    });
}

NWCCODE GetServerInformation(ConnHandle handle, ServerInformation& info)
{
    wire::Writer w;
    w.u32(handle);
    return request(Cal, Role::ServerInformation, w, [&](wire::Reader& r) {
        // The fresh record replaces info as a whole, so a variable reused for several servers
        // keeps nothing of the previous one.
        ServerInformation i;
        i.serverName = r.name();
        i.major = r.u8();
        i.minor = r.u8();
        i.revision = r.u8();
        i.value1 = r.u32();
        i.value2 = r.u32();
        info = i;
    });
}

NWCCODE GetServerDateTime(ConnHandle handle, std::uint8_t (&dateTime)[7])
{
    wire::Writer w;
    w.u32(handle);
    return request(Cal, Role::ServerDateTime, w, [&](wire::Reader& r) {
        // The length 7 is part of the parameter's type, so the loop takes exactly seven bytes from
        // the reply.
        for (std::uint8_t& byte : dateTime)
            byte = r.u8();
    });
}

NWCCODE GetConnectionInformation(ConnHandle handle, std::uint16_t connNumber, ConnectionInformation& info)
{
    wire::Writer w;
    w.u32(handle).u16(connNumber);
    return request(Cal, Role::ConnectionInformation, w, [&](wire::Reader& r) {
        ConnectionInformation i;
        i.objectName = r.name();
        i.objectType = r.u16();
        i.objectId = r.u32();
        QByteArray time = r.bytes();
        // The copy is bounded by both sizes. A reply of 4 time bytes fills the first four and
        // leaves the other three at the zeros the new record starts with; one of 10 bytes is cut
        // to 7, so nothing is written past the array.
        std::memcpy(i.loginTime, time.constData(), std::min<qsizetype>(time.size(), sizeof i.loginTime));
        info = i;
    });
}

NWCCODE GetConnectionUserInfo(ConnHandle handle, std::uint16_t connNumber, QString& name, std::uint32_t& objectId)
{
    wire::Writer w;
    w.u32(handle).u16(connNumber);
    return request(Cal, Role::ConnectionUserInfo, w, [&](wire::Reader& r) {
        // The name stands before the id in the reply, so it has to be read first.
        QString n = r.name();
        objectId = r.u32();
        name = n;
    });
}

NWCCODE GetConnectionUsage(ConnHandle handle, std::uint16_t connNumber, ConnectionUsage& usage)
{
    wire::Writer w;
    w.u32(handle).u16(connNumber);
    return request(Cal, Role::ConnectionUsage, w, [&](wire::Reader& r) {
        ConnectionUsage u;
        u.status = r.u16();
        QByteArray time = r.bytes();
        std::memcpy(u.loginTime, time.constData(), std::min<qsizetype>(time.size(), sizeof u.loginTime));
        u.fileLockCount = r.u32();
        u.recordLockCount = r.u32();
        u.bytesRead = r.u32();
        // The 48-bit counter arrives as its low 32 bits followed by its high 16 bits. The cast to
        // quint64 must come before the shift, because a u16 would be promoted to int, which is too
        // narrow to shift by 32. A low part of 5 with a high part of 1 gives 4,294,967,301.
        u.bytesRead |= quint64(r.u16()) << 32;
        u.bytesWritten = r.u32();
        u.bytesWritten |= quint64(r.u16()) << 32;
        u.requests = r.u32();
        u.connType = r.u16();
        u.userName = r.name();
        usage = u;
    });
}

// max only travels with the request; the list becomes as long as the count in the reply says and
// is not cut here.
NWCCODE GetConnListFromObject(ConnHandle handle, std::uint32_t objectId, std::uint16_t max,
                              QList<std::uint32_t>& numbers)
{
    wire::Writer w;
    w.u32(handle).u32(objectId).u16(max);
    return request(Cal, Role::ConnListOfObject, w, [&](wire::Reader& r) { numbers = readNumbers(r); });
}

NWCCODE GetConnListOfName(ConnHandle handle, const QString& name, std::uint16_t type, std::uint16_t max,
                          QList<std::uint32_t>& numbers)
{
    wire::Writer w;
    w.u32(handle).name(name).u16(type).u16(max);
    return request(Cal, Role::ConnListOfName, w, [&](wire::Reader& r) { numbers = readNumbers(r); });
}

// The connection number goes out as a u32 here, while the information calls send it as a u16; the
// widths must not be evened out on one side only.
NWCCODE ClearConnectionNumber(ConnHandle handle, std::uint32_t connNumber)
{
    wire::Writer w;
    w.u32(handle).u32(connNumber);
    return request(Cal, Role::ClearConnection, w);
}

NWCCODE SendBroadcastToConns(ConnHandle handle, const QString& message, const QList<std::uint16_t>& numbers,
                             QByteArray& results)
{
    wire::Writer w;
    // The list's length goes ahead of its numbers so that the receiver knows where they end. The
    // list is sent whole, so splitting a longer one into calls of at most 62 numbers is the
    // caller's part.
    w.u32(handle).name(message).u16(static_cast<std::uint16_t>(numbers.size()));
    for (std::uint16_t n : numbers)
        w.u16(n);
    return request(Cal, Role::BroadcastToConns, w, [&](wire::Reader& r) { results = r.bytes(); });
}

NWCCODE SendBroadcastToAll(ConnHandle handle, const QString& message)
{
    wire::Writer w;
    w.u32(handle).name(message);
    return request(Cal, Role::BroadcastToAll, w);
}

NWCCODE OpenConnByName(const QString& serverName, std::uint32_t nameFormat, std::uint32_t openState,
                       std::uint32_t transportType, ConnHandle& handle)
{
    wire::Writer w;
    w.name(serverName).u32(nameFormat).u32(openState).u32(transportType);
    // The new handle is taken from the reply, so the caller must look at the completion code
    // before using the variable.
    return request(Clx, Role::OpenConnByName, w, [&](wire::Reader& r) { handle = r.u32(); });
}

NWCCODE AuthenticateConnection(ConnHandle handle, ConnRef base)
{
    wire::Writer w;
    w.u32(handle).u32(base);
    return request(Net, Role::AuthenticateConn, w);
}

NWCCODE ReadPropertyValue(ConnHandle handle, const QString& objectName, std::uint16_t objectType,
                          const QString& propertyName, std::uint8_t segment, QByteArray& value, bool& moreSegments)
{
    wire::Writer w;
    w.u32(handle).name(objectName).u16(objectType).name(propertyName).u8(segment);
    return request(Cal, Role::ReadPropertyValue, w, [&](wire::Reader& r) {
        QByteArray v = r.bytes();
        moreSegments = r.u8() != 0;
        // Brings the segment to the fixed 128 bytes, so callers can index it without checking its
        // size: a 40-byte reply gets 88 zero bytes added, and a longer one is cut.
        v.resize(128, '\0');
        value = v;
    });
}

NWCCODE ScanOpenFilesByConn(ConnHandle handle, std::uint16_t connNumber, std::uint32_t& iterator,
                            OpenFileRecord& record)
{
    wire::Writer w;
    w.u32(handle).u16(connNumber).u32(iterator);
    return request(Cal, Role::OpenFilesOfConn, w, [&](wire::Reader& r) {
        // The next position stands before the record in the reply, so it is read first, but it is
        // stored only after the record has been read. The caller passes the same variable again to
        // continue, and must not change it between calls.
        std::uint32_t next = r.u32();
        record = wire::readRecord<OpenFileRecord>(r);
        iterator = next;
    });
}

NWCCODE ScanConnectionsUsingFile(ConnHandle handle, const QString& path, std::uint16_t& iterator,
                                 FileUseRecord& record)
{
    wire::Writer w;
    w.u32(handle).name(path).u16(iterator);
    return request(Cal, Role::ConnsUsingFile, w, [&](wire::Reader& r) {
        // This iterator has 16 bits, against 32 for the open-file scan. The last record arrives
        // together with 0xFFFF, so a caller uses the record first and then tests the iterator to
        // stop.
        std::uint16_t next = r.u16();
        record = wire::readRecord<FileUseRecord>(r);
        iterator = next;
    });
}

NWCCODE GetVolumeNameOfNumber(ConnHandle handle, std::uint8_t volume, QString& name)
{
    wire::Writer w;
    w.u32(handle).u8(volume);
    return request(Cal, Role::OpenFileVolumeName, w, [&](wire::Reader& r) { name = r.name(); });
}

// The reply is cut to 255 bytes, possibly in the middle of a component. Code that walks the
// counted components should therefore check each count against the bytes that are left.
NWCCODE GetDirEntryPath(ConnHandle handle, std::uint8_t volume, std::uint32_t dirEntry, std::uint8_t nameSpace,
                        QByteArray& components)
{
    wire::Writer w;
    w.u32(handle).u8(volume).u32(dirEntry).u8(nameSpace);
    // The library's buffer holds 255 bytes.
    return request(Cal, Role::OpenFileEntryPath, w, [&](wire::Reader& r) { components = r.bytes().left(255); });
}

NWCCODE GetPathInNameSpace(ConnHandle handle, const QString& path, std::uint8_t nameSpace, QString& converted)
{
    wire::Writer w;
    w.u32(handle).name(path).u8(nameSpace);
    return request(Cal, Role::OpenFilePathForm, w, [&](wire::Reader& r) { converted = r.name(); });
}

NWCCODE ScanLogicalLocksByConn(ConnHandle handle, std::uint16_t connNumber, std::uint16_t& iterator,
                               LogicalLockRecord& record)
{
    wire::Writer w;
    w.u32(handle).u16(connNumber).u16(iterator);
    return request(Cal, Role::LogicalLocksOfConn, w, [&](wire::Reader& r) {
        // Reads in the same order as the file-use scan: position, then record, with the position
        // stored last.
        std::uint16_t next = r.u16();
        record = wire::readRecord<LogicalLockRecord>(r);
        iterator = next;
    });
}

NWCCODE ScanSemaphoresByConn(ConnHandle handle, std::uint16_t connNumber, std::uint16_t& iterator,
                             SemaphoreRecord& record)
{
    wire::Writer w;
    w.u32(handle).u16(connNumber).u16(iterator);
    return request(Cal, Role::SemaphoresOfConn, w, [&](wire::Reader& r) {
        std::uint16_t next = r.u16();
        record = wire::readRecord<SemaphoreRecord>(r);
        iterator = next;
    });
}

NWCCODE ScanPhysicalLocksByConnFile(ConnHandle handle, std::uint16_t connNumber, const QString& path,
                                    std::uint16_t& iterator, PhysicalLockRecord& record)
{
    wire::Writer w;
    // The path goes between the connection number and the iterator, unlike in the other scans by
    // connection, which have no path.
    w.u32(handle).u16(connNumber).name(path).u16(iterator);
    return request(Cal, Role::PhysicalLocksOfConnFile, w, [&](wire::Reader& r) {
        std::uint16_t next = r.u16();
        record = wire::readRecord<PhysicalLockRecord>(r);
        iterator = next;
    });
}

NWCCODE ScanPhysicalLocksByFile(ConnHandle handle, const QString& path, std::uint16_t& iterator, std::uint8_t& count,
                                QByteArray& records)
{
    wire::Writer w;
    w.u32(handle).name(path).u16(iterator);
    return request(Cal, Role::PhysicalLocksOfFile, w, [&](wire::Reader& r) {
        std::uint16_t next = r.u16();
        // The count and the raw block come separately, and the block is passed on undecoded. With
        // records of 17 bytes, a count of 3 goes with 51 bytes.
        std::uint8_t n = r.u8();
        records = r.bytes();
        count = n;
        iterator = next;
    });
}

NWCCODE SimAddServer(const QByteArray& serverJson)
{
    wire::Writer w;
    w.bytes(serverJson);
    return request(Cal, Role::SimAddServer, w);
}

NWCCODE SimReadInbox(const QString& server, std::uint32_t connNumber, QStringList& messages)
{
    wire::Writer w;
    w.name(server).u32(connNumber);
    return request(Cal, Role::SimConnInbox, w, [&](wire::Reader& r) { messages = readNames(r); });
}

NWCCODE SimReadBroadcastLog(const QString& server, QList<std::uint16_t>& targetsPerCall)
{
    wire::Writer w;
    w.name(server);
    return request(Cal, Role::SimBroadcastLog, w, [&](wire::Reader& r) {
        // The entries are u16 here, so readNumbers, which takes u32 values, cannot read this list.
        QList<std::uint16_t> counts;
        for (std::uint16_t n = r.u16(); n > 0; --n)
            counts << r.u16();
        targetsPerCall = counts;
    });
}

NWCCODE SimReassignConnection(const QString& server, std::uint32_t connNumber, const QString& user)
{
    wire::Writer w;
    w.name(server).u32(connNumber).name(user);
    // The handler takes nothing from the reply; the caller learns the outcome from the completion
    // code alone.
    return request(Cal, Role::SimReassignConn, w, [](wire::Reader&) {});
}

// The last three arguments are u8 values in a row, so swapping two of them still compiles and
// makes a well-formed request with another meaning.
NWCCODE SimOpenFile(ConnHandle handle, const QString& path, std::uint8_t access, std::uint8_t lockType,
                    std::uint8_t lockFlag)
{
    wire::Writer w;
    w.u32(handle).name(path).u8(access).u8(lockType).u8(lockFlag);
    return request(Cal, Role::SimOpenFile, w);
}

} // namespace nwclient
