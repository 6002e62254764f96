#pragma once
// One read and one write per record, the only code that puts a record on
// the wire or takes it off, so that the client library and the simulator
// cannot disagree on a layout.
//
// The fixed records travel as `bytes` holding exactly the record; a count
// of any other size throws WireError. The entries of the open-file and lock
// scans travel field by field, in the order of their structs.
#include "platform/nwwire/Records.h"
#include "platform/nwwire/Wire.h"

namespace nwwire {

void writeRecord(Writer& w, const EntryInfoRecord& r);
void readRecord(Reader& in, EntryInfoRecord& r);
void writeRecord(Writer& w, const DosInfoRecord& r);
void readRecord(Reader& in, DosInfoRecord& r);
void writeRecord(Writer& w, const VolumeInfoRecord& r);
void readRecord(Reader& in, VolumeInfoRecord& r);
void writeRecord(Writer& w, const ExtendedVolumeInfoRecord& r);
void readRecord(Reader& in, ExtendedVolumeInfoRecord& r);
void writeRecord(Writer& w, const MountedVolumeEntry& r);
void readRecord(Reader& in, MountedVolumeEntry& r);
void writeRecord(Writer& w, const NlmInfoRecord& r);
void readRecord(Reader& in, NlmInfoRecord& r);
void writeRecord(Writer& w, const ConnAddressRecord& r);
void readRecord(Reader& in, ConnAddressRecord& r);
void writeRecord(Writer& w, const VolumeRestrictionPart& r);
void readRecord(Reader& in, VolumeRestrictionPart& r);

// Space limits and trustees: field by field.
void writeRecord(Writer& w, const DirSpaceLimit& r);
void readRecord(Reader& in, DirSpaceLimit& r);
void writeRecord(Writer& w, const TrusteeEntry& r);
void readRecord(Reader& in, TrusteeEntry& r);

// Scan entries: field by field. An open file's name is cut to 255 bytes.
void writeRecord(Writer& w, const OpenFileRecord& r);
void readRecord(Reader& in, OpenFileRecord& r);
void writeRecord(Writer& w, const FileUseRecord& r);
void readRecord(Reader& in, FileUseRecord& r);
void writeRecord(Writer& w, const LogicalLockRecord& r);
void readRecord(Reader& in, LogicalLockRecord& r);
void writeRecord(Writer& w, const SemaphoreRecord& r);
void readRecord(Reader& in, SemaphoreRecord& r);
void writeRecord(Writer& w, const PhysicalLockRecord& r);
void readRecord(Reader& in, PhysicalLockRecord& r);

// A record read off the wire, for initialising a const or a return.
template <class Record>
Record readRecord(Reader& in)
{
    Record r{};
    readRecord(in, r);
    return r;
}

} // namespace nwwire
