#pragma once
// What the connection, open-file and agent-process routines ask of other
// parts of the access layer, gathered in one place so that each question
// has one answer: object names by id (remembered per server), directory
// names, ids and group members, the agent's process service, the two
// name-space forms of a path, and how a connection is cleared.
#include "netware/Connections.h"

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>

// Object names by id, remembered per server and id (bindery ids are
// numbered per server, and one process scans many servers).
class ConnNameCache {
public:
    // The directory name on a directory connection, else the bindery name;
    // "" for the ids 0 and -1 and when it cannot be read (not remembered).
    QString GetObjectName(ConnHandle handle, std::uint32_t objectId);
    void Clear();

private:
    QMutex lock_;
    QHash<QPair<QString, std::uint32_t>, QString> names_;
};

// The cache the scans share.
ConnNameCache& ProcessNameCache();

// True when the connection's directory version is readable and not 0.
bool IsDirectoryConnection(ConnHandle handle);
// The directory name of an object (uncached); "" when unreadable.
QString DirectoryObjectName(ConnHandle handle, std::uint32_t objectId);
// The directory id of a name: 0, or -601 when the directory does not know it.
std::int32_t MapDirectoryName(ConnHandle handle, const QString& name, std::uint32_t& objectId);
// The values of a directory object's attribute "Member" (of a group) or
// "Group Membership" (of a user); false when nothing could be read.
bool ReadDirectoryValues(ConnRef ref, const QString& objectName, const QString& attribute, QStringList& values);

// The extension id of the agent's process service ("TOVIK:CSE6") on the
// connection, -1 when the server has none; the version and the completion
// code of the lookup go where given.
std::int32_t FindAgentProcessService(ConnHandle handle, const QString& serviceName, std::uint8_t* major,
                                     std::uint8_t* minor, std::uint8_t* revision, std::int32_t* code);

// A server path in its DOS form, respectively its long-name form; the path
// itself when the server cannot convert it.
QString DosFormOfPath(ConnHandle handle, const QString& path);
QString LongFormOfPath(ConnHandle handle, const QString& path);

// True when the agent's module runs on the server, so that connections are
// cleared through it.
bool AgentRunsOnServer(ConnRef ref);
// Clears one connection (through the agent when useAgent); the completion
// code.
std::int32_t ClearServerConnection(ConnHandle handle, std::uint32_t connNumber, bool useAgent);
