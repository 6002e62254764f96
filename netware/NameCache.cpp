/*
 * Remembers object names and ids per server in two independent hashes under one lock. The two Get
 * methods ask the handle for its server name, look in the hash, and on a miss resolve through
 * objectnaming and store what was found. They keep the lock while calling Find and Add, which take
 * it again, so the lock must be re-entrant.
 */
#include "netware/NameCache.h"

#include "netware/ObjectNaming.h"
#include "platform/CodePages.h"

namespace {

QString serverOf(nwclient::ConnHandle handle)
{
    char name[49] = {};
    if (nwclient::GetConnInfo(handle, nwclient::conninfo::ServerName, sizeof name, name) != 0)
        return {};
    return platform::codepages::fromOem(name).toUpper();
}

// Server "fs1", id 0x1A and a full name give "FS1|1a|f". The server is uppercased here too,
// because AddName and FindName accept it in the caller's spelling.
QString nameKey(const QString& server, std::uint32_t id, bool fullName)
{
    return server.toUpper() + u'|' + QString::number(id, 16) + (fullName ? QStringLiteral("|f") : QStringLiteral("|s"));
}

QString idKey(const QString& server, const QString& name)
{
    return server.toUpper() + u'|' + name.toUpper();
}

} // namespace

TNameCache::TNameCache() : lock_(QStringLiteral("NameCache.Lock")) {}

QString TNameCache::GetObjectName(nwclient::ConnHandle handle, std::uint32_t objectId, bool fullName)
{
    if (objectId == 0 || objectId == 0xFFFFFFFF)
        return {};
    // Held across the server query and the lookup as well, so a second thread asking for the same
    // id waits and then finds it remembered; other users of the cache wait too.
    TXLocker hold(lock_);
    QString server = serverOf(handle);
    if (server.isEmpty())
        return objectnaming::nameOf(handle, objectId, fullName); // nothing to key it by
    QString name = FindName(server, objectId, fullName);
    // An empty string means "absent" in the hash, which is why an unresolved name is not stored.
    if (name.isEmpty()) {
        name = objectnaming::nameOf(handle, objectId, fullName);
        if (!name.isEmpty())
            AddName(server, objectId, fullName, name);
    }
    return name;
}

std::int32_t TNameCache::GetObjectID(nwclient::ConnHandle handle, const QString& objectName)
{
    if (objectName.isEmpty())
        return 0;
    TXLocker hold(lock_);
    QString server = serverOf(handle);
    // An unknown server counts as a miss, and so does a stored id of 0.
    if (std::uint32_t id = server.isEmpty() ? 0 : FindID(server, objectName))
        return static_cast<std::int32_t>(id);
    std::int32_t id = objectnaming::idOf(handle, objectName);
    // The test is for -1 alone because valid ids from 0x80000000 up are negative as signed
    // numbers.
    if (id != -1 && !server.isEmpty())
        AddID(server, objectName, static_cast<std::uint32_t>(id));
    return id;
}

void TNameCache::AddName(const QString& server, std::uint32_t objectId, bool fullName, const QString& name)
{
    TXLocker hold(lock_);
    names_.insert(nameKey(server, objectId, fullName), name);
}

QString TNameCache::FindName(const QString& server, std::uint32_t objectId, bool fullName) const
{
    TXLocker hold(lock_);
    return names_.value(nameKey(server, objectId, fullName));
}

void TNameCache::AddID(const QString& server, const QString& name, std::uint32_t objectId)
{
    TXLocker hold(lock_);
    ids_.insert(idKey(server, name), objectId);
}

std::uint32_t TNameCache::FindID(const QString& server, const QString& name) const
{
    TXLocker hold(lock_);
    return ids_.value(idKey(server, name), 0);
}

void TNameCache::Clear()
{
    TXLocker hold(lock_);
    names_.clear();
    ids_.clear();
}

int TNameCache::Count() const
{
    TXLocker hold(lock_);
    // An object remembered with short name, full name and id counts three times.
    return int(names_.size() + ids_.size());
}

TNameCache& NameCache()
{
    // Built on first use, which the language makes thread-safe.
    static TNameCache cache;
    return cache;
}

void ClearNameCache()
{
    NameCache().Clear();
}
