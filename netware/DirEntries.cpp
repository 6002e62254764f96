/*
 * Reads and changes the directory entries of server volumes through the client library, turning
 * its completion codes into neutral values or TNWException. The ...ByRef routines open a
 * connection handle for the call and hand over to the handle forms. Information readers split the
 * path, open the parent folder and ask for the bare name, while writers send the whole path with
 * directory handle 0. Field changes meet in modifyEntry: the caller fills a zeroed DosInfoRecord,
 * and the mask says which of its fields count. Trustee readers share scanTrustees, which drives
 * the library's iterator and passes each entry to a callback.
 */
#include "netware/DirEntries.h"

#include "netware/ConnHandleScope.h"
#include "netware/NWErrors.h"
#include "netware/ObjectNaming.h"
#include "netware/ServerPaths.h"
#include "netware/Volumes.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/VolumeEntries.h"

namespace nw = nwclient;
namespace modify = nwclient::modify;

namespace {

// The name after the last '\' or ':'.
QString entryName(const QString& path)
{
    // lastIndexOf gives -1 for a separator that is absent, so a path with neither yields position
    // 0 and comes back whole. "SYS:" yields an empty name, which is why volume roots take their
    // own branch in the readers.
    return path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':')) + 1);
}

// The folder part without its trailing '\' ("SYS:" for "SYS:FILE").
QString folderOf(const QString& path)
{
    qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
    if (cut < 0)
        return {};
    // The ':' has to stay because it is part of the volume's name, while a '\' only separates:
    // "SYS:DIR\FILE" is cut at 7 and gives "SYS:DIR".
    return path[cut] == u':' ? path.left(cut + 1) : path.left(cut);
}

// Names go to the DOS name space in upper case; in other name spaces the case is kept as given.
QString inNameSpace(const QString& path, int nameSpace)
{
    return nameSpace == nw::ns::Dos ? path.toUpper() : path;
}

// Writes one field (or several) of the DOS information with the library's
// modify call.
void modifyEntry(nw::ConnHandle handle, const QString& path, std::uint16_t searchAttrs, std::uint32_t mask,
                 const nw::DosInfoRecord& info, const QString& message, bool upperCase)
{
    // The name space is looked up from the path as given, before any change of case. With
    // upperCase set, the path is still only changed when that lookup answers DOS.
    int nameSpace = GetPathNameSpace(handle, path);
    QString p = upperCase ? inNameSpace(path, nameSpace) : path;
    CheckNWError(message, nw::SetNSEntryDOSInfo(handle, 0, p, std::uint8_t(nameSpace), searchAttrs, mask, info));
}

// Passes the path on in the caller's case. A connection that cannot be opened ends the call
// without an error, so callers get no sign that nothing was written.
void modifyByRef(nw::ConnRef ref, const QString& path, std::uint16_t searchAttrs, std::uint32_t mask,
                 const nw::DosInfoRecord& info, const QString& message)
{
    ConnHandleScope conn(ref);
    if (conn.isOpen())
        modifyEntry(conn.handle(), path, searchAttrs, mask, info, message, false);
}

// Picks the search attributes that decide whether the path is looked up as a file or as a
// directory; SearchDirs (22) is SearchFiles (6) plus bit 0x10.
std::uint16_t searchFor(bool isFile)
{
    return isFile ? SearchFiles : SearchDirs;
}

QString withPath(const char* message, const QString& path)
{
    return QString::fromLatin1(message).arg(path);
}

// Walks the trustee scan of a path; visit returns false to stop. Raises
// for failures other than the end of the list.
template <class Visit>
void scanTrustees(nw::ConnHandle handle, const QString& path, Visit visit)
{
    // Zero starts the scan; the library moves the iterator on with each batch, so it must not be
    // touched between calls.
    std::uint32_t iterator = 0;
    for (int batch = 0; batch < 100000; ++batch) { // a server that never ends the list cannot hang us
        QList<nw::TrusteeEntry> entries;
        std::int32_t code = nw::ScanForTrustees(handle, 0, path, iterator, entries);
        // Has to be tested before CheckNWError, which would otherwise raise for the normal end of
        // the list.
        if (code == 0x899C)
            return; // no more trustees
        CheckNWError(withPath("Error reading trustee list \r%1", path), code);
        // Entries with object id 0 never reach visit.
        for (const nw::TrusteeEntry& e : entries)
            if (e.objectId != 0 && !visit(e))
                return;
        // An iterator back at 0 means this batch was the last; another call with it would start
        // the list again from the top.
        if (iterator == 0)
            return;
    }
}

} // namespace

// The order of the table decides, not that of the bits: 0x00C1 gives "RMF", M (0x80) standing
// before F (0x40). Bits without a letter are dropped.
QString RightsToText(std::uint16_t rights)
{
    QString text;
    for (int i = 0; i < 8; ++i)
        if (rights & RightsBits[i])
            text += QLatin1Char(RightsLetters[i]);
    return text;
}

// Reverses RightsToText: "rmf" gives 0x0080 | 0x0040 | 0x0001 = 0x00C1. A repeated letter changes
// nothing, since the bits are OR-ed in.
std::uint16_t RightsFromText(const QString& text)
{
    std::uint16_t rights = 0;
    for (QChar c : text.toUpper())
        for (int i = 0; i < 8; ++i)
            if (c == QLatin1Char(RightsLetters[i]))
                rights |= RightsBits[i];
    return rights;
}

std::int32_t ReadEntryInfo(nw::ConnHandle handle, const QString& path, TNWEntryInfo& info, std::uint32_t returnMask,
                           std::uint16_t searchAttrs)
{
    // A volume root has no parent folder to open and no name of its own, so it is asked for by its
    // full path with directory handle 0 in the DOS name space.
    if (path.endsWith(u':'))
        return nw::GetNSEntryInfo(handle, 0, path, nw::ns::Dos, nw::ns::Dos, searchAttrs, returnMask, info);
    std::uint8_t dirHandle = 0;
    try {
        dirHandle = AllocDirHandleEx(handle, folderOf(path));
    } catch (const TNWException&) {
        // The exception becomes a plain failure code, so callers that compare with 0 need no
        // handler of their own. The server's own code is lost here.
        return -1;
    }
    // Created only after the allocation succeeded, so the scope is never given the initial 0.
    DirHandleScope hold(handle, dirHandle);
    int nameSpace = GetPathNameSpace(handle, path);
    // The name is relative to dirHandle, so the folder part must not be repeated in it. The same
    // name space is used for reading the name and for the answer.
    return nw::GetNSEntryInfo(handle, dirHandle, inNameSpace(entryName(path), nameSpace), std::uint8_t(nameSpace),
                              std::uint8_t(nameSpace), searchAttrs, returnMask, info);
}

std::int32_t GetEntryInfo(nw::ConnHandle handle, const QString& path, TNWEntryInfo& info, std::uint16_t searchAttrs)
{
    // 4095 sets the low twelve bits of the return mask, among them the 4 that GetEntryAttributes
    // asks for alone.
    return ReadEntryInfo(handle, path, info, 4095, searchAttrs);
}

// Every non-zero code counts as not found, so a refused or failed request looks the same as a
// missing entry.
bool FindEntryInfo(nw::ConnHandle handle, const QString& dir, const QString& name, TNWEntryInfo& info)
{
    if (!name.isEmpty())
        return GetEntryInfo(handle, JoinServerPath(dir, name), info, SearchFiles) == 0;
    return GetEntryInfo(handle, dir, info, SearchDirs) == 0;
}

bool GetEntryInfoByRef(nw::ConnRef ref, const QString& path, TNWEntryInfo& info, std::uint16_t searchAttrs)
{
    ConnHandleScope conn(ref);
    return conn.isOpen() && GetEntryInfo(conn.handle(), path, info, searchAttrs) == 0;
}

bool FindEntryInfoByRef(nw::ConnRef ref, const QString& dir, const QString& name, TNWEntryInfo& info)
{
    // Tested before a connection is opened, so this folder costs no request. The comparison covers
    // the whole of dir including its last '\', and name plays no part in it.
    if (dir.compare(QLatin1String("SYS:_NETWARE\\"), Qt::CaseInsensitive) == 0)
        return false;
    ConnHandleScope conn(ref);
    return conn.isOpen() && FindEntryInfo(conn.handle(), dir, name, info);
}

void SetEntryInfo(nw::ConnHandle handle, const QString& path, const TNWEntryInfo& info, bool includeIDs,
                  std::uint16_t searchAttrs)
{
    nw::DosInfoRecord d{};
    d.attributes = info.attributes;
    d.creationDate = info.creationDate;
    d.creationTime = info.creationTime;
    d.creatorId = info.creatorId;
    d.modifyDate = info.modifyDate;
    d.modifyTime = info.modifyTime;
    d.modifierId = info.modifierId;
    d.archiveDate = info.archiveDate;
    d.archiveTime = info.archiveTime;
    d.archiverId = info.archiverId;
    d.lastAccessDate = info.lastAccessDate;
    d.inheritanceGrantMask = info.inheritedRightsMask;
    // Grant and revoke masks complement each other, so the entry ends up with exactly this mask
    // whatever it had before: 0x01FB grants 0x01FB and revokes 0xFE04. The cast is needed because
    // ~ works on int.
    d.inheritanceRevokeMask = std::uint16_t(~info.inheritedRightsMask);
    // The three ids are already in d, but they are not written until their bits are added to this
    // mask below.
    std::uint32_t mask = 0x1B6E;
    if (includeIDs) {
        // An id that is 0 or names no object on this server leaves its bit out, and the entry
        // keeps the id it has. The zero test comes first and saves the lookup.
        if (info.creatorId != 0 && objectnaming::exists(handle, info.creatorId))
            mask |= modify::Creator;
        if (info.modifierId != 0 && objectnaming::exists(handle, info.modifierId))
            mask |= modify::Modifier;
        if (info.archiverId != 0 && objectnaming::exists(handle, info.archiverId))
            mask |= modify::Archiver;
    }
    modifyEntry(handle, path, searchAttrs, mask, d, withPath("Error setting attribute of\r%1", path), true);
}

// False means only that no connection could be opened; a failed write leaves through the exception
// of SetEntryInfo.
bool SetEntryInfoByRef(nw::ConnRef ref, const QString& path, const TNWEntryInfo& info)
{
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return false;
    SetEntryInfo(conn.handle(), path, info, false, SearchDirs);
    return true;
}

// Opens dir itself, not its parent, and scans it for name. One hit is enough, so the scan is not
// continued; a folder that cannot be opened counts as not holding the entry.
bool EntryExists(nw::ConnHandle handle, const QString& dir, const QString& name)
{
    int nameSpace = GetPathNameSpace(handle, dir);
    std::uint8_t dirHandle = 0;
    if (nw::AllocNSDirHandle(handle, 0, dir, std::uint8_t(nameSpace), nw::ns::Dos, dirHandle) != 0)
        return false;
    DirHandleScope hold(handle, dirHandle);
    TNWEntryInfo info;
    // 0xFFFFFFFF asks for the scan to start at the beginning.
    std::uint32_t sequence = 0xFFFFFFFF;
    std::int32_t code =
        nw::ScanNSEntryInfo(handle, dirHandle, std::uint8_t(nameSpace), SearchFiles, sequence, name, 4, info);
    if (code == 0x89BF) {
        // On this one code the search is repeated in the DOS name space with the name in upper
        // case. The sequence is set back because the first scan received it by reference and may
        // have moved it.
        sequence = 0xFFFFFFFF;
        code = nw::ScanNSEntryInfo(handle, dirHandle, nw::ns::Dos, SearchFiles, sequence, name.toUpper(), 4, info);
    }
    return code == 0;
}

bool EntryExistsByRef(nw::ConnRef ref, const QString& dir, const QString& name)
{
    ConnHandleScope conn(ref);
    return conn.isOpen() && EntryExists(conn.handle(), dir, name);
}

// Works like ReadEntryInfo but asks for the attributes alone (return mask 4). A result of 0 can
// also mean an entry without any attribute bits.
std::uint16_t GetEntryAttributes(nw::ConnHandle handle, const QString& path, std::uint16_t searchAttrs)
{
    std::uint8_t dirHandle = 0;
    try {
        dirHandle = AllocDirHandleEx(handle, folderOf(path));
    } catch (const TNWException&) {
        return 0;
    }
    DirHandleScope hold(handle, dirHandle);
    int nameSpace = GetPathNameSpace(handle, path);
    TNWEntryInfo info;
    if (nw::GetNSEntryInfo(handle, dirHandle, inNameSpace(entryName(path), nameSpace), std::uint8_t(nameSpace),
                           std::uint8_t(nameSpace), searchAttrs, 4, info) != 0)
        return 0;
    return std::uint16_t(info.attributes & 0xFFFF);
}

std::uint16_t GetFileAttributes(nw::ConnHandle handle, const QString& path)
{
    return GetEntryAttributes(handle, path, SearchFiles);
}

int GetDirAttributes(nw::ConnHandle handle, const QString& path)
{
    if (path.isEmpty())
        return -1;
    // GetEntryAttributes would split a root into "SYS:" and an empty name, so roots go through
    // FindEntryInfo. They return the attributes uncut, other paths only the low 16 bits, with 0
    // instead of -1 on failure.
    if (path.endsWith(u':')) {
        TNWEntryInfo info;
        return FindEntryInfo(handle, path, QString(), info) ? int(info.attributes) : -1;
    }
    return GetEntryAttributes(handle, path, SearchDirs);
}

void SetFileAttributes(nw::ConnHandle handle, const QString& path, std::uint32_t attributes)
{
    // The fields left at zero are not written, because the mask names the attributes only. The
    // other single-field setters rely on the same rule.
    nw::DosInfoRecord d{};
    d.attributes = attributes;
    modifyEntry(handle, path, SearchFiles, modify::Attributes, d, withPath("Error setting attribute of\r%1", path),
                true);
}

void SetFileAttributesByRef(nw::ConnRef ref, const QString& path, std::uint32_t attributes)
{
    ConnHandleScope conn(ref);
    if (conn.isOpen())
        SetFileAttributes(conn.handle(), path, attributes);
}

void SetDirAttributes(nw::ConnHandle handle, const QString& path, std::uint16_t attributes)
{
    nw::DosInfoRecord d{};
    d.attributes = attributes;
    modifyEntry(handle, path, SearchDirs, modify::Attributes, d, withPath("Error setting attribute of\r%1", path),
                true);
}

void SetFileOwnerID(nw::ConnHandle handle, const QString& path, std::uint32_t objectId)
{
    nw::DosInfoRecord d{};
    d.creatorId = objectId;
    modifyEntry(handle, path, SearchFiles, modify::Creator, d, QStringLiteral("Error modifying owner id"), false);
}

void SetDirOwnerID(nw::ConnHandle handle, const QString& path, std::uint32_t objectId)
{
    nw::DosInfoRecord d{};
    d.creatorId = objectId;
    modifyEntry(handle, path, SearchDirs, modify::Creator, d, QStringLiteral("Error modifying owner id"), false);
}

void SetModifierID(nw::ConnHandle handle, const QString& path, bool isFile, std::uint32_t objectId)
{
    nw::DosInfoRecord d{};
    d.modifierId = objectId;
    modifyEntry(handle, path, searchFor(isFile), modify::Modifier, d, QStringLiteral("Error modifying modifier id"),
                false);
}

void SetModifierIDByRef(nw::ConnRef ref, const QString& path, bool isFile, std::uint32_t objectId)
{
    ConnHandleScope conn(ref);
    if (conn.isOpen())
        SetModifierID(conn.handle(), path, isFile, objectId);
}

void SetArchiverID(nw::ConnHandle handle, const QString& path, bool isFile, std::uint32_t objectId)
{
    nw::DosInfoRecord d{};
    d.archiverId = objectId;
    modifyEntry(handle, path, searchFor(isFile), modify::Archiver, d, QStringLiteral("Error modifying archiver id"),
                false);
}

void SetArchiverIDByRef(nw::ConnRef ref, const QString& path, bool isFile, std::uint32_t objectId)
{
    ConnHandleScope conn(ref);
    if (conn.isOpen())
        SetArchiverID(conn.handle(), path, isFile, objectId);
}

// Fixes isFile to false, so the path is searched for as a directory.
void SetDirArchiverIDProc(nw::ConnHandle handle, const QString& path, std::uint32_t objectId)
{
    SetArchiverID(handle, path, false, objectId);
}

void SetCreationDate(nw::ConnRef ref, const QString& path, bool isFile, std::uint32_t dateTime)
{
    nw::DosInfoRecord d{};
    UnpackNWDateTime(dateTime, d.creationDate, d.creationTime);
    // Both mask bits go together, so date and time change in one request: 0x5A210C00 writes date
    // 0x5A21 and time 0x0C00. The modify and archive dates below work the same way.
    modifyByRef(ref, path, searchFor(isFile), modify::CreationDate | modify::CreationTime, d,
                withPath("Error modifying creation date\r%1", path));
}

void SetModifyDate(nw::ConnRef ref, const QString& path, bool isFile, std::uint32_t dateTime)
{
    nw::DosInfoRecord d{};
    UnpackNWDateTime(dateTime, d.modifyDate, d.modifyTime);
    modifyByRef(ref, path, searchFor(isFile), modify::ModifyDate | modify::ModifyTime, d,
                withPath("Error modifying last modification date\r%1", path));
}

void SetArchiveDate(nw::ConnRef ref, const QString& path, bool isFile, std::uint32_t dateTime)
{
    nw::DosInfoRecord d{};
    UnpackNWDateTime(dateTime, d.archiveDate, d.archiveTime);
    modifyByRef(ref, path, searchFor(isFile), modify::ArchiveDate | modify::ArchiveTime, d,
                withPath("Error modifying archive date\r%1", path));
}

void SetLastAccessDate(nw::ConnRef ref, const QString& path, std::uint32_t dateTime)
{
    nw::DosInfoRecord d{};
    // The time half is shifted out. There is no isFile here: the path is always searched for as a
    // file.
    d.lastAccessDate = std::uint16_t(dateTime >> 16);
    modifyByRef(ref, path, SearchFiles, modify::AccessDate, d, withPath("Error modifying last access date\r%1", path));
}

int GetEffectiveRights(nw::ConnHandle handle, const QString& path)
{
    std::uint16_t rights = 0;
    // A real mask lies between 0 and 65535, so -65536 cannot be mistaken for one. Callers must
    // compare with it before they use the value as a mask.
    if (nw::GetEffectiveRights(handle, 0, path, rights) != 0)
        return -65536;
    return rights;
}

int GetEffectiveRightsByRef(nw::ConnRef ref, const QString& path)
{
    ConnHandleScope conn(ref);
    return conn.isOpen() ? GetEffectiveRights(conn.handle(), path) : -65536;
}

bool HasModifyRight(nw::ConnRef ref, const QString& path)
{
    int rights = GetEffectiveRightsByRef(ref, path);
    return rights != -65536 && (rights & nw::rights::Modify);
}

// Readable rights are enough, even when the mask is 0 and grants nothing; PathExists is stricter
// in its first test.
bool IsPathAccessibleByHandle(nw::ConnHandle handle, const QString& path)
{
    return GetEffectiveRights(handle, path) != -65536;
}

bool IsPathAccessible(nw::ConnRef ref, const QString& path)
{
    return GetEffectiveRightsByRef(ref, path) != -65536;
}

bool PathExists(nw::ConnRef ref, const QString& path)
{
    // Any right on the path proves that it exists. With a mask of 0 or unreadable rights, the
    // entry itself is looked up as a directory, through a second connection handle.
    if (GetEffectiveRightsByRef(ref, path) > 0)
        return true;
    try {
        TNWEntryInfo info;
        return FindEntryInfoByRef(ref, path, QString(), info);
    } catch (const std::exception&) {
        return false;
    }
}

void ListTrustees(nw::ConnHandle handle, const QString& path, TTrusteeList& list, bool fullNames)
{
    // Cleared before the scan, so when the scan raises, the list holds only trustees read in this
    // call.
    list.clear();
    scanTrustees(handle, path, [&](const nw::TrusteeEntry& e) {
        QString name = objectnaming::nameOf(handle, e.objectId, fullNames);
        // An object whose name comes back empty is left out, so the list can be shorter than the
        // server's.
        if (!name.isEmpty())
            list << TRightsObject(e.objectId, std::uint16_t(objectnaming::kindOf(handle, e.objectId)), name, e.rights);
        return true;
    });
}

void ListTrusteesByRef(nw::ConnRef ref, const QString& path, TTrusteeList& list)
{
    // Cleared here as well, because ListTrustees is not reached when the connection fails and old
    // entries would remain.
    list.clear();
    ConnHandleScope conn(ref);
    if (conn.isOpen())
        ListTrustees(conn.handle(), path, list, false);
}

bool HasTrustees(nw::ConnRef ref, const QString& path)
{
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return false;
    bool found = false;
    scanTrustees(conn.handle(), path, [&](const nw::TrusteeEntry& e) {
        // Uses the same name test as ListTrustees, so a path whose trustees all lack a readable
        // name counts as having none. The first named one stops the scan.
        found = !objectnaming::nameOf(conn.handle(), e.objectId, false).isEmpty();
        return !found;
    });
    return found;
}

void SetTrustee(nw::ConnRef ref, const QString& path, std::uint32_t objectId, std::uint16_t rights)
{
    if (path.isEmpty())
        return;
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return;
    // The path is sent in upper case whatever its name space, unlike in DeleteTrustee, which sends
    // it as given.
    CheckNWError(QStringLiteral("Error adding/modifying trustee right"),
                 nw::AddTrustee(conn.handle(), 0, path.toUpper(), objectId, rights));
}

void DeleteTrustee(nw::ConnRef ref, const QString& path, std::uint32_t objectId)
{
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return;
    CheckNWError(QStringLiteral("Error deleting trustee right"), nw::DeleteTrustee(conn.handle(), 0, path, objectId));
}

void GetDirSpaceRestriction(nw::ConnRef ref, const QString& path, std::uint32_t& maxSpace, std::uint32_t& available)
{
    // Both results are set before anything can fail, so a closed connection or a failed request
    // reads as no limit and nothing available.
    maxSpace = 0;
    available = 0;
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return;
    std::uint8_t dirHandle = AllocDirHandleEx(conn.handle(), path);
    DirHandleScope hold(conn.handle(), dirHandle);
    QList<nw::DirSpaceLimit> limits;
    if (nw::GetDirSpaceLimitList(conn.handle(), dirHandle, limits) == 0 && !limits.isEmpty()) {
        // Only the first entry of the list is used. 0x7FFFFFFF stands for no limit and is turned
        // into 0, the value SetDirSpaceRestriction takes for the same thing; available is passed
        // on as reported.
        maxSpace = limits.first().maxSpace == 0x7FFFFFFF ? 0 : limits.first().maxSpace;
        available = limits.first().available;
    }
}

void SetDirSpaceRestriction(nw::ConnRef ref, const QString& path, std::uint32_t limit)
{
    nw::DosInfoRecord d{};
    d.maximumSpace = limit;
    modifyByRef(ref, path, SearchDirs, modify::MaxSpace, d,
                withPath("Error setting maximum space restriction\r%1", path));
}

bool RenameFile(nw::ConnRef ref, const QString& oldName, const QString& newName)
{
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return false;
    int nameSpace = GetPathNameSpace(conn.handle(), oldName);
    // A refused rename raises, so false is left for the connection alone.
    CheckNWError(withPath("Unable to rename file\r%1", oldName),
                 nw::RenameFile(conn.handle(), 0, oldName, SearchFiles, 0, newName, std::uint8_t(nameSpace)));
    return true;
}

bool RenameDirectory(nw::ConnRef ref, const QString& oldPath, const QString& newName)
{
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return false;
    int nameSpace = GetPathNameSpace(conn.handle(), oldPath);
    // Unlike RenameFile, nothing is raised: false covers both a closed connection and a refused
    // rename.
    return nw::RenameDirectory(conn.handle(), 0, oldPath, newName, std::uint8_t(nameSpace)) == 0;
}

QString ResolveNetWarePath(const QString& path)
{
    // The "VOL:" form is read on the first authenticated connection, the
    // workstation's default one.
    nw::ConnRef primary = 0;
    std::uint32_t iterator = 0;
    nw::ConnRef ref = 0;
    // Stops at the first reference with a non-zero authentication state; those whose state cannot
    // be read are passed over. If none qualifies, primary stays 0 and the path is parsed with
    // that.
    while (primary == 0 && nw::ScanConnRefs(iterator, ref) == 0) {
        std::uint32_t auth = 0;
        if (nw::GetConnRefInfo(ref, nw::conninfo::AuthState, sizeof auth, &auth) == 0 && auth != 0)
            primary = ref;
    }
    nw::ServerLocation loc;
    if (nw::ParseServerPath(path, primary, loc) != 0)
        return {};
    // At most 256 characters are kept, and the case is settled afterwards from the volume the path
    // was resolved to, not from the text passed in.
    QString result = loc.volumePath().left(256);
    return IsNameSpaceLoadedByRef(loc.ref, loc.volume, nw::ns::Long) ? result : result.toUpper();
}
