#pragma once
// The client-library entries for what a server runs: NCP extensions and
// their requests (how the agent KLAGENT is reached), the server-management
// calls, module lists and information, server statistics and the bindery
// object scan. Same rules as NWClient.h: the completion code is the
// result, out arguments are written only on success, nothing throws
// except through UnboundClientEntry.
#include "netware/client/NWClient.h"
#include "netware/client/NcpEntries.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace nwclient {

// --- CALWIN32: NCP extensions ----------------------------------------------

// GetNCPExtensionInfoByName (NcpEntries.h) looks a service up by name.
// One request to an extension: replyLength is the reply buffer's size on
// the way in and the reply's length on the way out; a longer reply is cut
// to the buffer.
NWCCODE NCPExtensionRequest(ConnHandle handle, std::uint32_t extensionId, const void* request,
                            std::uint16_t requestLength, void* reply, std::uint16_t& replyLength);

// --- CALWIN32: server management (servers from 4.10) ---------------------

// These need server-management rights (0x89C6 otherwise); older servers
// answer codes::ERR_NCP_NOT_SUPPORTED.
NWCCODE SMExecuteNCFFile(ConnHandle handle, const QString& path);
// The same, with the lines the server's console answered to the file's
// commands.
NWCCODE SMExecuteNCFFileAnswers(ConnHandle handle, const QString& path, QStringList& answers);
NWCCODE SMLoadNLM(ConnHandle handle, const QString& commandLine);
NWCCODE SMUnloadNLM(ConnHandle handle, const QString& moduleName);

// The loaded-module list, from module index start: the 1556-byte buffer
// with the total at byte 8, this call's count at byte 16 (at most 128) and
// the module numbers as 32-bit values from byte 20.
constexpr std::uint32_t NlmLoadedListSize = 1556;
NWCCODE GetNLMLoadedList(ConnHandle handle, std::uint32_t start, std::uint8_t (&buffer)[NlmLoadedListSize]);

// The module's file name, its descriptive name, its copyright and record.
NWCCODE GetNLMInfo(ConnHandle handle, std::uint32_t moduleNumber, QString& fileName, QString& name,
                   QString& copyright, NlmInfoRecord& info);

// The server's statistics record (needs console rights): the sampling
// interval in ticks at byte 116 and the busy ticks within it at byte 120.
constexpr std::uint32_t ServerStatisticsSize = 128;
NWCCODE GetServerStatistics(ConnHandle handle, std::uint8_t (&buffer)[ServerStatisticsSize]);

// Next bindery object of the type whose name matches pattern ("*"):
// objectId is the iterator, 0xFFFFFFFF to start; gives codes::NO_SUCH_OBJECT
// after the last.
NWCCODE ScanBinderyObject(ConnHandle handle, const QString& pattern, std::uint16_t type, std::uint32_t& objectId,
                          QString& name);

// --- CALWIN32: SET parameters (servers from 4.10) -------------------------

// The category at sequence number sequence (from 0): its name, how many
// categories there are and the sequence number of the next one.
NWCCODE ScanSetCategory(ConnHandle handle, std::uint32_t sequence, std::uint32_t& count, std::uint32_t& next,
                        QString& name);

// The parameter at sequence number sequence (from 0, over all categories):
// the parameter count, the next sequence number, its type, its category's
// position, its flags, and the 500-byte area holding its zero-terminated
// name followed by its value bytes.
constexpr std::uint32_t SetNameValueSize = 500;
struct SetParameterRecord {
    std::uint32_t count = 0;
    std::uint32_t next = 0;
    std::uint32_t type = 0;
    std::uint32_t category = 0;
    std::uint32_t flags = 0;
    std::uint8_t area[SetNameValueSize] = {};
};
NWCCODE ScanSetParameter(ConnHandle handle, std::uint32_t sequence, SetParameterRecord& record);

// Sets a parameter on the running server (server-management rights): a
// number in the parameter's own unit, or a text (the value bytes up to a
// zero byte).
NWCCODE SetSetParameterNumber(ConnHandle handle, const QString& name, std::uint32_t value);
NWCCODE SetSetParameterText(ConnHandle handle, const QString& name, const QByteArray& value);

// --- Simulator: the console and server files (tests) ---------------------

struct SimConsoleEntry {
    QString command;
    QString response;
};
// The commands the server's console ran, from entry number from on; total
// is how many it ran in all.
NWCCODE SimReadConsole(const QString& server, std::uint32_t from, QList<SimConsoleEntry>& entries,
                       std::uint32_t& total);
// Runs a command at the server's console.
NWCCODE SimRunConsoleCommand(const QString& server, const QString& line, QString& answer);
// The last request the agent on the server received and the size of the
// reply buffer it came with.
NWCCODE SimReadLastAgentRequest(const QString& server, QByteArray& request, std::uint16_t& replyCapacity);
// Server files by server path ("SYS:SYSTEM\X.NCF").
NWCCODE SimWriteServerFile(const QString& server, const QString& path, const QByteArray& data,
                           bool failIfExists = false);
NWCCODE SimReadServerFile(const QString& server, const QString& path, QByteArray& data, QDateTime& modified);
NWCCODE SimDeleteServerFile(const QString& server, const QString& path);

} // namespace nwclient
