#pragma once
// The client library's statistics entry points as the performance views
// call them: one record per group (platform/nwwire/StatsTables.h gives its
// fields), the lists that go with them, and the agent's global counters
// (opcode 130) and NLM information by name (opcodes 247 and 253). Each
// returns the completion code; out arguments change only on success.
#include "netware/AgentRequests.h"
#include "netware/Connections.h"
#include "netware/client/StatsClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

std::int32_t NWGetCacheInfo(ConnHandle handle, QByteArray& record);
// texts: CPU name, coprocessor, bus.
std::int32_t NWGetCPUInfo(ConnHandle handle, std::uint32_t processor, QByteArray& record, QStringList& texts);
std::int32_t NWGetDirCacheInfo(ConnHandle handle, QByteArray& record);
std::int32_t NWGetFileServerInfo(ConnHandle handle, QByteArray& record);
std::int32_t NWGetGarbageCollectionInfo(ConnHandle handle, QByteArray& record);
std::int32_t NWGetIPXSPXInfo(ConnHandle handle, QByteArray& record);
// logicalName: the board's driver name.
std::int32_t NWGetLANConfigInfo(ConnHandle handle, std::uint32_t board, QByteArray& record, QString& logicalName);
std::int32_t NWGetLANCommonCountersInfo(ConnHandle handle, std::uint32_t board, std::uint32_t block,
                                        QByteArray& record);
std::int32_t NWGetProtocolNumbersOfBoard(ConnHandle handle, std::uint32_t board, QList<std::uint32_t>& numbers);
std::int32_t NWGetProtocolNameByNumber(ConnHandle handle, std::uint32_t number, QString& name);
std::int32_t NWGetLSLInfo(ConnHandle handle, QByteArray& record);
std::int32_t NWGetPacketBurstInfo(ConnHandle handle, QByteArray& record);
std::int32_t NWGetNCPExtensionsList(ConnHandle handle, QStringList& names);
std::int32_t NWGetNCPExtensionInfo(ConnHandle handle, const QString& name, std::uint8_t& major, std::uint8_t& minor,
                                   std::uint8_t& revision);
std::int32_t NWGetProtocolStackStatsInfo(ConnHandle handle, std::uint32_t stack, QByteArray& record);
std::int32_t NWGetProtocolStackCustomInfo(ConnHandle handle, std::uint32_t stack, std::uint32_t start,
                                          std::uint32_t& serverTime, QList<nwclient::CustomCounter>& counters);
std::int32_t NWGetConnListFromObject(ConnHandle handle, std::uint32_t objectId, std::uint16_t max,
                                     QList<std::uint32_t>& numbers);
std::int32_t NWGetObjectConnectionNumbers(ConnHandle handle, const QString& name, std::uint16_t type,
                                          std::uint16_t max, QList<std::uint32_t>& numbers);
std::int32_t NWGetConnectionUsageStats(ConnHandle handle, std::uint32_t connNumber, QByteArray& record);

// One global counter of the agent.
struct TAgentGlobalCounter {
    QString Name;
    std::int64_t Value = 0;
    bool Present = false;
};
constexpr int GlobalCountersReplySize = 1912;
constexpr int GlobalCounterRecordSize = 53;
// One page of opcode 130 from index start: the raw reply (at most 1,912
// bytes); -1 without the agent.
std::int32_t AgentGetGlobalCountersPage(ConnHandle handle, std::uint32_t start, QByteArray& reply);
// The records of a page reply: serverTime from its first field; false for
// a reply shorter than that field.
bool DecodeGlobalCounters(const QByteArray& reply, std::uint32_t& serverTime, QList<TAgentGlobalCounter>& counters);

// Opcode 247 for a module name of at most 15 bytes (longer names are
// refused with false, as they would name another module); false when the
// agent cannot be asked, refuses or answers a reply that is not one
// record or longer than 598 bytes.
bool AgentGetNlmInfoByName(ConnRef ref, const QString& name, TNlmInfo& info);
constexpr int NlmInfoByNameMax = 15;
constexpr int NlmInfoReplyMax = 598;
