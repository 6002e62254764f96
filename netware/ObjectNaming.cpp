#include "netware/ObjectNaming.h"

namespace objectnaming {

QString nameOf(nwclient::ConnHandle handle, std::uint32_t objectId, bool)
{
    QString name;
    std::uint16_t type = 0;
    if (objectId == 0 || nwclient::GetBinderyObjectName(handle, objectId, name, type) != 0)
        return {};
    return name;
}

std::int32_t idOf(nwclient::ConnHandle handle, const QString& name)
{
    if (name.isEmpty())
        return -1;
    QString wanted = name.startsWith(u'.') ? name.mid(1) : name;
    for (std::uint16_t type : {nwclient::bindery::User, nwclient::bindery::Group, nwclient::bindery::PrintQueue,
                               nwclient::bindery::FileServer}) {
        std::uint32_t id = 0;
        if (nwclient::GetBinderyObjectID(handle, wanted, type, id) == 0)
            return static_cast<std::int32_t>(id);
    }
    return -1;
}

int kindOf(nwclient::ConnHandle handle, std::uint32_t objectId)
{
    QString name;
    std::uint16_t type = 0;
    if (objectId == 0 || nwclient::GetBinderyObjectName(handle, objectId, name, type) != 0)
        return 0;
    return type == nwclient::bindery::User ? 5 : type == nwclient::bindery::Group ? 4 : 0;
}

bool exists(nwclient::ConnHandle handle, std::uint32_t objectId)
{
    return !nameOf(handle, objectId, false).isEmpty();
}

} // namespace objectnaming
