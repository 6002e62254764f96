/*
 * Turns a server's open-file records into text lines. One walk goes through a connection's
 * records, builds each path and hands it to a visitor, which filters and formats it or stops the
 * walk; the listing functions differ only in the formatter they pass in. The server-wide scan uses
 * the agent's process when that starts and otherwise lists connection after connection, and
 * filters by directory at the end in both cases.
 */
#include "netware/OpenFiles.h"

#include "netware/AgentScans.h"
#include "netware/ConnLookups.h"
#include "netware/FileMatch.h"
#include "netware/NWErrors.h"
#include "netware/RefHandle.h"
#include "netware/ServerConnections.h"
#include "platform/CodePages.h"
#include "netware/client/ConnectionServices.h"

namespace {

constexpr std::int32_t InvalidPath = 0x899C;
constexpr std::uint8_t DosNameSpace = 0;
constexpr std::uint8_t LongNameSpace = 4;
constexpr std::uint16_t LastIterator = 0xFFFF;

QString joinWords(bool first, const char* firstWord, bool second, const char* secondWord)
{
    QString text;
    if (first)
        text += QLatin1String(firstWord);
    if (second) {
        if (!text.isEmpty())
            text += u'/';
        text += QLatin1String(secondWord);
    }
    return text;
}

// Walks the open files of a connection; visit gets each record and its
// path, already built, in long names when the switch (or always) says so.
template <class Visit>
void walkOpenFiles(ConnHandle handle, std::uint16_t connNumber, bool longNames, Visit visit)
{
    std::uint32_t iterator = 0;
    nwclient::OpenFileRecord record;
    for (;;) {
        // The scan call moves iterator on. The old value is compared only after the visit, so the
        // record that comes with a standing iterator is still delivered.
        std::uint32_t before = iterator;
        if (nwclient::ScanOpenFilesByConn(handle, connNumber, iterator, record) != 0)
            return;
        QString name = platform::codepages::fromOem(record.name);
        QString path = BuildOpenFilePath(handle, record.volume, record.dirEntry, name);
        // A record whose path cannot be built is skipped and does not end the walk: the empty path
        // passes by the conversion and the visitor.
        if (!path.isEmpty() && longNames)
            path = LongFormOfPath(handle, path);
        if (!path.isEmpty() && !visit(record, path))
            return;
        if (iterator == before) // a server whose iterator stands still would never end the walk
            return;
    }
}

template <class Line>
void listOpenFiles(ConnHandle handle, TaggedStringList& list, std::uint16_t connNumber, const QString& mask, Line line)
{
    // The mask is tested on the path as it will be listed, so with the long-name switch on it has
    // to match the long names.
    walkOpenFiles(handle, connNumber, nwswitches::longNames, [&](const nwclient::OpenFileRecord& r, const QString& path) {
        if (mask.isEmpty() || MatchesServerPathMasks(path, mask))
            list.add(line(r, path));
        return true;
    });
}

} // namespace

QString AccessRightsText(std::uint8_t a)
{
    // Bits are tested one by one, and 0x80 adds nothing. 0x1B (0x01, 0x02, 0x08, 0x10) gives
    // "(Read/Write)  Deny:(Write) Status: Detached".
    QString text = u'(' + joinWords(a & 0x01, "Read", a & 0x02, "Write") + u')';
    if (a & 0x0C)
        text += QStringLiteral("  Deny:(") + joinWords(a & 0x04, "Read", a & 0x08, "Write") + u')';
    if (a & 0x70) {
        text += QStringLiteral(" Status:");
        if (a & 0x10)
            text += QStringLiteral(" Detached");
        if (a & 0x20)
            text += QStringLiteral(" TTS Hold Det.");
        if (a & 0x40)
            text += QStringLiteral(" TTS Hold Open");
    }
    return text;
}

QString LockStateText(std::uint8_t lockFlag, std::uint8_t lockType)
{
    QString text;
    if (lockType == 0xFE)
        text = QStringLiteral("Lock");
    else if (lockType == 0xFF)
        text = QStringLiteral("Share");
    // The flag is compared as a whole number, not bit by bit, so 3 adds no words. Type 0xFF with
    // flag 5 gives "Share, Open Normal"; any type but 0xFE and 0xFF leaves the text starting with
    // the comma.
    switch (lockFlag) {
    case 1: text += QStringLiteral(", Open Locked"); break;
    case 2: text += QStringLiteral(", Open Shareable"); break;
    case 4: text += QStringLiteral(", Logged"); break;
    case 5: text += QStringLiteral(", Open Normal"); break;
    case 65: text += QStringLiteral(", TTS Holding"); break;
    case 128: text += QStringLiteral(", Transaction Flag Set"); break;
    default: break;
    }
    return text;
}

QString BuildOpenFilePath(ConnHandle handle, std::uint8_t volume, std::uint32_t dirEntry, const QString& name)
{
    QString volumeName;
    if (nwclient::GetVolumeNameOfNumber(handle, volume, volumeName) != 0)
        return {};
    QByteArray components;
    std::int32_t code = nwclient::GetDirEntryPath(handle, volume, dirEntry, DosNameSpace, components);
    if (code == InvalidPath)
        code = nwclient::GetDirEntryPath(handle, volume, dirEntry, LongNameSpace, components);
    if (code != 0)
        return {};
    // Counted components up to a length of 0 or the end of the reply; a
    // count that runs past the end takes what is there.
    QString path = volumeName;
    bool first = true;
    // On volume SYS, the bytes 6 "SYSTEM" 12 "AUTOEXEC.NCF" become "SYS:SYSTEM\AUTOEXEC.NCF": the
    // first part is joined with ':' and the later ones with '\'.
    for (qsizetype at = 0; at < components.size();) {
        // Without the cast a count above 127 would turn negative where char is signed, and at
        // would move backwards.
        int length = static_cast<std::uint8_t>(components[at]);
        if (length == 0)
            break;
        QByteArray part = components.mid(at + 1, length);
        at += 1 + length;
        // A skipped part leaves first as it is, so the ':' still comes before the first part that
        // has text.
        if (part.isEmpty() || part[0] == '\0')
            continue;
        path += first ? u':' : u'\\';
        path += platform::codepages::fromOem(part);
        first = false;
    }
    // Cuts off whatever follows the last occurrence of the record's own name. The search minds
    // case, and a name that is not found leaves the path whole.
    if (!name.isEmpty()) {
        qsizetype at = path.lastIndexOf(name);
        if (at >= 0)
            path.truncate(at + name.size());
    }
    return path;
}

void ListConnOpenFiles(ConnHandle handle, TaggedStringList& list, std::uint16_t connNumber, const QString& mask)
{
    listOpenFiles(handle, list, connNumber, mask, [](const nwclient::OpenFileRecord&, const QString& path) { return path; });
}

void ListConnOpenFilesDetailed(ConnHandle handle, TaggedStringList& list, std::uint16_t connNumber,
                               const QString& mask)
{
    listOpenFiles(handle, list, connNumber, mask, [](const nwclient::OpenFileRecord& r, const QString& path) {
        return path + QStringLiteral(" - ") + AccessRightsText(r.access) + u' ' + LockStateText(r.lockFlag, r.lockType);
    });
}

void ListConnOpenFilesDelimited(ConnHandle handle, TaggedStringList& list, std::uint16_t connNumber,
                                const QString& mask, const QString& separator)
{
    listOpenFiles(handle, list, connNumber, mask, [&](const nwclient::OpenFileRecord& r, const QString& path) {
        return path + separator + AccessRightsText(r.access) + separator + LockStateText(r.lockFlag, r.lockType);
    });
}

QString GetOwnOpenFileMode(ConnRef ref, const QString& fileName)
{
    QString wanted = fileName;
    // "SYS:\ETC\HOSTS" becomes "SYS:ETC\HOSTS", the form BuildOpenFilePath produces; otherwise the
    // comparison below could not match.
    qsizetype colon = wanted.indexOf(QStringLiteral(":\\"));
    if (colon >= 0)
        wanted.remove(colon + 1, 1);
    ConnInfoRecord record{};
    if (ReadConnInfoRecord(ref, 1, record) != 0)
        return {};
    RefHandle handle(ref);
    if (!handle)
        return {};
    QString mode;
    // Long names are asked for whatever the switch says, so fileName has to be in long form. The
    // first matching record ends the walk and gives the mode.
    walkOpenFiles(handle.get(), static_cast<std::uint16_t>(record.connNumber), true,
                  [&](const nwclient::OpenFileRecord& r, const QString& path) {
                      if (path.compare(wanted, Qt::CaseInsensitive) != 0)
                          return true;
                      mode = AccessRightsText(r.access);
                      return false;
                  });
    return mode;
}

void ListFileUsers(ConnHandle handle, TaggedStringList& list, const QString& fileName)
{
    // With the switch on, fileName is taken to be a long name as the lists show it, and the usage
    // scan gets its DOS form.
    QString path = nwswitches::longNames ? DosFormOfPath(handle, fileName) : fileName;
    bool directory = IsDirectoryConnection(handle);
    std::uint16_t iterator = 0;
    // The bound allows one round for each 16-bit iterator value, so the loop ends even if the
    // server never returns LastIterator.
    for (int round = 0; round <= 0xFFFF; ++round) {
        nwclient::FileUseRecord use; // all ones until the server fills it
        if (nwclient::ScanConnectionsUsingFile(handle, path, iterator, use) != 0)
            return;
        std::uint16_t n = use.connNumber;
        // A record still at all ones names no connection. It adds no line, but the scan goes on,
        // since later rounds may bring users.
        if (n != 0xFFFF) {
            QString name;
            nwclient::ConnectionInformation info;
            if (nwclient::GetConnectionInformation(handle, n, info) != 0) {
                name = n == 0 ? QStringLiteral("SERVER") : QStringLiteral("??????");
            } else {
                name = info.objectName;
                QString userName;
                std::uint32_t id = 0;
                // Only the success of GetConnectionUserInfo counts here; userName and id are not
                // used. When it fails, the name from the connection information stays.
                if (directory && info.objectId != 0 && nwclient::GetConnectionUserInfo(handle, n, userName, id) == 0)
                    name = DirectoryObjectName(handle, info.objectId);
            }
            // The number goes in first, padded to three places ("  7: "). The three texts are then
            // filled in by one call, so that a '%' followed by a digit in a user name is not taken
            // for a place marker.
            QString line = QStringLiteral("%1: %2 %3 %4")
                               .arg(n, 3)
                               .arg(name, AccessRightsText(use.access), LockStateText(use.lockFlag, use.lockType));
            list.add(line + QStringLiteral(" - ") + GetConnAddressText(handle, n, false, false));
        }
        if (iterator == LastIterator)
            return;
    }
}

QString OpenFileDirectory(const QString& path)
{
    // In "SYS:SYSTEM\A.NCF" the cut is at 10, and the '\' kept by left(11) is chopped below.
    // "SYS:A.TXT" keeps its ':'. With neither character the cut is -1 and the result is empty.
    qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
    QString dir = path.left(cut + 1).toUpper();
    if (dir.endsWith(u'\\'))
        dir.chop(1);
    return dir;
}

void ScanOpenFiles(ConnHandle handle, TaggedStringList& list, const QString& directory, const QString& fileFilter,
                   bool includeServerFiles, const std::atomic<bool>* cancel, TNlmUsageType nlmUsage)
{
    bool throughAgent = false;
    ConnRef ref = 0;
    if (nwswitches::scanOpenFilesThroughAgent && nwclient::GetConnRef(handle, ref) == 0) {
        TScanOpenFilesProcess process(ref, directory, fileFilter, includeServerFiles, nwswitches::longNames, nlmUsage);
        if (process.IsStarted()) {
            // Set before polling, so that a scan that fails on the way is not started again
            // connection by connection.
            throughAgent = true;
            try {
                PollScan(process, cancel);
                process.GetOpenFileLines(list);
            } catch (const TNWException&) {
                // The scan ends with what the agent delivered.
            }
        }
    }
    if (!throughAgent) {
        // When the highest number cannot be found out, connections up to 255 are tried. Cancelling
        // takes effect between two connections and keeps the lines listed so far.
        int max = MaxConnectionNumber(handle).value_or(255);
        for (int n = includeServerFiles ? 0 : 1; n <= max && !IsCancelled(cancel); ++n)
            ListConnOpenFiles(handle, list, static_cast<std::uint16_t>(n), fileFilter);
    }
    // The comparison is exact, so directory must look like OpenFileDirectory's result: upper case,
    // no trailing '\'. It needs lines that are bare paths; in a detailed line the ':' of "Deny:("
    // would be taken for the cut.
    if (!directory.isEmpty())
        list.removeIf([&](const TaggedString& line) { return OpenFileDirectory(line.text) != directory; });
}

bool ScanOpenFilesEx(ConnRef ref, const QString& fileFilter, TaggedStringList& list, int& total,
                     bool includeServerFiles, const std::atomic<bool>* cancel, TNlmUsageType nlmUsage)
{
    if (!nwswitches::scanOpenFilesThroughAgent)
        return false;
    TScanOpenFilesProcess process(ref, QString(), fileFilter, includeServerFiles, nwswitches::longNames, nlmUsage);
    if (!process.IsStarted())
        return false;
    try {
        PollScan(process, cancel);
        process.GetOpenFileDetails(list);
        // Written only once the poll and the details have succeeded; after a false result total
        // still holds the caller's value.
        total = process.TotalCount();
        return true;
    } catch (const TNWException&) {
        return false;
    }
}
