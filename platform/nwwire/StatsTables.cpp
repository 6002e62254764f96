/*
 * Builds, at compile time, the byte layout of every statistics record and gives readers and
 * writers one shared way to find and move a field in it. Each table starts as a list of names with
 * optional widths and fixed offsets; layout() turns the list into offsets, sizeOf() derives the
 * record length, and a static assertion rejects a bad result. At run time a caller picks a table
 * by accessor or by role, looks a field up by its exact name, and hands that field to the read and
 * write helpers. The tables are constant, so nothing here changes after start-up. Since unpinned
 * offsets follow from table order, inserting, moving or widening an entry can shift the ones
 * behind it.
 */
#include "platform/nwwire/StatsTables.h"

namespace nwwire::stats {

namespace {

// One table row before it has an offset. The defaults keep the tables short: a row with just a
// name is a four-byte number that follows its predecessor.
struct Spec {
    // The key that findField() compares, so renaming a row breaks each lookup that uses the old
    // text.
    std::string_view name;
    // Bytes the field takes in the record, 1 to 8; wellFormed() refuses other values.
    std::uint8_t width = 4;
    // Passed through to the Field for whoever shows the value; it has no effect on offsets or on
    // how the bytes are read here.
    FieldKind kind = FieldKind::Number;
    // A fixed offset for fields that readers find at a known place in the
    // record; 0 lets the field follow the previous one.
    std::uint16_t at = 0;
};

// Tells whether a field of this width at this offset would touch a pinned one. It looks at the
// whole table, so a running field also keeps clear of pins that are listed further down.
template <std::size_t N>
constexpr bool overlapsPinned(const Spec (&specs)[N], std::uint16_t offset, std::uint8_t width)
{
    // Both ranges are half open, so touching is allowed: width 4 at 112 ends where a pin at 116
    // begins and fits, while 113 to 115 would collide with it.
    for (const Spec& s : specs)
        if (s.at && offset < s.at + s.width && s.at < offset + width)
            return true;
    return false;
}

// Lays the fields out behind the time field in table order (the order the
// console lists them in): fixed fields at their offsets, the others one
// after the other in the bytes left free.
template <std::size_t N>
constexpr std::array<Field, N> layout(const Spec (&specs)[N])
{
    // Results keep the index of their row, so the array is in table order and not necessarily in
    // offset order.
    std::array<Field, N> fields{};
    // Bytes 0 to 3 belong to the time field. This is also why an offset of 0 can stand for "not
    // pinned".
    std::uint16_t offset = 4;
    for (std::size_t i = 0; i < N; ++i) {
        // A pinned row leaves the running offset alone, so the next unpinned row continues where
        // the last unpinned one ended.
        if (specs[i].at) {
            fields[i] = Field{specs[i].name, specs[i].at, specs[i].width, specs[i].kind};
            continue;
        }
        // Steps bytewise past pins, even several in a row. In the cache table "Disk Write Alloc
        // Count" takes 112, the next unpinned row tries 116, meets the pins at 116 and 120, and
        // lands on 124. The offset only moves forward, so a gap too small for this row is not
        // filled by a narrower one later.
        while (overlapsPinned(specs, offset, specs[i].width))
            ++offset;
        fields[i] = Field{specs[i].name, offset, specs[i].width, specs[i].kind};
        offset = static_cast<std::uint16_t>(offset + specs[i].width);
    }
    return fields;
}

// The record length in bytes, time field included. With no fields it would be 4.
template <std::size_t N>
constexpr int sizeOf(const std::array<Field, N>& fields)
{
    // Takes the furthest end instead of the last row's end, because a pinned row anywhere in the
    // table may reach beyond the rows after it.
    int end = 4;
    for (const Field& f : fields)
        end = f.offset + f.width > end ? f.offset + f.width : end;
    return end;
}

// Every field lies behind the time field, no two fields share a byte and
// no name appears twice.
template <std::size_t N>
constexpr bool wellFormed(const std::array<Field, N>& fields)
{
    // Compares each row with the earlier ones only, which covers every pair once and never a row
    // with itself.
    for (std::size_t i = 0; i < N; ++i) {
        // Eight bytes is the most that readUnsigned() can gather in its 64-bit result, and a width
        // of 0 would make the sign-bit shift in readSigned() negative.
        if (fields[i].width == 0 || fields[i].width > 8 || fields[i].offset < 4)
            return false;
        // layout() does not compare pins with each other, so two pins that overlap are caught
        // here.
        for (std::size_t j = 0; j < i; ++j) {
            if (fields[i].name == fields[j].name)
                return false;
            if (fields[i].offset < fields[j].offset + fields[j].width &&
                fields[j].offset < fields[i].offset + fields[i].width)
                return false;
        }
    }
    return true;
}

// The server sheet reads the memory pages, cache buffers, checks, hits and
// dirty buffers at fixed offsets (116, 120, 156, 160, 212).
constexpr Spec CacheSpecs[] = {
    {"Original Num Of Cache Buffers", 4, FieldKind::Number, 116}, {"Current Num Of Cache Buffers", 4, FieldKind::Number, 120}, {"Cache Dirty Block Threshold"},
    {"Wait Node Count"}, {"Wait Node Alloc Failure Count"}, {"Move Cache Node Count"},
    {"Move Cache Node From Avail Count"}, {"Accelerate Cache Node Write Count"}, {"Remove Cache Node Count"},
    {"Remove Cache Node From Avail Count"}, {"Read Existing Block Count"}, {"Read Existing Write Wait Count"},
    {"Read Existing Partial Read Count"}, {"Read Existing Read Error Count"}, {"Write Block Count"},
    {"Write Entire Block Count"}, {"Get Disk Count"}, {"Get Disk Need To Alloc Count"},
    {"Get Disk Someone Beat Me Count"}, {"Get Disk Partial Read Count"}, {"Get Disk Read Error Count"},
    {"Get Async Disk Count"}, {"Get Async Disk Need To Alloc"}, {"Get Async Disk Someone Beat Me"},
    {"Error Doing Async Read Count"}, {"Get Disk No Read Count"}, {"Get Disk No Read Alloc Count"},
    {"Get Disk No Read Beat Me Count"}, {"Disk Write Count"}, {"Disk Write Alloc Count"},
    {"Disk Write Someone Beat Me Count"}, {"Write Error Count"}, {"Wait On Semaphore Count"},
    {"Alloc Block Wait For Someone Count"}, {"Alloc Block Count"}, {"Alloc Block Wait Count"},
    {"Num Cache Checks", 4, FieldKind::Number, 156}, {"Num Cache Hits", 4, FieldKind::Number, 160}, {"Num Dirty Cache Checks"}, {"Num Dirty Cache Hits"},
    {"Cache Used While Checking"}, {"Wait For Dirty Blocks Decrease Count"}, {"Alloc Block From Avail Count"},
    {"Alloc Block From LRU Count"}, {"Alloc Block Already Waiting"}, {"LRU Sitting Time", 4, FieldKind::Ticks},
    {"Max Byte Count"}, {"Min Num Of Cache Buffers"}, {"Min Cache Report Threshold"}, {"Alloc Waiting Count"},
    {"Num Dirty Blocks", 4, FieldKind::Number, 212}, {"Cache Dirty Wait Time"}, {"Cache Max Concurrent Writes"},
    {"Max Dirty Time", 4, FieldKind::Ticks}, {"Num Of Dir Cache Buffers"}, {"Cache Byte To Block Shift Factor"},
};

// Seven default rows sit at 4, 8 and so on up to 28, which makes the fixed part 32 bytes long.
constexpr Spec CpuSpecs[] = {
    {"CPU Type"}, {"Coprocessor installed"}, {"Bus Type Flag"}, {"IO Engine Flag"}, {"FS Engine Flag"},
    {"Number of processors"}, {"Page Table Owner Flag"},
};

// The tick rows are four bytes wide like the rest, so their kind changes no offset: 14 rows end at
// byte 60.
constexpr Spec DirCacheSpecs[] = {
    {"Min Time Since File Delete", 4, FieldKind::Ticks}, {"AbsMinTimeSinceFileDelete", 4, FieldKind::Ticks},
    {"dCMinNonReferencedTime", 4, FieldKind::Ticks}, {"dCWaitTimeBeforeNewBuffer", 4, FieldKind::Ticks},
    {"Minimum Number Of Dir Cache Buffers"}, {"Maximum Number Of Dir Cache Buffers"},
    {"Number Of Dir Cache Buffers"}, {"dCMaxConcurrentWrites"}, {"dCDirtyWaitTime"}, {"dCDoubleReadFlag"},
    {"mapHashNodeCount"}, {"spaceRestrictionNodeCount"}, {"trusteeListNodeCount"},
    {"percentOfVolumeUsedByDirs"},
};

// "Connections" comes from NCPStationsInUseCount and "% Utilization" from
// ServerUtilization; the health count is the owner's.
constexpr Spec FileServerSpecs[] = {
    {"NCPStationsInUseCount"}, {"NCPPeakStationsInUseCount"}, {"NumOfNCPRequests"}, {"ServerUtilization"},
    {"TotalPacketsServiced"}, {"TotalPacketsRouted"}, {"TooManyHops"}, {"UnknownNetwork"},
    {"NoSpaceForService"}, {"NoReceiveBuffers"}, {"NotMyNetwork"}, {"NetBIOSProgatedCount"},
    {"ReplyCanceledCount"}, {"WriteHeldOffCount"}, {"WriteHeldOffWithDupRequest"}, {"InvalidRequestTypeCount"},
    {"BeingAbortedCount"}, {"AlreadyDoingReallocCount"}, {"DeAllocInvalidSlotCount"},
    {"DeAllocBeingProcessedCount"}, {"DeAllocForgedPacketCount"}, {"DeAllocStillTransmittingCount"},
    {"StartStationErrorCount"}, {"InvalidSlotCount"}, {"BeingProcessedCount"}, {"ForgedPacketCount"},
    {"StillTransmittingCount"}, {"ReExecuteRequestCount"}, {"InvalidSequenceNumCount"},
    {"DuplicateIsBeingSentAlreadyCnt"}, {"SentPositiveAcknowledgeCount"}, {"SentDuplicateReplyCount"},
    {"NoMemForStationCtrlCount"}, {"NoAvailableConnsCount"}, {"ReallocSlotCount"},
    {"ReallocSlotCameTooSoonCount"},
};

constexpr Spec GarbageSpecs[] = {
    {"GarbageNumOfChecks"}, {"NumOfAllocs"}, {"FailedAllocRequestCount"}, {"NoMoreMemAvailableCount"},
    {"NumOfGarbageCollections"}, {"GarbageFoundSomeMem"},
};

// With default widths the twelve IPX rows fill 4 to 51 and the SPX rows start at 52, so a new IPX
// row would move all the SPX offsets.
constexpr Spec IpxSpxSpecs[] = {
    {"IPXSendPacketCount"}, {"IPXListenECBCount"}, {"IPXMalformPacketCount"}, {"IPXGetECBRequestCount"},
    {"IPXGetECBFailCount"}, {"IPXAESEventCount"}, {"IPXPostponedAESCount"}, {"IPXMaxConfiguredSocketCount"},
    {"IPXMaxOpenSocketCount"}, {"IPXOpenSocketFailCount"}, {"IPXECBCancelFailCount"},
    {"IPXGetLocalTargetFailCount"}, {"SPXMaxConnsCount"}, {"SPXMaxUsedConns"}, {"SPXSendCount"},
    {"SPXIncomingPacketCount"}, {"SPXListenPacketCount"}, {"SPXEstConnReq"}, {"SPXEstConnFail"},
    {"SPXListenConnectReq"}, {"SPXListenConnectFail"}, {"SPXWindowChokeCount"}, {"SPXBadSendCount"},
    {"SPXSendFailCount"}, {"SPXAbortedConn"}, {"SPXBadListenCount"}, {"SPXBadInPacketCount"},
    {"SPXSuppressedPackCount"}, {"SPXNoSesListenECBCount"}, {"SPXWatchDogDestSesCount"},
};

// The raw fields are formatted by the reader: the node address (6 bytes),
// the first I/O port and its length, interrupts, DMA channels, versions
// (major, minor), mode and sharing flags and the linear memory pair.
constexpr Spec LanConfigSpecs[] = {
    {"DriverNodeAddress", 6, FieldKind::Raw}, {"DriverIOPort0", 2}, {"DriverIOLength0", 2},
    {"DriverInterrupt", 2, FieldKind::Raw}, {"DriverDMAUsage", 2, FieldKind::Raw},
    {"DriverVersion", 2, FieldKind::Raw}, {"DriverCFGVersion", 2, FieldKind::Raw},
    {"DriverModeFlags", 2, FieldKind::Raw}, {"DriverSharingFlags", 2, FieldKind::Raw},
    {"DriverLinearMem0"}, {"DriverLinearMem1"},
    {"DriverBoardNum"}, {"DriverBoardInstance"}, {"DriverMemDecode0"}, {"DriverLength0"},
    {"DriverMemDecode1"}, {"DriverLength1"}, {"DriverSlot"}, {"DriverMaxSize"}, {"DriverMaxRecvSize"},
    {"DriverRecvSize"}, {"DriverCardID"}, {"DriverMediaID"}, {"DriverTransportTime"}, {"DriverFlags"},
    {"DriverSendRetries"}, {"DriverChannelNum"},
};

// "NoECBAvailableCount " ends in a space. Names are compared exactly, so a lookup has to include
// it.
constexpr Spec LanCommonSpecs[] = {
    {"TotalTxPacketCount"}, {"TotalRxPacketCount"}, {"NoECBAvailableCount "}, {"PacketTxTooBigCount"},
    {"PacketTxTooSmallCount"}, {"PacketRxOverflowCount"}, {"PacketRxTooBigCount"}, {"PacketRxTooSmallCount"},
    {"PacketTxMiscErrorCount"}, {"PacketRxMiscErrorCount"}, {"RetryTxCount"}, {"ChecksumErrorCount"},
    {"HardwareRxMismatchCount"},
};

// Names may hold brackets and spaces, since they are only compared as text.
constexpr Spec LslSpecs[] = {
    {"TotalTXPackets"}, {"TotalRXPackets"}, {"RxBufs"}, {"RxBufs75PerCent"}, {"RxBufsCheckedOut"},
    {"RxBufMaxSize"}, {"MaxPhysicalSize(ECB)"}, {"LastTimeRxBufAllocated", 4, FieldKind::Ticks},
    {"MaxNumsOfProtocols"}, {"MaxNumsOfMediaTypes(Frame Types)"}, {"GetECBBfrs"}, {"GetECBFails"},
    {"AESEventCounts"}, {"PostponedEvents"}, {"ECBCxlFails"}, {"ValidBfrsReused(ECBs)"},
    {"EnqueuedSendCount"}, {"UnclaimedPackets"},
};

// "WriteGotAnACKCount" and "WriteGotAnACKCount1" are two separate rows; the digit keeps the names
// distinct, as wellFormed() demands.
constexpr Spec PacketBurstSpecs[] = {
    {"BigInvalidSlotCount"}, {"BigForgedPacketCount"}, {"BigInvalidPacketCount"},
    {"BigStillTransmittingCount"}, {"StillDoingTheLastRequestCount"}, {"InvalidCtrlRequestCount"},
    {"CtrlInvalidMessageNumCount"}, {"CtrlBeingTornDownCount"}, {"BigRepeatTheFileReadCount"},
    {"BigSendExtraCCCount"}, {"BigReturnAbortMessageCount"}, {"BigReadInvalidMessageNumCount"},
    {"BigReadDoItOverCount"}, {"BigReadBeingTornDownCount"}, {"previousCtrlPacketCount"},
    {"SendHoldOffMessageCount"}, {"BigReadNoDataAvailableCount"}, {"BigReadTryingToReadTooMuchCount"},
    {"AsyncReadErrorCount"}, {"BigReadPhysicalReadErrorCount"}, {"CtrlBadACKFragmentListCount"},
    {"CtrlNoDataReadCount"}, {"WriteDuplicateRequestCount"}, {"ShouldntBeACKingHereCount"},
    {"WriteInconsistentPktLengthsCnt"}, {"FirstPacketIsntAWriteCount"}, {"WriteTrashedDuplicateRequestCnt"},
    {"BigWriteInvalidMessageNumCount"}, {"BigWriteBeingTornDownCount"}, {"BigWriteBeingAbortedCount"},
    {"ZeroACKFragmentCountCount"}, {"WriteCurrentlyTransmittingCount"}, {"TryingToWriteTooMuchCount"},
    {"WriteOutOfMemForCtrlNodesCount"}, {"WriteDidntNeedThisFragmentCount"},
    {"WriteTooManyBuffsCheckedOutCnt"}, {"WriteTimeOutCount"}, {"WriteGotAnACKCount"},
    {"WriteGotAnACKCount1"}, {"PollerAbortedTheConnCount"}, {"MaybeHadOutOfOrderWritesCount"},
    {"HadAnOutOfOrderWriteCount"}, {"MovedTheACKBitDownCount"}, {"BumpedOutOfOrderWriteCount"},
    {"PollerRemovedOldOutOfOrderCount"}, {"WriteDidntNeedButRequestACKCnt"}, {"WriteTrashedPacketCount"},
    {"TooManyACKFragmentsCount"}, {"SavedAnOutOfOrderPacketCount"}, {"ConnBeingAbortedCount"},
};

// Fields are packed without alignment: the one-byte flags lie at 4, the two totals at 5 and 9, and
// the record is 13 bytes long. Read them bytewise, not through a cast pointer.
constexpr Spec ProtocolStackSpecs[] = {
    {"Flags", 1}, {"Total TX packets"}, {"Total RX packets"},
};

// The six-byte totals lie at 4 and 10, the four-byte rows at 16 and 20, giving 24 bytes.
constexpr Spec ConnUsageSpecs[] = {
    {"Bytes Read", 6}, {"Bytes Written", 6}, {"Requests"}, {"Open Files"},
};

// Being constexpr, the layouts can be checked by the assertion below before the program ever runs.
constexpr auto CacheFields = layout(CacheSpecs);
constexpr auto CpuFields = layout(CpuSpecs);
constexpr auto DirCacheFields = layout(DirCacheSpecs);
constexpr auto FileServerFields = layout(FileServerSpecs);
constexpr auto GarbageFields = layout(GarbageSpecs);
constexpr auto IpxSpxFields = layout(IpxSpxSpecs);
constexpr auto LanConfigFields = layout(LanConfigSpecs);
constexpr auto LanCommonFields = layout(LanCommonSpecs);
constexpr auto LslFields = layout(LslSpecs);
constexpr auto PacketBurstFields = layout(PacketBurstSpecs);
constexpr auto ProtocolStackFields = layout(ProtocolStackSpecs);
constexpr auto ConnUsageFields = layout(ConnUsageSpecs);

// A duplicate name, a pin inside the time field or two overlapping pins stops the build here. A
// new table needs its own term, or it goes unchecked.
static_assert(wellFormed(CacheFields) && wellFormed(CpuFields) && wellFormed(DirCacheFields) &&
              wellFormed(FileServerFields) && wellFormed(GarbageFields) && wellFormed(IpxSpxFields) &&
              wellFormed(LanConfigFields) && wellFormed(LanCommonFields) && wellFormed(LslFields) &&
              wellFormed(PacketBurstFields) && wellFormed(ProtocolStackFields) && wellFormed(ConnUsageFields));

// Role, fields and size are bound together here, with the size computed from the same array as the
// offsets so that the two cannot drift apart.
const Table Cache{Role::CacheInfo, CacheFields, sizeOf(CacheFields)};
const Table Cpu{Role::CpuInfo, CpuFields, sizeOf(CpuFields), 3};
const Table DirCache{Role::DirCacheInfo, DirCacheFields, sizeOf(DirCacheFields)};
const Table FileServer{Role::FileServerInfo, FileServerFields, sizeOf(FileServerFields)};
const Table Garbage{Role::GarbageCollectionInfo, GarbageFields, sizeOf(GarbageFields)};
const Table IpxSpx{Role::IpxSpxInfo, IpxSpxFields, sizeOf(IpxSpxFields)};
const Table LanConfig{Role::LanConfigInfo, LanConfigFields, sizeOf(LanConfigFields), 1};
const Table LanCommon{Role::LanCommonCounters, LanCommonFields, sizeOf(LanCommonFields)};
const Table Lsl{Role::LslInfo, LslFields, sizeOf(LslFields)};
const Table PacketBurst{Role::PacketBurstInfo, PacketBurstFields, sizeOf(PacketBurstFields)};
const Table ProtocolStack{Role::ProtocolStackStats, ProtocolStackFields, sizeOf(ProtocolStackFields)};
const Table ConnUsage{Role::ConnUsageStats, ConnUsageFields, sizeOf(ConnUsageFields)};

// tableOf() and allTables() see only what is listed here, so a new table must be entered as well
// as given an accessor.
const Table* const All[] = {&Cache, &Cpu,  &DirCache,    &FileServer,    &Garbage,  &IpxSpx,
                            &LanConfig, &LanCommon, &Lsl, &PacketBurst, &ProtocolStack, &ConnUsage};

} // namespace

// The accessors return the same objects that the list points to, not copies, so tables may be
// compared by address and field pointers stay valid for the whole run.
const Table& cacheTable() { return Cache; }
const Table& cpuTable() { return Cpu; }
const Table& dirCacheTable() { return DirCache; }
const Table& fileServerTable() { return FileServer; }
const Table& garbageTable() { return Garbage; }
const Table& ipxSpxTable() { return IpxSpx; }
const Table& lanConfigTable() { return LanConfig; }
const Table& lanCommonTable() { return LanCommon; }
const Table& lslTable() { return Lsl; }
const Table& packetBurstTable() { return PacketBurst; }
const Table& protocolStackTable() { return ProtocolStack; }
const Table& connUsageTable() { return ConnUsage; }

std::span<const Table* const> allTables()
{
    return All;
}

// Gives null for a role without a table, for example ProtocolStackCustom, so callers that take
// arbitrary roles must test the result.
const Table* tableOf(Role role)
{
    for (const Table* t : All)
        if (t->role == role)
            return t;
    return nullptr;
}

// The match is exact in case and spacing, and an unknown name gives null. The pointer refers into
// the table, so the caller does not own it.
const Field* findField(const Table& table, std::string_view name)
{
    for (const Field& f : table.fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

// Fields are little-endian. The record must hold at least offset + width bytes, as no length is
// checked here.
std::uint64_t readUnsigned(const QByteArray& record, const Field& field)
{
    std::uint64_t v = 0;
    // Starts at the highest byte and shifts each lower one in: bytes 34 12 (hex) give 0x12, then
    // 0x1234. The cast to unsigned char keeps a byte such as 0xFF from being sign-extended over
    // the bytes already gathered.
    for (int i = field.width - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(record[field.offset + i]);
    return v;
}

std::int64_t readSigned(const QByteArray& record, const Field& field)
{
    std::uint64_t v = readUnsigned(record, field);
    int bits = field.width * 8;
    // Copies the sign bit into the bits above the field: a two-byte 0xFFFE has bit 15 set and
    // becomes -2. An eight-byte field already fills the result, and shifting by 64 would be
    // undefined, so it is left out.
    if (bits < 64 && (v >> (bits - 1)) & 1)
        v |= ~std::uint64_t(0) << bits;
    return static_cast<std::int64_t>(v);
}

// Stores the low bytes of the value, lowest first, and touches no neighbouring field. Bits beyond
// the width are dropped, so 0x1FF in a one-byte field becomes 0xFF. A negative number cast to
// unsigned comes back through readSigned() if it fits the width. The record should already have
// the table's full size.
void writeUnsigned(QByteArray& record, const Field& field, std::uint64_t value)
{
    for (int i = 0; i < field.width; ++i)
        record[field.offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Needs no table, because the time field has the same place in every record; the record must be
// long enough to hold its four bytes.
std::uint32_t readTime(const QByteArray& record)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(record[TimeOffset + i]);
    return v;
}

} // namespace nwwire::stats
