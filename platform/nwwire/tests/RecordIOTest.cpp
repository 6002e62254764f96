// Every record's bytes on the wire against a golden layout, and back.
#include "platform/nwwire/RecordIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace nwwire;

namespace {

// A golden wire image: zeros of the given size, with these bytes set.
struct Patch {
    // Counted from the start of the wire image, so in a fixed record the field's own offset is 4
    // less: the first 4 bytes are the count.
    qsizetype offset;
    const char* hex;
};

QByteArray image(qsizetype size, std::initializer_list<Patch> patches)
{
    QByteArray bytes(size, '\0');
    for (const Patch& p : patches) {
        QByteArray b = QByteArray::fromHex(p.hex);
        // Replaces as many bytes as it inserts, so the image keeps its size while the patches lie
        // inside it. Bytes no patch covers stay zero, and a field written to the wrong place shows
        // up there too.
        bytes.replace(p.offset, b.size(), b);
    }
    return bytes;
}

template <class Record>
QByteArray encoded(const Record& r)
{
    Writer w;
    writeRecord(w, r);
    return w.data();
}

// One record type's sample, with the type itself hidden behind the function member, so that
// records of different types fit in one vector.
struct RecordCase {
    const char* name;
    QByteArray wire; // what writeRecord gives
    QByteArray golden; // what it must be
    std::function<QByteArray(Reader&)> readAndWriteAgain;
};

// Record is deduced from the sample and fixed in the lambda, because readRecord cannot deduce it
// from a Reader. A WireError from the read passes through to the caller, which the truncation test
// relies on.
template <class Record>
RecordCase recordCase(const char* name, const Record& sample, QByteArray golden)
{
    return {name, encoded(sample), std::move(golden), [](Reader& in) {
                Record back = readRecord<Record>(in);
                return encoded(back);
            }};
}

EntryInfoRecord sampleEntry()
{
    // The braces zero every field not set below, as the zeros of the golden image require. Values
    // such as 0x11223344 have four different bytes, so a wrong byte order cannot go unnoticed.
    EntryInfoRecord r{};
    r.spaceAllocated = 0x11223344;
    r.attributes = attr::Directory | attr::Archive;
    r.creationTime = 0x5A3C;
    r.creationDate = 0x58A1;
    r.creatorId = 0x01000010;
    r.modifierId = 0x0A0B0C0D;
    r.inheritedRightsMask = rights::All;
    r.nameLength = 3;
    std::memcpy(r.name, "ABC", 3);
    return r;
}

DosInfoRecord sampleDosInfo()
{
    DosInfoRecord r{};
    r.attributes = attr::ReadOnly;
    r.modifyDate = 0x58A1;
    r.inheritanceGrantMask = 0x00FB;
    r.maximumSpace = 0x1000;
    return r;
}

VolumeInfoRecord sampleVolume()
{
    VolumeInfoRecord r{};
    r.totalBlocks = 0x00020000;
    r.freeBlocks = 0x00010000;
    r.sectorsPerBlock = 128;
    // The length and the letters are separate fields; on the wire they follow each other as 03 53
    // 59 53, directly after the single byte 80 for 128 sectors.
    r.nameLength = 3;
    std::memcpy(r.name, "SYS", 3);
    return r;
}

ExtendedVolumeInfoRecord sampleExtendedVolume()
{
    ExtendedVolumeInfoRecord r{};
    r.sizeInClusters = 0x1234;
    r.dataStreams = 7;
    r.directoryObjectId = 0x01000042;
    return r;
}

MountedVolumeEntry sampleMounted()
{
    MountedVolumeEntry r{};
    r.volumeNumber = 2;
    // This record has no length field for the name; the zeroed bytes after the four letters end
    // it.
    std::memcpy(r.name, "DATA", 4);
    return r;
}

NlmInfoRecord sampleNlm()
{
    NlmInfoRecord r{};
    r.identificationNumber = 9;
    r.majorVersion = 7;
    r.year = 2010;
    r.dataSize = 0x4000;
    return r;
}

ConnAddressRecord sampleAddress()
{
    ConnAddressRecord r;
    const unsigned char ip[4] = {10, 0, 0, 5};
    std::memcpy(r.bytes, ip, 4);
    // Byte 12 of the record is byte 16 of the wire image, behind the 4-byte count.
    r.bytes[12] = 11;
    return r;
}

// Two layouts occur. Fixed records are a 32-bit count and an image of that size: 344 bytes give 58
// 01 00 00. The others are written field by field without a count: the space limit {2, 0x7FFFFFFF,
// 300} is 02, then ff ff ff 7f, then 2c 01 00 00. The open file's name has a 32-bit length, the
// names of locks and semaphores a 16-bit one.
std::vector<RecordCase> cases()
{
    return {
        recordCase("entry", sampleEntry(),
                   image(4 + 344, {{0, "58010000"}, {4, "44332211"}, {8, "30000000"}, {26, "3c5a"}, {28, "a158"},
                                   {32, "10000001"}, {40, "0d0c0b0a"}, {56, "fb01"}, {88, "03414243"}})),
        recordCase("DOS information", sampleDosInfo(),
                   image(4 + 40, {{0, "28000000"}, {4, "01000000"}, {16, "a158"}, {34, "fb00"}, {40, "00100000"}})),
        recordCase("volume", sampleVolume(),
                   image(4 + 48, {{0, "30000000"}, {4, "00000200"}, {8, "00000100"}, {32, "80"}, {33, "03535953"}})),
        recordCase("extended volume", sampleExtendedVolume(),
                   image(4 + 132, {{0, "84000000"}, {20, "34120000"}, {52, "07000000"}, {128, "42000001"}})),
        recordCase("mounted volume", sampleMounted(), image(4 + 24, {{0, "18000000"}, {4, "02000000"}, {8, "44415441"}})),
        recordCase("module information", sampleNlm(),
                   image(4 + 68, {{0, "44000000"}, {4, "09000000"}, {20, "07000000"}, {32, "da070000"}, {68, "00400000"}})),
        recordCase("connection address", sampleAddress(), image(4 + 14, {{0, "0e000000"}, {4, "0a000005"}, {16, "0b00"}})),
        recordCase("space limit", DirSpaceLimit{2, 0x7FFFFFFF, 300}, QByteArray::fromHex("02ffffff7f2c010000")),
        recordCase("trustee", TrusteeEntry{0x01000010, rights::Read | rights::FileScan},
                   QByteArray::fromHex("100000014100")),
        recordCase("open file", OpenFileRecord{1, 0x00000123, 0x03, 0xFE, 5, "REPORT.TXT"},
                   QByteArray::fromHex("0123010000" "03fe05" "0a000000") + "REPORT.TXT"),
        recordCase("file use", FileUseRecord{17, 0x01, 0xFF, 0x05}, QByteArray::fromHex("110001ff05")),
        recordCase("logical lock", LogicalLockRecord{3, 0x01, QStringLiteral("DB.LCK")},
                   QByteArray::fromHex("0300010600") + "DB.LCK"),
        recordCase("semaphore", SemaphoreRecord{2, 1, 4, QStringLiteral("S1")},
                   QByteArray::fromHex("0200010004000200") + "S1"),
        recordCase("physical lock", PhysicalLockRecord{1, 0x01, 100, 164}, QByteArray::fromHex("010001" "64000000" "a4000000")),
    };
}

} // namespace

TEST(RecordIO, EveryRecordHasItsGoldenLayoutAndReadsBackUnchanged)
{
    for (const RecordCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Compared as hex so that a failure prints readable bytes.
        EXPECT_EQ(c.wire.toHex(), c.golden.toHex());
        Reader in(c.wire);
        // Comparing the bytes written again, not the records, needs no equality operator on them,
        // and a field lost in reading shows as a difference.
        EXPECT_EQ(c.readAndWriteAgain(in).toHex(), c.golden.toHex());
        // Bytes left over would be taken for the start of the next record in a reply that holds
        // several.
        EXPECT_TRUE(in.atEnd());
    }
}

TEST(RecordIO, ShortOrMisSizedRecordsAreRefused)
{
    for (const RecordCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Every proper prefix is a truncated reply.
        for (qsizetype cut : {qsizetype(0), qsizetype(1), c.wire.size() / 2, c.wire.size() - 1}) {
            Reader in(c.wire.left(cut));
            EXPECT_THROW(c.readAndWriteAgain(in), WireError) << cut;
        }
    }
    // A fixed record whose count is not its size, longer or shorter.
    for (std::uint32_t size : {343u, 345u}) {
        // The byte string itself is complete here, so the read does not run short; the refusal has
        // to come from comparing the count with the record's 344 bytes.
        Writer w;
        w.bytes(QByteArray(size, 'x'));
        Reader in(w.data());
        EXPECT_THROW(readRecord<EntryInfoRecord>(in), WireError) << size;
    }
}

TEST(RecordIO, OpenFileNamesAreCutTo255Bytes)
{
    OpenFileRecord r{0, 1, 1, 0, 5, QByteArray(300, 'N')};
    Writer w;
    writeRecord(w, r);
    // Read back instead of inspecting the bytes: a count still saying 300 before 255 bytes would
    // throw here.
    Reader in(w.data());
    EXPECT_EQ(readRecord<OpenFileRecord>(in).name.size(), 255);
}
