/*
 * Writes and reads the wire's records in two ways. Packed structs travel as one counted block of
 * raw memory through writeFixed and readFixed, so their layout is the format and the reader checks
 * only the size. The other records go field by field, with no overall count and no field tags, so
 * a writer and its reader must keep the same order and widths; a change to one side alone shifts
 * what follows.
 */
#include "platform/nwwire/RecordIO.h"

#include <cstring>
#include <type_traits>

namespace nwwire {

namespace {

// The packed records are plain bytes in wire order (little-endian hosts
// only, as the structs' offsets are checked).
template <class Record>
void writeFixed(Writer& w, const Record& r)
{
    // A member such as QByteArray holds a pointer, whose raw bytes mean nothing to the other end;
    // this stops the build if a record gains one.
    static_assert(std::is_trivially_copyable_v<Record>);
    w.bytes(QByteArray(reinterpret_cast<const char*>(&r), sizeof r));
}

template <class Record>
void readFixed(Reader& in, Record& r)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    QByteArray data = in.bytes();
    // Tested before the copy, so a short block is not read past its end and r keeps its old value
    // on a throw.
    if (data.size() != qsizetype(sizeof r))
        throw WireError("record of the wrong size");
    std::memcpy(&r, data.constData(), sizeof r);
}

} // namespace

// The templates stay private to this file; the record type picks the overload.
void writeRecord(Writer& w, const EntryInfoRecord& r) { writeFixed(w, r); }
void readRecord(Reader& in, EntryInfoRecord& r) { readFixed(in, r); }
void writeRecord(Writer& w, const DosInfoRecord& r) { writeFixed(w, r); }
void readRecord(Reader& in, DosInfoRecord& r) { readFixed(in, r); }
void writeRecord(Writer& w, const VolumeInfoRecord& r) { writeFixed(w, r); }
void readRecord(Reader& in, VolumeInfoRecord& r) { readFixed(in, r); }
void writeRecord(Writer& w, const ExtendedVolumeInfoRecord& r) { writeFixed(w, r); }
void readRecord(Reader& in, ExtendedVolumeInfoRecord& r) { readFixed(in, r); }
void writeRecord(Writer& w, const MountedVolumeEntry& r) { writeFixed(w, r); }
void readRecord(Reader& in, MountedVolumeEntry& r) { readFixed(in, r); }
void writeRecord(Writer& w, const NlmInfoRecord& r) { writeFixed(w, r); }
void readRecord(Reader& in, NlmInfoRecord& r) { readFixed(in, r); }
void writeRecord(Writer& w, const ConnAddressRecord& r) { writeFixed(w, r); }
void readRecord(Reader& in, ConnAddressRecord& r) { readFixed(in, r); }
void writeRecord(Writer& w, const VolumeRestrictionPart& r) { writeFixed(w, r); }
void readRecord(Reader& in, VolumeRestrictionPart& r) { readFixed(in, r); }

void writeRecord(Writer& w, const DirSpaceLimit& r)
{
    w.u8(r.level).u32(r.maxSpace).u32(r.available);
}

void readRecord(Reader& in, DirSpaceLimit& r)
{
    r.level = in.u8();
    r.maxSpace = in.u32();
    r.available = in.u32();
}

void writeRecord(Writer& w, const TrusteeEntry& r)
{
    w.u32(r.objectId).u16(r.rights);
}

void readRecord(Reader& in, TrusteeEntry& r)
{
    r.objectId = in.u32();
    r.rights = in.u16();
}

void writeRecord(Writer& w, const OpenFileRecord& r)
{
    // A name of 300 bytes goes out as its first 255.
    w.u8(r.volume).u32(r.dirEntry).u8(r.access).u8(r.lockType).u8(r.lockFlag).bytes(r.name.left(255));
}

void readRecord(Reader& in, OpenFileRecord& r)
{
    r.volume = in.u8();
    r.dirEntry = in.u32();
    r.access = in.u8();
    r.lockType = in.u8();
    r.lockFlag = in.u8();
    // The whole block is taken from the stream before the cut, so a longer name does not disturb
    // the fields after it.
    r.name = in.bytes().left(255);
}

void writeRecord(Writer& w, const FileUseRecord& r)
{
    w.u16(r.connNumber).u8(r.access).u8(r.lockType).u8(r.lockFlag);
}

void readRecord(Reader& in, FileUseRecord& r)
{
    r.connNumber = in.u16();
    r.access = in.u8();
    r.lockType = in.u8();
    r.lockFlag = in.u8();
}

void writeRecord(Writer& w, const LogicalLockRecord& r)
{
    // The name goes through name(), not through bytes() as an open file's name does, so the reader
    // has to use name() too.
    w.u16(r.number).u8(r.flags).name(r.name);
}

void readRecord(Reader& in, LogicalLockRecord& r)
{
    r.number = in.u16();
    r.flags = in.u8();
    r.name = in.name();
}

void writeRecord(Writer& w, const SemaphoreRecord& r)
{
    w.u16(r.first).u16(r.second).u16(r.third).name(r.name);
}

void readRecord(Reader& in, SemaphoreRecord& r)
{
    r.first = in.u16();
    r.second = in.u16();
    r.third = in.u16();
    r.name = in.name();
}

void writeRecord(Writer& w, const PhysicalLockRecord& r)
{
    // first and second are 32 bits wide here but 16 in the semaphore record, so the two layouts
    // are not interchangeable.
    w.u16(r.number).u8(r.flags).u32(r.first).u32(r.second);
}

void readRecord(Reader& in, PhysicalLockRecord& r)
{
    r.number = in.u16();
    r.flags = in.u8();
    r.first = in.u32();
    r.second = in.u32();
}

} // namespace nwwire
