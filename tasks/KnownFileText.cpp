/*
 * Reads a listed file as text: the entry is resolved to a path, a DOS file is exchanged for a name
 * the agent supplies, and the bytes are decoded.
 */
#include "tasks/KnownFileText.h"

#include "netware/AgentRequests.h"
#include "netware/client/ServerFiles.h"
#include "tasks/CompareSet.h"
#include "tasks/ConfigFilesUtils.h"

bool ReadKnownServerFile(ConnRef server, const QString& entry, QString& text)
{
    text.clear();
    bool isDos = false;
    const QString path = ResolveKnownServerFile(server, entry, isDos);
    QString file = path;
    bool agentCopy = false;
    if (isDos) {
        const QString dosName = AgentGetDosName(server, path);
        if (dosName.isEmpty())
            return false;
        // A DOSFAT_ name refers to the DOS partition itself, so deleting it would remove the
        // original.
        agentCopy = !dosName.startsWith(QLatin1String("DOSFAT_"), Qt::CaseInsensitive);
        file = dosName;
    }
    if (file.isEmpty())
        return false;
    QByteArray bytes;
    const bool read = nwclient::ReadServerFile(file, bytes, server) == 0;
    // Runs before the result is checked, so a failed read leaves no copy behind.
    if (agentCopy)
        nwclient::DeleteServerFile(file, server);
    if (!read)
        return false;
    text = DecodeSnapshotText(bytes);
    return true;
}
