#pragma once
// The erased-entry calls between the client library and the simulator:
// their role numbers and the 376-byte erased-entry record, laid out as the
// client library lays it out (little-endian, packed).
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/Wire.h"

#include <cstddef>
#include <cstdint>

namespace nwwire {

namespace erased {
// The scan of a folder's erased entries (iteration in and out, the volume
// number and directory base with the record), the purge of one and its
// recovery under a new name.
constexpr Role ScanErasedEntry = Role(0x07A2);
constexpr Role PurgeErasedEntry = Role(0x07A3);
constexpr Role RecoverErasedEntry = Role(0x07A4);
} // namespace erased

#pragma pack(push, 1)

// Date-times are packed DOS, the date in the high 16 bits.
struct DeletedInfoRecord {
    std::uint32_t sequence;
    std::uint32_t parent;
    std::uint32_t attributes;
    std::uint8_t uniqueId;
    std::uint8_t flags;
    std::uint8_t nameSpace;
    std::uint8_t nameLength;
    char name[256]; // OEM, nameLength bytes, not terminated
    std::uint32_t creationDateAndTime;
    std::uint32_t ownerId;
    std::uint32_t lastArchiveDateAndTime;
    std::uint32_t lastArchiverId;
    std::uint32_t updateDateAndTime;
    std::uint32_t updatorId;
    std::uint32_t fileSize;
    std::uint8_t reserved[44];
    std::uint16_t inheritedRightsMask;
    std::uint16_t lastAccessDate;
    std::uint32_t deletedTime;
    std::uint32_t deletedDateAndTime;
    std::uint32_t deletorId;
    std::uint8_t reserved3[16];
};

#pragma pack(pop)

static_assert(sizeof(DeletedInfoRecord) == 376);
static_assert(offsetof(DeletedInfoRecord, creationDateAndTime) == 272);
static_assert(offsetof(DeletedInfoRecord, fileSize) == 296);
static_assert(offsetof(DeletedInfoRecord, deletedDateAndTime) == 352);

// The record as `bytes` of exactly its size; any other count throws
// WireError.
void writeRecord(Writer& w, const DeletedInfoRecord& r);
void readRecord(Reader& in, DeletedInfoRecord& r);

} // namespace nwwire
