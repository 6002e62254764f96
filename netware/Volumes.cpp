/*
 * Reads volume facts from a server, mounts and dismounts volumes, reports and sets users' space
 * limits, and converts entry paths between DOS and long names. The functions that take a ConnRef
 * open a handle for the call and mostly pass it to their ConnHandle counterpart. Volume sizes are
 * brought to KB in GetVolumeInfoByNumber, and ListUserDiskLimits depends on that unit. Name
 * conversions go through directory handles or whole-path requests, and mostly fall back to a
 * usable form of the input when the server gives no answer.
 */
#include "netware/Volumes.h"

#include "netware/ConnHandleScope.h"
#include "netware/DiskSizes.h"
#include "netware/LookupMemo.h"
#include "netware/NWErrors.h"
#include "netware/NameCache.h"
#include "platform/CodePages.h"
#include "netware/client/VolumeEntries.h"

#include <algorithm>
#include <cmath>

using namespace nwclient;

const std::array<const char*, 6> NameSpaceNames = {"DOS", "MAC", "NFS", "FTAM", "LONG", "NAFS"};

namespace {

constexpr std::uint16_t AnyEntry = search::Dirs | search::FilesToo;

bool isNssAdmin(const QString& name)
{
    return name.compare(QLatin1String("NSS_ADMIN"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("_ADMIN"), Qt::CaseInsensitive) == 0;
}

QString recordName(const EntryInfoRecord& r)
{
    // The length is capped at the size of the field, so a larger value in the record cannot make
    // the read run past it.
    return platform::codepages::fromOem(QByteArrayView(r.name, std::min<int>(r.nameLength, sizeof r.name)));
}

// The folder part with its trailing delimiter ("SYS:DIR\" of
// "SYS:DIR\FILE", "SYS:" of "SYS:FILE") and the name after it.
void splitEntryPath(const QString& path, QString& dir, QString& name)
{
    // Without a delimiter both searches give -1, so cut + 1 is 0: dir becomes empty and name takes
    // the whole path.
    qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
    dir = path.left(cut + 1);
    name = path.mid(cut + 1);
}

// The path is read as a long name, while handleNameSpace is the name space the new handle works
// in. Code 0x89BF leads to a second try with the request that takes no name space; any other
// failure, or a failure of that try, goes to CheckNWError. An empty path gives handle 0 without
// asking the server.
std::uint8_t allocHandle(ConnHandle handle, const QString& path, std::uint8_t handleNameSpace)
{
    if (path.isEmpty())
        return 0;
    std::uint8_t dirHandle = 0;
    std::int32_t code = AllocNSDirHandle(handle, 0, path, ns::Long, handleNameSpace, dirHandle);
    if (code == 0x89BF)
        code = AllocTempDirHandle(handle, 0, path, dirHandle);
    CheckNWError(QStringLiteral("Error creating directory handle"), code);
    return dirHandle;
}

} // namespace

// Asks for the extended record first and falls back to the basic one, marking in info which of
// them answered. info is reset at the start, so after false it holds no values of an earlier
// volume.
bool GetVolumeInfoByNumber(ConnHandle handle, std::uint32_t volumeNumber, TVolInfo& info)
{
    info = TVolInfo{};
    ExtendedVolumeInfoRecord x;
    if (GetExtendedVolumeInfo(handle, volumeNumber, x) == 0) {
        info.ExtendedInfo = true;
        double sectorKB = x.sectorSize / 1024.0;
        // Whole KB per cluster, the unit for the sizes below: 512-byte sectors, 8 to a cluster,
        // give 512 * 8 / 1024 = 4. Sector counts use sectorKB instead, here 0.5, which has to stay
        // a fraction.
        std::int64_t clusterKB = std::int64_t(x.sectorSize) * x.sectorsPerCluster / 1024;
        info.StatusFlags = x.statusFlags;
        info.Total = clusterKB * x.sizeInClusters;
        info.Free = clusterKB * (std::int64_t(x.freeClusters) + x.subAllocFreeableClusters);
        info.Salvageable = std::llround(x.freeableLimboSectors * sectorKB);
        info.Compressed = std::llround(x.compressedSectors * sectorKB);
        info.BlockSize = clusterKB;
        info.TotalDirEntries = x.totalDirEntries;
        info.AvailableDirEntries = x.unusedDirEntries;
        // Clusters, sectors and 128-byte extants are added up in KB as doubles and rounded once:
        // 16 extants add 2 KB.
        info.Reserved = std::llround(
            double(clusterKB) * (double(x.clustersUsedByFat) + x.clustersUsedByDirs + x.clustersUsedByExtDirs) +
            (double(x.nonFreeableLimboSectors) + x.unusableSubAllocSectors) * sectorKB +
            x.totalExtDirExtants * 128.0 / 1024.0);
        // The remainder of the capacity, so it has to follow the four values it is worked out
        // from.
        info.Uncompressed = info.Total - info.Free - info.Reserved - info.Compressed;
        info.PreCompressed = std::llround(x.preCompressedSectors * sectorKB);
        info.TotalFiles = x.dataStreams;
        info.ErasedFiles = x.limboDataStreams + x.compressedLimboDataStreams;
        info.CompressedFiles = x.compressedDataStreams;
        info.NotCompressibleFiles = x.uncompressibleDataStreams;
        info.MigratedFiles = x.migratedFiles;
        info.ObjectName = NameCache().GetObjectName(handle, x.directoryObjectId, true);
    } else {
        VolumeInfoRecord b{};
        // An answer with an empty name counts as no volume at this number, which lets callers
        // simply try numbers in turn.
        if (GetVolumeInfoWithNumber(handle, volumeNumber, b) != 0 || b.nameLength == 0)
            return false;
        // Sectors count as half a KB here, so 8 sectors per block make blocks of 4 KB.
        double blockKB = b.sectorsPerBlock / 2.0;
        info.Total = std::llround(blockKB * b.totalBlocks);
        info.Free = std::llround(blockKB * b.freeBlocks);
        info.Salvageable = std::llround(blockKB * b.purgeableBlocks);
        info.Reserved = std::llround(blockKB * b.notYetPurgeableBlocks);
        info.TotalDirEntries = b.totalDirEntries;
        info.AvailableDirEntries = b.availableDirEntries;
        info.BlockSize = std::llround(blockKB);
        // What remains once the free, salvageable and reserved space is
        // taken off the capacity.
        info.Uncompressed = info.Total - info.Free - info.Salvageable - info.Reserved;
        info.BasicInfo = true;
    }
    info.VolumeNumber = volumeNumber;
    QList<std::uint8_t> spaces;
    // Bit n stands for name space n: a list of 0 and 4 gives 0x11. Numbers above 5 are dropped,
    // and if the list cannot be read the mask stays 0 while the volume still counts as found.
    if (GetNSLoadedList(handle, volumeNumber, 6, spaces) == 0)
        for (std::uint8_t n : spaces)
            if (n <= 5)
                info.NameSpaces |= std::uint8_t(1u << n);
    return true;
}

bool GetVolumeInfo(ConnHandle handle, const QString& volumeName, TVolInfo& info)
{
    std::uint32_t number = 0;
    QString name = volumeName.endsWith(u':') ? volumeName.chopped(1) : volumeName;
    if (GetVolumeNumber(handle, name, number) != 0)
        return false;
    return GetVolumeInfoByNumber(handle, number, info);
}

bool GetVolumeInfoByRef(ConnRef ref, const QString& volumeName, TVolInfo& info)
{
    ConnHandleScope conn(ref);
    return conn.isOpen() && GetVolumeInfo(conn.handle(), volumeName, info);
}

// Appends to list without clearing it, and skips names it already holds. An error in a later batch
// ends the scan but keeps the volumes found so far.
void ScanMountedVolumes(ConnHandle handle, std::uint8_t nameSpace, TVolumeList& list)
{
    std::uint32_t iterator = 0;
    for (int batch = 0; batch < 64; ++batch) { // at most 64 volumes: a broken iterator cannot loop
        QList<MountedVolumeEntry> entries;
        if (ScanMountedVolumeList(handle, nameSpace, iterator, entries) != 0)
            return;
        for (const MountedVolumeEntry& e : entries) {
            QString name = platform::codepages::fromOem(QByteArrayView(e.name, qstrnlen(e.name, sizeof e.name)));
            bool known = std::any_of(list.begin(), list.end(), [&](const TVolumeItem& i) { return i.Name == name; });
            if (name.isEmpty() || known || (isNssAdmin(name) && !nwswitches::showNSSAdminVolume))
                continue;
            list << TVolumeItem{name, int(e.volumeNumber)};
        }
        // The server moves the iterator on with each batch; 0 after a batch means there is nothing
        // more to fetch.
        if (iterator == 0)
            return;
    }
}

// With the NSS admin volumes hidden, the scan by batches is enough if it finds anything. Otherwise
// the volume numbers 0 to 63 are tried one by one, at up to two requests each.
void FillVolumeList(ConnHandle handle, TVolumeList& list)
{
    if (!nwswitches::showNSSAdminVolume) {
        ScanMountedVolumes(handle, ns::Dos, list);
        if (!list.isEmpty())
            return;
    }
    for (std::uint32_t n = 0; n < 64; ++n) {
        QString name;
        if (GetVolumeName(handle, n, name) != 0 || name.isEmpty())
            continue;
        std::uint16_t rights = 0;
        // Only the completion code matters: a volume whose rights cannot be read is left out, but
        // the rights themselves are not looked at.
        if (GetEffectiveRights(handle, 0, name + u':', rights) != 0)
            continue;
        if (!nwswitches::showNSSAdminVolume && isNssAdmin(name))
            continue;
        list << TVolumeItem{name, int(n)};
    }
}

TVolumeList GetVolumeListOfConn(ConnHandle handle)
{
    TVolumeList list;
    FillVolumeList(handle, list);
    return list;
}

std::optional<TVolumeList> GetVolumeList(ConnRef ref)
{
    // No value means the reference did not open; an empty list means the server was asked but no
    // volume was found.
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return std::nullopt;
    return GetVolumeListOfConn(conn.handle());
}

void MountVolume(ConnRef ref, const QString& volume)
{
    ConnHandleScope conn(ref);
    std::uint32_t number = 0;
    // A reference that does not open is reported like a server error, with INVALID_CONNECTION as
    // the code, so callers have one kind of failure to handle.
    CheckNWError(QStringLiteral("Error mounting volume"),
                 conn.isOpen() ? nwclient::ServerMountVolume(conn.handle(), volume, number) : codes::INVALID_CONNECTION);
}

void DismountVolume(ConnRef ref, const QString& volume)
{
    ConnHandleScope conn(ref);
    CheckNWError(QStringLiteral("Error dismounting volume"),
                 conn.isOpen() ? nwclient::ServerDismountVolume(conn.handle(), volume) : codes::INVALID_CONNECTION);
}

// Builds one line per volume in the form name|limit|in use|room left, with blank columns where
// there is no figure. Numbers without a readable volume are passed over.
void ListUserDiskLimits(ConnHandle handle, std::uint32_t objectId, QStringList& list, bool showBytes)
{
    list.clear();
    // Restrictions are counted in blocks of 4096 bytes; the 64-bit product keeps large limits from
    // overflowing.
    auto size = [&](std::int64_t blocks) {
        std::int64_t bytes = blocks * 4096;
        return showBytes ? QString::number(bytes) : FormatDiskSize64(dsuAuto, bytes);
    };
    for (std::uint32_t n = 0; n < 64; ++n) {
        TVolInfo info;
        QString name;
        if (!GetVolumeInfoByNumber(handle, n, info) || GetVolumeName(handle, n, name) != 0)
            continue;
        QString line = name;
        std::uint32_t limit = 0, inUse = 0;
        if (GetObjectVolumeRestriction(handle, n, objectId, limit, inUse) != 0) {
            list << line + QStringLiteral(" | | |");
            continue;
        }
        // A limit of 0, or of 0x8000000 and above, is shown as a blank column.
        line += limit > 0 && limit < 0x8000000 ? u'|' + size(limit) : QStringLiteral("| ");
        line += u'|' + size(inUse);
        if (inUse < limit) {
            // The volume's sizes are in KB, so dividing by 4 gives the same 4096-byte blocks as
            // limit and inUse: 4000 KB are 1000 blocks.
            std::int64_t room = (info.Free + info.Salvageable) / 4;
            if (limit <= 0x7FFFFFF)
                room = std::min<std::int64_t>(room, limit);
            line += u'|' + size(room - inUse);
        } else {
            line += QStringLiteral(" |");
        }
        list << line;
    }
}

std::int32_t SetUserVolumeRestriction(ConnHandle handle, std::uint32_t objectId, std::uint32_t volumeNumber,
                                      std::int32_t limit)
{
    std::uint32_t value = static_cast<std::uint32_t>(limit);
    // The value sent for -1 depends on the server's version: 4 in version[0] gives 0x80000000, 3
    // gives 0x40000000. Other limits are passed on as they are.
    if (limit == -1) {
        std::uint32_t version[3] = {};
        GetConnInfo(handle, conninfo::ServerVersion, sizeof version, version);
        value = version[0] > 3 ? 0x80000000u : 0x40000000u;
    }
    return SetObjectVolumeRestriction(handle, volumeNumber, objectId, value);
}

std::uint8_t AllocDirHandle(ConnHandle handle, const QString& path)
{
    return allocHandle(handle, path, ns::Dos);
}

std::uint8_t AllocDirHandleEx(ConnHandle handle, const QString& path)
{
    return allocHandle(handle, path, ns::Long);
}

QString ExtractVolumeName(const QString& path)
{
    // The colon stays in the result, so "SYS:A\B" gives "SYS:", which can go in front of a name as
    // it is.
    qsizetype colon = path.indexOf(u':');
    return colon < 0 ? QString() : path.left(colon + 1);
}

bool IsNameSpaceLoaded(ConnHandle handle, const QString& volume, int nameSpace)
{
    QString name = volume.endsWith(u':') ? volume.chopped(1) : volume;
    std::uint32_t number = 0;
    QList<std::uint8_t> spaces;
    if (name.isEmpty())
        return false;
    // The lambda holds the server requests. It returns no value when one of them fails, which
    // keeps "could not ask" apart from "not loaded".
    return TLookupMemo::NameSpaceLoaded(handle, name, nameSpace, [&]() -> std::optional<bool> {
        if (GetVolumeNumber(handle, name, number) != 0 || GetNSLoadedList(handle, number, 6, spaces) != 0)
            return std::nullopt;
        return spaces.contains(std::uint8_t(nameSpace));
    });
}

bool IsNameSpaceLoadedByRef(ConnRef ref, const QString& volume, int nameSpace)
{
    ConnHandleScope conn(ref);
    return conn.isOpen() && IsNameSpaceLoaded(conn.handle(), volume, nameSpace);
}

int GetPathNameSpace(ConnHandle handle, const QString& path)
{
    // A path without a volume yields an empty name, for which IsNameSpaceLoaded returns false, so
    // the result is then ns::Dos.
    return IsNameSpaceLoaded(handle, ExtractVolumeName(path), ns::Long) ? ns::Long : ns::Dos;
}

QString GetEntryDosName(ConnHandle handle, const QString& dir, const QString& name, bool isDir)
{
    // The upper-case name is the answer when the server has no entry to report. A failure to get
    // the directory handle is not covered by it and goes through CheckNWError.
    QString dosName = name.toUpper();
    std::uint8_t dirHandle = AllocDirHandleEx(handle, dir);
    DirHandleScope hold(handle, dirHandle);
    EntryInfoRecord r;
    if (GetNSEntryInfo(handle, dirHandle, name, ns::Long, ns::Dos, isDir ? search::Dirs : search::Files, 1, r) == 0)
        dosName = recordName(r);
    return dosName;
}

QString GetEntryDosNameByRef(ConnRef ref, const QString& dir, const QString& name)
{
    ConnHandleScope conn(ref);
    return conn.isOpen() ? GetEntryDosName(conn.handle(), dir, name, false) : name.toUpper();
}

// Works in two ways: with a name it returns that entry's DOS name alone, without the folder; with
// an empty name it converts the whole path in dir.
QString GetDosName(ConnHandle handle, const QString& dir, const QString& name)
{
    if (!name.isEmpty()) {
        // A file's name, or a folder's when no file has it.
        QString dosName = name.toUpper();
        std::uint8_t dirHandle = AllocDirHandleEx(handle, dir);
        DirHandleScope hold(handle, dirHandle);
        EntryInfoRecord r;
        if (GetNSEntryInfo(handle, dirHandle, name, ns::Long, ns::Dos, AnyEntry, 1, r) == 0)
            dosName = recordName(r);
        return dosName;
    }
    QString d = dir.endsWith(u'\\') ? dir.chopped(1) : dir;
    // A volume root has no folder names to convert, so no request is made.
    if (d.endsWith(u':'))
        return d;
    QString dos;
    // On failure the folder comes back in its long form, but without the trailing '\', just as on
    // success, so callers can add their own.
    return GetNSPath(handle, 0, d, ns::Long, ns::Dos, dos) == 0 ? dos : d;
}

QString GetDosNameByRef(ConnRef ref, const QString& dir, const QString& name)
{
    ConnHandleScope conn(ref);
    // Gives an empty text when the reference does not open, unlike GetEntryDosNameByRef, which
    // gives the name in upper case.
    return conn.isOpen() ? GetDosName(conn.handle(), dir, name) : QString();
}

// Converts folder and entry separately and joins them again. An exception from either step, such
// as a failed directory handle, gives back the path unchanged.
QString GetDosPath(ConnHandle handle, const QString& path)
{
    QString dir, name;
    splitEntryPath(path, dir, name);
    try {
        if (dir.endsWith(u':'))
            return dir + GetDosName(handle, dir, name);
        // The '\' is put back because GetDosName removes the one at the end of dir.
        return GetDosName(handle, dir, QString()) + u'\\' + GetDosName(handle, dir, name);
    } catch (const std::exception&) {
        return path;
    }
}

QString DosPathToLongPath(ConnHandle handle, const QString& path)
{
    QString dir, name;
    splitEntryPath(path, dir, name);
    EntryInfoRecord r;
    // The record brings only the last name of the path in long form, so the folder part needs the
    // GetNSPath request below. If either request fails the path is returned as it came, never half
    // converted.
    if (GetNSEntryInfo(handle, 0, path, ns::Dos, ns::Long, AnyEntry, 1, r) != 0)
        return path;
    if (dir.endsWith(u':'))
        return dir + recordName(r);
    QString longDir;
    // The trailing '\' is cut off for the request and added again in the result.
    if (GetNSPath(handle, 0, dir.chopped(1), ns::Dos, ns::Long, longDir) != 0)
        return path;
    return longDir + u'\\' + recordName(r);
}
