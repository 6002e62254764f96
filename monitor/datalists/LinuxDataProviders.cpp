/*
 * Supplies what the shared list source leaves open for processes and open files: the column
 * tables, the reading of command output into the lists, and the extra process commands. A refresh
 * in the base class connects the session, lets Connected prepare top on a new connection, then
 * calls ReadList, whose Update on the list reaches clients through the base's observer. The
 * commands use the same session and answer through the reply packet.
 */
#include "monitor/datalists/LinuxDataProviders.h"

#include "foundation/Packet.h"
#include "foundation/PacketVars.h"

namespace {

// Wraps a getter of Record as a column. The cast is unchecked, so a table may only serve a list
// whose records really are of that type. Callers spell out Value, "const QString&" included,
// because it must match the getter's return type exactly.
template <class Record, class Value>
TLinuxListColumn column(const char* name, qint32 typeCode, Value (Record::*getter)() const)
{
    return {QString::fromLatin1(name), typeCode, [getter](const QObject& record) {
                return TPacketVariant((static_cast<const Record&>(record).*getter)());
            }};
}

constexpr qint32 kText = 0;
constexpr qint32 kFloat = 2;
constexpr qint32 kInteger = 3;

} // namespace

// Rows carry their values in this order without names, and GetFields announces the same order, so
// an entry's place matters to clients.
std::vector<TLinuxListColumn> ProcessColumns()
{
    using P = TOESProcessData;
    return {
        column<P, qint32>("ProcessID", kInteger, &P::ProcessID),
        column<P, const QString&>("Executable", kText, &P::Executable),
        column<P, qint32>("CPUUtilization", kInteger, &P::CPUUtilization),
        column<P, double>("CPUTime", kFloat, &P::CPUTime),
        column<P, qint32>("MemUtilization", kInteger, &P::MemUtilization),
        column<P, qint32>("ResidentMemSize", kInteger, &P::ResidentMemSize),
        column<P, qint32>("VirtualMemSize", kInteger, &P::VirtualMemSize),
        column<P, qint32>("ThreadCount", kInteger, &P::ThreadCount),
        column<P, qint32>("PageFaultCount", kInteger, &P::PageFaultCount),
        column<P, const QString&>("State", kText, &P::State),
        column<P, const QString&>("User", kText, &P::User),
        column<P, const QString&>("Group", kText, &P::Group),
        column<P, const QString&>("Terminal", kText, &P::Terminal),
    };
}

std::vector<TLinuxListColumn> OpenedFileColumns()
{
    using F = TOESOpenedFileData;
    return {
        // The key travels as the 32-bit integer it is on the wire.
        {QStringLiteral("FileID"), kInteger,
            [](const QObject& record) { return TPacketVariant(qint32(static_cast<const F&>(record).FileID())); }},
        column<F, qint32>("ProcessID", kInteger, &F::ProcessID),
        column<F, const QString&>("ProcessName", kText, &F::ProcessName),
        column<F, const QString&>("User", kText, &F::User),
        column<F, qint32>("FileDescriptor", kInteger, &F::FileDescriptor),
        column<F, const QString&>("FileName", kText, &F::FileName),
        column<F, const QString&>("FileType", kText, &F::FileType),
        column<F, qint32>("FileSize", kInteger, &F::FileSize),
        column<F, qint32>("ConnectionState", kInteger, &F::ConnectionState),
        column<F, qint32>("Protocol", kInteger, &F::Protocol),
    };
}

TOESProcessDataProvider::TOESProcessDataProvider(MonitoredSshServerPtr server)
    : TOESProcessDataProvider(std::move(server), std::make_shared<TOESProcessList>())
{
}

// The base takes a copy of the pointer before list_ takes it by move, so both share one list. The
// base is built first, which is also why Session() already exists for utils_.
TOESProcessDataProvider::TOESProcessDataProvider(MonitoredSshServerPtr server, std::shared_ptr<TOESProcessList> list)
    : TLinuxListSource(std::move(server), list, ProcessColumns(), QStringLiteral("ProcessID"), 2000)
    , list_(std::move(list))
    , utils_(Session())
{
}

TOESProcessDataProvider::~TOESProcessDataProvider() = default;

void TOESProcessDataProvider::Connected()
{
    // Asked again after each new connection; when it fails, ReadList works from ps alone.
    topReady_ = utils_.ConfigureTop();
}

void TOESProcessDataProvider::ReadList()
{
    QString ps;
    if (!utils_.ReadPs(ps))
        return; // the list stays as it was
    const QString top = topReady_ ? utils_.ReadTop() : QString();
    list_->Update(ps, top);
}

// Returns 0 for a command it knows even when the command fails; the failure shows in the reply, as
// a message for Kill or a zero byte for GetProcessInfo.
qint32 TOESProcessDataProvider::Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply)
{
    if (name == QLatin1String("Kill")) {
        const qint32 pid = ProcessIdVariable(vars);
        QString password = vars ? vars->GetValue(QStringLiteral("RootPasswd")).ToString() : QString();
        if (vars)
            vars->SetValue(QStringLiteral("RootPasswd"), QString()); // used once, never kept
        QString message;
        if (pid <= 0) {
            message = QStringLiteral("Invalid process ID.");
        } else {
            EnsureConnected();
            utils_.KillProcess(pid, password, message);
        }
        password.fill(QLatin1Char('\0'));
        reply.WriteString(message);
        return 0;
    }
    if (name == QLatin1String("GetProcessInfo")) {
        const qint32 pid = ProcessIdVariable(vars);
        QString executable, commandLine, rootDir, currentDir;
        bool read = false;
        // With no valid ID or no connection the texts stay empty, yet all five fields are written,
        // so the reader's sequence holds.
        if (pid > 0 && EnsureConnected())
            read = utils_.GetProcessInfo(pid, executable, commandLine, rootDir, currentDir);
        reply.WriteByte(read ? 1 : 0);
        reply.WriteString(executable);
        // Current folder before root folder, the reverse of their order in the GetProcessInfo call
        // above.
        reply.WriteString(currentDir);
        reply.WriteString(rootDir);
        reply.WriteString(commandLine);
        return 0;
    }
    return TLinuxListSource::Perform(name, vars, reply);
}

TOESOpenedFilesDataProvider::TOESOpenedFilesDataProvider(MonitoredSshServerPtr server)
    : TOESOpenedFilesDataProvider(std::move(server), std::make_shared<TOESOpenedFileList>())
{
}

TOESOpenedFilesDataProvider::TOESOpenedFilesDataProvider(
    MonitoredSshServerPtr server, std::shared_ptr<TOESOpenedFileList> list)
    : TLinuxListSource(std::move(server), list, OpenedFileColumns(), QStringLiteral("FileID"), 5000)
    , list_(std::move(list))
    , utils_(Session())
{
}

TOESOpenedFilesDataProvider::~TOESOpenedFilesDataProvider() = default;

void TOESOpenedFilesDataProvider::ReadList()
{
    QString lsof;
    // A failed read leaves the previous entries in place rather than emptying the list for
    // clients.
    if (utils_.ReadOpenFiles(lsof))
        list_->Update(lsof);
}
