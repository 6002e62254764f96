#pragma once
// Directory entries of NetWare volumes: an entry's information record, its
// attributes, dates, owner, modifier and archiver, the user's effective
// rights, trustee assignments and inherited rights masks, a directory's
// space restriction, renaming, and whether an entry exists.
//
// Paths are server paths ("VOL:DIR\NAME") on an open connection handle, or
// on a connection reference for the ...ByRef routines, which open a handle
// for the call and do nothing when it cannot be opened. Routines that
// change entries raise TNWException (CheckNWError) with the messages
// below; readers return neutral values.
#include "netware/client/NWClient.h"
#include "netware/client/WireTypes.h"

#include <QList>
#include <QString>
#include <cstdint>

using TNWEntryInfo = nwclient::EntryInfoRecord;

// Search attributes: files (hidden and system ones too), directories.
constexpr std::uint16_t SearchFiles = 6;
constexpr std::uint16_t SearchDirs = 22;

// The n-th letter stands for the n-th right in display order.
inline constexpr char RightsLetters[] = "RWCEMFAS";
// The bits of the letters, in the same order.
inline constexpr std::uint16_t RightsBits[] = {0x0001, 0x0002, 0x0008, 0x0010, 0x0080, 0x0040, 0x0020, 0x0100};
// The letters of the rights a mask holds, in display order ("RWCEMFA").
QString RightsToText(std::uint16_t rights);
// The mask of a text of letters (any order, case ignored); unknown letters
// are ignored.
std::uint16_t RightsFromText(const QString& text);

// A DOS date in the high 16 bits, a DOS time in the low.
inline std::uint32_t PackNWDateTime(std::uint16_t date, std::uint16_t time)
{
    return (std::uint32_t(date) << 16) | time;
}
inline void UnpackNWDateTime(std::uint32_t value, std::uint16_t& date, std::uint16_t& time)
{
    date = std::uint16_t(value >> 16);
    time = std::uint16_t(value & 0xFFFF);
}

// One trustee assignment.
class TRightsObject {
public:
    TRightsObject() = default;
    TRightsObject(std::uint32_t objectId, std::uint16_t kind, const QString& name, std::uint32_t rights)
        : ObjectID(objectId), Kind(kind), Name(name), Rights(rights)
    {
    }
    void Assign(const TRightsObject& source) { *this = source; }

    std::uint32_t ObjectID = 0;
    std::uint16_t Kind = 0; // the object's kind number
    QString Name; // the trustee's name, the list's text
    std::uint32_t Rights = 0; // the 16-bit rights mask
};
using TTrusteeList = QList<TRightsObject>;

// --- Entry information ------------------------------------------------------

// The completion code; -1 when the parent folder cannot be opened.
std::int32_t ReadEntryInfo(nwclient::ConnHandle handle, const QString& path, TNWEntryInfo& info,
                           std::uint32_t returnMask, std::uint16_t searchAttrs);
std::int32_t GetEntryInfo(nwclient::ConnHandle handle, const QString& path, TNWEntryInfo& info,
                          std::uint16_t searchAttrs);
// With a name: dir + name searched as a file; without: dir as a directory.
bool FindEntryInfo(nwclient::ConnHandle handle, const QString& dir, const QString& name, TNWEntryInfo& info);
bool GetEntryInfoByRef(nwclient::ConnRef ref, const QString& path, TNWEntryInfo& info, std::uint16_t searchAttrs);
// False at once for the folder "SYS:_NETWARE\".
bool FindEntryInfoByRef(nwclient::ConnRef ref, const QString& dir, const QString& name, TNWEntryInfo& info);
// Writes attributes, dates and the inherited rights mask of info; with
// includeIDs also the creator, modifier and archiver that name existing
// objects. Raises "Error setting attribute of\r<path>".
void SetEntryInfo(nwclient::ConnHandle handle, const QString& path, const TNWEntryInfo& info, bool includeIDs,
                  std::uint16_t searchAttrs);
// The directory form without ids; false when no handle could be opened.
bool SetEntryInfoByRef(nwclient::ConnRef ref, const QString& path, const TNWEntryInfo& info);
bool EntryExists(nwclient::ConnHandle handle, const QString& dir, const QString& name);
bool EntryExistsByRef(nwclient::ConnRef ref, const QString& dir, const QString& name);

// --- Attributes ---------------------------------------------------------------

// The low 16 bits of the attributes; 0 when they cannot be read.
std::uint16_t GetEntryAttributes(nwclient::ConnHandle handle, const QString& path, std::uint16_t searchAttrs);
std::uint16_t GetFileAttributes(nwclient::ConnHandle handle, const QString& path);
// -1 for an empty path or when a volume root cannot be read.
int GetDirAttributes(nwclient::ConnHandle handle, const QString& path);
void SetFileAttributes(nwclient::ConnHandle handle, const QString& path, std::uint32_t attributes);
void SetFileAttributesByRef(nwclient::ConnRef ref, const QString& path, std::uint32_t attributes);
void SetDirAttributes(nwclient::ConnHandle handle, const QString& path, std::uint16_t attributes);

// --- Owners, modifiers, archivers, dates --------------------------------------

void SetFileOwnerID(nwclient::ConnHandle handle, const QString& path, std::uint32_t objectId);
void SetDirOwnerID(nwclient::ConnHandle handle, const QString& path, std::uint32_t objectId);
void SetModifierID(nwclient::ConnHandle handle, const QString& path, bool isFile, std::uint32_t objectId);
void SetModifierIDByRef(nwclient::ConnRef ref, const QString& path, bool isFile, std::uint32_t objectId);
void SetArchiverID(nwclient::ConnHandle handle, const QString& path, bool isFile, std::uint32_t objectId);
void SetArchiverIDByRef(nwclient::ConnRef ref, const QString& path, bool isFile, std::uint32_t objectId);
// The directory form in the shape of a per-entry callback for tree walks.
void SetDirArchiverIDProc(nwclient::ConnHandle handle, const QString& path, std::uint32_t objectId);
// dateTime: packed date and time.
void SetCreationDate(nwclient::ConnRef ref, const QString& path, bool isFile, std::uint32_t dateTime);
void SetModifyDate(nwclient::ConnRef ref, const QString& path, bool isFile, std::uint32_t dateTime);
void SetArchiveDate(nwclient::ConnRef ref, const QString& path, bool isFile, std::uint32_t dateTime);
// Only the date half counts.
void SetLastAccessDate(nwclient::ConnRef ref, const QString& path, std::uint32_t dateTime);

// --- Rights and trustees ------------------------------------------------------

// The user's rights on the path; -65536 when they cannot be read.
int GetEffectiveRights(nwclient::ConnHandle handle, const QString& path);
int GetEffectiveRightsByRef(nwclient::ConnRef ref, const QString& path);
bool HasModifyRight(nwclient::ConnRef ref, const QString& path);
bool IsPathAccessibleByHandle(nwclient::ConnHandle handle, const QString& path);
bool IsPathAccessible(nwclient::ConnRef ref, const QString& path);
bool PathExists(nwclient::ConnRef ref, const QString& path);
// The trustees of the path whose names can be read (full names when
// asked). Raises "Error reading trustee list \r<path>" for failures other
// than the end of the list.
void ListTrustees(nwclient::ConnHandle handle, const QString& path, TTrusteeList& list, bool fullNames);
void ListTrusteesByRef(nwclient::ConnRef ref, const QString& path, TTrusteeList& list);
bool HasTrustees(nwclient::ConnRef ref, const QString& path);
// Adds or changes an assignment; raises "Error adding/modifying trustee
// right". Nothing for an empty path.
void SetTrustee(nwclient::ConnRef ref, const QString& path, std::uint32_t objectId, std::uint16_t rights);
// Raises "Error deleting trustee right".
void DeleteTrustee(nwclient::ConnRef ref, const QString& path, std::uint32_t objectId);

// --- Space restrictions and renaming ------------------------------------------

// 4 KB blocks; maxSpace 0 when the folder has no limit. A folder handle
// that cannot be made raises "Error creating directory handle".
void GetDirSpaceRestriction(nwclient::ConnRef ref, const QString& path, std::uint32_t& maxSpace,
                            std::uint32_t& available);
// 0 removes the limit. Raises "Error setting maximum space restriction\r<path>".
void SetDirSpaceRestriction(nwclient::ConnRef ref, const QString& path, std::uint32_t limit);
// Raises "Unable to rename file\r<old name>"; false when no handle could be
// opened.
bool RenameFile(nwclient::ConnRef ref, const QString& oldName, const QString& newName);
bool RenameDirectory(nwclient::ConnRef ref, const QString& oldPath, const QString& newName);
// The server form ("VOL:DIR\NAME") of a path in any form (UNC, mapped
// drive, "SERVER/VOL:"); upper case unless the volume has long names; ""
// when it cannot be parsed.
QString ResolveNetWarePath(const QString& path);
