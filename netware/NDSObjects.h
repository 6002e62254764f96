#pragma once
// Objects of the directory and the bindery: names from ids and ids from
// names (the directory on a directory connection, else the bindery), base
// classes and kind numbers.
//
// Lookups of objects that do not exist do not throw: names come back empty,
// ids as NoObjectID, classes as "Unknown", kinds as 0. Routines that make a
// directory context throw TNDSException when it cannot be made.
#include "netware/NDSContext.h"

#include <QString>
#include <cstdint>

// The id of "not found" (-1).
constexpr std::uint32_t NoObjectID = 0xFFFFFFFFu;

// The directory name of an object, relative to context unless keepFullName
// (then as the library returns it for that context).
QString GetNDSObjectNameEx(ConnHandle handle, std::uint32_t objectId, bool keepFullName, const QString& context);
// GetNDSObjectNameEx relative to DefaultNDSContext().
QString GetNDSObjectName(ConnHandle handle, std::uint32_t objectId);
// The directory name on a directory connection, else the bindery name;
// empty when it cannot be read.
QString GetObjectNameByID(ConnHandle handle, std::uint32_t objectId, const QString& context);
// Relative to DefaultNDSContext(), respectively the full name.
QString GetObjectName(ConnHandle handle, std::uint32_t objectId);
QString GetObjectFullName(ConnHandle handle, std::uint32_t objectId);
// The same on a handle opened on the reference; empty when it cannot open.
QString GetObjectNameByRef(ConnRef ref, std::uint32_t objectId);
QString GetObjectFullNameByRef(ConnRef ref, std::uint32_t objectId);
// GetObjectFullNameByRef for a connection whose directory tree the caller
// has read already (the tree's name as the library gives it, and whether
// it is a directory connection at all): two round trips fewer.
QString GetObjectFullNameByRef(ConnRef ref, std::uint32_t objectId, const QString& treeName, bool directory);
QString GetObjectFullNameOnTree(ConnHandle handle, std::uint32_t objectId, const QString& treeName, bool directory);
bool ObjectIDExists(ConnHandle handle, std::uint32_t objectId);

// The id of a name (relative to DefaultNDSContext() unless it begins with a
// dot); NoObjectID when not found or empty. On a directory connection a
// name the directory does not know is tried as a bindery user, then once
// more in the directory with its leading dot toggled; on a bindery
// connection as a user, a group, then a file server.
std::uint32_t GetObjectID(ConnHandle handle, const QString& name);
// The same on a handle opened on the reference; 0 when it cannot open.
std::uint32_t GetObjectIDByRef(ConnRef ref, const QString& name);
// The id on dest of the object with the same full name as objectId on
// source; 0 for 0 or when anything fails, NoObjectID when dest does not
// know the name.
std::uint32_t TranslateObjectID(ConnHandle source, ConnHandle dest, std::uint32_t objectId);

// The object's base class; "Unknown" when it cannot be read ("User" for a
// name beginning with "[Supervisor]"). A leading dot makes the name full,
// otherwise it is read relative to DefaultNDSContext().
QString GetNDSObjectClass(const QString& treeName, const QString& objectName);
// 1 for "[Public]" and "[Root]", else the class's kind (GetNDSClassKind);
// on a bindery connection 5 for a user, 4 for a group, 0 otherwise.
int GetObjectKind(ConnHandle handle, std::uint32_t objectId);
