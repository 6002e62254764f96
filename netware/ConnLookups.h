#pragma once
// What the connection, open-file and agent-process routines ask of other
// parts of the access layer, gathered in one place so that each question
// has one answer: directory names and group members, the agent's process
// service, the two name-space forms of a path, and how a connection is
// cleared.
#include "netware/Connections.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// True when the connection's directory version is readable and not 0.
bool IsDirectoryConnection(ConnHandle handle);
// The directory name of an object (uncached); "" when unreadable.
QString DirectoryObjectName(ConnHandle handle, std::uint32_t objectId);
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

// Clears one connection; the completion code.
std::int32_t ClearServerConnection(ConnHandle handle, std::uint32_t connNumber);
