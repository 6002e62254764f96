/*
 * Answers the calls that list a server's open files, file users, record locks, logical locks and
 * semaphores, and has a test role that opens a file. Each request starts with the caller's
 * connection, which leads to its server; the role then reads its own arguments in wire order.
 * Lists are walked one call at a time by an iterator that the client sends back. Nothing about a
 * walk is kept here: the iterator is a position in the list as it stands at that call, so changes
 * between calls can shift entries. SimOpenFile is the one role that changes server state.
 */
#include "nwsim/OpenFileModule.h"

#include "nwsim/LinkOpenFiles.h"
#include "platform/CodePages.h"
#include "platform/nwwire/RecordIO.h"
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/CompletionCodes.h"

namespace nwsim {

namespace codes = nwwire::codes;

using nwwire::Role;
namespace wire = nwwire;

namespace {

constexpr std::int32_t InvalidConnection = codes::INVALID_CONNECTION;
// Ends a walk when the iterator is past the list; OpenFileEntryPath also gives it for an entry it
// cannot find.
constexpr std::int32_t NoMoreEntries = codes::GENERAL_FAILURE;
constexpr std::int32_t NoSuchVolume = codes::VOLUME_DOES_NOT_EXIST;
constexpr std::int32_t InvalidPath = codes::INVALID_PATH;
constexpr std::int32_t InvalidNameSpace = codes::INVALID_NAME_SPACE;
constexpr std::int32_t InvalidStation = codes::BAD_STATION_NUMBER;
constexpr std::int32_t NoConsoleRights = codes::NO_CONSOLE_PRIVILEGES;
constexpr std::uint16_t LastIterator = 0xFFFF;

QString leafOf(const QString& path)
{
    // Without a separator both searches give -1 and the whole text is returned; "SYS:A\B.TXT" and
    // "SYS:B.TXT" both give "B.TXT".
    return path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':')) + 1);
}

// The next iterator after index i of count entries: 0xFFFF after the last.
std::uint16_t nextIterator(qsizetype i, qsizetype count)
{
    // With three entries, indexes 0, 1 and 2 give 1, 2 and 0xFFFF. A client that sends 0xFFFF back
    // is past the end of such a list and gets NoMoreEntries.
    return i + 1 >= count ? LastIterator : static_cast<std::uint16_t>(i + 1);
}

// True when the two texts name the same file, in either of its forms.
bool sameFile(Server& server, const QString& a, const QString& b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    // A long name and its DOS form can be matched only through an open file that answers to both.
    // When no connection has the file open, only equal texts match.
    for (std::uint32_t n : connectionNumbers(server))
        for (const OpenFileEntry& f : *openFilesOf(server, n))
            if (namesFile(f, a) && namesFile(f, b))
                return true;
    return false;
}

// One open entry of a file together with its connection; a connection that has the file open twice
// gives two of these.
struct FileUse {
    std::uint32_t connection;
    OpenFileEntry file;
};

} // namespace

QList<RoleRange> OpenFileModule::roles() const
{
    const auto simOpenFile = std::uint16_t(Role::SimOpenFile);
    // A role in the first range that handle has no case for ends in its default and is answered as
    // not supported.
    return {{0x0931, 0x093F}, {simOpenFile, simOpenFile, true}};
}

std::int32_t OpenFileModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    WorkstationConnection* conn = connectionOf(session, args.u32());
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    if (!srv)
        return InvalidConnection;
    // Operators are listed by user name, so a connection without a user has no such rights.
    // OpenFilesOfConn is the role that asks for them.
    bool operatorRights = !conn->user.isEmpty() && srv->operators.contains(conn->user, Qt::CaseInsensitive);

    switch (static_cast<Role>(role)) {
    case Role::OpenFilesOfConn: {
        std::uint16_t number = args.u16();
        std::uint32_t iterator = args.u32();
        if (!operatorRights)
            return NoConsoleRights;
        const QList<OpenFileEntry>* files = openFilesOf(*srv, number);
        if (!files)
            return InvalidStation;
        if (iterator >= static_cast<std::uint32_t>(files->size()))
            return NoMoreEntries;
        const OpenFileEntry& f = (*files)[iterator];
        // The volume number is the position in volumeNames, the same numbering OpenFileVolumeName
        // and OpenFileEntryPath use. indexOf gives -1 for a volume not listed, which is sent as 0.
        int volume = std::max<qsizetype>(0, volumeNames(*srv).indexOf(volumeOf(f.path)));
        // Unlike the 16-bit iterators, this one also counts on after the last entry: with two
        // files the second call returns 2, and the call with 2 gets NoMoreEntries.
        out.u32(iterator + 1);
        wire::writeRecord(out, nwwire::OpenFileRecord{static_cast<std::uint8_t>(volume), entryNumberOf(f), f.access,
                                                      f.lockType, f.lockFlag,
                                                      platform::codepages::toOem(leafOf(dosFormOf(f).value_or(f.path)))});
        return 0;
    }
    case Role::ConnsUsingFile: {
        QString path = args.name();
        std::uint16_t iterator = args.u16();
        // The iterator runs over the uses of the whole server in one list: two in connection 3 and
        // one in connection 5 are iterators 0, 1 and 2.
        QList<FileUse> uses;
        for (std::uint32_t n : connectionNumbers(*srv))
            for (const OpenFileEntry& f : *openFilesOf(*srv, n))
                if (namesFile(f, path))
                    uses << FileUse{n, f};
        if (iterator >= uses.size())
            return NoMoreEntries;
        const FileUse& u = uses[iterator];
        out.u16(nextIterator(iterator, uses.size()));
        wire::writeRecord(out, nwwire::FileUseRecord{static_cast<std::uint16_t>(u.connection), u.file.access,
                                                     u.file.lockType, u.file.lockFlag});
        return 0;
    }
    case Role::OpenFileVolumeName: {
        std::uint8_t volume = args.u8();
        QStringList names = volumeNames(*srv);
        if (volume >= names.size())
            return NoSuchVolume;
        out.name(names[volume]);
        return 0;
    }
    case Role::OpenFileEntryPath: {
        std::uint8_t volume = args.u8();
        std::uint32_t entry = args.u32();
        std::uint8_t nameSpace = args.u8();
        const OpenFileEntry* f = fileOfEntry(*srv, entry);
        // The entry must also lie on the volume asked for. A volume not listed gives -1, which no
        // byte equals, so it is refused too.
        if (!f || volumeNames(*srv).indexOf(volumeOf(f->path)) != volume)
            return NoMoreEntries;
        std::optional<QString> path;
        if (nameSpace == 0)
            path = dosFormOf(*f);
        else if (nameSpace == 4)
            path = f->path;
        else
            return InvalidNameSpace;
        if (!path)
            return InvalidPath; // no name in that name space
        // The path goes out without its volume, as a length byte and a name for each part and a
        // zero byte at the end: "SYS:A\BC.TXT" is sent as 1, "A", 6, "BC.TXT", 0. Empty parts are
        // skipped because their zero length would read as the end, and a part is cut to 255 bytes
        // to fit its length byte.
        QByteArray components;
        for (const QString& part : path->mid(path->indexOf(u':') + 1).split(u'\\', Qt::SkipEmptyParts)) {
            QByteArray oem = platform::codepages::toOem(part).left(255);
            components.append(static_cast<char>(oem.size())).append(oem);
        }
        components.append('\0');
        out.bytes(components);
        return 0;
    }
    case Role::OpenFilePathForm: {
        QString path = args.name();
        std::uint8_t nameSpace = args.u8();
        for (std::uint32_t n : connectionNumbers(*srv))
            for (const OpenFileEntry& f : *openFilesOf(*srv, n))
                if (namesFile(f, path)) {
                    out.name(pathForm(f, nameSpace == 4));
                    return 0;
                }
        out.name(path); // not open: the path is taken as it stands
        return 0;
    }
    case Role::LogicalLocksOfConn:
    case Role::SemaphoresOfConn: {
        // Both roles take the same arguments and walk in the same way; only the list and the
        // record differ.
        std::uint16_t number = args.u16();
        std::uint16_t iterator = args.u16();
        ServerConnection* c = findServerConnection(*srv, number);
        if (!c)
            return InvalidStation;
        if (static_cast<Role>(role) == Role::LogicalLocksOfConn) {
            const auto& locks = c->details.logicalLocks;
            if (iterator >= locks.size())
                return NoMoreEntries;
            const LogicalLockEntry& l = locks[iterator];
            out.u16(nextIterator(iterator, locks.size()));
            wire::writeRecord(out, nwwire::LogicalLockRecord{l.task, l.flags, l.name});
        } else {
            const auto& sems = c->details.semaphores;
            if (iterator >= sems.size())
                return NoMoreEntries;
            const SemaphoreEntry& s = sems[iterator];
            out.u16(nextIterator(iterator, sems.size()));
            wire::writeRecord(out, nwwire::SemaphoreRecord{s.openCount, s.value, s.task, s.name});
        }
        return 0;
    }
    case Role::PhysicalLocksOfConnFile: {
        std::uint16_t number = args.u16();
        QString path = args.name();
        std::uint16_t iterator = args.u16();
        ServerConnection* c = findServerConnection(*srv, number);
        if (!c)
            return InvalidStation;
        // The matching locks are gathered first, so the iterator counts this file's locks and not
        // the connection's whole list.
        QList<PhysicalLockEntry> locks;
        for (const PhysicalLockEntry& l : c->details.physicalLocks)
            if (sameFile(*srv, l.path, path))
                locks << l;
        if (iterator >= locks.size())
            return NoMoreEntries;
        const PhysicalLockEntry& l = locks[iterator];
        out.u16(nextIterator(iterator, locks.size()));
        // The record holds start and end, not a length: a lock at 100 of 50 bytes is sent as 100
        // and 150.
        wire::writeRecord(out, nwwire::PhysicalLockRecord{l.task, l.flags, l.start, l.start + l.length});
        return 0;
    }
    case Role::PhysicalLocksOfFile: {
        QString path = args.name();
        std::uint16_t iterator = args.u16();
        if (srv->major < 4 || (srv->major == 4 && srv->minor < 11))
            return nwwire::codes::ERR_NCP_NOT_SUPPORTED; // the call came with 4.11
        // The next iterator and the count stand before the records but are known only after the
        // loop, so the records are collected apart.
        wire::Writer records;
        qsizetype index = 0, taken = 0;
        bool more = false;
        for (const ServerConnection& c : srv->connections)
            for (const PhysicalLockEntry& l : c.details.physicalLocks) {
                if (!sameFile(*srv, l.path, path))
                    continue;
                // index counts matches over the connections together, and the iterator is how many
                // were sent before. With blocks of 10 and 25 matches, iterators 0, 10 and 20
                // return 10, 10 and 5 records, and the next iterators are 10, 20 and 0xFFFF.
                if (index++ < iterator)
                    continue;
                // Only a further match sets more, so a block that is exactly filled by the last
                // lock still ends the walk.
                if (taken == LocksPerBlock) {
                    more = true;
                    continue;
                }
                ++taken;
                records.u16(1).u16((l.flags & 0x02) ? 1 : 0).u32(l.start).u32(l.start + l.length);
                records.u16(static_cast<std::uint16_t>(c.number)).u16(l.task).u8(l.lockType);
            }
        // A first call for a file without locks succeeds with a count of 0; only a later iterator
        // that finds nothing is an error.
        if (iterator != 0 && taken == 0)
            return NoMoreEntries;
        out.u16(more ? static_cast<std::uint16_t>(iterator + taken) : LastIterator).u8(static_cast<std::uint8_t>(taken));
        out.bytes(records.data());
        return 0;
    }
    case Role::SimOpenFile: {
        session.traffic = {}; // a test role: no traffic of the connection
        OpenFileEntry f;
        f.path = args.name();
        f.access = args.u8();
        f.lockType = args.u8();
        f.lockFlag = args.u8();
        ServerConnection* own = findServerConnection(*srv, conn->connNumber);
        // The path needs a volume name before the colon: "A.TXT" gives -1 and ":A.TXT" gives 0,
        // and both are refused.
        if (!own || f.path.indexOf(u':') <= 0)
            return InvalidConnection;
        if (own->details.openFiles.size() >= maxOpenFilesPerConnection(*srv))
            return codes::NO_MORE_FILE_HANDLES;
        own->details.openFiles << f;
        // Saved after the entry is added, so that the stored connection includes it.
        state_.saveConnection(*srv, own->number);
        return 0;
    }
    default:
        return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
    }
}

} // namespace nwsim
