/*
 * Answers the requests numbered 0x07xx and 0x08xx. handle() splits them by the high byte:
 * serverRole() finds the server through the caller's connection and checks version and rights,
 * while testRole() finds it by name and needs no connection. serverRole() answers some roles
 * itself and passes others to setRole(), serverFacts(), scanBindery() or the statistics groups.
 * Arguments are taken from the reader in wire order, replies go to the writer, and 0 means
 * success. Handlers that change the server's state hand it to state_ for saving before they
 * return.
 */
#include "nwsim/SystemModule.h"

#include "nwsim/AgentStd5.h"
#include "nwsim/ConsoleCommands.h"
#include "nwsim/StatsGroups.h"
#include "platform/nwwire/AgentOpcodes.h"
#include "platform/nwwire/RecordIO.h"
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/WildcardMatch.h"
#include "platform/nwwire/CompletionCodes.h"

#include <algorithm>

namespace nwsim {

namespace codes = nwwire::codes;

using nwwire::Role;
namespace wire = nwwire;

namespace {

constexpr std::int32_t NoRights = codes::NO_CONSOLE_PRIVILEGES;
constexpr std::int32_t Unsupported = codes::ERR_NCP_NOT_SUPPORTED; // the server has no such call
// Has the same value as Failure below, so a client cannot tell the two apart by the code.
constexpr std::int32_t NoSuchExtension = codes::GENERAL_FAILURE;
constexpr std::int32_t Failure = codes::GENERAL_FAILURE;
constexpr std::int32_t NoSuchObject = codes::NO_SUCH_OBJECT;
constexpr std::int32_t NoSuchServer = codes::NO_SERVER_ERROR;
constexpr std::uint16_t FileServerType = 0x0400;
constexpr int SetNameValueArea = 500;
constexpr std::uint16_t TreeAdvertisementType = 0x7802;

// An empty user never qualifies, even if the list held an empty entry. Managers are a separate
// list and are not included, so callers that accept either must ask both questions.
bool isOperator(const Server& s, const QString& user)
{
    return !user.isEmpty() && s.operators.contains(user, Qt::CaseInsensitive);
}

bool isManager(const Server& s, const QString& user)
{
    return !user.isEmpty() && s.managers.contains(user, Qt::CaseInsensitive);
}

// The server-management calls exist from NetWare 4.10 on.
bool hasServerManagement(const Server& s)
{
    // The minor number is compared as a whole number: 4.9 fails, while 4.10, 4.11 and 5.0 pass.
    return s.major > 4 || (s.major == 4 && s.minor >= 10);
}

// Stores the low byte first. The array must already reach offset + 4 bytes.
void put32(QByteArray& b, int offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The name a tree advertises itself under: the tree name padded with '_'
// to 32 characters, then a stamp.
QString treeAdvertisement(const QString& tree, int index)
{
    // Tree "acme" with index 1 becomes "ACME", 28 underscores and "A17E0001", 40 characters in
    // all. Longer names are cut to 32, and the index in the stamp keeps two trees with the same
    // first 32 characters apart.
    return tree.toUpper().left(32).leftJustified(32, u'_') + QStringLiteral("%1").arg(0xA17E0000u + index, 8, 16,
                                                                                     QLatin1Char('0')).toUpper();
}

} // namespace

// Takes over the file access object, which must not be null: the handlers pass on *files_ without
// testing it.
SystemModule::SystemModule(SimState& state, std::unique_ptr<ServerFiles> files)
    : SimModule(state), files_(std::move(files))
{
}

// A second handler for the same service replaces the first. The agent's own service is answered
// directly in serverRole(), so a handler registered under that name is not called.
void SystemModule::setServiceHandler(const QString& service, ServiceHandler handler)
{
    services_.insert(service, std::move(handler));
}

QList<RoleRange> SystemModule::roles() const
{
    // 0x0780-0x0787 belong to the server-control module, 0x07B0-0x07BF to
    // the file-copy roles, 0x07C8-0x07CF to the bindery module.
    return {{0x0700, 0x077F}, {0x0788, 0x079F}, {0x07A8, 0x07AF}, {0x07C0, 0x07C7}, {0x07D0, 0x07FF}, {0x0800, 0x08FF, true}};
}

std::int32_t SystemModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    // Whatever does not start with 0x07 counts as a test role: 0x0788 goes to serverRole(), 0x0805
    // to testRole(). A range added to roles() with another high byte would need a branch here.
    return (role >> 8) == 0x07 ? serverRole(role, args, out, session) : testRole(role, args, out);
}

std::int32_t SystemModule::serverRole(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    // The connection handle comes first in each of these requests, so it is read before the role
    // is looked at. An unknown handle and a connection whose server is not found give the same
    // code.
    WorkstationConnection* conn = connectionOf(session, args.u32());
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    if (!srv)
        return codes::INVALID_CONNECTION;
    Server& s = *srv;
    ServerSystem& sys = s.system;
    switch (static_cast<Role>(role)) {
    case Role::NcpExtensionLookup: {
        const RegisteredExtension* e = sys.nlms.findExtension(args.name());
        if (!e)
            return NoSuchExtension;
        // The id returned here is what NcpExtensionRequest expects, so a client looks the name up
        // once and then calls by number.
        out.u32(e->id).u8(e->service.major).u8(e->service.minor).u8(e->service.revision);
        return 0;
    }
    case Role::NcpExtensionRequest: {
        std::uint32_t id = args.u32();
        QByteArray request = args.bytes();
        std::uint16_t capacity = args.u16();
        const RegisteredExtension* e = sys.nlms.findExtension(id);
        if (!e)
            return NoSuchExtension;
        // The agent's service is built in; any other goes to the handler registered under its
        // name. A service that is registered as an extension but has no handler is reported as
        // unsupported.
        if (e->service.name != QLatin1String(nwwire::agent::Std5Service)) {
            auto other = services_.constFind(e->service.name);
            if (other == services_.constEnd())
                return Unsupported; // the other services answer nothing here
            QByteArray reply;
            std::int32_t code = (*other)(s, *conn, session, request, capacity, reply);
            // A reply longer than the caller's buffer is cut: 600 bytes for a capacity of 512 go
            // out as the first 512. On an error the code travels alone.
            if (code == 0)
                out.bytes(reply.left(capacity));
            return code;
        }
        // Kept before the request is handled, so SimLastAgentRequest can show it even when the
        // agent refuses it. Requests to other services do not replace it.
        sys.lastAgentRequest = request;
        sys.lastAgentReplyCapacity = capacity;
        QByteArray reply;
        std::int32_t code = agent::handleStd5(state_, s, *files_, isOperator(s, conn->user) || isManager(s, conn->user),
                                              request, capacity, reply);
        // The first byte is the agent's opcode, so an empty request must be ruled out before
        // reading it. Saving comes before the test of the code, so whatever a failing request did
        // change is kept as well.
        if (!request.isEmpty() && agent::changesServer(static_cast<std::uint8_t>(request[0])))
            state_.save(s);
        if (code != 0)
            return code;
        out.bytes(reply.left(capacity));
        return 0;
    }
    case Role::ExecuteNcfFile:
    case Role::LoadNlm:
    case Role::UnloadNlm: {
        QString text = args.name();
        // The version is tested before the rights, so an older server answers "unsupported" to
        // everyone, managers included.
        if (!hasServerManagement(s))
            return Unsupported;
        if (!isManager(s, conn->user))
            return NoRights;
        std::int32_t code = static_cast<Role>(role) == Role::ExecuteNcfFile ? console::runNcfFile(s, *files_, text)
                            : static_cast<Role>(role) == Role::LoadNlm      ? console::loadModule(s, *files_, text)
                                                                            : console::unloadModule(s, *files_, text);
        // Saved whatever the code, so that anything done before a failure is not lost.
        state_.save(s);
        return code;
    }
    case Role::ExecuteNcfFileAnswers: {
        QString path = args.name();
        if (!hasServerManagement(s))
            return Unsupported;
        if (!isManager(s, conn->user))
            return NoRights;
        QStringList answers;
        // The same run as ExecuteNcfFile, but with the answers collected. They are sent, count
        // first, only if the file ran with code 0.
        std::int32_t code = console::runNcfFile(s, *files_, path, &answers);
        state_.save(s);
        if (code != 0)
            return code;
        out.u32(std::uint32_t(answers.size()));
        for (const QString& answer : answers)
            out.name(answer);
        return 0;
    }
    case Role::LoadedNlmList: {
        std::uint32_t start = args.u32();
        if (!hasServerManagement(s))
            return Unsupported;
        const QList<SimNlm>& loaded = sys.nlms.loaded();
        QByteArray buffer(LoadedListSize, '\0');
        std::uint32_t total = static_cast<std::uint32_t>(loaded.size());
        // Testing start against total first keeps the unsigned subtraction from wrapping. A start
        // past the end gives a count of 0 and still succeeds, which ends the caller's paging.
        std::uint32_t count = start < total ? std::min<std::uint32_t>(total - start, LoadedListBatch) : 0;
        put32(buffer, 0, serverstats::uptimeSeconds(sys.load));
        put32(buffer, 8, total);
        put32(buffer, 12, start);
        put32(buffer, 16, count);
        // The ids follow the header from offset 20, four bytes each: with 8 modules and a start of
        // 5, three ids land at 20, 24 and 28, provided the batch allows three. LoadedListSize must
        // therefore cover 20 + 4 * LoadedListBatch bytes; unused places stay zero.
        for (std::uint32_t i = 0; i < count; ++i)
            put32(buffer, 20 + 4 * int(i), loaded[int(start + i)].id);
        out.bytes(buffer);
        return 0;
    }
    case Role::NlmInfo: {
        std::uint32_t id = args.u32();
        if (!hasServerManagement(s))
            return Unsupported;
        const SimNlm* m = sys.nlms.findById(id);
        if (!m)
            return Failure;
        // The values are matched to the record's members by position, so a change in the order of
        // NlmInfoRecord has to be repeated here.
        const nwwire::NlmInfoRecord record{m->id, 0, m->type, 0, m->major, m->minor, m->revision,
                                           std::uint32_t(m->date.year()), std::uint32_t(m->date.month()),
                                           std::uint32_t(m->date.day()), m->allocated, 0, 0, 4,
                                           std::uint32_t(m->resourceTags.size()), m->codeSize, m->dataSize};
        // The three strings go out ahead of the fixed record, and a client has to read them in
        // that order.
        out.name(m->fileName).name(m->description).name(m->copyright);
        wire::writeRecord(out, record);
        return 0;
    }
    // Asks for an operator alone; a manager who is not also listed as an operator is refused.
    case Role::ServerStatistics:
        if (!isOperator(s, conn->user))
            return NoRights;
        out.bytes(serverstats::statisticsRecord(s, sys.load));
        return 0;
    case Role::ScanBinderyObject:
        return scanBindery(s, args, out);
    case Role::FileServerDescription:
    case Role::NetworkSerialNumber:
    case Role::LoginStatus:
    case Role::ServerDateTime:
    case Role::SetServerDateTime:
    case Role::MediaObjectList:
    case Role::MediaChildList:
    case Role::MediaObjectInfo:
    case Role::NlmResourceTags:
        // The combined right is worked out here, but serverFacts() uses it just for setting the
        // clock. The other roles in this group answer any connected user.
        return serverFacts(s, isOperator(s, conn->user) || isManager(s, conn->user), role, args, out);
    case Role::SetCategoryScan:
    case Role::SetParameterScan:
    case Role::SetNumericValue:
    case Role::SetTextValue:
        // One version test serves the four SET roles; setRole() then asks for the manager right
        // where a value is changed.
        if (!hasServerManagement(s))
            return Unsupported;
        return setRole(s, *conn, role, args, out);
    // Roles without a case of their own end up here, so a statistics role needs no entry in this
    // switch.
    default:
        if (statsgroups::isStatisticsRole(static_cast<Role>(role)))
            return statsgroups::serve(s, static_cast<Role>(role),
                                      isOperator(s, conn->user) || isManager(s, conn->user), args, out);
        return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
    }
}

std::int32_t SystemModule::setRole(Server& s, const WorkstationConnection& conn, std::uint16_t role,
                                   wire::Reader& args, wire::Writer& out)
{
    SetParameters& set = s.system.set;
    switch (static_cast<Role>(role)) {
    case Role::SetCategoryScan: {
        // The caller starts with 0 and sends back the next sequence from each reply. With three
        // categories, 0, 1 and 2 succeed, the last returns 3, and asking for 3 gives NoSuchObject,
        // which ends the scan. SetParameterScan pages the same way.
        std::uint32_t sequence = args.u32();
        auto count = static_cast<std::uint32_t>(set.categories().size());
        if (sequence >= count)
            return NoSuchObject;
        out.u32(count).u32(sequence + 1).name(set.categories()[int(sequence)]);
        return 0;
    }
    case Role::SetParameterScan: {
        std::uint32_t sequence = args.u32();
        const QList<SetParameter>& all = set.parameters();
        auto count = static_cast<std::uint32_t>(all.size());
        if (sequence >= count)
            return NoSuchObject;
        const SetParameter& p = all[int(sequence)];
        // The name and the value share one 500-byte area.
        QByteArray area = p.name.toLatin1() + '\0' + p.rawValue();
        // The zero byte separates name and value: a 3-character name with a 4-byte value fills 8
        // bytes, and 492 zeros follow. The area has this size for each parameter, so a long value
        // loses its end.
        area = area.left(SetNameValueArea).leftJustified(SetNameValueArea, '\0');
        // This is the position in the category list, counted from 0 as in SetCategoryScan's
        // request. A category not in the list gives -1, sent as 0xFFFFFFFF.
        auto category = static_cast<std::uint32_t>(set.categories().indexOf(p.category));
        out.u32(count).u32(sequence + 1).u32(p.type).u32(category).u32(p.flags).bytes(area);
        return 0;
    }
    case Role::SetNumericValue:
    case Role::SetTextValue: {
        QString name = args.name();
        std::int32_t code = 0;
        // The role decides how the value is read, a number or a run of bytes, so the two cannot
        // share one read.
        if (static_cast<Role>(role) == Role::SetNumericValue) {
            std::uint32_t value = args.u32();
            if (!isManager(s, conn.user))
                return NoRights;
            code = set.setNumeric(name, value);
        } else {
            QByteArray value = args.bytes();
            if (!isManager(s, conn.user))
                return NoRights;
            code = set.setText(name, value);
        }
        // A refused value is not saved, and the code from the parameter table goes back to the
        // caller as it is.
        if (code == 0)
            state_.saveSet(s);
        return code;
    }
    default: return Unsupported;
    }
}

std::int32_t SystemModule::serverFacts(Server& s, bool console, std::uint16_t role, wire::Reader& args,
                                       wire::Writer& out)
{
    ServerFacts& f = s.system.facts;
    switch (static_cast<Role>(role)) {
    case Role::FileServerDescription:
        out.name(s.name).u8(std::uint8_t(s.major)).u8(std::uint8_t(s.minor)).u8(std::uint8_t(s.revision));
        out.u8(f.sftLevel).u8(f.ttsLevel);
        // The operating system the NCP server runs on, as a real one names
        // it in its description strings.
        out.name(s.oes ? QStringLiteral("Linux") : QStringLiteral("NetWare"));
        return 0;
    case Role::NetworkSerialNumber:
        out.u32(f.serialNumber).u16(f.applicationNumber);
        return 0;
    case Role::LoginStatus:
        out.u8(f.loginEnabled ? 1 : 0);
        return 0;
    case Role::ServerDateTime: {
        QDateTime now = f.now();
        // The year is sent as an offset from 1900 to fit one byte, so 2024 goes out as 124. Qt
        // counts Monday as 1 and Sunday as 7; the remainder by 7 turns Sunday into 0 and leaves
        // the other days alone.
        out.u8(std::uint8_t(now.date().year() - 1900)).u8(std::uint8_t(now.date().month()));
        out.u8(std::uint8_t(now.date().day())).u8(std::uint8_t(now.time().hour()));
        out.u8(std::uint8_t(now.time().minute())).u8(std::uint8_t(now.time().second()));
        out.u8(std::uint8_t(now.date().dayOfWeek() % 7));
        return 0;
    }
    case Role::SetServerDateTime: {
        int v[6];
        for (int& x : v)
            x = args.u8();
        if (!console)
            return NoRights;
        // The six bytes are passed on in the order they arrived. If the clock refuses them,
        // nothing is saved.
        if (!f.setClock(v[0], v[1], v[2], v[3], v[4], v[5]))
            return codes::INVALID_PARAMETER;
        state_.save(s);
        return 0;
    }
    case Role::MediaObjectList: {
        args.u32(); // start: the whole list comes in one reply
        // Parent 0 stands for the top of the media tree. The start precedes the type here, while
        // MediaChildList sends it last, so the order of the reads differs between the two.
        QList<std::uint32_t> ids = f.children(0, args.u32());
        out.u32(0xFFFFFFFFu).u32(std::uint32_t(ids.size()));
        for (std::uint32_t id : ids)
            out.u32(id);
        return 0;
    }
    case Role::MediaChildList: {
        std::uint32_t id = args.u32();
        std::uint32_t type = args.u32();
        args.u32(); // start, as above
        // An unknown object and a known one without children of the type get different codes. In
        // MediaObjectList, by contrast, an empty list is a success with a count of 0.
        if (!f.find(id))
            return NoSuchObject;
        QList<std::uint32_t> ids = f.children(id, type);
        if (ids.isEmpty())
            return Failure;
        out.u32(0xFFFFFFFFu).u32(std::uint32_t(ids.size()));
        for (std::uint32_t child : ids)
            out.u32(child);
        return 0;
    }
    case Role::MediaObjectInfo: {
        const MediaObject* m = f.find(args.u32());
        if (!m)
            return NoSuchObject;
        out.u32(m->type).u32(m->deviceType).u32(f.childCount(m->id)).name(m->name);
        return 0;
    }
    case Role::NlmResourceTags: {
        std::uint32_t number = args.u32();
        std::uint32_t start = args.u32();
        std::uint16_t capacity = args.u16();
        if (!hasServerManagement(s))
            return Unsupported;
        // Here the module is named by the same id that LoadedNlmList hands out.
        const SimNlm* m = s.system.nlms.findById(number);
        if (!m)
            return Failure;
        out.bytes(resourceTagReply(m->resourceTags, start, capacity));
        return 0;
    }
    default:
        return Unsupported;
    }
}

std::int32_t SystemModule::scanBindery(Server& s, wire::Reader& args, wire::Writer& out)
{
    // Each call returns one object. The caller sends back the id it got last, or 0xFFFFFFFF to
    // begin, and repeats until NoSuchObject.
    std::uint32_t last = args.u32();
    std::uint16_t type = args.u16();
    QString pattern = args.name();
    struct Entry {
        std::uint32_t id;
        QString name;
    };
    QList<Entry> entries;
    for (const BinderyObject& b : s.bindery)
        if (b.type == type)
            entries << Entry{b.id, b.name};
    // Every simulated server and tree is seen on the network.
    const QList<Server>& servers = state_.servers();
    // A server already in this bindery under exactly the same name is not added again. The others
    // get an id from their place in the list, so it holds only while that list keeps its order.
    if (type == FileServerType)
        for (int i = 0; i < servers.size(); ++i)
            if (std::none_of(entries.begin(), entries.end(),
                             [&](const Entry& e) { return e.name == servers[i].name; }))
                entries << Entry{0x0F000001u + std::uint32_t(i), servers[i].name};
    // Trees are numbered from a base 0x800000 above that of the servers, which keeps the two
    // groups of ids apart.
    if (type == TreeAdvertisementType)
        for (int i = 0; i < state_.trees().size(); ++i)
            entries << Entry{0x0F800001u + std::uint32_t(i), treeAdvertisement(state_.trees()[i].name, i)};
    // The scan resumes by comparing ids, so without this order it could skip objects.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    // With ids 5, 9 and 0x0F000001, a last id of 5 finds 9, and a last id of 0x0F000001 finds
    // nothing. Objects that fail the pattern are passed over within the same call.
    for (const Entry& e : entries)
        if ((last == 0xFFFFFFFFu || e.id > last) && nwwire::matchesWildcard(e.name, pattern, nwwire::ServerPattern)) {
            out.u32(e.id).name(e.name).u16(type);
            return 0;
        }
    return NoSuchObject;
}

std::int32_t SystemModule::testRole(std::uint16_t role, wire::Reader& args, wire::Writer& out)
{
    // These roles name their server directly and ask for neither a login nor a right, since they
    // serve the tests.
    Server* srv = state_.findServer(args.name());
    if (!srv)
        return NoSuchServer;
    Server& s = *srv;
    switch (static_cast<Role>(role)) {
    case Role::SimConsoleLog: {
        std::uint32_t from = args.u32();
        const QList<ConsoleEntry>& log = s.system.console;
        std::uint32_t total = static_cast<std::uint32_t>(log.size());
        out.u32(total);
        // A start past the end is pulled back to the total, so 10 with four entries sends a count
        // of 0. The total goes first, and a caller can use it as its next start to get just the
        // new entries.
        std::uint32_t begin = std::min(from, total);
        out.u32(total - begin);
        for (std::uint32_t i = begin; i < total; ++i)
            out.name(log[int(i)].command).name(log[int(i)].response);
        return 0;
    }
    case Role::SimPinStatistic: {
        // The values are read into variables one by one because C++ does not fix the order in
        // which a call's arguments are evaluated.
        auto statRole = static_cast<Role>(args.u16());
        QString field = args.name();
        std::uint32_t value = args.u32();
        return statsgroups::pin(s, statRole, field, value) ? 0 : codes::INVALID_PARAMETER;
    }
    case Role::SimLastAgentRequest:
        out.bytes(s.system.lastAgentRequest).u16(s.system.lastAgentReplyCapacity);
        return 0;
    case Role::SimConsoleCommand: {
        const QString command = args.name();
        QString answer = console::runCommand(s, *files_, command);
        // A SET command is saved through saveSet(), as in setRole(); any other command may touch
        // more of the server, so the whole of it goes to save(). Both happen before the answer is
        // sent.
        if (console::isSetCommand(command))
            state_.saveSet(s);
        else
            state_.save(s);
        out.name(answer);
        return 0;
    }
    case Role::SimWriteServerFile: {
        QString path = args.name();
        QByteArray data = args.bytes();
        bool failIfExists = args.u8() != 0;
        // With failIfExists set, an existing file makes the write fail, and the caller gets the
        // same code as for other write failures.
        if (!files_->write(s, path, data, failIfExists))
            return Failure;
        state_.save(s); // the DOS partition is saved
        return 0;
    }
    case Role::SimReadServerFile: {
        std::optional<ServerFile> f = files_->read(s, args.name());
        if (!f)
            return Failure;
        // A time before 1970 is negative and would turn into a huge number as an unsigned value,
        // so it is sent as 0.
        out.bytes(f->data).u32(static_cast<std::uint32_t>(std::max<qint64>(0, f->modified.toSecsSinceEpoch())));
        return 0;
    }
    case Role::SimDeleteServerFile:
        return files_->remove(s, args.name()) ? 0 : Failure;
    default:
        return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
    }
}

} // namespace nwsim
