#pragma once
// Volumes: the list of a server's volumes, a volume's capacity and usage,
// mounting and dismounting, users' space restrictions per volume,
// temporary directory handles, and name spaces (DOS and long names) with
// the conversions between them.
#include "netware/client/NWClient.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

// One volume's capacity and usage; sizes in KB of 1,024 bytes.
struct TVolInfo {
    std::int64_t Total = 0;
    std::int64_t Free = 0;
    std::int64_t Salvageable = 0;
    std::int64_t Compressed = 0;
    std::int64_t BlockSize = 0;
    std::uint32_t TotalDirEntries = 0;
    std::uint32_t AvailableDirEntries = 0;
    std::int64_t Reserved = 0;
    std::int64_t Uncompressed = 0;
    std::int64_t PreCompressed = 0;
    std::uint32_t StatusFlags = 0;
    std::uint32_t TotalFiles = 0;
    std::uint32_t ErasedFiles = 0;
    std::uint32_t CompressedFiles = 0;
    std::uint32_t NotCompressibleFiles = 0;
    std::uint32_t MigratedFiles = 0;
    bool BasicInfo = false;
    std::uint8_t NameSpaces = 0; // bit n: name space n is loaded (0..5)
    std::uint32_t VolumeNumber = 0;
    bool ExtendedInfo = false;
    QString ObjectName; // the volume's directory object (extended form only)

    bool HasNameSpace(int nameSpace) const { return nameSpace >= 0 && nameSpace <= 5 && (NameSpaces >> nameSpace) & 1; }
};

// Name-space names by number: "DOS", "MAC", "NFS", "FTAM", "LONG", "NAFS".
extern const std::array<const char*, 6> NameSpaceNames;

namespace nwswitches {
// Lists the volumes "NSS_ADMIN" and "_ADMIN" too; on at start, set from
// the console's option "Show NSS_ADMIN volume".
inline std::atomic<bool> showNSSAdminVolume{true};
} // namespace nwswitches

// A volume of a list: its name and its number (-1 when not known).
struct TVolumeItem {
    QString Name;
    int Number = -1;
};
using TVolumeList = QList<TVolumeItem>;

bool GetVolumeInfo(nwclient::ConnHandle handle, const QString& volumeName, TVolInfo& info);
bool GetVolumeInfoByRef(nwclient::ConnRef ref, const QString& volumeName, TVolInfo& info);
// The extended form where the server has it, else the basic one; false
// when neither can be read.
bool GetVolumeInfoByNumber(nwclient::ConnHandle handle, std::uint32_t volumeNumber, TVolInfo& info);

// The mounted volumes through the mounted-volume scan, or by walking the
// numbers 0 to 63 (the only way while NSS_ADMIN is shown); NSS_ADMIN and
// _ADMIN only while the show-NSS switch is on.
void FillVolumeList(nwclient::ConnHandle handle, TVolumeList& list);
TVolumeList GetVolumeListOfConn(nwclient::ConnHandle handle);
// nullopt when no handle can be opened on the reference.
std::optional<TVolumeList> GetVolumeList(nwclient::ConnRef ref);
void ScanMountedVolumes(nwclient::ConnHandle handle, std::uint8_t nameSpace, TVolumeList& list);

// Raise TNWException "Error mounting volume" / "Error dismounting volume".
void MountVolume(nwclient::ConnRef ref, const QString& volume);
void DismountVolume(nwclient::ConnRef ref, const QString& volume);

// One line per volume: "NAME|limit|in use|available" (sizes as byte
// counts, plain with showBytes, else as FormatDiskSize64 texts; a blank
// where there is no limit), "NAME | | |" when the restriction cannot be
// read.
void ListUserDiskLimits(nwclient::ConnHandle handle, std::uint32_t objectId, QStringList& list, bool showBytes);
// limit in 4 KB blocks; -1 means no restriction (0x80000000, on servers
// before 4.x 0x40000000). The completion code.
std::int32_t SetUserVolumeRestriction(nwclient::ConnHandle handle, std::uint32_t objectId,
                                      std::uint32_t volumeNumber, std::int32_t limit);

// A temporary directory handle for the path whose relative names are DOS
// names (AllocDirHandle) or long names (AllocDirHandleEx); 0 for an empty
// path. Raise TNWException "Error creating directory handle". Free it with
// nwclient::DeallocDirHandle.
std::uint8_t AllocDirHandle(nwclient::ConnHandle handle, const QString& path);
std::uint8_t AllocDirHandleEx(nwclient::ConnHandle handle, const QString& path);

// "SYS:" of "SYS:PUBLIC\X"; "" without ':'.
QString ExtractVolumeName(const QString& path);
bool IsNameSpaceLoaded(nwclient::ConnHandle handle, const QString& volume, int nameSpace);
bool IsNameSpaceLoadedByRef(nwclient::ConnRef ref, const QString& volume, int nameSpace);
// 4 when the path's volume has the long name space, else 0.
int GetPathNameSpace(nwclient::ConnHandle handle, const QString& path);

// The DOS form of the entry name in dir, or of dir itself when name is
// empty. May raise "Error creating directory handle".
QString GetDosName(nwclient::ConnHandle handle, const QString& dir, const QString& name);
QString GetDosNameByRef(nwclient::ConnRef ref, const QString& dir, const QString& name);
QString GetEntryDosName(nwclient::ConnHandle handle, const QString& dir, const QString& name, bool isDir);
QString GetEntryDosNameByRef(nwclient::ConnRef ref, const QString& dir, const QString& name);
// The DOS form of a whole path; the path itself when it cannot be made.
QString GetDosPath(nwclient::ConnHandle handle, const QString& path);
// The long-name form of a DOS path; the path itself when it cannot be
// made.
QString DosPathToLongPath(nwclient::ConnHandle handle, const QString& path);
