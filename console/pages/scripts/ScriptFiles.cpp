/*
 * Reads, writes, creates, probes and deletes keyboard scripts in a server's SYS:SYSTEM directory,
 * with TSCList as their form in memory. Two path forms are in use: ScriptFilePath builds a UNC
 * name from the connection's server name, while deleting works with a RefHandle and the volume
 * path from SystemPath. Loading, saving and deleting raise their failures, but creating answers
 * with an empty name and probing with false.
 */
#include "console/pages/scripts/ScriptFiles.h"

#include "netware/DirEntries.h"
#include "netware/NWErrors.h"
#include "netware/RefHandle.h"
#include "netware/ServerFileReplace.h"
#include "netware/client/FileEntries.h"
#include "netware/client/ServerFiles.h"

namespace {

constexpr std::uint32_t ClearedForDelete = 0x1 | 0x1000 | 0x40000; // read-only, transactional, delete-inhibit
constexpr nwclient::NWCCODE InvalidNameSpace = 0x89BF;

QString SystemPath(const QString& fileName)
{
    return QStringLiteral("SYS:SYSTEM\\") + fileName;
}

} // namespace

TSCList LoadScriptFile(ConnRef ref, const QString& fileName)
{
    QByteArray bytes;
    CheckNWError(QStringLiteral("Can't read script %1").arg(fileName),
                 nwclient::ReadServerFile(ScriptFilePath(ref, fileName), bytes));
    return TSCList::Parse(bytes);
}

void SaveScriptFile(ConnRef ref, const QString& fileName, const TSCList& steps)
{
    ReplaceServerFile(ScriptFilePath(ref, fileName), steps.ToBytes());
}

QString ScriptFilePath(ConnRef ref, const QString& fileName)
{
    return QStringLiteral("\\\\") + GetConnServerName(ref) + QStringLiteral("\\SYS\\SYSTEM\\") + fileName;
}

QString NewScriptFile(ConnRef ref)
{
    // A nonzero status counts as a free name, so with NEW.ACE and NEW(1).ACE present the loop
    // stops at n = 2 with NEW(2).ACE. A failed write returns an empty name without trying the next
    // number.
    for (int n = 0; n < 1000; ++n) {
        const QString name = n == 0 ? QStringLiteral("NEW.ACE") : QStringLiteral("NEW(%1).ACE").arg(n);
        nwclient::ServerEntry entry;
        const QString path = ScriptFilePath(ref, name);
        if (nwclient::StatServerEntry(path, entry) == 0)
            continue;
        return nwclient::WriteServerFile(path, NewScriptContents) == 0 ? name : QString();
    }
    return {};
}

bool IsScriptEncoded(ConnRef ref, const QString& fileName)
{
    nwclient::ServerFile file;
    if (file.open(ScriptFilePath(ref, fileName), nwclient::openflags::Read) != 0)
        return false;
    QByteArray first;
    return file.read(first, 1) == 0 && first.size() == 1 && first[0] == '\0';
}

void DeleteScriptFile(ConnRef ref, const QString& fileName)
{
    RefHandle handle(ref);
    const QString message = QStringLiteral("Unable to delete script %1").arg(fileName);
    if (!handle)
        CheckNWError(message, -1);
    const QString path = SystemPath(fileName);
    // All 32 bits: delete-inhibit lies above the low 16 that
    // GetFileAttributes gives.
    nwclient::ServerEntry entry;
    // When the entry can't be read the attributes count as 0 and nothing is cleared; the delete
    // still runs and reports its own error. Example: 0x21 & ~0x41001 leaves 0x20.
    const std::uint32_t attributes = nwclient::StatServerEntry(path, entry, ref) == 0 ? entry.attributes : 0;
    if (attributes & ClearedForDelete)
        SetFileAttributes(handle.get(), path, attributes & ~ClearedForDelete);
    nwclient::NWCCODE rc = nwclient::DeleteFile(handle.get(), 0, path, nwwire::ns::Long, SearchFiles);
    if (rc == InvalidNameSpace)
        rc = nwclient::DeleteFile(handle.get(), 0, path, nwwire::ns::Dos, SearchFiles);
    CheckNWError(message, rc);
}
