/*
 * Turns volume, directory, trustee and deleted-file calls into requests to the server. Arguments
 * are written in the order the role expects, and a callback decodes the reply, while calls that
 * only change something need no callback. List replies carry a count that is mostly checked
 * against a fixed batch limit, and scans also return a position that the caller passes into the
 * next call. Results are built in locals and assigned at the end where several reads are needed,
 * so a reply that breaks off midway does not leave half a result.
 */
#include "netware/client/VolumeEntries.h"

#include "netware/client/Request.h"
#include "platform/nwwire/RecordIO.h"

#include <QtEndian>

namespace nwclient {

using detail::request;

namespace {

constexpr ClientLibrary lib = ClientLibrary::CalWin32;

// Writes the three fields that open every path-based request: connection, directory handle, path.
// Callers append their own fields afterwards, so the order here is part of the wire layout of all
// those roles.
wire::Writer pathArgs(ConnHandle handle, std::uint8_t dirHandle, const QString& path)
{
    wire::Writer w;
    w.u32(handle).u8(dirHandle).name(path);
    return w;
}

} // namespace

NWCCODE GetVolumeName(ConnHandle handle, std::uint32_t volumeNumber, QString& name)
{
    wire::Writer w;
    w.u32(handle).u32(volumeNumber);
    return detail::request(lib, Role::VolumeNameByNumber, w, [&](wire::Reader& r) { name = r.name(); });
}

// The reverse of GetVolumeName: the number it gives is what the other volume calls take.
NWCCODE GetVolumeNumber(ConnHandle handle, const QString& name, std::uint32_t& volumeNumber)
{
    wire::Writer w;
    w.u32(handle).name(name);
    return detail::request(lib, Role::VolumeNumberByName, w, [&](wire::Reader& r) { volumeNumber = r.u32(); });
}

NWCCODE GetVolumeInfoWithNumber(ConnHandle handle, std::uint32_t volumeNumber, VolumeInfoRecord& info)
{
    wire::Writer w;
    w.u32(handle).u32(volumeNumber);
    return detail::request(lib, Role::VolumeInfo, w, [&](wire::Reader& r) { info = wire::readRecord<VolumeInfoRecord>(r); });
}

NWCCODE GetExtendedVolumeInfo(ConnHandle handle, std::uint32_t volumeNumber, ExtendedVolumeInfoRecord& info)
{
    wire::Writer w;
    w.u32(handle).u32(volumeNumber);
    return detail::request(lib, Role::ExtendedVolumeInfo, w,
                    [&](wire::Reader& r) { info = wire::readRecord<ExtendedVolumeInfoRecord>(r); });
}

// Copies at most maxCount name spaces. With maxCount 2 and a reply of 4, the first two are
// returned and the call still succeeds; with 0 the list comes back empty.
NWCCODE GetNSLoadedList(ConnHandle handle, std::uint32_t volumeNumber, int maxCount, QList<std::uint8_t>& nameSpaces)
{
    wire::Writer w;
    w.u32(handle).u32(volumeNumber);
    return detail::request(lib, Role::NameSpacesLoaded, w, [&](wire::Reader& r) {
        QList<std::uint8_t> list;
        std::uint16_t n = r.u16();
        for (std::uint16_t i = 0; i < n; ++i) {
            // Every byte is read, even past maxCount, so the reader ends up behind the whole list.
            std::uint8_t v = r.u8();
            if (list.size() < maxCount)
                list << v;
        }
        nameSpaces = list;
    });
}

// An iterator of 0 means both the start and the end, so a caller must test it after each call, not
// before the first one. Entries are replaced, not appended, and have to be collected between
// calls.
NWCCODE ScanMountedVolumeList(ConnHandle handle, std::uint8_t nameSpace, std::uint32_t& iterator,
                              QList<MountedVolumeEntry>& entries)
{
    wire::Writer w;
    w.u32(handle).u8(nameSpace).u32(iterator);
    return detail::request(lib, Role::ScanMountedVolumes, w, [&](wire::Reader& r) {
        std::uint32_t next = r.u32();
        std::uint16_t n = r.u16();
        // Throwing inside the callback is how a broken reply is reported; request turns it into a
        // completion code, since the entries themselves do not throw.
        if (n > 6)
            throw wire::WireError("too many volumes in one batch");
        QList<MountedVolumeEntry> list;
        for (std::uint16_t i = 0; i < n; ++i) {
            MountedVolumeEntry e = wire::readRecord<MountedVolumeEntry>(r);
            // Forces a terminator into the last byte, so that reading the name as a C string stops
            // inside the array even when the record filled it completely.
            e.name[sizeof e.name - 1] = 0;
            list << e;
        }
        // The list and the next position change together, after all records are read. A failed
        // call therefore keeps the old iterator and can be repeated.
        entries = list;
        iterator = next;
    });
}

// The number returned is the one for the mounted volume, so no separate GetVolumeNumber call is
// needed.
NWCCODE ServerMountVolume(ConnHandle handle, const QString& name, std::uint32_t& volumeNumber)
{
    wire::Writer w;
    w.u32(handle).name(name);
    return detail::request(lib, Role::MountVolume, w, [&](wire::Reader& r) { volumeNumber = r.u32(); });
}

NWCCODE ServerDismountVolume(ConnHandle handle, const QString& name)
{
    wire::Writer w;
    w.u32(handle).name(name);
    return detail::request(lib, Role::DismountVolume, w);
}

NWCCODE GetObjectVolumeRestriction(ConnHandle handle, std::uint32_t volumeNumber, std::uint32_t objectId,
                                   std::uint32_t& limit, std::uint32_t& inUse)
{
    wire::Writer w;
    w.u32(handle).u32(volumeNumber).u32(objectId);
    return detail::request(lib, Role::UserVolumeRestriction, w, [&](wire::Reader& r) {
        // The limit comes first on the wire but is held back until the second read has worked, so
        // both results are written or neither is.
        std::uint32_t l = r.u32();
        inUse = r.u32();
        limit = l;
    });
}

// The limit is sent as given, in the same 4 KB blocks the query returns: 256 stands for 1 MB.
NWCCODE SetObjectVolumeRestriction(ConnHandle handle, std::uint32_t volumeNumber, std::uint32_t objectId,
                                   std::uint32_t limit)
{
    wire::Writer w;
    w.u32(handle).u32(volumeNumber).u32(objectId).u32(limit);
    return detail::request(lib, Role::SetUserVolumeRestriction, w);
}

// The position is not advanced here, unlike in the other scans. After a part from sequence 0 with
// count 16 the caller passes 16; if that part has count 5, the next call passes 21 and gets count
// 0.
NWCCODE ScanVolumeRestrictions(ConnHandle handle, std::uint32_t volumeNumber, std::uint32_t sequence,
                               VolumeRestrictionPart& part)
{
    wire::Writer w;
    w.u32(handle).u32(volumeNumber).u32(sequence);
    return detail::request(lib, Role::ScanVolumeRestrictions, w, [&](wire::Reader& r) {
        VolumeRestrictionPart read = wire::readRecord<VolumeRestrictionPart>(r);
        // Callers use count to walk the entries of the part, so a count above 16 must not reach
        // them.
        if (read.count > 16)
            throw wire::WireError("too many restrictions in one part");
        part = read;
    });
}

// Reverses the four bytes whatever the host's byte order: 0x12345678 becomes 0x78563412. Applying
// it twice gives the scanned id back, so it must be used exactly once before an id goes to a call
// such as SetObjectVolumeRestriction.
std::uint32_t RestrictionObjectId(std::uint32_t scannedId)
{
    return qbswap(scannedId);
}

// The caller owns the handle it gets and gives it back with DeallocDirHandle; handles left open
// count against the limit per link. The base handle only helps to resolve path and is not replaced
// by the new one.
NWCCODE AllocNSDirHandle(ConnHandle handle, std::uint8_t baseDirHandle, const QString& path,
                         std::uint8_t pathNameSpace, std::uint8_t handleNameSpace, std::uint8_t& dirHandle)
{
    wire::Writer w = pathArgs(handle, baseDirHandle, path);
    w.u8(pathNameSpace).u8(handleNameSpace);
    return detail::request(lib, Role::AllocDirHandle, w, [&](wire::Reader& r) { dirHandle = r.u8(); });
}

NWCCODE AllocTempDirHandle(ConnHandle handle, std::uint8_t baseDirHandle, const QString& path, std::uint8_t& dirHandle)
{
    return AllocNSDirHandle(handle, baseDirHandle, path, ns::Dos, ns::Dos, dirHandle);
}

NWCCODE DeallocDirHandle(ConnHandle handle, std::uint8_t dirHandle)
{
    wire::Writer w;
    w.u32(handle).u8(dirHandle);
    return detail::request(lib, Role::DeallocDirHandle, w);
}

NWCCODE GetNSEntryInfo(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t srcNameSpace,
                       std::uint8_t dstNameSpace, std::uint16_t searchAttrs, std::uint32_t returnMask,
                       EntryInfoRecord& info)
{
    wire::Writer w = pathArgs(handle, dirHandle, path);
    w.u8(srcNameSpace).u8(dstNameSpace).u16(searchAttrs).u32(returnMask);
    return detail::request(lib, Role::EntryInfo, w, [&](wire::Reader& r) { info = wire::readRecord<EntryInfoRecord>(r); });
}

// The search position travels both ways: the caller passes back the sequence it got, with the same
// handle and pattern, to reach the next match.
NWCCODE ScanNSEntryInfo(ConnHandle handle, std::uint8_t dirHandle, std::uint8_t nameSpace, std::uint16_t searchAttrs,
                        std::uint32_t& sequence, const QString& pattern, std::uint32_t returnMask,
                        EntryInfoRecord& info)
{
    wire::Writer w;
    w.u32(handle).u8(dirHandle).u8(nameSpace).u16(searchAttrs).u32(sequence).name(pattern).u32(returnMask);
    return detail::request(lib, Role::ScanEntries, w, [&](wire::Reader& r) {
        // The new position precedes the record on the wire, so it must be read first, but it is
        // stored only once the record has been decoded. A failure leaves the scan where it was.
        std::uint32_t next = r.u32();
        info = wire::readRecord<EntryInfoRecord>(r);
        sequence = next;
    });
}

NWCCODE SetNSEntryDOSInfo(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t nameSpace,
                          std::uint16_t searchAttrs, std::uint32_t modifyMask, const DosInfoRecord& info)
{
    wire::Writer w = pathArgs(handle, dirHandle, path);
    w.u8(nameSpace).u16(searchAttrs).u32(modifyMask);
    // The whole record is sent whatever modifyMask says, after the mask; fields outside the mask
    // still travel, so info should be fully initialized.
    wire::writeRecord(w, info);
    return detail::request(lib, Role::ModifyDosInfo, w);
}

NWCCODE GetNSPath(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t srcNameSpace,
                  std::uint8_t dstNameSpace, QString& result)
{
    wire::Writer w = pathArgs(handle, dirHandle, path);
    w.u8(srcNameSpace).u8(dstNameSpace);
    return detail::request(lib, Role::ConvertPath, w, [&](wire::Reader& r) { result = r.name(); });
}

// Old and new names each have their own directory handle, which allows a move between folders,
// while the one name space covers both.
NWCCODE RenameFile(ConnHandle handle, std::uint8_t oldDirHandle, const QString& oldName, std::uint16_t searchAttrs,
                   std::uint8_t newDirHandle, const QString& newName, std::uint8_t nameSpace)
{
    wire::Writer w = pathArgs(handle, oldDirHandle, oldName);
    w.u16(searchAttrs).u8(newDirHandle).name(newName).u8(nameSpace);
    return detail::request(lib, Role::RenameFile, w);
}

// There is no second directory handle, because the new name stays under the same parent.
NWCCODE RenameDirectory(ConnHandle handle, std::uint8_t dirHandle, const QString& oldPath, const QString& newName,
                        std::uint8_t nameSpace)
{
    wire::Writer w = pathArgs(handle, dirHandle, oldPath);
    w.name(newName).u8(nameSpace);
    return detail::request(lib, Role::RenameDirectory, w);
}

NWCCODE GetEffectiveRights(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint16_t& rights)
{
    return detail::request(lib, Role::EffectiveRights, pathArgs(handle, dirHandle, path),
                    [&](wire::Reader& r) { rights = r.u16(); });
}

// Works in batches like ScanMountedVolumeList, but an empty list is reported as an error code,
// which a caller may have to treat as a normal end.
NWCCODE ScanForTrustees(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint32_t& iterator,
                        QList<TrusteeEntry>& entries)
{
    wire::Writer w = pathArgs(handle, dirHandle, path);
    w.u32(iterator);
    return detail::request(lib, Role::ScanTrustees, w, [&](wire::Reader& r) {
        std::uint32_t next = r.u32();
        std::uint16_t n = r.u16();
        if (n > 20)
            throw wire::WireError("too many trustees in one batch");
        QList<TrusteeEntry> list;
        for (std::uint16_t i = 0; i < n; ++i) {
            list << wire::readRecord<TrusteeEntry>(r);
        }
        entries = list;
        iterator = next;
    });
}

NWCCODE AddTrustee(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint32_t objectId,
                   std::uint16_t rights)
{
    wire::Writer w = pathArgs(handle, dirHandle, path);
    w.u32(objectId).u16(rights);
    return detail::request(lib, Role::AddTrustee, w);
}

NWCCODE DeleteTrustee(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint32_t objectId)
{
    wire::Writer w = pathArgs(handle, dirHandle, path);
    w.u32(objectId);
    return detail::request(lib, Role::DeleteTrustee, w);
}

// The whole list comes in one reply, with no position to continue from; more than 64 limits make
// the reply broken.
NWCCODE GetDirSpaceLimitList(ConnHandle handle, std::uint8_t dirHandle, QList<DirSpaceLimit>& limits)
{
    wire::Writer w;
    w.u32(handle).u8(dirHandle);
    return detail::request(lib, Role::DirSpaceLimits, w, [&](wire::Reader& r) {
        std::uint16_t n = r.u16();
        if (n > 64)
            throw wire::WireError("too many limits");
        QList<DirSpaceLimit> list;
        for (std::uint16_t i = 0; i < n; ++i) {
            list << wire::readRecord<DirSpaceLimit>(r);
        }
        limits = list;
    });
}

// The sequence has two uses: it continues the scan, and it names the entry just returned for
// PurgeDeletedEntry. Keep a copy for each entry that may be purged later, since the next scan call
// overwrites it.
NWCCODE ScanDeletedEntries(ConnHandle handle, std::uint8_t dirHandle, std::uint32_t& sequence, DeletedEntry& entry)
{
    wire::Writer w;
    w.u32(handle).u8(dirHandle).u32(sequence);
    return detail::request(lib, Role::ScanDeletedEntries, w, [&](wire::Reader& r) {
        std::uint32_t next = r.u32();
        // Filled field by field in wire order, because its strings have variable length and cannot
        // be read as a fixed record. Reordering these lines would shift every later field.
        DeletedEntry e;
        e.name = r.name();
        e.dosName = r.name();
        e.deleted = r.u32();
        e.deletorId = r.u32();
        e.ownerId = r.u32();
        e.size = r.u32();
        entry = e;
        sequence = next;
    });
}

// Takes the sequence as a plain value and does not advance it, so the caller's scan position is
// unaffected.
NWCCODE PurgeDeletedEntry(ConnHandle handle, std::uint8_t dirHandle, std::uint32_t sequence)
{
    wire::Writer w;
    w.u32(handle).u8(dirHandle).u32(sequence);
    return detail::request(lib, Role::PurgeDeletedEntry, w);
}

NWCCODE SimSetDeletedFacts(const QString& server, const QString& volume, const QString& path, std::uint32_t deleted,
                           std::uint32_t ownerId, std::uint32_t& count)
{
    wire::Writer w;
    w.name(server).name(volume).name(path).u32(deleted).u32(ownerId);
    return detail::request(lib, Role::SimSetDeletedFacts, w, [&](wire::Reader& r) { count = r.u32(); });
}

} // namespace nwclient
