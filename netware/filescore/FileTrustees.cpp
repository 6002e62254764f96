/*
 * Reads the trustees of one path into the list itself and assigns them to another path. Both
 * server names are compared to decide whether the stored ids can be used or must be looked up by
 * name.
 */
#include "netware/filescore/FileTrustees.h"

#include "foundation/EAbort.h"
#include "foundation/Exception.h"
#include "netware/DirEntries.h"
#include "netware/NDSObjects.h"

TFileTrustees::TFileTrustees(::ConnRef ref, const QString& server, const QString& path)
    : path_(path), server_(server)
{
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return;
    TTrusteeList list;
    ListTrustees(conn.handle(), path, list, true);
    // ApplyTo needs the id on the same server and the name on another, so entries lacking either
    // are left out.
    for (const TRightsObject& t : list)
        if (t.ObjectID != 0 && !t.Name.isEmpty())
            append({t.ObjectID, t.Name, std::uint16_t(t.Rights)});
}

void TFileTrustees::ApplyTo(::ConnRef ref, const QString& server, const QString& path,
                            const std::function<bool(const QString& message)>& failed) const
{
    const bool sameServer = server.compare(server_, Qt::CaseInsensitive) == 0;
    for (const TTrusteeObj& t : *this) {
        std::uint32_t id = t.ObjectID;
        if (!sameServer) {
            // The same object on the other server has an id of its own.
            QString name = t.Name.startsWith(u'.') ? t.Name : u'.' + t.Name;
            id = GetObjectIDByRef(ref, name);
            if (id == 0 || id == NoObjectID)
                continue;
        }
        try {
            SetTrustee(ref, path, id, t.Rights);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            // Without a callback the first failure cancels; assignments already made stay.
            if (!failed || !failed(e.message()))
                Abort();
        }
    }
}
