#pragma once
// The names and ids of the objects that directory entries, trustees and
// volumes refer to, as this layer's volume, entry and trustee routines and
// the name cache need them. Object ids are per server: every lookup runs
// on the connection given.
//
// These routines read the server's bindery (a directory server answers for
// its bindery context); they are the one place to route through the
// directory's own name routines.
#include "platform/nwclient/NWClient.h"

#include <QString>
#include <cstdint>

namespace objectnaming {

// The object's name, "" when it cannot be read. fullName asks for the
// name from the root of the directory where the server has one.
QString nameOf(nwclient::ConnHandle handle, std::uint32_t objectId, bool fullName);
// The object's id, -1 when the server knows no object of that name.
std::int32_t idOf(nwclient::ConnHandle handle, const QString& name);
// The kind number of the object: 5 a user, 4 a group, 0 anything else.
int kindOf(nwclient::ConnHandle handle, std::uint32_t objectId);
bool exists(nwclient::ConnHandle handle, std::uint32_t objectId);

} // namespace objectnaming
