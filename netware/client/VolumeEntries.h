#pragma once
// The client-library entries for volumes, directory handles, directory
// entries, trustees and space restrictions (CALWIN32), answered by the
// simulator. Like every entry (NWClient.h) they return the completion code
// and never throw; out arguments are written only on success.
//
// Paths are server paths: "VOL:DIR\NAME", or relative to a directory
// handle (0: none). "\" and "/" both separate names. Components made of
// dots only ("..", "...") are refused (0x899C), as are paths without a
// volume and without a directory handle; a name space the volume has not
// loaded gives 0x89BF. In the DOS name space (0) names are matched against
// the entries' 8.3 names.
#include "netware/client/NWClient.h"
#include "netware/client/WireTypes.h"

#include <QList>
#include <QString>
#include <cstdint>

namespace nwclient {

// --- Volumes ----------------------------------------------------------------

// The name of a mounted volume by number (0..63); 0x8998 when none.
NWCCODE GetVolumeName(ConnHandle handle, std::uint32_t volumeNumber, QString& name);
// The number of a mounted volume by name (with or without ':').
NWCCODE GetVolumeNumber(ConnHandle handle, const QString& name, std::uint32_t& volumeNumber);
NWCCODE GetVolumeInfoWithNumber(ConnHandle handle, std::uint32_t volumeNumber, VolumeInfoRecord& info);
// Servers before 4.11 do not know it (0x89FB).
NWCCODE GetExtendedVolumeInfo(ConnHandle handle, std::uint32_t volumeNumber, ExtendedVolumeInfoRecord& info);
// The name spaces loaded on the volume, at most maxCount of them.
NWCCODE GetNSLoadedList(ConnHandle handle, std::uint32_t volumeNumber, int maxCount, QList<std::uint8_t>& nameSpaces);
// Up to 6 mounted volumes from iterator on (0 first); iterator comes back
// 0 after the last batch.
NWCCODE ScanMountedVolumeList(ConnHandle handle, std::uint8_t nameSpace, std::uint32_t& iterator,
                              QList<MountedVolumeEntry>& entries);
// Server management: need the server-management right (0x89C6) and a
// server of 4.10 or later (0x89FB).
NWCCODE ServerMountVolume(ConnHandle handle, const QString& name, std::uint32_t& volumeNumber);
NWCCODE ServerDismountVolume(ConnHandle handle, const QString& name);
// An object's space restriction on a volume and the space its files use,
// in 4 KB blocks; a limit of 0x40000000 or more means none.
NWCCODE GetObjectVolumeRestriction(ConnHandle handle, std::uint32_t volumeNumber, std::uint32_t objectId,
                                   std::uint32_t& limit, std::uint32_t& inUse);
NWCCODE SetObjectVolumeRestriction(ConnHandle handle, std::uint32_t volumeNumber, std::uint32_t objectId,
                                   std::uint32_t limit);
// The part of the volume's restriction list from sequence on (0 first):
// up to 16 objects whose limit is set; a count of 0 after the last. The
// caller goes on from sequence + count. The ids come byte-swapped
// (RestrictionObjectId gives the object id).
NWCCODE ScanVolumeRestrictions(ConnHandle handle, std::uint32_t volumeNumber, std::uint32_t sequence,
                               VolumeRestrictionPart& part);
// The object id of an id as the restriction scan gives it.
std::uint32_t RestrictionObjectId(std::uint32_t scannedId);

// --- Directory handles ------------------------------------------------------

// A handle for the directory path (read in pathNameSpace) whose relative
// names are read in handleNameSpace; at most 255 per link.
NWCCODE AllocNSDirHandle(ConnHandle handle, std::uint8_t baseDirHandle, const QString& path,
                         std::uint8_t pathNameSpace, std::uint8_t handleNameSpace, std::uint8_t& dirHandle);
// The DOS form of the same.
NWCCODE AllocTempDirHandle(ConnHandle handle, std::uint8_t baseDirHandle, const QString& path, std::uint8_t& dirHandle);
NWCCODE DeallocDirHandle(ConnHandle handle, std::uint8_t dirHandle);

// --- Entries ----------------------------------------------------------------

// The information of one entry; the record's name is given in dstNameSpace.
NWCCODE GetNSEntryInfo(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t srcNameSpace,
                       std::uint8_t dstNameSpace, std::uint16_t searchAttrs, std::uint32_t returnMask,
                       EntryInfoRecord& info);
// The next entry of the directory behind dirHandle that matches pattern
// ("*" and "?"; "*.*" is everything); sequence starts at 0xFFFFFFFF and
// is advanced. 0x89FF when no more entries match.
NWCCODE ScanNSEntryInfo(ConnHandle handle, std::uint8_t dirHandle, std::uint8_t nameSpace, std::uint16_t searchAttrs,
                        std::uint32_t& sequence, const QString& pattern, std::uint32_t returnMask,
                        EntryInfoRecord& info);
// Writes the fields of info that modifyMask names.
NWCCODE SetNSEntryDOSInfo(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t nameSpace,
                          std::uint16_t searchAttrs, std::uint32_t modifyMask, const DosInfoRecord& info);
// The full path of an entry in another name space ("SYS:PROGRA~1\X").
NWCCODE GetNSPath(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t srcNameSpace,
                  std::uint8_t dstNameSpace, QString& result);
// Renames or moves a file within its volume; newName is a name in the
// old file's folder or a whole path.
NWCCODE RenameFile(ConnHandle handle, std::uint8_t oldDirHandle, const QString& oldName, std::uint16_t searchAttrs,
                   std::uint8_t newDirHandle, const QString& newName, std::uint8_t nameSpace = ns::Dos);
// Gives a directory a new name in the same parent.
NWCCODE RenameDirectory(ConnHandle handle, std::uint8_t dirHandle, const QString& oldPath, const QString& newName,
                        std::uint8_t nameSpace = ns::Dos);

// --- Rights, trustees, space ------------------------------------------------

// The rights of the connection's user on the path.
NWCCODE GetEffectiveRights(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint16_t& rights);
// Up to 20 trustees from iterator on (0 first); iterator comes back 0
// after the last batch. 0x899C when there are no (more) trustees.
NWCCODE ScanForTrustees(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint32_t& iterator,
                        QList<TrusteeEntry>& entries);
// Adds or changes an assignment; needs the access-control right.
NWCCODE AddTrustee(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint32_t objectId,
                   std::uint16_t rights);
// 0x89FE when the object is no trustee of the path.
NWCCODE DeleteTrustee(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint32_t objectId);
NWCCODE GetDirSpaceLimitList(ConnHandle handle, std::uint8_t dirHandle, QList<DirSpaceLimit>& limits);

// --- Deleted files ----------------------------------------------------------

struct DeletedEntry {
    QString name; // as it was, long where the volume has long names
    QString dosName;
    std::uint32_t deleted = 0; // packed DOS date and time
    std::uint32_t deletorId = 0;
    std::uint32_t ownerId = 0;
    std::uint32_t size = 0;
};
// The next deleted file of the folder behind dirHandle; sequence starts at
// 0xFFFFFFFF and comes back naming the entry (for the purge). 0x89FF
// after the last one.
NWCCODE ScanDeletedEntries(ConnHandle handle, std::uint8_t dirHandle, std::uint32_t& sequence, DeletedEntry& entry);
// Removes for good the deleted file a scan of the same folder gave.
NWCCODE PurgeDeletedEntry(ConnHandle handle, std::uint8_t dirHandle, std::uint32_t sequence);
// Tests: the deletion date and owner of the deleted files of a path
// ("DIR/FILE.TXT" on the volume); count: how many there were.
NWCCODE SimSetDeletedFacts(const QString& server, const QString& volume, const QString& path, std::uint32_t deleted,
                           std::uint32_t ownerId, std::uint32_t& count);

} // namespace nwclient
