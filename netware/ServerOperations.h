#pragma once
// What the programs ask of a server as a whole: the loaded NLMs and their
// versions, loading and unloading an NLM, running an NCF file or a list of
// console commands, the SET parameter descriptions of old servers, the
// processor load, and the servers and trees the workstation can see.
//
// From NetWare 4.10 on each operation uses the library's server-management
// calls; older servers are asked through the agent KLAGENT on
// "TOVIK:STD5". Nothing is kept between calls; the routines run on the
// calling thread and never raise for library failures (texts longer than a
// request holds are refused with an Exception).
#include "netware/Connections.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// One NLM as the agent describes it (opcode 124).
struct NW_312_NLM_INFO {
    QString Name;
    std::uint32_t Major = 0;
    std::uint32_t Minor = 0;
    std::uint32_t Revision = 0;
    std::uint32_t Year = 0;
    std::uint32_t Month = 0;
    std::uint32_t Day = 0;
    QString Description;
    QString ExtraText;
};

// One SET parameter as the agent describes it (opcode 128).
struct NW_312_SET_INFO {
    // In: where the agent goes on within the category (0 first); out: the
    // value for the next call.
    std::uint32_t Sequence = 0;
    std::uint32_t Type = 0;
    std::uint32_t Flags = 0; // 0x02: hidden
    QString Name;
    QByteArray Value; // raw
};

// The NLM type names by the type number the server reports.
inline constexpr const char* NlmTypeNames[] = {
    "NLM",         "LAN DRIVER",          "DISK DRIVER",          "NAME SPACE",
    "NLM UTILITY", "MIRRORED SERVER LINK", "NLM OS",              "NLM PAGED HIGH OS",
    "HOST ADAPTER MODULE", "CUSTOM DEVICE MODULE", "NLM FILE SYSTEM", "NLM REAL MODE",
};
// NlmTypeNames[type], "" past the table.
QString NlmTypeName(std::uint32_t type);

// Opcodes 120 to 122: the agent's status, -1 when nothing came back.
std::int32_t AgentTextRequest(ConnRef ref, std::uint8_t opcode, const QString& text);
std::int32_t AgentLoadNLM(ConnRef ref, const QString& commandLine);
std::int32_t AgentExecuteNCF(ConnRef ref, const QString& fileName);
std::int32_t AgentUnloadNLM(ConnRef ref, const QString& nlmName);
// The others: the completion code, -1 without a handle or the extension.
std::int32_t AgentGetServerInfo(ConnRef ref, QByteArray& buffer); // 68 bytes
std::int32_t AgentGetConnStats(ConnRef ref, std::uint32_t connNumber, QByteArray& buffer); // 24 bytes
std::int32_t AgentGetNlmInfo(ConnRef ref, std::uint32_t index, NW_312_NLM_INFO& info);
std::int32_t AgentGetSetCategories(ConnRef ref, QStringList& list);
std::int32_t AgentGetSetParamInfo(ConnRef ref, std::uint16_t category, NW_312_SET_INFO& info);

// An NLM of the server's list: the upper-case file name, and the module
// number (from 4.10) or the agent's index (older servers).
struct TServerNlm {
    QString Name;
    std::uint32_t Number = 0;
};

void GetServerNLMNames(ConnRef ref, QList<TServerNlm>& list);
// One line per NLM: NAME=version,MM/DD/YYYY,description.
void GetServerNLMList(ConnRef ref, QStringList& list);
// "%.4f" of major + minor / 100 + revision / 10000 with a point whatever
// the locale: 5, 70, 4 give "5.7004".
QString NlmVersionString(std::uint32_t major, std::uint32_t minor, std::uint32_t revision);
// For "ds", "DS.NLM" or "SYS:SYSTEM\DS.NLM" alike.
bool IsNLMLoaded(ConnRef ref, const QString& nlmName);

// 0 on success, else a completion code or agent status; -1 when no handle
// could be opened.
std::int32_t LoadNLM(ConnRef ref, const QString& commandLine);
std::int32_t UnloadNLM(ConnRef ref, const QString& nlmName);
std::int32_t ExecuteNCFFile(ConnRef ref, const QString& fileName);

// Runs the lines as server console commands through a temporary NCF file
// in SYS:SYSTEM, named for this call alone ("KLxxxxxx.NCF") so that two
// programs never run each other's commands, and deleted afterwards. -1
// when the file cannot be written; else the result of running it.
// answers (when given) gets the lines the console answered; servers
// before 4.10 run the file through the agent, which tells none.
std::int32_t ExecuteConsoleCommands(ConnRef ref, const QStringList& lines, QStringList* answers = nullptr);

// The processor load in percent (-1 on failure); the result is the
// statistics call's completion code.
std::int32_t GetServerLoadPercent(ConnRef ref, int& percent);
// True when the server is a Linux/OES server: its description names Linux
// as the system it runs on. False for NetWare, idle or not, and when the
// description cannot be read.
bool IsServerIdle(ConnRef ref);

void ListKnownServers(ConnRef ref, QStringList& list);
void ListKnownTrees(ConnRef ref, QStringList& list);
// The distinguished name of the connection's server in its tree; "" when
// the server has no tree or the name cannot be read.
QString GetServerDN(ConnRef ref);
// Appends what dest does not hold yet, compared upper case.
void MergeStringsNoCase(QStringList& dest, const QStringList& source);
