/*
 * Passes ids and names on to the directory lookups, but answers an id of 0 or an empty name
 * itself, without asking the server.
 */
#include "netware/ObjectNaming.h"

#include "netware/LookupMemo.h"
#include "netware/NDSObjects.h"

// The directory's routines answer from the directory on a directory
// connection and from the bindery otherwise.
namespace objectnaming {

QString nameOf(nwclient::ConnHandle handle, std::uint32_t objectId, bool fullName)
{
    if (objectId == 0 || objectId == NoObjectID)
        return {};
    return fullName ? GetObjectFullName(handle, objectId) : GetObjectName(handle, objectId);
}

std::int32_t idOf(nwclient::ConnHandle handle, const QString& name)
{
    if (name.isEmpty())
        return -1;
    // The signed result is negative for an id of 0x80000000 and up too, so a failed lookup is told
    // by -1 and not by the sign.
    return static_cast<std::int32_t>(GetObjectID(handle, name));
}

int kindOf(nwclient::ConnHandle handle, std::uint32_t objectId)
{
    return objectId == 0 ? 0 : GetObjectKind(handle, objectId);
}

bool exists(nwclient::ConnHandle handle, std::uint32_t objectId)
{
    return objectId != 0 && objectId != NoObjectID &&
           TLookupMemo::ObjectExists(handle, objectId, [&] { return ObjectIDExists(handle, objectId); });
}

} // namespace objectnaming
