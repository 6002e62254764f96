/*
 * Implements the two list processes of the agent, one over connections and one over open files.
 * The open functions at the end read the filters, walk the server's connections and copy the
 * matching rows into a process object, so later changes on the server do not show in a running
 * scan. The client then polls the status and fetches rows by index, or in batches for connections.
 * The row count is fixed at opening and bounds each fetch. The mask and directory helpers are
 * shared with callers elsewhere through the header.
 */
#include "nwsim/ScanProcessKinds.h"

#include "nwsim/AgentBlockText.h"
#include "nwsim/ConnectionModule.h"
#include "nwsim/RemoteProcessModule.h"
#include "nwsim/ServerConnectionModule.h"
#include "platform/CodePages.h"
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/WildcardMatch.h"
#include "platform/nwwire/CompletionCodes.h"

#include <QRegularExpression>

namespace nwsim {

namespace codes = nwwire::codes;

namespace wire = nwwire;
namespace cmd = nwwire::agent::cse6::command;

namespace {

constexpr std::int32_t NoSuchEntry = codes::GENERAL_FAILURE;

QByteArray u32Bytes(std::uint32_t v)
{
    wire::Writer w;
    w.u32(v);
    return w.data();
}

// Low byte first: 0x0102 gives 02 01 and then six zero bytes. Bits above the 48th are dropped.
QByteArray u48(quint64 v)
{
    QByteArray b(8, '\0'); // six bytes of value, two zero bytes
    for (int i = 0; i < 6; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// A 16-bit length and that many ANSI bytes.
QString ansiText(wire::Reader& r)
{
    std::uint16_t n = r.u16();
    QByteArray bytes;
    for (std::uint16_t i = 0; i < n; ++i)
        bytes.append(static_cast<char>(r.u8()));
    return platform::codepages::fromAnsi(bytes);
}

bool matchesMask(const QString& name, const QString& mask)
{
    return nwwire::matchesWildcard(name, mask, nwwire::AgentMask);
}

// Finished at the second status request, so that a client polls once.
class ScanProcess : public AgentProcess {
protected:
    // The derived classes pass the size of their list before moving it into their own member, as
    // the base is constructed first.
    explicit ScanProcess(qsizetype total) : total_(static_cast<std::uint32_t>(total)) {}

    // Replies with a done flag, the total and the progress. For 7 rows the first call gives 0, 7,
    // 3 and each later one 1, 7, 7. The rows are ready from the start; the halfway answer only
    // imitates a scan at work, and fetching does not wait for it.
    std::int32_t status(QByteArray& reply)
    {
        bool done = ++statusCalls_ >= 2;
        wire::Writer w;
        w.u8(done ? 1 : 0).u32(total_).u32(done ? total_ : total_ / 2);
        reply = w.data();
        return 0;
    }

    std::uint32_t total_;

private:
    int statusCalls_ = 0;
};

// One connection as copied at opening. The login time must be 7 bytes and the address 14, because
// both are pasted unpadded into fixed-size records.
struct ConnEntry {
    std::uint32_t number = 0;
    std::uint32_t id = 0;
    bool loggedIn = false;
    std::uint16_t type = 0;
    ConnStatistics stats;
    std::uint32_t openFiles = 0;
    QByteArray loginTime;
    QByteArray address;
    QString name;
};

class ConnectionsScan : public ScanProcess {
public:
    ConnectionsScan(QList<ConnEntry> entries, AgentProcessSettings settings)
        : ScanProcess(entries.size()), entries_(std::move(entries)), settings_(settings)
    {
    }

    std::int32_t call(std::uint32_t command, wire::Reader& params, QByteArray& reply) override
    {
        switch (command) {
        case cmd::Status:
            return status(reply);
        case cmd::UserByIndex: {
            std::uint32_t index = params.u32();
            if (index >= total_)
                return NoSuchEntry;
            wire::Writer w;
            w.u32(entries_[index].id);
            reply = w.data() + fixedText(entries_[index].name, 504);
            return 0;
        }
        case cmd::ConnectionRecords:
        case cmd::ConnectionEntries:
        case cmd::ObjectIds: {
            std::uint32_t start = params.u32();
            std::uint32_t asked = params.u32();
            return batch(command, start, asked, reply);
        }
        default:
            return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
        }
    }

private:
    // Replies with the next index and the row count, then the rows. A start at or past the end
    // gives count 0, not an error.
    std::int32_t batch(std::uint32_t command, std::uint32_t start, std::uint32_t asked, QByteArray& reply)
    {
        wire::Writer head;
        if (command == cmd::ObjectIds && !settings_.commandSeven) {
            head.u32(0).u32(0); // next index 0: the command is not supported
            reply = head.data();
            return 0;
        }
        // Most rows in one reply, whatever the client asks for.
        std::uint32_t capacity = command == cmd::ObjectIds ? 100 : 20;
        // Testing start first keeps the unsigned subtraction from wrapping. With 45 rows, start 30
        // and 50 asked, the count is min(50, 20, 15) = 15.
        std::uint32_t count = start < total_ ? std::min({asked, capacity, total_ - start}) : 0;
        // In the example above the next index is 45 when batches advance; otherwise 30 comes back
        // and the client has to move on by itself.
        head.u32(settings_.batchesAdvance ? start + count : start).u32(count);
        reply = head.data();
        for (std::uint32_t i = start; i < start + count; ++i) {
            const ConnEntry& e = entries_[i];
            if (command == cmd::ObjectIds)
                reply += u32Bytes(e.id);
            else if (command == cmd::ConnectionEntries)
                reply += connectionEntry(e);
            else
                reply += connInfoRecord(e);
        }
        return 0;
    }

    // The 23-byte entry of command 6.
    static QByteArray connectionEntry(const ConnEntry& e)
    {
        // 4 + 1 bytes here, then 14 of address and 4 of id make the 23.
        wire::Writer w;
        w.u32(e.number).u8(e.loggedIn ? 1 : 0);
        return w.data() + e.address + u32Bytes(e.id);
    }

    // The 86-byte connection record of command 5.
    static QByteArray connInfoRecord(const ConnEntry& e)
    {
        // Adds up to 12 for the head, 16 for the two byte counters, 16 for the counts, 16 zeros, 7
        // + 1 for the login time, 14 for the address and 4 zeros: 86.
        wire::Writer head, counts;
        head.u32(e.number).u32(e.id).u16(e.loggedIn ? 1 : 0).u16(e.type);
        // Inactivity goes out in whole minutes, so 119 seconds reads as 1.
        counts.u32(e.stats.requests).u32(e.stats.inactivitySeconds / 60).u32(e.openFiles).u32(e.stats.sampleTicks);
        QByteArray rec = head.data() + u48(e.stats.bytesRead) + u48(e.stats.bytesWritten) + counts.data() +
                         QByteArray(16, '\0') + e.loginTime + QByteArray(1, '\0') + e.address + QByteArray(4, '\0');
        Q_ASSERT(rec.size() == 86);
        return rec;
    }

    QList<ConnEntry> entries_;
    AgentProcessSettings settings_;
};

struct FileLine {
    QString plain;
    QString detailed;
};

class OpenFilesScan : public ScanProcess {
public:
    explicit OpenFilesScan(QList<FileLine> lines) : ScanProcess(lines.size()), lines_(std::move(lines)) {}

    std::int32_t call(std::uint32_t command, wire::Reader& params, QByteArray& reply) override
    {
        switch (command) {
        case cmd::Status:
            return status(reply);
        case cmd::OpenFilePath:
        case cmd::OpenFileLine: {
            std::uint32_t index = params.u32();
            if (index >= total_)
                return NoSuchEntry;
            reply = command == cmd::OpenFilePath ? fixedText(lines_[index].plain, 500)
                                                 : fixedText(lines_[index].detailed, 501);
            return 0;
        }
        default:
            return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
        }
    }

private:
    QList<FileLine> lines_;
};

// Ignores case and one leading dot. User ".admin.corp" matches "admin.corp", and also "admin" when
// the context is "corp".
bool sameObjectName(const QString& user, const QString& wanted, const QString& context)
{
    auto bare = [](QString n) { return n.startsWith(u'.') ? n.mid(1) : n; };
    QString u = bare(user);
    return u.compare(bare(wanted), Qt::CaseInsensitive) == 0 ||
           (!context.isEmpty() && u.compare(bare(wanted) + u'.' + bare(context), Qt::CaseInsensitive) == 0);
}

std::unique_ptr<AgentProcess> openConnectionsScan(const AgentProcessContext& ctx, wire::Reader& params)
{
    bool includeNotLoggedIn = params.u8() != 0;
    QString objectName = ansiText(params);
    QString context = ansiText(params);
    QList<ConnEntry> entries;
    for (std::uint32_t number : connectionNumbers(ctx.server)) {
        auto object = connObject(ctx.state, ctx.server, number);
        ServerConnection* c = findServerConnection(ctx.server, number);
        ConnEntry e;
        e.number = number;
        e.id = object->id;
        // A number without a connection record counts as not logged in, so the next test drops it
        // unless the client asked for such rows.
        e.loggedIn = c && object->id != 0 && c->details.loggedIn;
        if (!e.loggedIn && !includeNotLoggedIn)
            continue;
        // A wanted name also drops rows without a connection record, since they have no user to
        // compare.
        if (!objectName.isEmpty() && !(c && sameObjectName(c->user, objectName, context)))
            continue;
        e.type = object->type;
        e.name = c ? c->user : QString();
        QString address = c ? c->address : ctx.server.address;
        // An address that cannot be encoded becomes 14 zero bytes, which keeps the record length
        // right.
        e.address = encodeConnAddress(address).value_or(QByteArray(14, '\0'));
        e.loginTime = QByteArray(7, '\0');
        if (c) {
            e.stats = statisticsOf(ctx.server, *c);
            e.openFiles = openFileCount(ctx.server, *c);
            if (!c->user.isEmpty())
                e.loginTime = encodeLoginTime(c->details.loginTime);
        } else {
            // Without a connection record the row stands for the server itself and counts the
            // files it holds open.
            e.openFiles = static_cast<std::uint32_t>(ctx.server.connSettings.serverOpenFiles.size());
        }
        entries << e;
    }
    return std::make_unique<ConnectionsScan>(entries, ctx.server.connSettings.agent);
}

std::unique_ptr<AgentProcess> openFilesScan(const AgentProcessContext& ctx, wire::Reader& params)
{
    bool includeServerFiles = params.u8() != 0;
    bool longNames = params.u8() != 0;
    QString directory = params.name().toUpper(); // OEM
    QString filter = ansiText(params);
    // directoryPart returns no trailing backslash, so "SYS:SYSTEM\" must lose its own to compare
    // equal.
    while (directory.endsWith(u'\\'))
        directory.chop(1);
    QList<FileLine> lines;
    for (std::uint32_t number : connectionNumbers(ctx.server)) {
        if (number == 0 && !includeServerFiles)
            continue;
        auto object = connObject(ctx.state, ctx.server, number);
        for (const OpenFileEntry& f : *openFilesOf(ctx.server, number)) {
            // Both filters below test this form of the path, so they must be written in the name
            // style the client asked for.
            QString path = pathForm(f, longNames);
            // Exact match only: files in subdirectories of the wanted directory are left out.
            if (!directory.isEmpty() && directoryPart(path) != directory)
                continue;
            if (!filter.trimmed().isEmpty() && !matchesMaskList(path, filter))
                continue;
            QString detailed = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                   .arg(path)
                                   .arg(number)
                                   .arg(object->name)
                                   .arg(f.access)
                                   .arg(f.lockType)
                                   .arg(f.lockFlag);
            lines << FileLine{path, detailed};
        }
    }
    return std::make_unique<OpenFilesScan>(lines);
}

} // namespace

bool matchesMaskList(const QString& path, const QString& masks)
{
    static const QRegularExpression separators(QStringLiteral("[,; ]+"));
    // lastIndexOf gives -1 for a missing separator, so a bare name starts at 0 and is kept whole.
    QString name = path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':')) + 1);
    for (const QString& mask : masks.split(separators, Qt::SkipEmptyParts)) {
        bool whole = mask.contains(u':') || mask.contains(u'\\');
        if (matchesMask(whole ? path : name, mask))
            return true;
    }
    return false;
}

QString directoryPart(const QString& path)
{
    qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
    // Keeps the separator at first: "SYS:A.TXT" has its cut at 3 and gives "SYS:", whose colon
    // stays, while a backslash is removed below. A path with no separator gives an empty string.
    QString dir = path.left(cut + 1).toUpper();
    if (dir.endsWith(u'\\'))
        dir.chop(1);
    return dir;
}

void registerScanProcessKinds(RemoteProcessModule& module)
{
    module.registerKind(ConnectionsScanKind, openConnectionsScan);
    module.registerKind(OpenFilesScanKind, openFilesScan);
}

} // namespace nwsim
