/*
 * Wraps three requests about deleted files, each packing its arguments in a fixed order and going
 * through detail::request, which supplies the completion code. A scan hands back iteration,
 * volumeNumber and directoryBase beside the record; purge and recovery send the same three values
 * with a name to point at that entry. A caller therefore scans first and passes those values on
 * unchanged.
 */
#include "netware/client/ErasedEntries.h"

#include "platform/CodePages.h"
#include "netware/client/Request.h"
#include "platform/nwwire/ErasedRecord.h"

namespace nwclient {

namespace {

constexpr ClientLibrary lib = ClientLibrary::CalWin32;

wire::Writer entryArgs(ConnHandle handle, std::uint8_t dirHandle, std::uint32_t iteration, std::uint32_t volumeNumber,
                       std::uint32_t directoryBase, const QString& name)
{
    wire::Writer w;
    // Purge sends exactly these fields and recovery appends the new name behind them, so a change
    // of order here alters both requests.
    w.u32(handle).u8(dirHandle).u32(iteration).u32(volumeNumber).u32(directoryBase).name(name);
    return w;
}

} // namespace

NWCCODE ScanSalvageableFile(ConnHandle handle, std::uint8_t dirHandle, std::uint32_t& iteration,
                            std::uint32_t& volumeNumber, std::uint32_t& directoryBase, DeletedInfoRecord& record)
{
    wire::Writer w;
    w.u32(handle).u8(dirHandle).u32(iteration);
    return detail::request(lib, nwwire::erased::ScanErasedEntry, w, [&](wire::Reader& r) {
        const std::uint32_t next = r.u32();
        const std::uint32_t volume = r.u32();
        const std::uint32_t base = r.u32();
        // The record is read into a local too, because a reply that runs short throws partway; the
        // caller's cursor and record then keep their earlier values.
        DeletedInfoRecord read;
        nwwire::readRecord(r, read);
        record = read;
        iteration = next;
        volumeNumber = volume;
        directoryBase = base;
    });
}

NWCCODE PurgeSalvageableFile(ConnHandle handle, std::uint8_t dirHandle, std::uint32_t iteration,
                             std::uint32_t volumeNumber, std::uint32_t directoryBase, const QString& name)
{
    return detail::request(lib, nwwire::erased::PurgeErasedEntry,
                           entryArgs(handle, dirHandle, iteration, volumeNumber, directoryBase, name));
}

NWCCODE RecoverSalvageableFile(ConnHandle handle, std::uint8_t dirHandle, std::uint32_t iteration,
                               std::uint32_t volumeNumber, std::uint32_t directoryBase, const QString& name,
                               const QString& newName)
{
    wire::Writer w = entryArgs(handle, dirHandle, iteration, volumeNumber, directoryBase, name);
    w.name(newName);
    return detail::request(lib, nwwire::erased::RecoverErasedEntry, w);
}

QString DeletedRecordName(const DeletedInfoRecord& record)
{
    // The name is taken by length, not up to a NUL, and the cap keeps an oversized nameLength from
    // reading past the array.
    const int length = std::min<int>(record.nameLength, int(sizeof record.name));
    return platform::codepages::fromOem(QByteArray(record.name, length));
}

} // namespace nwclient
