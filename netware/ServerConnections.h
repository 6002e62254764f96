#pragma once
// A server's connections as the console, the monitor and the task executor
// see them: who is logged in, one line per connection with its address,
// the connections of one user, and group membership. The scans ask the
// agent's connection scan first (when its switch is on and the agent runs
// it) and walk the connection numbers through the client library
// otherwise. Routines that read return what they could read and never
// throw for library failures.
#include "netware/Connections.h"
#include "netware/TaggedStrings.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>

// The name of the object logged in on the workstation's connection; ""
// when the record cannot be read or no handle can be opened.
QString GetConnUserName(ConnRef ref);

// The names of the objects logged in on the server, each once, with the
// object id as tag; List becomes sorted without duplicates. checkUserInfo:
// on a directory server skip connections whose user information cannot be
// read. When the server information cannot be read (library walk), List
// stays as it was.
void ScanLoggedInUsers(ConnHandle handle, TaggedStringList& list, bool checkUserInfo,
                       const std::atomic<bool>* cancel = nullptr);
void ScanLoggedInUsersByRef(ConnRef ref, TaggedStringList& list);

// One line per connection, "%3d: %s" (number and name) and " - " with the
// address when there is one, tagged 1 when the connection is not fully
// logged in and 0 otherwise; sorted. Empty when the server information
// cannot be read.
void ScanActiveConnections(ConnHandle handle, TaggedStringList& list, const std::atomic<bool>* cancel = nullptr);

// The connections of one user as address lines ("%3d: <address>"), each
// tagged with the completion code of its user information (0 on a bindery
// server). List is appended to.
void ListUserConnections(ConnHandle handle, TaggedStringList& list, const QString& userName, std::uint32_t objectId);

// The groups of a user, the members of a group: the directory's "Group
// Membership" and "Member" on a directory connection, the bindery's
// GROUPS_I'M_IN and GROUP_MEMBERS otherwise.
void GetUserGroups(ConnRef ref, const QString& userName, TaggedStringList& list);
void GetGroupMembers(ConnRef ref, const QString& groupName, TaggedStringList& list);

// The objects of a bindery set property by name, their ids as tags;
// appended to List.
void ReadBinderySetProperty(ConnRef ref, const QString& objectName, const QString& propertyName,
                            std::uint16_t objectType, TaggedStringList& list);

// The highest connection number a walk visits (from 0): the server's
// maximum number of connections; nullopt when the server information
// cannot be read.
std::optional<int> MaxConnectionNumber(ConnHandle handle);
