/*
 * Carries out the server-file interface by passing UNC paths to the client library and turning its
 * completion codes into the interface's own signs of failure: no value, an error text, false or an
 * invalid date. No state is kept.
 */
#include "netware/NetWareServerFiles.h"

#include "netware/NWErrors.h"
#include "netware/client/WireTypes.h"
#include "netware/client/ServerFiles.h"

std::optional<QByteArray> TNetWareServerFiles::ReadFile(const QString& uncPath)
{
    QByteArray data;
    // An empty file still yields a value, an empty array; only a failed read gives nullopt.
    if (nwclient::ReadServerFile(uncPath, data) != 0)
        return std::nullopt;
    return data;
}

QString TNetWareServerFiles::WriteFile(const QString& uncPath, const QByteArray& data, bool failIfExists)
{
    nwclient::ServerEntry entry;
    // Any entry that can be read at the path blocks the write, a directory too.
    if (failIfExists && nwclient::StatServerEntry(uncPath, entry) == 0)
        return QStringLiteral("The file %1 exists already").arg(uncPath);
    const nwclient::NWCCODE code = nwclient::WriteServerFile(uncPath, data);
    return code == 0 ? QString() : NWErrorText(code);
}

bool TNetWareServerFiles::DeleteFile(const QString& uncPath)
{
    return nwclient::DeleteServerFile(uncPath) == 0;
}

QDateTime TNetWareServerFiles::FileDate(const QString& uncPath)
{
    nwclient::ServerEntry entry;
    // A directory gives the same invalid date as a missing file.
    if (nwclient::StatServerEntry(uncPath, entry) != 0 || entry.isDirectory)
        return {};
    return entry.modified;
}

bool TNetWareServerFiles::SetPurgeAttribute(const QString& uncPath)
{
    nwclient::ServerEntry entry;
    if (nwclient::StatServerEntry(uncPath, entry) != 0)
        return false;
    // The attributes read above are combined with the new bit, as writing Purge alone would drop
    // the others.
    return nwclient::SetServerEntryAttributes(uncPath, entry.attributes | nwclient::attr::Purge) == 0;
}
