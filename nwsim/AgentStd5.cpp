/*
 * Plays the server agent's one-shot requests: the first byte of a request picks a case in
 * handleStd5, a RequestReader takes the fields after it in order, and the case builds a
 * little-endian reply. Cases that need rights check the fields first, then mayOperate, and touch
 * the server after that. Failures travel on two levels: some are the returned completion code,
 * others are a status inside the reply of a call that itself returns 0. Lists that may outgrow the
 * reply buffer are cut between entries, and the paged ones take a start index so that a caller can
 * continue.
 */
#include "nwsim/AgentStd5.h"

#include "nwsim/ConsoleCommands.h"
#include "nwsim/SimState.h"
#include "nwsim/StatsGroups.h"
#include "nwsim/ServerStats.h"
#include "platform/CodePages.h"
#include "platform/nwwire/AgentOpcodes.h"
#include "platform/nwwire/CompletionCodes.h"

#include <algorithm>
#include <optional>

namespace nwsim::agent {

namespace {

namespace codes = nwwire::codes;
namespace std5 = nwwire::agent::std5;

constexpr std::int32_t InvalidParameter = codes::INVALID_PARAMETER;
constexpr std::int32_t NoRights = codes::NO_CONSOLE_PRIVILEGES;
constexpr std::int32_t Failure = codes::GENERAL_FAILURE;
constexpr std::int32_t UnknownRequest = codes::ERR_NCP_NOT_SUPPORTED;
constexpr std::int32_t BadStation = codes::BAD_STATION_NUMBER;
// Connections idle this long count as inactive in the counts of opcode 212.
constexpr std::uint32_t InactiveMinutes = 15;

// Reads a request's fields; a field past the end or a text without its
// NUL makes the request malformed.
class RequestReader {
public:
    // The reader keeps a reference to the request, so the byte array has to outlive it and must
    // not change while fields are being read.
    explicit RequestReader(const QByteArray& data) : data_(data) {}
    std::optional<std::uint32_t> u32()
    {
        // The bounds are checked before anything is consumed, so a failed read leaves the position
        // where it was.
        if (pos_ + 4 > data_.size())
            return std::nullopt;
        std::uint32_t v = 0;
        // The lowest byte comes first: 2C 01 00 00 gives 0x12C, which is 300. The cast to unsigned
        // char keeps bytes from 0x80 up from being sign-extended over the higher bits.
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    std::optional<std::uint16_t> u16()
    {
        if (pos_ + 2 > data_.size())
            return std::nullopt;
        auto v = static_cast<std::uint16_t>(static_cast<unsigned char>(data_[pos_]) |
                                            (static_cast<unsigned char>(data_[pos_ + 1]) << 8));
        pos_ += 2;
        return v;
    }
    std::optional<std::uint8_t> u8()
    {
        if (pos_ >= data_.size())
            return std::nullopt;
        return static_cast<std::uint8_t>(data_[pos_++]);
    }
    std::optional<QString> text()
    {
        // The search for the NUL starts at the current position, so several texts can follow one
        // another. An empty text is valid and consumes one byte.
        qsizetype end = data_.indexOf('\0', pos_);
        if (end < 0)
            return std::nullopt;
        QString t = platform::codepages::fromOem(QByteArrayView(data_.constData() + pos_, end - pos_));
        pos_ = end + 1;
        return t;
    }

private:
    const QByteArray& data_;
    qsizetype pos_ = 1; // after the opcode
};

QByteArray u32Bytes(std::uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray zText(const QString& text)
{
    return platform::codepages::toOem(text) + '\0';
}

// "C:\NWSERVER\X" for a DOS path ("c:/nwserver/x", "C:"); empty otherwise.
QString dosPath(const QString& text)
{
    // A DOS path has one letter before its colon. "SYS:SYSTEM" has the colon at index 3 and gives
    // an empty result, which callers treat as "not a DOS path". The backslash is put in after the
    // colon, so "C:" becomes "C:\".
    QString n = normalizeServerPath(text);
    if (n.indexOf(u':') != 1 || !n[0].isLetter())
        return {};
    return n.left(2) + u'\\' + n.mid(2);
}

QString joinDos(const QString& dir, const QString& name)
{
    // dosPath gives the root of a drive with a trailing backslash, and this test keeps it from
    // being doubled.
    return dir.endsWith(u'\\') ? dir + name : dir + u'\\' + name;
}

// The result points into server.connections and is good only until that list changes; null means
// that no connection has the number.
ServerConnection* findConnection(Server& server, std::uint32_t number)
{
    for (ServerConnection& c : server.connections)
        if (c.number == number)
            return &c;
    return nullptr;
}

// One record of opcodes 249 and 247: size, name, seventeen values, the two
// texts (each cut to textCap bytes) and the heap figures (memory used,
// memory free, corrupted nodes).
QByteArray nlmRecord(const SimNlm& m, int textCap = 512)
{
    // The name field is 13 bytes: at most 12 of the name, then at least one NUL.
    QByteArray name = platform::codepages::toOem(m.fileName).left(12);
    name.append(QByteArray(13 - name.size(), '\0'));
    // Version and date, type, code and data size, five values of the
    // module (number, flags, parent, resource tags, load order), allocated
    // memory, message language and threads.
    const std::uint32_t values[17] = {m.major,     m.minor,     m.revision, std::uint32_t(m.date.year()),
                                      std::uint32_t(m.date.month()), std::uint32_t(m.date.day()),
                                      m.type,      m.codeSize,  m.dataSize, m.id,
                                      0,           0,           std::uint32_t(m.resourceTags.size()),
                                      m.id,        m.allocated, 4,          1};
    QByteArray body = name;
    for (std::uint32_t v : values)
        body += u32Bytes(v);
    // The cut is made on the OEM bytes, not on characters, so textCap bounds what goes on the
    // wire. The count written before each text is the size after the cut, and no NUL follows the
    // text.
    QByteArray description = platform::codepages::toOem(m.description).left(textCap);
    QByteArray copyright = platform::codepages::toOem(m.copyright).left(textCap);
    body += u32Bytes(std::uint32_t(description.size())) + description;
    body += u32Bytes(std::uint32_t(copyright.size())) + copyright;
    // The heap figures are derived from the allocated memory: 4096 gives 3072 used and 1024 free.
    // The corrupted nodes are always 0.
    body += u32Bytes(m.allocated / 4 * 3) + u32Bytes(m.allocated / 4) + u32Bytes(0);
    // The leading size counts its own four bytes, so a reader can step from record to record by
    // adding it to the record's start.
    return u32Bytes(std::uint32_t(body.size() + 4)) + body;
}

// Opcode 130: the server time, then 53-byte records from start on, at
// most 36 of them (1,912 bytes).
QByteArray globalCountersPage(const Server& server, std::uint32_t start)
{
    constexpr int PerPage = 36;
    // The factor 182/10000 turns milliseconds into ticks of 18.2 per second, so 10,000 ms give
    // 182. Multiplying before dividing keeps the fraction of a tick rate in whole numbers.
    QByteArray reply = u32Bytes(static_cast<std::uint32_t>(serverstats::simulatorMs() * 182 / 10000));
    QList<statsgroups::GlobalCounter> all = statsgroups::globalCounters(server);
    // A start at or past the end of the list adds no record, and the reply is then just the four
    // bytes of time.
    for (qsizetype i = start; i < all.size() && i < qsizetype(start) + PerPage; ++i) {
        // The parts add up to the fixed record size: 8 bytes of value, 8 of zeros, 4 for the
        // number 1, 1 for the name's length and 32 for the name, 53 in all.
        QByteArray record;
        auto v = static_cast<std::uint64_t>(all[i].value);
        for (int b = 0; b < 8; ++b)
            record += static_cast<char>((v >> (8 * b)) & 0xFF);
        record += QByteArray(8, '\0');
        record += u32Bytes(1);
        // A name of the full 32 bytes has no NUL behind it; the length byte is what tells where it
        // ends.
        QByteArray name = platform::codepages::toOem(all[i].name).left(32);
        record += static_cast<char>(name.size());
        record += name + QByteArray(32 - name.size(), '\0');
        reply += record;
    }
    return reply;
}

} // namespace

bool changesServer(std::uint8_t opcode)
{
    // DosName is in this list although handleStd5 asks no rights for it, because it writes a copy
    // of the file into DosCopyFolder. A new opcode that alters the server has to be added here as
    // well as in handleStd5, since neither consults the other.
    switch (opcode) {
    case std5::DosName:
    case std5::SaveFile:
    case std5::DeleteSearchPath:
    case std5::AddSearchPath:
    case std5::LoadNlm:
    case std5::ExecuteNcf:
    case std5::UnloadNlm:
    case std5::DropConnection:
    case std5::ClearInactive: return true;
    default: return false;
    }
}

std::int32_t handleStd5(SimState& state, Server& server, ServerFiles& files, bool mayOperate,
                        const QByteArray& request, std::uint16_t capacity, QByteArray& reply)
{
    // The opcode is read from byte 0 right below, so an empty request has to be turned away first.
    // The reply is expected to come in empty: SetCategories and ModuleNames append to it without
    // clearing it.
    if (request.isEmpty())
        return InvalidParameter;
    const auto opcode = static_cast<std::uint8_t>(request[0]);
    RequestReader in(request);
    ServerSystem& sys = server.system;

    switch (opcode) {
    case std5::Alive:
        reply = QByteArray(1, '\x01');
        return 0;

    case std5::DosName: { // DOS path -> a server path under which the file is read
        auto path = in.text();
        if (!path)
            return InvalidParameter;
        QString dos = dosPath(*path);
        // A path that is not a DOS path is never handed to the file store; it ends in Failure just
        // like a file that cannot be read.
        std::optional<ServerFile> original = dos.isEmpty() ? std::nullopt : files.read(server, dos);
        if (!original)
            return Failure;
        // Only the last part of the path is kept: "C:\NWSERVER\X" is copied to
        // "SYS:SYSTEM\KLDOS\X".
        QString copy = QString::fromLatin1(DosCopyFolder) + u'\\' + dos.section(u'\\', -1);
        if (!files.write(server, copy, original->data))
            return Failure;
        reply = zText(copy).left(201);
        return 0;
    }

    case std5::SaveFile: { // server file -> DOS partition
        auto source = in.text();
        // The second text is read only when the first one was there, so the single test of dest
        // covers both fields.
        auto dest = source ? in.text() : std::nullopt;
        if (!dest)
            return InvalidParameter;
        if (!mayOperate)
            return NoRights;
        QString dos = dosPath(*dest);
        std::optional<ServerFile> file = files.read(server, *source);
        // The conditions run from left to right, and the file is written only after the target
        // proved to be a DOS path and the source could be read. A failure shows as a 0 byte in the
        // reply, not as a completion code.
        bool ok = !dos.isEmpty() && file.has_value() && files.write(server, dos, file->data);
        reply = QByteArray(1, ok ? '\x01' : '\x00');
        return 0;
    }

    case std5::ProcessorStats: {
        auto size = in.u8();
        if (!size)
            return InvalidParameter;
        reply = serverstats::agentProcessorStats(sys.load, *size);
        return 0;
    }

    case std5::SearchPath: {
        auto index = in.u32();
        if (!index)
            return InvalidParameter;
        // The index counts from 1. Both ends are checked while it is still unsigned, because 0
        // would otherwise become the list position -1 below.
        if (*index < 1 || *index > std::uint32_t(sys.searchPaths.size()))
            return Failure;
        // The reply has a fixed size: 4 bytes of index and a text field of 501 bytes. The cut
        // guarantees that the padding count below is not negative.
        reply = u32Bytes(*index) + zText(sys.searchPaths[int(*index) - 1]).left(501);
        reply.append(QByteArray(505 - reply.size(), '\0'));
        return 0;
    }

    case std5::DeleteSearchPath: {
        auto number = in.u32();
        if (!number)
            return InvalidParameter;
        if (!mayOperate)
            return NoRights;
        // A number outside the list is reported as a status in the reply, unlike in SearchPath,
        // where it is the completion code.
        if (*number < 1 || *number > std::uint32_t(sys.searchPaths.size())) {
            reply = u32Bytes(Failure);
            return 0;
        }
        // The change goes through the console command, and its success is read from the answer
        // text. The word "deleted" is matched with its case, so rewording that console message
        // would turn successes into Failure here.
        QString answer = console::runCommand(server, files, QStringLiteral("SEARCH DEL %1").arg(*number));
        reply = u32Bytes(answer.contains(QLatin1String("deleted")) ? 0 : Failure);
        return 0;
    }

    case std5::AddSearchPath: {
        auto path = in.text();
        if (!path)
            return InvalidParameter;
        if (!mayOperate)
            return NoRights;
        // As with deletion, the outcome hangs on a word of the console's answer, here "added".
        QString answer = console::runCommand(server, files, QStringLiteral("SEARCH ADD ") + *path);
        reply = u32Bytes(answer.contains(QLatin1String("added")) ? 0 : Failure);
        return 0;
    }

    case std5::QueryValue: { // find FileName in the DOS folders of the list
        auto file = in.text();
        auto list = file ? in.text() : std::nullopt;
        if (!list)
            return InvalidParameter;
        // The folders are tried in list order and the first that holds the file wins. Entries that
        // are not DOS paths are passed over: with "C:\A;SYS:B;C:\C" only the first and third are
        // searched.
        for (const QString& entry : list->split(u';', Qt::SkipEmptyParts)) {
            QString dir = dosPath(entry);
            if (dir.isEmpty())
                continue;
            QString candidate = dosPath(joinDos(dir, *file));
            if (!candidate.isEmpty() && files.read(server, candidate)) {
                reply = zText(candidate).left(513);
                return 0;
            }
        }
        return Failure;
    }

    case std5::LoadNlm:
    case std5::ExecuteNcf:
    case std5::UnloadNlm: {
        auto text = in.text();
        if (!text)
            return InvalidParameter;
        if (!mayOperate)
            return NoRights;
        // The console's status goes into the reply as it is, so a module that fails to load still
        // makes a request that returns 0.
        std::int32_t status = opcode == std5::LoadNlm   ? console::loadModule(server, files, *text)
                              : opcode == std5::ExecuteNcf ? console::runConsoleLine(server, files, *text)
                                              : console::unloadModule(server, files, *text);
        reply = u32Bytes(static_cast<std::uint32_t>(status));
        return 0;
    }

    case std5::ServerInfo:
        reply = serverstats::agentServerInfo(server, sys.load);
        return 0;

    case std5::NlmInfo: {
        auto index = in.u32();
        if (!index)
            return InvalidParameter;
        const QList<SimNlm>& loaded = sys.nlms.loaded();
        // This index counts from 0, unlike the one of SearchPath. It is compared unsigned, so a
        // huge value is refused before it is narrowed to int.
        if (*index >= std::uint32_t(loaded.size()))
            return Failure;
        const SimNlm& m = loaded[int(*index)];
        QByteArray name = platform::codepages::toOem(m.fileName).left(12);
        reply = name + QByteArray(13 - name.size(), '\0');
        for (std::uint32_t v : {m.major, m.minor, m.revision, std::uint32_t(m.date.year()),
                                std::uint32_t(m.date.month()), std::uint32_t(m.date.day())})
            reply += u32Bytes(v);
        QByteArray description = platform::codepages::toOem(m.description).left(500);
        QByteArray copyright = platform::codepages::toOem(m.copyright).left(500);
        reply += u32Bytes(std::uint32_t(description.size())) + description;
        reply += u32Bytes(std::uint32_t(copyright.size())) + copyright;
        return 0;
    }

    case std5::ConnStats: {
        auto number = in.u32();
        if (!number)
            return InvalidParameter;
        const ServerConnection* c = findConnection(server, *number);
        if (!c)
            return BadStation;
        reply = serverstats::agentConnStats(server, *c);
        return 0;
    }

    case std5::SetCategories:
        for (const QString& c : sys.set.categories()) {
            QByteArray name = zText(c);
            // A category that would take the reply past 1025 bytes ends the list, so a name is
            // never cut in the middle.
            if (reply.size() + name.size() > 1025)
                break;
            reply += name;
        }
        return 0;

    case std5::SetParamInfo: {
        auto sequence = in.u16();
        auto category = sequence ? in.u16() : std::nullopt;
        if (!category)
            return InvalidParameter;
        QList<const SetParameter*> params = sys.set.inCategory(*category);
        if (params.isEmpty() || *sequence >= params.size())
            return Failure;
        const SetParameter* p = params[*sequence];
        // The reply opens with the sequence plus one, so sequence 0 is answered with 1, which a
        // caller can send to get the next parameter. The 1u widens the sum, so 65535 gives 65536
        // and does not wrap to 0.
        reply = u32Bytes(*sequence + 1u) + u32Bytes(p->type) + u32Bytes(p->flags) + zText(p->name) + p->rawValue();
        reply = reply.left(1025);
        return 0;
    }

    case std5::DropConnection: {
        auto number = in.u32();
        if (!number)
            return InvalidParameter;
        if (!mayOperate)
            return NoRights;
        // The request succeeds even if no connection has the number; the caller learns of it from
        // the BadStation status in the reply.
        bool found = clearServerConnection(state, server, *number);
        reply = u32Bytes(found ? 0 : BadStation);
        return 0;
    }

    case std5::InactiveTime: {
        auto number = in.u32();
        if (!number)
            return InvalidParameter;
        const ServerConnection* c = findConnection(server, *number);
        if (!c)
            return BadStation;
        // The division drops the rest, so 119 idle seconds are reported as 1 minute.
        reply = u32Bytes(idleSecondsOf(server, *c) / 60);
        return 0;
    }

    case std5::ClearInactive: {
        auto minutes = in.u32();
        auto withOpenFiles = minutes ? in.u8() : std::nullopt;
        if (!withOpenFiles)
            return InvalidParameter;
        if (!mayOperate)
            return NoRights;
        // The numbers are collected first and cleared in a second loop, because clearing may
        // change server.connections while the first loop is still walking it.
        QList<std::uint32_t> idle;
        // A connection counts as idle after a minute without requests at least.
        std::uint32_t least = std::max<std::uint32_t>(*minutes, 1) * 60;
        // Zero and one minute both mean 60 seconds here, and 15 minutes mean 900. Unless
        // withOpenFiles is set, a connection with an open file is spared however long it has been
        // idle.
        for (const ServerConnection& c : server.connections)
            if (idleSecondsOf(server, c) >= least && (*withOpenFiles || openFileCount(server, c) == 0))
                idle << c.number;
        for (std::uint32_t n : idle)
            clearServerConnection(state, server, n);
        reply = u32Bytes(std::uint32_t(idle.size()));
        return 0;
    }

    case std5::Status: {
        // The inactive count overlaps the other two. Of three connections, one without a user and
        // idle for 20 minutes, the reply says licensed 2, inactive 1, not logged in 1 and total 3.
        std::uint32_t licensed = 0, inactive = 0, notLoggedIn = 0;
        for (const ServerConnection& c : server.connections) {
            if (c.user.isEmpty())
                ++notLoggedIn;
            else
                ++licensed;
            if (idleSecondsOf(server, c) >= InactiveMinutes * 60)
                ++inactive;
        }
        reply = u32Bytes(licensed) + u32Bytes(inactive) + u32Bytes(notLoggedIn) +
                u32Bytes(std::uint32_t(server.connections.size()));
        return 0;
    }

    case std5::ModuleNames:
        for (const SimNlm& m : sys.nlms.loaded()) {
            QByteArray name = zText(m.moduleName());
            // The limit is the smaller of the caller's buffer and 15360 bytes, and a name that
            // does not fit whole is left out together with those after it.
            if (reply.size() + name.size() > std::min<int>(capacity, 15360))
                break;
            reply += name;
        }
        return 0;

    case std5::GlobalCounters: {
        auto start = in.u32();
        if (!start)
            return InvalidParameter;
        reply = globalCountersPage(server, *start);
        return 0;
    }

    case std5::NlmInfoByName:
    case std5::NlmInfoByNameAlt: {
        // The name is a field of up to 15 bytes, and its NUL is optional, so it is cut by hand;
        // RequestReader::text would refuse a name without one.
        QByteArray field = request.mid(1, 15);
        qsizetype end = field.indexOf('\0');
        QString wanted = platform::codepages::fromOem(end < 0 ? field : field.left(end));
        if (wanted.isEmpty())
            return InvalidParameter;
        for (const SimNlm& m : sys.nlms.loaded())
            if (m.fileName.compare(wanted, Qt::CaseInsensitive) == 0 ||
                m.moduleName().compare(wanted, Qt::CaseInsensitive) == 0) {
                // With texts of at most 240 bytes a record has at most 585: 4 for the size, 13 for
                // the name, 68 for the values, 488 for the two counted texts and 12 for the heap
                // figures.
                reply = nlmRecord(m, 240);
                return 0;
            }
        return Failure;
    }

    case std5::NlmList: {
        auto start = in.u32();
        if (!start)
            return InvalidParameter;
        const QList<SimNlm>& loaded = sys.nlms.loaded();
        // The count is that of all loaded modules, not of the records that follow. A caller can
        // compare the two and ask again with a higher start; a start past the end gives the count
        // alone.
        reply = u32Bytes(std::uint32_t(loaded.size()));
        int room = std::min<int>(capacity, 32767);
        for (qsizetype i = *start; i < loaded.size(); ++i) {
            QByteArray record = nlmRecord(loaded[i]);
            if (reply.size() + record.size() > room)
                break;
            reply += record;
        }
        return 0;
    }

    default:
        return UnknownRequest;
    }
}

} // namespace nwsim::agent
