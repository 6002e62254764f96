/*
 * Translates between object ids and names and finds an object's class and kind, for directory and
 * bindery connections alike. IsNDSConnection usually picks the path: directory lookups run in an
 * NDSContextScope for the connection's tree, bindery lookups go straight to the handle. A failed
 * name lookup gives an empty name, but a context that cannot be made throws TNDSException through
 * most of these functions. The variants taking a reference open a handle for the one call and then
 * do the same work.
 */
#include "netware/NDSObjects.h"

#include "netware/NDSNames.h"

using namespace nwclient;

namespace {

// An empty result means the lookup failed, and type is then left untouched.
QString binderyName(ConnHandle handle, std::uint32_t objectId, std::uint16_t* type = nullptr)
{
    QString name;
    std::uint16_t objectType = 0;
    if (GetBinderyObjectName(handle, objectId, name, objectType) != 0)
        return {};
    if (type)
        *type = objectType;
    return name;
}

// Gives the other spelling of a name for a second attempt: "admin.corp" becomes ".admin.corp" and
// the reverse.
QString toggledLeadingDot(const QString& name)
{
    return name.startsWith(u'.') ? name.mid(1) : u'.' + name;
}

QString ndsObjectName(ConnHandle handle, const QString& treeName, std::uint32_t objectId, bool keepFullName,
                      const QString& context)
{
    // Stands outside the try block on purpose of its effect: failing to make the context reaches
    // the caller as an exception, while a lookup that throws only gives an empty name.
    NDSContextScope dsContext(treeName, context);
    QString name;
    std::int32_t code = -1;
    try {
        code = MapIDToName(dsContext, handle, objectId, name);
    } catch (const std::exception&) {
        code = -1; // a call that raises counts as a failed lookup
    }
    if (code != 0)
        return {};
    QString abbreviated;
    // When the shortening fails, the full name is returned instead.
    if (!keepFullName && !name.isEmpty() && AbbreviateName(dsContext, name, abbreviated) == 0)
        name = abbreviated;
    return name;
}

} // namespace

QString GetNDSObjectNameEx(ConnHandle handle, std::uint32_t objectId, bool keepFullName, const QString& context)
{
    return ndsObjectName(handle, GetConnHandleTreeName(handle), objectId, keepFullName, context);
}

QString GetNDSObjectName(ConnHandle handle, std::uint32_t objectId)
{
    return GetNDSObjectNameEx(handle, objectId, false, DefaultNDSContext());
}

QString GetObjectNameByID(ConnHandle handle, std::uint32_t objectId, const QString& context)
{
    // The context matters only on this path; bindery names have no containers.
    if (IsNDSConnection(handle))
        return GetNDSObjectNameEx(handle, objectId, false, context);
    return binderyName(handle, objectId);
}

QString GetObjectName(ConnHandle handle, std::uint32_t objectId)
{
    return GetObjectNameByID(handle, objectId, DefaultNDSContext());
}

QString GetObjectFullName(ConnHandle handle, std::uint32_t objectId)
{
    // Shortening against "[Root]" leaves the containers in the name, so this gives
    // admin.sales.corp where GetObjectName may give only admin.
    return GetObjectNameByID(handle, objectId, QStringLiteral("[Root]"));
}

QString GetObjectNameByRef(ConnRef ref, std::uint32_t objectId)
{
    ConnHandleScope connection(ref);
    return connection.isOpen() ? GetObjectName(connection.handle(), objectId) : QString();
}

QString GetObjectFullNameByRef(ConnRef ref, std::uint32_t objectId)
{
    ConnHandleScope connection(ref);
    return connection.isOpen() ? GetObjectFullName(connection.handle(), objectId) : QString();
}

QString GetObjectFullNameByRef(ConnRef ref, std::uint32_t objectId, const QString& treeName, bool directory)
{
    ConnHandleScope connection(ref);
    if (!connection.isOpen())
        return {};
    return GetObjectFullNameOnTree(connection.handle(), objectId, treeName, directory);
}

QString GetObjectFullNameOnTree(ConnHandle handle, std::uint32_t objectId, const QString& treeName, bool directory)
{
    // The caller already knows the kind of connection and the tree, so neither is asked of the
    // connection again.
    if (!directory)
        return binderyName(handle, objectId);
    return ndsObjectName(handle, treeName, objectId, false, QStringLiteral("[Root]"));
}

bool ObjectIDExists(ConnHandle handle, std::uint32_t objectId)
{
    // A failed lookup counts as "does not exist", whatever the reason for the failure was.
    return !GetObjectNameByID(handle, objectId, DefaultNDSContext()).isEmpty();
}

std::uint32_t GetObjectID(ConnHandle handle, const QString& name)
{
    if (name.isEmpty())
        return NoObjectID;
    std::uint32_t id = 0;
    if (IsNDSConnection(handle)) {
        NDSContextScope context(GetConnHandleTreeName(handle), DefaultNDSContext());
        std::int32_t code = MapNameToID(context, handle, name, id);
        // A name the directory does not know may still be a bindery user. Other errors skip this
        // attempt and go directly to the one below.
        if (code == codes::ERR_NO_SUCH_ENTRY)
            code = GetBinderyObjectID(handle, name, bindery::User, id);
        // The last attempt switches the leading dot, so a name first read relative to the default
        // context is now tried as a full one, or the other way round.
        if (code != 0)
            code = MapNameToID(context, handle, toggledLeadingDot(name), id);
        return code == 0 ? id : NoObjectID;
    }
    // The order decides when names collide: a user is found before a group, and a group before a
    // file server.
    for (std::uint16_t type : {bindery::User, bindery::Group, bindery::FileServer})
        if (GetBinderyObjectID(handle, name, type, id) == 0)
            return id;
    return NoObjectID;
}

std::uint32_t GetObjectIDByRef(ConnRef ref, const QString& name)
{
    ConnHandleScope connection(ref);
    // Here 0 stands for a connection that could not be opened; a name that was not found comes
    // back as NoObjectID from GetObjectID.
    return connection.isOpen() ? GetObjectID(connection.handle(), name) : 0;
}

std::uint32_t TranslateObjectID(ConnHandle source, ConnHandle dest, std::uint32_t objectId)
{
    if (objectId == 0)
        return 0;
    try {
        // Ids belong to one server, so the way across is the full name, which does not depend on
        // the default context. An empty name from the source ends as NoObjectID, an exception on
        // either side as 0.
        return GetObjectID(dest, GetObjectFullName(source, objectId));
    } catch (const std::exception&) {
        return 0;
    }
}

QString GetNDSObjectClass(const QString& treeName, const QString& objectName)
{
    QString className = QStringLiteral("Unknown");
    if (objectName.isEmpty())
        return className;
    QString name = objectName;
    QString nameContext = DefaultNDSContext();
    // A leading dot marks a full name: ".admin.sales" is read as "admin.sales" from "[Root]"
    // instead of from the default context.
    if (name.startsWith(u'.')) {
        name.remove(0, 1);
        nameContext = QStringLiteral("[Root]");
    }
    NDSContextScope context(treeName, nameContext);
    QString distinguishedName, baseClass;
    // When the read fails, a name beginning with "[Supervisor]" still counts as a user; anything
    // else stays "Unknown", which matches no table row and so gives kind 0.
    if (ReadObjectInfo(context, name, distinguishedName, baseClass) == 0)
        className = baseClass;
    else if (objectName.startsWith(QLatin1String("[Supervisor]")))
        className = QStringLiteral("User");
    return className;
}

int GetObjectKind(ConnHandle handle, std::uint32_t objectId)
{
    if (IsNDSConnection(handle)) {
        QString name = GetNDSObjectNameEx(handle, objectId, true, DefaultNDSContext());
        // These two are recognised by name, before any class is read, as the class table has no
        // row for them.
        if (name.compare(QLatin1String("[Public]"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("[Root]"), Qt::CaseInsensitive) == 0)
            return 1;
        return GetNDSClassKind(GetNDSObjectClass(GetConnHandleTreeName(handle), name));
    }
    std::uint16_t type = 0;
    if (binderyName(handle, objectId, &type).isEmpty())
        return 0;
    // Going through the class table keeps the kinds the same on both paths: 5 for a user and 4 for
    // a group. Other bindery types give 0.
    if (type == bindery::User)
        return GetNDSClassKind(QStringLiteral("User"));
    if (type == bindery::Group)
        return GetNDSClassKind(QStringLiteral("Group"));
    return 0;
}
