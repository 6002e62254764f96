/*
 * Fetches server statistics in two ways. The larger group of functions picks a role and an item
 * number, forwards them to the client library and hands its completion code back unchanged. The
 * agent functions at the end build the request bytes themselves and take the reply apart here:
 * AgentGetGlobalCountersPage fetches a raw page that DecodeGlobalCounters then splits into
 * counters, and AgentGetNlmInfoByName borrows the decoder of the NLM list. Nothing is kept between
 * calls.
 */
#include "netware/NWStatistics.h"

#include "netware/AgentTransport.h"
#include "platform/CodePages.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/NcpEntries.h"
#include "platform/nwwire/AgentOpcodes.h"

using nwclient::Role;

namespace {

// Fetches one record without its texts; number picks the item within the group, and callers whose
// request names no item pass 0.
std::int32_t plain(Role role, ConnHandle handle, std::uint32_t number, QByteArray& record)
{
    return nwclient::GetStatisticsRecord(handle, role, number, record);
}

} // namespace

std::int32_t NWGetCacheInfo(ConnHandle handle, QByteArray& record)
{
    return plain(Role::CacheInfo, handle, 0, record);
}

// Passes the text list along as well, because this group carries strings beside its record.
std::int32_t NWGetCPUInfo(ConnHandle handle, std::uint32_t processor, QByteArray& record, QStringList& texts)
{
    return nwclient::GetStatisticsRecord(handle, Role::CpuInfo, processor, record, &texts);
}

std::int32_t NWGetDirCacheInfo(ConnHandle handle, QByteArray& record)
{
    return plain(Role::DirCacheInfo, handle, 0, record);
}

std::int32_t NWGetFileServerInfo(ConnHandle handle, QByteArray& record)
{
    return plain(Role::FileServerInfo, handle, 0, record);
}

std::int32_t NWGetGarbageCollectionInfo(ConnHandle handle, QByteArray& record)
{
    return plain(Role::GarbageCollectionInfo, handle, 0, record);
}

std::int32_t NWGetIPXSPXInfo(ConnHandle handle, QByteArray& record)
{
    return plain(Role::IpxSpxInfo, handle, 0, record);
}

std::int32_t NWGetLANConfigInfo(ConnHandle handle, std::uint32_t board, QByteArray& record, QString& logicalName)
{
    QStringList texts;
    std::int32_t code = nwclient::GetStatisticsRecord(handle, Role::LanConfigInfo, board, record, &texts);
    // The local list keeps logicalName unchanged on failure; value(0) gives an empty string, not
    // an out-of-range access, when no text came back.
    if (code == 0)
        logicalName = texts.value(0);
    return code;
}

std::int32_t NWGetLANCommonCountersInfo(ConnHandle handle, std::uint32_t board, std::uint32_t block,
                                        QByteArray& record)
{
    // The simulated boards have one block of common counters.
    if (block != 0)
        return nwclient::codes::ERR_NO_ITEMS_FOUND;
    // Only block 0 gets this far, so the board alone selects the record.
    return plain(Role::LanCommonCounters, handle, board, record);
}

std::int32_t NWGetProtocolNumbersOfBoard(ConnHandle handle, std::uint32_t board, QList<std::uint32_t>& numbers)
{
    return nwclient::GetProtocolNumbersOfBoard(handle, board, numbers);
}

std::int32_t NWGetProtocolNameByNumber(ConnHandle handle, std::uint32_t number, QString& name)
{
    return nwclient::GetProtocolNameByNumber(handle, number, name);
}

std::int32_t NWGetLSLInfo(ConnHandle handle, QByteArray& record)
{
    return plain(Role::LslInfo, handle, 0, record);
}

std::int32_t NWGetPacketBurstInfo(ConnHandle handle, QByteArray& record)
{
    return plain(Role::PacketBurstInfo, handle, 0, record);
}

std::int32_t NWGetNCPExtensionsList(ConnHandle handle, QStringList& names)
{
    return nwclient::GetNCPExtensionsList(handle, names);
}

std::int32_t NWGetNCPExtensionInfo(ConnHandle handle, const QString& name, std::uint8_t& major, std::uint8_t& minor,
                                   std::uint8_t& revision)
{
    // The lookup also takes an output for the extension's id, which this interface does not hand
    // on.
    std::uint32_t id = 0;
    return nwclient::GetNCPExtensionInfoByName(handle, name, id, major, minor, revision);
}

std::int32_t NWGetProtocolStackStatsInfo(ConnHandle handle, std::uint32_t stack, QByteArray& record)
{
    return plain(Role::ProtocolStackStats, handle, stack, record);
}

// Makes one request from start, without a loop; a caller who wants counters from another position
// has to call again.
std::int32_t NWGetProtocolStackCustomInfo(ConnHandle handle, std::uint32_t stack, std::uint32_t start,
                                          std::uint32_t& serverTime, QList<nwclient::CustomCounter>& counters)
{
    return nwclient::GetProtocolStackCustomInfo(handle, stack, start, serverTime, counters);
}

std::int32_t NWGetConnListFromObject(ConnHandle handle, std::uint32_t objectId, std::uint16_t max,
                                     QList<std::uint32_t>& numbers)
{
    return nwclient::GetConnListFromObject(handle, objectId, max, numbers);
}

// Identifies the object by name and type, where NWGetConnListFromObject takes its id.
std::int32_t NWGetObjectConnectionNumbers(ConnHandle handle, const QString& name, std::uint16_t type,
                                          std::uint16_t max, QList<std::uint32_t>& numbers)
{
    return nwclient::GetConnListOfName(handle, name, type, max, numbers);
}

std::int32_t NWGetConnectionUsageStats(ConnHandle handle, std::uint32_t connNumber, QByteArray& record)
{
    return plain(Role::ConnUsageStats, handle, connNumber, record);
}

std::int32_t AgentGetGlobalCountersPage(ConnHandle handle, std::uint32_t start, QByteArray& reply)
{
    // The request is the opcode byte followed by the 32-bit start index, five bytes in all.
    QByteArray request(1, static_cast<char>(nwwire::agent::std5::GlobalCounters));
    agent::Put32(request, start);
    agent::Reply r = agent::RequestOn(handle, request, GlobalCountersReplySize);
    // A failed request leaves reply as it was, so callers have to look at the code before
    // decoding.
    if (r.ok())
        reply = r.data.left(GlobalCountersReplySize);
    return r.code;
}

// A page is a 4-byte server time followed by 53-byte records, so a full reply of 1912 bytes holds
// 36 of them (4 + 36 * 53).
bool DecodeGlobalCounters(const QByteArray& reply, std::uint32_t& serverTime, QList<TAgentGlobalCounter>& counters)
{
    // Returns before either output is touched.
    if (reply.size() < 4)
        return false;
    serverTime = agent::Get32(reply, 0);
    counters.clear();
    // Stops after the last whole record: 110 bytes give two records, 109 give one and the
    // remainder is ignored.
    for (qsizetype pos = 4; pos + GlobalCounterRecordSize <= reply.size(); pos += GlobalCounterRecordSize) {
        TAgentGlobalCounter c;
        // The low half comes first. Widening before the shift matters, as shifting a 32-bit value
        // by 32 is undefined; low 5 and high 1 give 4294967301.
        c.Value = static_cast<std::int64_t>(std::uint64_t(agent::Get32(reply, pos)) |
                                            (std::uint64_t(agent::Get32(reply, pos + 4)) << 32));
        c.Present = agent::Get32(reply, pos + 16) != 0;
        // The unsigned cast keeps a length byte of 128 or more from turning negative, and the cap
        // of 32 keeps the name inside its record (21 + 32 = 53).
        int length = std::min<int>(static_cast<unsigned char>(reply[pos + 20]), 32);
        c.Name = platform::codepages::fromOem(QByteArrayView(reply.constData() + pos + 21, length));
        counters << c;
    }
    return true;
}

bool AgentGetNlmInfoByName(ConnRef ref, const QString& name, TNlmInfo& info)
{
    QByteArray oem = platform::codepages::toOem(name);
    // The limit applies to the OEM bytes after conversion, not to the characters of the QString.
    if (oem.isEmpty() || oem.size() > NlmInfoByNameMax)
        return false;
    // Allows one byte more than the largest valid reply, so that an overlong one can be told from
    // one of exactly 598 bytes and is refused below.
    agent::Reply r = agent::Request(ref, agent::FixedRequest(nwwire::agent::std5::NlmInfoByName, oem, 16),
                                    NlmInfoReplyMax + 1);
    if (!r.ok() || r.data.size() > NlmInfoReplyMax)
        return false;
    std::uint32_t total = 0;
    bool found = false;
    // The reply is one record in the form of opcode 249 without its count.
    QByteArray withCount;
    // Putting a count of 1 in front lets the list decoder read the single record.
    agent::Put32(withCount, 1);
    withCount += r.data;
    int read = DecodeNlmListReply(withCount, 1, total, [&](const TNlmInfo& i) {
        info = i;
        found = true;
    });
    return read == 1 && found;
}
