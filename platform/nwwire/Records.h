#pragma once
// The fixed records of the volume, entry and file entries, laid out as the
// client library lays them out (little-endian, packed). The simulator
// fills them and the NetWare code reads them at these offsets.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace nwwire {

// Name spaces.
namespace ns {
constexpr std::uint8_t Dos = 0;
constexpr std::uint8_t Mac = 1;
constexpr std::uint8_t Nfs = 2;
constexpr std::uint8_t Ftam = 3;
constexpr std::uint8_t Long = 4;
constexpr std::uint8_t Nafs = 5;
} // namespace ns

// Entry attributes (32-bit).
namespace attr {
constexpr std::uint32_t ReadOnly = 0x01;
constexpr std::uint32_t Hidden = 0x02;
constexpr std::uint32_t System = 0x04;
constexpr std::uint32_t ExecuteOnly = 0x08;
constexpr std::uint32_t Directory = 0x10;
constexpr std::uint32_t Archive = 0x20;
constexpr std::uint32_t Shareable = 0x80;
constexpr std::uint32_t Transactional = 0x1000;
constexpr std::uint32_t Purge = 0x10000;
constexpr std::uint32_t RenameInhibit = 0x20000;
constexpr std::uint32_t DeleteInhibit = 0x40000;
constexpr std::uint32_t CopyInhibit = 0x80000;
} // namespace attr

// Search attributes: which entries a lookup or scan finds. Without
// Directories only files are found; with it only directories, unless
// FilesToo is set as well.
namespace search {
constexpr std::uint16_t Hidden = 0x02;
constexpr std::uint16_t System = 0x04;
constexpr std::uint16_t Directories = 0x10;
constexpr std::uint16_t FilesToo = 0x8000;
constexpr std::uint16_t Files = Hidden | System; // 6
constexpr std::uint16_t Dirs = Hidden | System | Directories; // 22
} // namespace search

// Rights bits (16-bit).
namespace rights {
constexpr std::uint16_t Read = 0x0001;
constexpr std::uint16_t Write = 0x0002;
constexpr std::uint16_t Create = 0x0008;
constexpr std::uint16_t Erase = 0x0010;
constexpr std::uint16_t AccessControl = 0x0020;
constexpr std::uint16_t FileScan = 0x0040;
constexpr std::uint16_t Modify = 0x0080;
constexpr std::uint16_t Supervisor = 0x0100;
constexpr std::uint16_t All = 0x01FB;
} // namespace rights

// Modify-mask bits of DosInfoRecord.
namespace modify {
constexpr std::uint32_t Attributes = 0x0002;
constexpr std::uint32_t CreationDate = 0x0004;
constexpr std::uint32_t CreationTime = 0x0008;
constexpr std::uint32_t Creator = 0x0010;
constexpr std::uint32_t ArchiveDate = 0x0020;
constexpr std::uint32_t ArchiveTime = 0x0040;
constexpr std::uint32_t Archiver = 0x0080;
constexpr std::uint32_t ModifyDate = 0x0100;
constexpr std::uint32_t ModifyTime = 0x0200;
constexpr std::uint32_t Modifier = 0x0400;
constexpr std::uint32_t AccessDate = 0x0800;
constexpr std::uint32_t InheritedRights = 0x1000;
constexpr std::uint32_t MaxSpace = 0x2000;
} // namespace modify

// Open flags of a file.
namespace openflags {
constexpr std::uint8_t Read = 0x01;
constexpr std::uint8_t Write = 0x02;
// Create the file when it is missing (needs the create right).
constexpr std::uint8_t Create = 0x04;
// Cut an existing file to 0 bytes.
constexpr std::uint8_t Truncate = 0x08;
// Fail with 0x8992 when the file exists.
constexpr std::uint8_t CreateNew = 0x10;
} // namespace openflags

// The most one read or write of a file moves.
constexpr std::uint32_t MaxFileTransfer = 65536;
// The most one server-side copy call moves.
constexpr std::uint32_t MaxServerCopy = 32768;

#pragma pack(push, 1)

// The information of one directory entry (344 bytes).
struct EntryInfoRecord {
    std::uint32_t spaceAllocated; // bytes, whole 4 KB blocks
    std::uint32_t attributes;
    std::uint16_t flags;
    std::uint8_t pad1[2];
    std::uint32_t dataStreamSize; // bytes of the main stream
    std::uint32_t totalStreamSize; // 4 KB blocks of all streams
    std::uint16_t numberOfStreams;
    std::uint16_t creationTime; // DOS time
    std::uint16_t creationDate; // DOS date
    std::uint8_t pad2[2];
    std::uint32_t creatorId;
    std::uint16_t modifyTime;
    std::uint16_t modifyDate;
    std::uint32_t modifierId;
    std::uint16_t lastAccessDate;
    std::uint16_t archiveTime;
    std::uint16_t archiveDate;
    std::uint8_t pad3[2];
    std::uint32_t archiverId;
    std::uint16_t inheritedRightsMask;
    std::uint8_t pad4[2];
    std::uint32_t dirEntryNumber;
    std::uint32_t dosDirEntryNumber;
    std::uint32_t volumeNumber;
    std::uint32_t eaDataSize;
    std::uint32_t eaKeyCount;
    std::uint32_t eaKeySize;
    std::uint32_t nameSpaceCreator;
    std::uint8_t nameLength;
    char name[256]; // OEM, not NUL-terminated beyond nameLength
    std::uint8_t pad5[3];
};

// The DOS information written by the modify call together with a modify
// mask (40 bytes).
struct DosInfoRecord {
    std::uint32_t attributes;
    std::uint16_t creationDate;
    std::uint16_t creationTime;
    std::uint32_t creatorId;
    std::uint16_t modifyDate;
    std::uint16_t modifyTime;
    std::uint32_t modifierId;
    std::uint16_t archiveDate;
    std::uint16_t archiveTime;
    std::uint32_t archiverId;
    std::uint16_t lastAccessDate;
    std::uint16_t inheritanceGrantMask;
    std::uint16_t inheritanceRevokeMask;
    std::uint16_t reserved;
    std::uint32_t maximumSpace; // 4 KB blocks, 0: no restriction
};

// The basic volume information (48 bytes); sizes in blocks.
struct VolumeInfoRecord {
    std::uint32_t totalBlocks;
    std::uint32_t freeBlocks;
    std::uint32_t purgeableBlocks;
    std::uint32_t notYetPurgeableBlocks;
    std::uint32_t totalDirEntries;
    std::uint32_t availableDirEntries;
    std::uint32_t flags;
    std::uint8_t sectorsPerBlock; // 512-byte sectors
    std::uint8_t nameLength;
    char name[16];
    std::uint8_t pad[2];
};

// The extended volume information (132 bytes); sizes in clusters or
// sectors as named.
struct ExtendedVolumeInfoRecord {
    std::uint32_t volumeType;
    std::uint32_t statusFlags;
    std::uint32_t sectorSize;
    std::uint32_t sectorsPerCluster;
    std::uint32_t sizeInClusters;
    std::uint32_t freeClusters;
    std::uint32_t subAllocFreeableClusters;
    std::uint32_t freeableLimboSectors;
    std::uint32_t nonFreeableLimboSectors;
    std::uint32_t availSubAllocSectors;
    std::uint32_t unusableSubAllocSectors;
    std::uint32_t subAllocClusters;
    std::uint32_t dataStreams;
    std::uint32_t limboDataStreams;
    std::uint32_t oldestDeletedAgeTicks;
    std::uint32_t compressedDataStreams;
    std::uint32_t compressedLimboDataStreams;
    std::uint32_t uncompressibleDataStreams;
    std::uint32_t preCompressedSectors;
    std::uint32_t compressedSectors;
    std::uint32_t migratedFiles;
    std::uint32_t migratedSectors;
    std::uint32_t clustersUsedByFat;
    std::uint32_t clustersUsedByDirs;
    std::uint32_t clustersUsedByExtDirs;
    std::uint32_t totalDirEntries;
    std::uint32_t unusedDirEntries;
    std::uint32_t totalExtDirExtants;
    std::uint32_t unusedExtDirExtants;
    std::uint32_t extAttrsDefined;
    std::uint32_t extAttrExtantsUsed;
    std::uint32_t directoryObjectId;
    std::uint32_t lastModifiedDateTime;
};

// One entry of the mounted-volume scan (24 bytes).
struct MountedVolumeEntry {
    std::uint32_t volumeNumber;
    char name[20]; // NUL-terminated
};

// One entry of a directory's space-limit list: the directory itself
// (level 0) and every folder above it that has a limit; 4 KB blocks.
struct DirSpaceLimit {
    std::uint8_t level;
    std::uint32_t maxSpace; // 0x7FFFFFFF: no limit
    std::uint32_t available;
};

// One trustee of a scan.
struct TrusteeEntry {
    std::uint32_t objectId;
    std::uint16_t rights;
};

// The information record of one loaded module (68 bytes).
struct NlmInfoRecord {
    std::uint32_t identificationNumber;
    std::uint32_t flags;
    std::uint32_t type;
    std::uint32_t parentId;
    std::uint32_t majorVersion;
    std::uint32_t minorVersion;
    std::uint32_t revision;
    std::uint32_t year;
    std::uint32_t month;
    std::uint32_t day;
    std::uint32_t allocAvailableBytes;
    std::uint32_t allocFreeCount;
    std::uint32_t lastGarbageCollection;
    std::uint32_t messageLanguage;
    std::uint32_t numberOfResourceTags;
    std::uint32_t codeSize;
    std::uint32_t dataSize;
};

#pragma pack(pop)

static_assert(sizeof(EntryInfoRecord) == 344);
static_assert(offsetof(EntryInfoRecord, attributes) == 4);
static_assert(offsetof(EntryInfoRecord, creationTime) == 22);
static_assert(offsetof(EntryInfoRecord, creationDate) == 24);
static_assert(offsetof(EntryInfoRecord, creatorId) == 28);
static_assert(offsetof(EntryInfoRecord, modifyTime) == 32);
static_assert(offsetof(EntryInfoRecord, modifyDate) == 34);
static_assert(offsetof(EntryInfoRecord, modifierId) == 36);
static_assert(offsetof(EntryInfoRecord, lastAccessDate) == 40);
static_assert(offsetof(EntryInfoRecord, archiveTime) == 42);
static_assert(offsetof(EntryInfoRecord, archiveDate) == 44);
static_assert(offsetof(EntryInfoRecord, archiverId) == 48);
static_assert(offsetof(EntryInfoRecord, inheritedRightsMask) == 52);
static_assert(offsetof(EntryInfoRecord, nameLength) == 84);
static_assert(offsetof(EntryInfoRecord, name) == 85);
static_assert(sizeof(DosInfoRecord) == 40);
static_assert(offsetof(DosInfoRecord, inheritanceGrantMask) == 30);
static_assert(offsetof(DosInfoRecord, maximumSpace) == 36);
static_assert(sizeof(VolumeInfoRecord) == 48);
static_assert(offsetof(VolumeInfoRecord, sectorsPerBlock) == 28);
static_assert(offsetof(VolumeInfoRecord, nameLength) == 29);
static_assert(sizeof(ExtendedVolumeInfoRecord) == 132);
static_assert(offsetof(ExtendedVolumeInfoRecord, sizeInClusters) == 16);
static_assert(offsetof(ExtendedVolumeInfoRecord, freeableLimboSectors) == 28);
static_assert(offsetof(ExtendedVolumeInfoRecord, dataStreams) == 48);
static_assert(offsetof(ExtendedVolumeInfoRecord, compressedSectors) == 76);
static_assert(offsetof(ExtendedVolumeInfoRecord, clustersUsedByFat) == 88);
static_assert(offsetof(ExtendedVolumeInfoRecord, totalDirEntries) == 100);
static_assert(offsetof(ExtendedVolumeInfoRecord, totalExtDirExtants) == 108);
static_assert(offsetof(ExtendedVolumeInfoRecord, directoryObjectId) == 124);
static_assert(sizeof(MountedVolumeEntry) == 24);
static_assert(sizeof(DirSpaceLimit) == 9);
static_assert(sizeof(TrusteeEntry) == 6);
static_assert(sizeof(NlmInfoRecord) == 68);

// One part of a volume's restriction scan (132 bytes): how many entries
// follow, three reserved bytes, then up to 16 pairs of object id and limit
// (4 KB blocks). The ids travel with their bytes swapped, as the server
// keeps them; the limits in wire order.
struct VolumeRestrictionPart {
    std::uint8_t count;
    std::uint8_t reserved[3];
    struct Entry {
        std::uint32_t objectId;
        std::uint32_t restriction;
    } entries[16];
};
static_assert(sizeof(VolumeRestrictionPart) == 132);
static_assert(offsetof(VolumeRestrictionPart, entries) == 4);

// The address record of one connection on a server (14 bytes).
// Network part in bytes 0-3, node part in 4-9, the 16-bit type at byte 12
// (11 IP with the address in bytes 0-3, 0 IPX).
struct ConnAddressRecord {
    std::uint8_t bytes[14] = {};
    std::uint16_t type() const { return static_cast<std::uint16_t>(bytes[12] | (bytes[13] << 8)); }
};

// What the open-file and lock scans of a server connection give, one entry
// per reply. Open files: the file's DOS name in OEM.
struct OpenFileRecord {
    std::uint8_t volume = 0;
    std::uint32_t dirEntry = 0;
    std::uint8_t access = 0;
    std::uint8_t lockType = 0;
    std::uint8_t lockFlag = 0;
    QByteArray name; // OEM, at most 255 bytes
};

struct FileUseRecord {
    std::uint16_t connNumber = 0xFFFF;
    std::uint8_t access = 0xFF;
    std::uint8_t lockType = 0xFF;
    std::uint8_t lockFlag = 0xFF;
};

// Logical locks: the task number, the flags and the lock's name.
struct LogicalLockRecord {
    std::uint16_t number = 0;
    std::uint8_t flags = 0;
    QString name;
};
// Semaphores: open count, value, task and name.
struct SemaphoreRecord {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint16_t third = 0;
    QString name;
};
// Physical locks of a file: task, flags, first byte and the byte after
// the range.
struct PhysicalLockRecord {
    std::uint16_t number = 0;
    std::uint8_t flags = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

} // namespace nwwire
