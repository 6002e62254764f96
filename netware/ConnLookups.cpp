/*
 * Forwards each question about names, paths, services and clearing to the routine that answers it,
 * and turns failures into the plain results callers expect: an empty list result, the unchanged
 * path or a completion code. It keeps no state of its own, so handles and references stay the
 * caller's to open and close.
 */
#include "netware/ConnLookups.h"

#include "netware/NCPExtensionCache.h"
#include "netware/NDSAttributes.h"
#include "netware/NDSContext.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"
#include "netware/client/ConnectionServices.h"

bool IsDirectoryConnection(ConnHandle handle)
{
    return IsNDSConnection(handle);
}

QString DirectoryObjectName(ConnHandle handle, std::uint32_t objectId)
{
    return objectId == 0 ? QString() : GetObjectFullName(handle, objectId);
}

bool ReadDirectoryValues(ConnRef ref, const QString& objectName, const QString& attribute, QStringList& values)
{
    const QString tree = GetConnRefTreeName(ref);
    if (tree.isEmpty())
        return false;
    try {
        NDSValueList read;
        // The leading dot makes the name complete from the tree's root, so the default context has
        // no part in resolving it.
        ReadNDSAttributeOnTree(tree, QLatin1Char('.') + objectName, attribute, read);
        // Cleared only after the read has succeeded, so when a TNDSException ends in false the
        // caller's list is unchanged.
        values.clear();
        for (const NDSValueLine& line : read)
            values << line.text;
        return true;
    } catch (const TNDSException&) {
        return false;
    }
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

std::int32_t ClearServerConnection(ConnHandle handle, std::uint32_t connNumber)
{
    // The agent's requests clear inactive connections in bulk only, so one
    // connection is always cleared through the library.
    return nwclient::ClearConnectionNumber(handle, connNumber);
}
