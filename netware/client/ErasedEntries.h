#pragma once
// The client-library entries for erased (salvageable) files of a folder
// behind a directory handle: the scan one entry a call, the purge of one
// entry and its recovery under a name. Like every entry (NWClient.h) they
// return the completion code and never throw.
#include "netware/client/NWClient.h"
#include "platform/nwwire/ErasedRecord.h"

#include <QString>
#include <cstdint>

namespace nwclient {

using nwwire::DeletedInfoRecord;

// The next erased entry: iteration starts at 0xFFFFFFFF and comes back
// naming the entry; volumeNumber and directoryBase come with it. 0x89FF
// after the last one (also for a folder without the file scan right).
NWCCODE ScanSalvageableFile(ConnHandle handle, std::uint8_t dirHandle, std::uint32_t& iteration,
                            std::uint32_t& volumeNumber, std::uint32_t& directoryBase, DeletedInfoRecord& record);
// Removes the entry a scan of the same folder gave for good; name is the
// record's name (empty: not checked). 0x899C when no such entry is there.
NWCCODE PurgeSalvageableFile(ConnHandle handle, std::uint8_t dirHandle, std::uint32_t iteration,
                             std::uint32_t volumeNumber, std::uint32_t directoryBase, const QString& name);
// Brings the entry back into its folder as newName, with the creator,
// dates and attributes it had; 0x8992 when newName is taken.
NWCCODE RecoverSalvageableFile(ConnHandle handle, std::uint8_t dirHandle, std::uint32_t iteration,
                               std::uint32_t volumeNumber, std::uint32_t directoryBase, const QString& name,
                               const QString& newName);

// The record's name (nameLength bytes) from the OEM code page.
QString DeletedRecordName(const DeletedInfoRecord& record);

} // namespace nwclient
