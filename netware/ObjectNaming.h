#pragma once
// The names and ids of the objects that directory entries, trustees and
// volumes refer to, as this layer's volume, entry and trustee routines and
// the name cache need them. Object ids are per server: every lookup runs
// on the connection given.
//
// They read the directory on a directory connection and the bindery
// otherwise.
#include "netware/client/NWClient.h"

#include <QString>
#include <cstdint>

namespace objectnaming {

// The object's name, "" when it cannot be read. fullName asks for the
// name from the root of the directory where the server has one.
QString nameOf(nwclient::ConnHandle handle, std::uint32_t objectId, bool fullName);
// The object's id, -1 when the server knows no object of that name.
std::int32_t idOf(nwclient::ConnHandle handle, const QString& name);
// The kind number of the object (GetObjectKind): 5 a user, 4 a group, ...
int kindOf(nwclient::ConnHandle handle, std::uint32_t objectId);
bool exists(nwclient::ConnHandle handle, std::uint32_t objectId);

} // namespace objectnaming
