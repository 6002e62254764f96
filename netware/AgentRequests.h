#pragma once
// The one-shot requests of the server agent KLAGENT on "TOVIK:STD5":
// whether it runs, the server's DOS partition, search paths, clearing
// connections, connection counts, processor statistics, module lists, the
// loaded NLMs with their details, and NCF files on old servers.
//
// Each routine that takes a reference opens a handle for the call and
// closes it again. Without the agent, its service or a handle they return
// their "not available" value (false, nullopt, -1, an empty text) and
// raise nothing. Texts longer than a request holds are refused with an
// Exception rather than cut, since a cut path names another file.
#include "netware/Connections.h"
#include "netware/NlmMgr.h"
#include "netware/NlmUsageType.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

// One loaded NLM as the agent lists it. The seventeen values travel as one
// block; the unnamed ones are passed on unread.
struct TNlmValues {
    std::uint32_t MajorVersion;
    std::uint32_t MinorVersion;
    std::uint32_t Revision;
    std::uint32_t Year;
    std::uint32_t Month;
    std::uint32_t Day;
    std::uint32_t Reserved6;
    std::uint32_t CodeSize;
    std::uint32_t DataSize;
    std::uint32_t Reserved9[5];
    std::uint32_t AllocatedMemory;
    std::uint32_t Reserved15[2];
};
static_assert(sizeof(TNlmValues) == 68);

struct TNlmInfo {
    QString Name;
    QString Description;
    QString Copyright;
    TNlmValues Values{};
    // The module's heap, from agents that send it after the texts.
    bool HasHeapFigures = false;
    std::uint32_t MemoryUsed = 0;
    std::uint32_t MemoryFree = 0;
    std::uint32_t CorruptedNodes = 0;
};

// Allocated memory + code size + data size.
std::uint64_t NlmTotalMemory(const TNlmInfo& info);
// "%d.%.2d %s": major, minor and the revision as a letter (1 "A", 2 "B";
// 0 and values past "Z" a blank).
QString NlmVersionText(const TNlmInfo& info);

struct TSearchPath {
    QString Path;
    std::uint32_t Number;
};

// Licensed, inactive, not logged in, total.
struct TAgentConnCounts {
    std::uint32_t Licensed = 0;
    std::uint32_t Inactive = 0;
    std::uint32_t NotLoggedIn = 0;
    std::uint32_t Total = 0;
};

// The NLM manager's answer for the NLM (cached service lookup).
bool IsModuleLoaded(ConnRef ref, const QString& nlmName);
bool NCPExtensionExists(ConnRef ref, const QString& extensionName);
// KLAGENT is loaded and answers opcode 1 with a non-zero byte.
bool IsAgentAvailable(ConnRef ref);

// The server path under which the DOS-partition file dosPath
// ("C:\NWSERVER\STARTUP.NCF") is reached: "DOSFAT_" + dosPath when the
// server has that entry (servers that mount the DOS partition), else the
// path the agent gives (opcode 2); empty when neither works.
QString AgentGetDosName(ConnRef ref, const QString& dosPath);
// Has the agent copy the server file sourcePath to the DOS-partition path
// destPath (opcode 3). Nothing happens for a destPath that begins with
// "DOSFAT_" (the caller copies those itself). Throws "Can not save file:
// <file name>" when KLAGENT is not loaded, the request fails or the agent
// reports a failure.
void AgentSaveFile(ConnRef ref, const QString& sourcePath, const QString& destPath);
// The search paths (opcode 100 for 1, 2, ... until a request fails, at
// most MaxSearchPaths); nullopt when the agent cannot be asked.
std::optional<QList<TSearchPath>> AgentGetSearchPaths(ConnRef ref);
constexpr int MaxSearchPaths = 100;
// Opcodes 101 and 102: true when the request succeeded and the agent
// reports success.
bool AgentDeleteSearchPath(ConnRef ref, std::uint32_t number);
bool AgentAddSearchPath(ConnRef ref, const QString& path);
// Opcode 212: 0 and the counts, or -1.
int AgentGetStatus(ConnRef ref, TAgentConnCounts& counts);
// Opcode 201: the agent's result, -1 when the request failed.
std::int32_t AgentDropConnection(ConnRef ref, std::uint32_t connNumber);
// Opcode 203: how many connections the agent cleared, or -1.
std::int32_t AgentClearInactiveConnections(ConnRef ref, std::uint32_t minutes, bool includeWithOpenFiles);
// What the Connections page shows for that result: "No connection to
// clear" below 1, else "Server cleared %d connections".
QString ClearedConnectionsText(std::int32_t result);
// Opcode 50 on an open handle: data gets the reply (an empty data asks
// for 32 bytes, more than 255 for 255); false and empty on failure.
bool AgentGetProcessorStats(ConnHandle handle, QByteArray& data);
// Opcode 105 (looked up without the cache): the DOS path of fileName in
// the folders of dosSearchList ("C:;C:\NWSERVER"); empty on failure.
QString AgentQueryValue(ConnRef ref, const QString& fileName, const QString& dosSearchList);
// Opcode 248: the module names; strings is cleared first.
bool AgentGetModuleNames(ConnRef ref, QStringList& strings);
// Opcode 249 in batches on an open handle: onNlm once per NLM. Always 0.
int AgentGetNlmList(ConnHandle handle, const std::function<void(const TNlmInfo&)>& onNlm);
// One opcode-249 reply: total gets the agent's count; onNlm is called for
// each record, at most wanted of them. Returns how many records it read,
// or -1 when a record is malformed (its size below the record's fixed part
// or past the reply, a text running past the record), which ends the list.
int DecodeNlmListReply(const QByteArray& reply, std::uint32_t wanted, std::uint32_t& total,
                       const std::function<void(const TNlmInfo&)>& onNlm);

// Runs an NCF file (a name relative to the server, at most 128
// characters): on servers above 3.12 through the library (its completion
// code), on 3.12 and older through opcode 121 (the agent's result, -1 when
// the request failed).
std::int32_t ExecuteNcfFile(ConnRef ref, const QString& fileName);
// Copies the NLM's program-folder file to systemPath + "\" + its file name
// (a UNC folder). Throws when the copy fails.
void CopyNlmToServer(const TNlmDesc& desc, const QString& systemPath);
