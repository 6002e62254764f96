#include "netware/ConnLookups.h"

#include "netware/NCPExtensionCache.h"
#include "platform/CodePages.h"
#include "platform/nwclient/ConnectionServices.h"

#include <QMutexLocker>

namespace {

QString serverOf(ConnHandle handle)
{
    char name[49] = {};
    if (nwclient::GetConnInfo(handle, nwclient::conninfo::ServerName, sizeof name, name) != 0)
        return {};
    return platform::codepages::fromOem(name);
}

QString nameOfId(ConnHandle handle, std::uint32_t objectId)
{
    QString name;
    std::uint16_t type = 0;
    if (nwclient::GetObjectNameOfId(handle, objectId, name, type) != 0)
        return {};
    return name;
}

} // namespace

QString ConnNameCache::GetObjectName(ConnHandle handle, std::uint32_t objectId)
{
    if (objectId == 0 || objectId == 0xFFFFFFFFu)
        return {};
    QPair<QString, std::uint32_t> key(serverOf(handle).toUpper(), objectId);
    {
        QMutexLocker locker(&lock_);
        auto it = names_.constFind(key);
        if (it != names_.constEnd())
            return *it;
    }
    QString name = nameOfId(handle, objectId);
    if (!name.isEmpty() && !key.first.isEmpty()) {
        QMutexLocker locker(&lock_);
        names_.insert(key, name);
    }
    return name;
}

void ConnNameCache::Clear()
{
    QMutexLocker locker(&lock_);
    names_.clear();
}

ConnNameCache& ProcessNameCache()
{
    static ConnNameCache cache;
    return cache;
}

bool IsDirectoryConnection(ConnHandle handle)
{
    std::uint32_t version = 0;
    return nwclient::GetConnInfo(handle, nwclient::conninfo::NdsVersion, sizeof version, &version) == 0 &&
           version != 0;
}

QString DirectoryObjectName(ConnHandle handle, std::uint32_t objectId)
{
    return objectId == 0 ? QString() : nameOfId(handle, objectId);
}

std::int32_t MapDirectoryName(ConnHandle handle, const QString& name, std::uint32_t& objectId)
{
    return nwclient::GetObjectIdOfName(handle, name, objectId);
}

bool ReadDirectoryValues(ConnRef ref, const QString& objectName, const QString& attribute, QStringList& values)
{
    ConnHandle handle = 0;
    if (nwclient::OpenConnByReference(ref, 1, 0, handle) != 0)
        return false;
    QStringList read;
    bool ok = nwclient::ReadDirectoryMembers(handle, objectName, attribute, read) == 0;
    nwclient::CloseConn(handle);
    if (ok)
        values = read;
    return ok;
}

std::int32_t FindAgentProcessService(ConnHandle handle, const QString& serviceName, std::uint8_t* major,
                                     std::uint8_t* minor, std::uint8_t* revision, std::int32_t* code)
{
    return FindNCPExtension(handle, serviceName, major, minor, revision, code);
}

QString DosFormOfPath(ConnHandle handle, const QString& path)
{
    QString converted;
    return nwclient::GetPathInNameSpace(handle, path, 0, converted) == 0 ? converted : path;
}

QString LongFormOfPath(ConnHandle handle, const QString& path)
{
    QString converted;
    return nwclient::GetPathInNameSpace(handle, path, 4, converted) == 0 ? converted : path;
}

bool AgentRunsOnServer(ConnRef)
{
    // The agent's module list is not asked here yet: connections are
    // cleared through the library.
    return false;
}

std::int32_t ClearServerConnection(ConnHandle handle, std::uint32_t connNumber, bool)
{
    return nwclient::ClearConnectionNumber(handle, connNumber);
}
