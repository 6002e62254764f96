#pragma once
// What a server knows of its connections beyond the connection table: login
// times, the statistics of their traffic, the files a connection holds open
// with their access and lock bytes, its logical and physical locks and
// semaphores and its broadcast inbox; and per server the connection limit,
// busy opens, the server's traffic counters and the settings of the agent's
// remote processes. Read from the scenario beside the connection entries
// (nwsim/README.md).
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace nwsim {

struct Server;
struct ServerConnection;
class SimState;

// A file a connection holds open. path is the long-name form
// ("DATA:REPORTS\Quarterly Report.xlsx"); dosPath the DOS form, empty when
// the path is its own DOS form (8.3 names only) or has none.
struct OpenFileEntry {
    QString path;
    QString dosPath;
    std::uint8_t access = 0x01; // access-rights bits
    std::uint8_t lockType = 0; // 0xFE lock, 0xFF share, else none
    std::uint8_t lockFlag = 5; // 5: open normal
    // Non-zero for a file a link opened through the volume roles: it lives
    // as long as the link's file handle (OpenFileLease) and is not saved.
    std::uint64_t linkFileId = 0;
    QString realPath; // of such a file: its path below the volume's folder
};

struct LogicalLockEntry {
    QString name;
    std::uint16_t task = 1;
    std::uint8_t flags = 0x01;
};

struct PhysicalLockEntry {
    QString path;
    std::uint16_t task = 1;
    std::uint8_t flags = 0x01;
    std::uint8_t lockType = 0xFE;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

struct SemaphoreEntry {
    QString name;
    std::uint16_t openCount = 1;
    std::uint16_t value = 0;
    std::uint16_t task = 1;
};

struct ConnectionDetails {
    // false: the user is authenticating, not yet fully logged in.
    bool loggedIn = true;
    QDateTime loginTime = QDateTime::currentDateTime();
    // Totals of the connection's traffic: file bytes it read and wrote and
    // the requests it made (the scenario may give totals to start from).
    quint64 bytesRead = 0;
    quint64 bytesWritten = 0;
    std::uint32_t requests = 0;
    // When it made its last request, on the simulator's clock; -1 when it
    // made none since the simulator started (then the scenario's
    // connectionActivity tells how long it has been idle).
    std::int64_t lastRequestMs = -1;
    QList<OpenFileEntry> openFiles;
    QList<LogicalLockEntry> logicalLocks;
    QList<PhysicalLockEntry> physicalLocks;
    QList<SemaphoreEntry> semaphores;
    QStringList inbox; // broadcast messages received, oldest first

    // Throws ScenarioError naming where for a malformed entry.
    static ConnectionDetails fromJson(const QJsonObject& connection, const QString& where);
    void writeJson(QJsonObject& connection) const;
};

// The agent's remote processes on one server ("TOVIK:CSE6").
struct AgentProcessSettings {
    bool present = false;
    bool commandSeven = true; // false: command 7 answers next index 0 (unsupported)
    bool batchesAdvance = true; // false: batch replies repeat the start index
    std::uint32_t slowMs = 0; // every process request waits this long
};

// What a server has served since the simulator started.
struct ServerTraffic {
    quint64 packetsReceived = 0;
    quint64 packetsSent = 0;
    quint64 requests = 0;
    quint64 bytesRead = 0; // file bytes
    quint64 bytesWritten = 0;
};

struct ServerConnSettings {
    std::uint16_t maxConnections = 250;
    std::uint32_t busyOpens = 0; // opens by name that answer 0x8819 before one succeeds
    AgentProcessSettings agent;
    QList<OpenFileEntry> serverOpenFiles; // held by connection 0, the server's own
    QList<std::uint16_t> broadcastCalls; // targets per broadcast call, for tests
    ServerTraffic traffic; // not saved

    static ServerConnSettings fromJson(const QJsonObject& server, const QString& where);
    void writeJson(QJsonObject& server) const;
};

// The statistics of a connection at this moment.
struct ConnStatistics {
    quint64 bytesRead = 0;
    quint64 bytesWritten = 0;
    std::uint32_t requests = 0;
    std::uint32_t inactivitySeconds = 0;
    std::uint32_t sampleTicks = 0; // clock ticks of 1/18.2 s since the simulator started
};
ConnStatistics statisticsOf(const Server& server, const ServerConnection& connection);
// Seconds since the connection's last request.
std::uint32_t idleSecondsOf(const Server& server, const ServerConnection& connection);
// The files the connection holds open: those listed, and those the
// scenario's connectionActivity counts without naming them.
std::uint32_t openFileCount(const Server& server, const ServerConnection& connection);
// The open files of the whole server, its own included.
std::uint32_t serverOpenFileCount(const Server& server);

// What the server tells of the object logged in on a connection.
struct ConnObject {
    QString name; // bindery-style name: the leaf of a directory name, upper case
    std::uint16_t type = 0;
    std::uint32_t id = 0;
};

// Adds a connection to the server's table under the lowest free number
// (1 to the server's maximum) with nobody's traffic yet; 0, or
// NO_FREE_CONNECTION_SLOTS when every number is taken.
std::int32_t addServerConnection(Server& server, const QString& user, const QString& address,
                                 std::uint32_t& number);

// The connection with that number; connection 0 (the server's own) is no
// entry of the table, so null for it too.
ServerConnection* findServerConnection(Server& server, std::uint32_t number);
// Numbers in use, ascending, connection 0 first.
QList<std::uint32_t> connectionNumbers(const Server& server);
bool connectionInUse(const Server& server, std::uint32_t number);
// nullopt when the number is not in use.
std::optional<ConnObject> connObject(SimState& state, Server& server, std::uint32_t number);
// The files a connection holds open (connection 0: the server's files).
const QList<OpenFileEntry>* openFilesOf(Server& server, std::uint32_t number);
QList<OpenFileEntry>* mutableOpenFilesOf(Server& server, std::uint32_t number);

// The DOS form of an open file; nullopt when it has none (a long name
// without a DOS name).
std::optional<QString> dosFormOf(const OpenFileEntry& file);
// True when path names the file in either form (ignoring case).
bool namesFile(const OpenFileEntry& file, const QString& path);
// The path in the wanted form: the long one, else the DOS one when it has one.
QString pathForm(const OpenFileEntry& file, bool longNames);
// The volume of a path ("SYS" of "SYS:SYSTEM\A.NCF").
QString volumeOf(const QString& path);
// The volume numbers the open files use: SYS is 0, the others in order of
// their names; the same for every request while the files stay.
QStringList volumeNames(Server& server);
// The directory entry number of an open file's path, the same for both forms.
std::uint32_t entryNumberOf(const OpenFileEntry& file);
// The open file with that entry number on the server; null when none.
const OpenFileEntry* fileOfEntry(Server& server, std::uint32_t entry);
// The dotted directory name of a scenario name: the leaf of
// "jsmith.sales.corp" is JSMITH.
QString leafName(const QString& name);

// Removes the connection from the server and from every workstation table
// that holds it: its open files close, its locks and semaphores go, and
// the handles of links on it stop working; the number is free again.
// False when it was not in use or is connection 0.
bool clearServerConnection(SimState& state, Server& server, std::uint32_t number);

} // namespace nwsim
