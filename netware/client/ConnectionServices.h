#pragma once
// The client-library entries for a server's connections: connection
// information and lists, clearing, broadcasts, opening by name and
// authentication, bindery set properties, object names; the open files,
// locks and semaphores of connections; and the request path to the agent's
// remote-process service. Same rules as NWClient.h: each returns the
// completion code, never throws (except through UnboundClientEntry when the
// libraries are missing) and writes its out arguments only on success.
#include "netware/client/NWClient.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace nwclient {

// --- Server connections -----------------------------------------------------

struct ServerConnLimits {
    std::uint16_t maxConnections = 0;
    std::uint16_t connectionsInUse = 0;
};
// The server-information call, as far as connections go.
NWCCODE GetServerConnLimits(ConnHandle handle, ServerConnLimits& limits);

// The server's information record.
struct ServerInformation {
    QString serverName;
    std::uint8_t major = 0, minor = 0, revision = 0;
    std::uint32_t value1 = 0; // the version, major x 100 + minor
    std::uint32_t value2 = 0; // connections in use
};
NWCCODE GetServerInformation(ConnHandle handle, ServerInformation& info);
// The server's clock: year - 1900, month, day, hour, minute, second, day of
// week.
NWCCODE GetServerDateTime(ConnHandle handle, std::uint8_t (&dateTime)[7]);

struct ConnectionInformation {
    QString objectName;
    std::uint16_t objectType = 0;
    std::uint32_t objectId = 0; // 0: nobody logged in
    // year - 1900, month, day, hour, minute, second, day of week; zero: none
    std::uint8_t loginTime[7] = {};
};
NWCCODE GetConnectionInformation(ConnHandle handle, std::uint16_t connNumber, ConnectionInformation& info);
// The per-connection user information; 0x89C6 without console rights.
NWCCODE GetConnectionUserInfo(ConnHandle handle, std::uint16_t connNumber, QString& name, std::uint32_t& objectId);
// The file-server-environment record of a connection (its user
// information). 0x897D when nobody is logged in on it, 0x89C6 without
// console rights.
struct ConnectionUsage {
    std::uint16_t status = 0; // low four bits 1 or 2: logged in
    std::uint8_t loginTime[7] = {}; // as ConnectionInformation's
    std::uint32_t fileLockCount = 0;
    std::uint32_t recordLockCount = 0;
    quint64 bytesRead = 0; // 48-bit
    quint64 bytesWritten = 0; // 48-bit
    std::uint32_t requests = 0;
    std::uint16_t connType = 0;
    QString userName;
};
NWCCODE GetConnectionUsage(ConnHandle handle, std::uint16_t connNumber, ConnectionUsage& usage);
// The connections of an object id, respectively of a bindery name and
// type; at most max numbers.
NWCCODE GetConnListFromObject(ConnHandle handle, std::uint32_t objectId, std::uint16_t max,
                              QList<std::uint32_t>& numbers);
NWCCODE GetConnListOfName(ConnHandle handle, const QString& name, std::uint16_t type, std::uint16_t max,
                          QList<std::uint32_t>& numbers);
NWCCODE ClearConnectionNumber(ConnHandle handle, std::uint32_t connNumber);
// At most 62 numbers per call; results holds one byte per number (0 sent).
NWCCODE SendBroadcastToConns(ConnHandle handle, const QString& message, const QList<std::uint16_t>& numbers,
                             QByteArray& results);
NWCCODE SendBroadcastToAll(ConnHandle handle, const QString& message);
// Opens a connection to a server by name or address; the workstation's
// existing connection to it when there is one.
NWCCODE OpenConnByName(const QString& serverName, std::uint32_t nameFormat, std::uint32_t openState,
                       std::uint32_t transportType, ConnHandle& handle);
// Authenticates the handle's connection through the directory with the
// identity of base; -337 when base has nobody logged in, -344 when the
// directory cannot take it over.
NWCCODE AuthenticateConnection(ConnHandle handle, ConnRef base);
// One 128-byte segment of a bindery property value (segments from 1).
NWCCODE ReadPropertyValue(ConnHandle handle, const QString& objectName, std::uint16_t objectType,
                          const QString& propertyName, std::uint8_t segment, QByteArray& value, bool& moreSegments);
// --- Open files, locks and semaphores ---------------------------------------

// Iterator 0 first; fails after the last file.
NWCCODE ScanOpenFilesByConn(ConnHandle handle, std::uint16_t connNumber, std::uint32_t& iterator,
                            OpenFileRecord& record);

// Iterator 0 first; comes back as 0xFFFF with the last connection.
NWCCODE ScanConnectionsUsingFile(ConnHandle handle, const QString& path, std::uint16_t& iterator,
                                 FileUseRecord& record);
NWCCODE GetVolumeNameOfNumber(ConnHandle handle, std::uint8_t volume, QString& name);
// The counted components of a directory entry's path in a name space
// (0 DOS, 4 long names); 0x899C when it has no name there.
NWCCODE GetDirEntryPath(ConnHandle handle, std::uint8_t volume, std::uint32_t dirEntry, std::uint8_t nameSpace,
                        QByteArray& components);
// A path in the wanted name space (0 DOS, 4 long names).
NWCCODE GetPathInNameSpace(ConnHandle handle, const QString& path, std::uint8_t nameSpace, QString& converted);

// Iterator 0 first; comes back as 0xFFFF with the last entry.
NWCCODE ScanLogicalLocksByConn(ConnHandle handle, std::uint16_t connNumber, std::uint16_t& iterator,
                               LogicalLockRecord& record);
NWCCODE ScanSemaphoresByConn(ConnHandle handle, std::uint16_t connNumber, std::uint16_t& iterator,
                             SemaphoreRecord& record);
NWCCODE ScanPhysicalLocksByConnFile(ConnHandle handle, std::uint16_t connNumber, const QString& path,
                                    std::uint16_t& iterator, PhysicalLockRecord& record);
// A block of lock records (17 bytes each) of a file; from 4.11 on.
NWCCODE ScanPhysicalLocksByFile(ConnHandle handle, const QString& path, std::uint16_t& iterator, std::uint8_t& count,
                                QByteArray& records);

// --- Simulator control (tests) ----------------------------------------------

// Adds a server given as a scenario's server entry (JSON).
NWCCODE SimAddServer(const QByteArray& serverJson);
// The broadcast messages a server connection has received.
NWCCODE SimReadInbox(const QString& server, std::uint32_t connNumber, QStringList& messages);
// The number of targets of each broadcast call since the last reading.
NWCCODE SimReadBroadcastLog(const QString& server, QList<std::uint16_t>& targetsPerCall);
// Gives connection connNumber of the server to user, logged in now with
// no traffic yet (a number reused between two scans).
NWCCODE SimReassignConnection(const QString& server, std::uint32_t connNumber, const QString& user);
// Opens a file on the handle's own connection, as the workstation's
// redirector does.
NWCCODE SimOpenFile(ConnHandle handle, const QString& path, std::uint8_t access, std::uint8_t lockType,
                    std::uint8_t lockFlag);

} // namespace nwclient
