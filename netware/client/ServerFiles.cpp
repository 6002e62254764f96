/*
 * Turns path text into a server, volume and folder path, then runs a client-library call on it,
 * first in the long name space and again in the DOS one if the volume has no long names. Calls
 * that take a connection reference go through ParseServerPath and open their own handle; the ...On
 * calls split a "VOL:" path themselves and use the caller's handle. Both ways meet in the shared
 * ...At helpers. ServerFile keeps its handles, position and size between calls, so an open must
 * succeed before it can read, write or resize.
 */
#include "netware/client/ServerFiles.h"

#include "platform/CodePages.h"
#include "netware/client/WireTypes.h"
#include "netware/client/DriveTable.h"
#include "netware/client/FileEntries.h"
#include "netware/client/VolumeEntries.h"

#include <QRegularExpression>

#include <utility>

namespace nwclient {

namespace {

// Every entry of a folder: files and folders, hidden and system ones too.
constexpr std::uint16_t AnyEntry = search::Dirs | search::FilesToo;

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

// Runs of either slash become one backslash, and those at the ends vanish: "/SYSTEM//LOGIN\" gives
// "SYSTEM\LOGIN". The volume root gives an empty string. Dots are left as they are.
QString normalizedRest(const QString& rest)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]+"));
    return rest.split(separators, Qt::SkipEmptyParts).join(u'\\');
}

// Empty when ref is 0 or the library cannot name its server; ParseServerPath takes an empty name
// as an invalid connection.
QString serverOf(ConnRef ref)
{
    char name[49] = {};
    if (ref == 0 || GetConnRefInfo(ref, conninfo::ServerName, sizeof name, name) != 0)
        return {};
    return platform::codepages::fromOem(name);
}

// A connection handle for the length of one call.
class ConnScope {
public:
    // Open once per object: a second open would overwrite handle_ and the first handle would not
    // be closed. After a failed open handle_ is still 0 and the destructor has nothing to do.
    NWCCODE open(ConnRef ref) { return OpenConnByReference(ref, 1, 0, handle_); }
    ~ConnScope()
    {
        if (handle_)
            CloseConn(handle_);
    }
    ConnHandle handle() const { return handle_; }

private:
    ConnHandle handle_ = 0;
};

// Runs op with the path in the long name space, or in the DOS one (upper
// case) when the volume has no long names.
template <class Op>
NWCCODE inNameSpace(const ServerLocation& loc, Op op)
{
    // op can run twice, so it must not build on what its first run did. Only INVALID_NAME_SPACE
    // leads to the second run; another failure, such as a missing file, comes back at once. Just
    // the path is upper-cased here: a second name that op carries, like a rename target, it must
    // convert itself.
    NWCCODE code = op(ns::Long, loc.volumePath());
    if (code == codes::INVALID_NAME_SPACE)
        code = op(ns::Dos, loc.volumePath().toUpper());
    return code;
}

// "VOL:DIR\NAME" split as ParseServerPath does, with no connection to
// look up: the caller's handle is on the server.
NWCCODE splitVolumePath(const QString& text, ServerLocation& loc)
{
    const QString t = text.trimmed();
    const qsizetype colon = t.indexOf(u':');
    // Covers a missing colon (-1), an empty volume (0) and a drive letter ("F:\X" has its colon at
    // 1). "SYS:X" has it at 3 and passes.
    if (colon < 2)
        return NotAServerPath;
    // A slash before the colon means a server prefix, as in "FS1/SYS:X". It is refused because the
    // handle already fixes the server.
    const QString volume = t.left(colon);
    if (volume.contains(u'\\') || volume.contains(u'/'))
        return NotAServerPath;
    // Volumes are kept in upper case so that the rename calls can compare two of them with a plain
    // !=. The server and ref of loc stay unset in this form.
    loc.volume = volume.toUpper();
    loc.path = normalizedRest(t.mid(colon + 1));
    return 0;
}

// Runs the call on the split "VOL:PATH", or gives the split's failure.
template <typename Call>
NWCCODE atVolumePath(const QString& volumePath, Call&& call)
{
    // The location lives only as long as this call, so call must not keep a reference to it.
    ServerLocation loc;
    if (NWCCODE code = splitVolumePath(volumePath, loc))
        return code;
    return call(std::as_const(loc));
}

// Parses the path and opens a handle on its connection.
NWCCODE prepare(const QString& path, ConnRef ref, ServerLocation& loc, ConnScope& conn)
{
    // The caller owns conn, so the handle stays open after this returns and closes when the
    // caller's scope ends. A path that does not parse opens no connection.
    if (NWCCODE code = ParseServerPath(path, ref, loc))
        return code;
    return conn.open(loc.ref);
}

} // namespace

QString ServerLocation::volumePath() const
{
    return volume + u':' + path;
}

QString ServerLocation::uncPath() const
{
    // The root of a volume gets no trailing backslash: "\\FS1\SYS".
    QString unc = QStringLiteral("\\\\") + server + u'\\' + volume;
    if (!path.isEmpty())
        unc += u'\\' + path;
    return unc;
}

ConnRef FindServerConnection(const QString& server)
{
    // The first authenticated match ends the scan. The first match without a login is only
    // remembered, and is returned when the scan runs out with nothing better.
    ConnRef found = 0;
    std::uint32_t iterator = 0;
    ConnRef ref = 0;
    while (ScanConnRefs(iterator, ref) == 0) {
        if (serverOf(ref).compare(server, Qt::CaseInsensitive) != 0)
            continue;
        // A reference whose login state cannot be read counts as not logged in.
        std::uint32_t auth = 0;
        if (GetConnRefInfo(ref, conninfo::AuthState, sizeof auth, &auth) == 0 && auth != 0)
            return ref;
        if (found == 0)
            found = ref;
    }
    return found;
}

bool IsServerPath(const QString& text)
{
    // Looks at the shape only, except for a drive letter, where the drive table decides. True does
    // not promise that ParseServerPath succeeds: "\\FS1" passes here but has no volume and fails
    // there.
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("\\\\")) || t.startsWith(QLatin1String("//")))
        return true;
    // After the colon there must be a slash or nothing. "F:NAME" is not taken as a drive, and with
    // its colon at 1 it fails the volume test below too.
    if (t.size() >= 2 && t[1] == u':' && DriveNumber(t[0]) != 0 && (t.size() == 2 || isSeparator(t[2]))) {
        std::uint16_t status = 0;
        DriveMapping m;
        return GetDriveStatus(DriveNumber(t[0]), status, m) == 0 && (status & drive::Network);
    }
    return t.indexOf(u':') >= 2;
}

NWCCODE ParseServerPath(const QString& text, ConnRef ref, ServerLocation& out)
{
    // The parts collect in loc and reach out only at the end, so a failure leaves the caller's
    // location as it was.
    QString t = text.trimmed();
    ServerLocation loc;
    QString rest;
    if (t.startsWith(QLatin1String("\\\\")) || t.startsWith(QLatin1String("//"))) {
        static const QRegularExpression separators(QStringLiteral("[\\\\/]+"));
        // "\\FS1\SYS\SYSTEM\A.NCF" splits into FS1, SYS, SYSTEM and A.NCF: the first two are
        // server and volume, the others are joined again as the path. Without a volume there is
        // nothing to address.
        QStringList parts = t.mid(2).split(separators, Qt::SkipEmptyParts);
        if (parts.size() < 2)
            return NotAServerPath;
        loc.server = parts.takeFirst();
        loc.volume = parts.takeFirst();
        rest = parts.join(u'\\');
    } else if (t.size() >= 2 && t[1] == u':' && DriveNumber(t[0]) != 0 && (t.size() == 2 || isSeparator(t[2]))) {
        std::uint16_t status = 0;
        DriveMapping m;
        if (NWCCODE code = GetDriveStatus(DriveNumber(t[0]), status, m))
            return code;
        // A letter that exists but is not a network drive gets the same answer as one that is not
        // mapped.
        if (!(status & drive::Network))
            return DriveNotMapped;
        // The mapped folder goes in front of what follows the letter: with F: on "SYS:PUBLIC",
        // "F:\WIN" becomes "PUBLIC\\WIN", and normalizedRest later removes the doubled slash. The
        // connection is the mapping's own, so the ref argument counts only if the mapping has
        // none.
        qsizetype colon = m.path.indexOf(u':');
        loc.server = m.server;
        loc.ref = m.ref;
        loc.volume = m.path.left(colon);
        rest = m.path.mid(colon + 1) + u'\\' + t.mid(2);
    } else if (qsizetype colon = t.indexOf(u':'); colon >= 2) {
        QString volumePart = t.left(colon);
        rest = t.mid(colon + 1);
        // The last slash of either kind parts server from volume: "FS1/SYS" has it at 3, giving
        // FS1 and SYS. A single leading slash, as in "\FS1\SYS:X", is stripped from the server
        // name below.
        qsizetype sep = std::max(volumePart.lastIndexOf(u'\\'), volumePart.lastIndexOf(u'/'));
        if (sep >= 0) {
            loc.server = volumePart.left(sep);
            while (!loc.server.isEmpty() && isSeparator(loc.server[0]))
                loc.server.remove(0, 1);
            loc.volume = volumePart.mid(sep + 1);
        } else {
            // With no server in the text, ref alone says which one is meant, so a ref of 0 fails
            // here with INVALID_CONNECTION.
            loc.volume = volumePart;
            loc.ref = ref;
            loc.server = serverOf(ref);
            if (loc.server.isEmpty())
                return codes::INVALID_CONNECTION;
        }
    } else {
        return NotAServerPath;
    }
    // Must come before the lookup: serverOf gives an empty name for a reference it cannot ask, and
    // an empty server would match that. The colon test refuses mixed forms such as
    // "\\FS1\SYS:SYSTEM", where the volume part would be "SYS:SYSTEM".
    if (loc.server.isEmpty() || loc.volume.isEmpty() || loc.volume.contains(u':'))
        return NotAServerPath;
    if (loc.ref == 0) {
        // The caller's reference is kept when it is to the named server, even without a login;
        // only otherwise are the user's connections searched.
        loc.ref = ref != 0 && serverOf(ref).compare(loc.server, Qt::CaseInsensitive) == 0
                      ? ref
                      : FindServerConnection(loc.server);
        if (loc.ref == 0)
            return codes::NO_CONNECTION_TO_SERVER;
    }
    loc.volume = loc.volume.toUpper();
    loc.path = normalizedRest(rest);
    out = loc;
    return 0;
}

ServerEntry entryFromRecord(const EntryInfoRecord& r)
{
    ServerEntry e;
    // The record's length byte is held to the size of the name buffer, so a wrong length cannot
    // read past it. The name is taken by length, not up to a NUL.
    e.name = platform::codepages::fromOem(QByteArrayView(r.name, std::min<int>(r.nameLength, sizeof r.name)));
    e.isDirectory = r.attributes & attr::Directory;
    e.size = r.dataStreamSize;
    e.attributes = r.attributes;
    e.owner = r.creatorId;
    e.created = dosdate::toDateTime(r.creationDate, r.creationTime);
    e.modified = dosdate::toDateTime(r.modifyDate, r.modifyTime);
    return e;
}

ServerFile::~ServerFile()
{
    close();
}

NWCCODE ServerFile::open(const QString& path, std::uint8_t flags, ConnRef ref)
{
    // The former file goes first, so a failed open leaves the object closed, not on the old file.
    close();
    ServerLocation loc;
    if (NWCCODE code = ParseServerPath(path, ref, loc))
        return code;
    if (NWCCODE code = OpenConnByReference(loc.ref, 1, 0, conn_)) {
        // Keeps close() from giving back a handle that was never opened. ownsConn_ is set only
        // after success for the same reason.
        conn_ = 0;
        return code;
    }
    ownsConn_ = true;
    return openAt(loc, flags);
}

NWCCODE ServerFile::openOn(ConnHandle conn, const QString& volumePath, std::uint8_t flags)
{
    // close() also clears ownsConn_, which marks the handle set below as the caller's. The caller
    // must keep it open until this file is closed.
    close();
    ServerLocation loc;
    if (NWCCODE code = splitVolumePath(volumePath, loc))
        return code;
    conn_ = conn;
    return openAt(loc, flags);
}

NWCCODE ServerFile::openAt(const ServerLocation& loc, std::uint8_t flags)
{
    // conn_ must be set before this runs. A success fills fileHandle_ and size_ directly.
    NWCCODE code = inNameSpace(loc, [&](std::uint8_t nameSpace, const QString& p) {
        return OpenFile(conn_, 0, p, nameSpace, flags, fileHandle_, size_);
    });
    if (code != 0) {
        // Cleared first so that close() does not close a file that was not opened; close() then
        // still gives back the connection if this object owns it.
        fileHandle_ = 0;
        close();
    }
    position_ = 0;
    return code;
}

NWCCODE ServerFile::read(QByteArray& data, std::uint32_t maxBytes)
{
    if (!isOpen())
        return codes::INVALID_FILE_HANDLE;
    QByteArray got;
    // A request above MaxFileTransfer is cut to it, so fewer bytes than asked for need not mean
    // the end of the file. The position moves by what arrived, and a failure changes neither it
    // nor data.
    NWCCODE code = ReadFile(fileHandle_, position_, std::min(maxBytes, MaxFileTransfer), got);
    if (code == 0) {
        position_ += std::uint32_t(got.size());
        data = got;
    }
    return code;
}

NWCCODE ServerFile::readAll(QByteArray& data)
{
    // Starts at the current position, not at the start of the file. A piece shorter than
    // MaxFileTransfer marks the end, so a file of exactly two full pieces takes a third read,
    // which comes back empty. data is replaced only when everything was read.
    QByteArray all;
    for (;;) {
        QByteArray piece;
        if (NWCCODE code = read(piece, MaxFileTransfer))
            return code;
        all += piece;
        if (piece.size() < qsizetype(MaxFileTransfer))
            break;
    }
    data = all;
    return 0;
}

NWCCODE ServerFile::write(const QByteArray& data)
{
    if (!isOpen())
        return codes::INVALID_FILE_HANDLE;
    // A failure part way leaves the earlier pieces written and the position behind them. Empty
    // data sends no request.
    for (qsizetype done = 0; done < data.size();) {
        QByteArray piece = data.mid(done, MaxFileTransfer);
        if (NWCCODE code = WriteFile(fileHandle_, position_, piece))
            return code;
        position_ += std::uint32_t(piece.size());
        done += piece.size();
        // Writing inside the file does not change its size: 50 bytes at position 100 of a 500-byte
        // file move the position to 150 and leave 500.
        size_ = std::max(size_, position_);
    }
    return 0;
}

NWCCODE ServerFile::resize(std::uint32_t size)
{
    if (!isOpen())
        return codes::INVALID_FILE_HANDLE;
    // The position stays where it is, even when the file becomes shorter than that.
    NWCCODE code = SetFileSize(fileHandle_, size);
    if (code == 0)
        size_ = size;
    return code;
}

void ServerFile::close()
{
    // The file is closed before the connection it was opened on. Everything is zeroed afterwards,
    // so a second call does nothing, and the completion codes of both closes are dropped.
    if (fileHandle_)
        CloseFile(fileHandle_);
    if (conn_ && ownsConn_)
        CloseConn(conn_);
    fileHandle_ = 0;
    conn_ = 0;
    ownsConn_ = false;
    position_ = size_ = 0;
}

NWCCODE ReadServerFile(const QString& path, QByteArray& data, ConnRef ref)
{
    ServerFile f;
    if (NWCCODE code = f.open(path, openflags::Read, ref))
        return code;
    return f.readAll(data);
}

NWCCODE WriteServerFile(const QString& path, const QByteArray& data, ConnRef ref)
{
    ServerFile f;
    // Truncate means the old content is gone once the open succeeds, whatever happens afterwards.
    if (NWCCODE code = f.open(path, openflags::Write | openflags::Create | openflags::Truncate, ref))
        return code;
    // The whole size first: a file that does not fit fails before any
    // data is written.
    if (NWCCODE code = f.resize(std::uint32_t(data.size())))
        return code;
    // The resize did not move the position, so the data starts at 0.
    return f.write(data);
}

namespace {

NWCCODE deleteFileAt(ConnHandle conn, const ServerLocation& loc)
{
    return inNameSpace(loc, [&](std::uint8_t nameSpace, const QString& p) {
        return DeleteFile(conn, 0, p, nameSpace, search::Files);
    });
}

// target: a bare name or a volume path on loc's volume.
NWCCODE renameFileAt(ConnHandle conn, const ServerLocation& loc, const QString& target)
{
    // target is upper-cased here because inNameSpace converts only the source path.
    return inNameSpace(loc, [&](std::uint8_t nameSpace, const QString& p) {
        return RenameFile(conn, 0, p, search::Files, 0, nameSpace == ns::Dos ? target.toUpper() : target,
                          nameSpace);
    });
}

NWCCODE createDirectoryAt(ConnHandle conn, const ServerLocation& loc)
{
    return inNameSpace(loc, [&](std::uint8_t nameSpace, const QString& p) {
        return CreateDirectory(conn, 0, p, nameSpace);
    });
}

NWCCODE statAt(ConnHandle conn, const ServerLocation& loc, ServerEntry& entry)
{
    // AnyEntry lets the same call find files and folders. entry is written only on success.
    EntryInfoRecord record;
    NWCCODE code = inNameSpace(loc, [&](std::uint8_t nameSpace, const QString& p) {
        return GetNSEntryInfo(conn, 0, p, nameSpace, nameSpace, AnyEntry, 0xFFFF, record);
    });
    if (code == 0)
        entry = entryFromRecord(record);
    return code;
}

NWCCODE setAttributesAt(ConnHandle conn, const ServerLocation& loc, std::uint32_t attributes)
{
    // modify::Attributes names the one field to change; the zeroed others are not meant for the
    // server.
    DosInfoRecord info{};
    info.attributes = attributes;
    return inNameSpace(loc, [&](std::uint8_t nameSpace, const QString& p) {
        return SetNSEntryDOSInfo(conn, 0, p, nameSpace, AnyEntry, modify::Attributes, info);
    });
}

bool isBareName(const QString& name)
{
    // An empty name also counts as bare and is left for the server to judge.
    return !name.contains(u':') && !name.contains(u'\\') && !name.contains(u'/');
}

} // namespace

NWCCODE DeleteServerFile(const QString& path, ConnRef ref)
{
    ServerLocation loc;
    ConnScope conn;
    if (NWCCODE code = prepare(path, ref, loc, conn))
        return code;
    return deleteFileAt(conn.handle(), loc);
}

NWCCODE RenameServerEntry(const QString& path, const QString& newName, ConnRef ref)
{
    ServerLocation loc;
    ConnScope conn;
    if (NWCCODE code = prepare(path, ref, loc, conn))
        return code;
    // Files and folders need different rename calls, so the entry is looked up first. loc.ref is
    // passed so that the lookup uses the connection already chosen.
    ServerEntry entry;
    if (NWCCODE code = StatServerEntry(path, entry, loc.ref))
        return code;
    const bool bareName = isBareName(newName);
    if (entry.isDirectory) {
        // A folder can only get a new name where it is; a path would mean a move.
        if (!bareName)
            return NotAServerPath;
        return inNameSpace(loc, [&](std::uint8_t nameSpace, const QString& p) {
            return RenameDirectory(conn.handle(), 0, p, nameSpace == ns::Dos ? newName.toUpper() : newName,
                                   nameSpace);
        });
    }
    QString target = newName;
    if (!bareName) {
        ServerLocation to;
        // loc.ref makes a target of the "VOL:" form mean the source's server. Server names are
        // compared without case, volumes exactly, as parsing has put both in upper case.
        if (NWCCODE code = ParseServerPath(newName, loc.ref, to))
            return code;
        if (to.server.compare(loc.server, Qt::CaseInsensitive) != 0 || to.volume != loc.volume)
            return codes::RENAMING_ACROSS_VOLUMES; // renaming across volumes
        // Any accepted form is reduced to what the rename call takes: "\\FS1\SYS\OLD\A.TXT"
        // becomes "SYS:OLD\A.TXT".
        target = to.volumePath();
    }
    return renameFileAt(conn.handle(), loc, target);
}

NWCCODE CreateServerDirectory(const QString& path, ConnRef ref)
{
    ServerLocation loc;
    ConnScope conn;
    if (NWCCODE code = prepare(path, ref, loc, conn))
        return code;
    return createDirectoryAt(conn.handle(), loc);
}

NWCCODE RemoveServerDirectory(const QString& path, ConnRef ref)
{
    ServerLocation loc;
    ConnScope conn;
    if (NWCCODE code = prepare(path, ref, loc, conn))
        return code;
    return inNameSpace(loc, [&](std::uint8_t nameSpace, const QString& p) {
        return RemoveDirectory(conn.handle(), 0, p, nameSpace);
    });
}

namespace {

NWCCODE listRecords(const QString& path, const QString& pattern, std::uint16_t searchAttrs,
                    QList<EntryInfoRecord>& records, ConnRef ref)
{
    ServerLocation loc;
    ConnScope conn;
    if (NWCCODE code = prepare(path, ref, loc, conn))
        return code;
    QList<EntryInfoRecord> found;
    NWCCODE code = inNameSpace(loc, [&](std::uint8_t nameSpace, const QString& p) {
        std::uint8_t dirHandle = 0;
        if (NWCCODE c = AllocNSDirHandle(conn.handle(), 0, p, nameSpace, nameSpace, dirHandle))
            return c;
        // All ones starts the scan; each call moves sequence on to the next entry, so it must not
        // be touched in between.
        std::uint32_t sequence = 0xFFFFFFFF;
        EntryInfoRecord record;
        NWCCODE c = 0;
        while ((c = ScanNSEntryInfo(conn.handle(), dirHandle, nameSpace, searchAttrs, sequence, pattern, 0xFFFF,
                                    record)) == 0)
            found << record;
        // Reached at the end of the scan and on an error alike, so the directory handle is given
        // back either way.
        DeallocDirHandle(conn.handle(), dirHandle);
        // GENERAL_FAILURE is how the scan says there are no more matches. A folder with no match
        // therefore gives success and an empty list.
        return c == codes::GENERAL_FAILURE ? 0 : c;
    });
    if (code == 0)
        records = found;
    return code;
}

NWCCODE listEntries(const QString& path, const QString& pattern, std::uint16_t searchAttrs,
                    QList<ServerEntry>& entries, ConnRef ref)
{
    QList<EntryInfoRecord> records;
    NWCCODE code = listRecords(path, pattern, searchAttrs, records, ref);
    if (code != 0)
        return code;
    // Cleared only after the listing succeeded, so a failure keeps the caller's old entries.
    entries.clear();
    for (const EntryInfoRecord& record : records)
        entries << entryFromRecord(record);
    return 0;
}

} // namespace

NWCCODE ListServerDirectory(const QString& path, const QString& pattern, QList<ServerEntry>& entries, ConnRef ref)
{
    return listEntries(path, pattern, AnyEntry, entries, ref);
}

NWCCODE ListServerEntryRecords(const QString& path, const QString& pattern, QList<EntryInfoRecord>& records,
                               ConnRef ref)
{
    return listRecords(path, pattern, AnyEntry, records, ref);
}

NWCCODE ListServerFolders(const QString& path, QList<ServerEntry>& entries, ConnRef ref)
{
    return listEntries(path, QStringLiteral("*"), search::Dirs, entries, ref);
}

NWCCODE StatServerEntry(const QString& path, ServerEntry& entry, ConnRef ref)
{
    ServerLocation loc;
    ConnScope conn;
    if (NWCCODE code = prepare(path, ref, loc, conn))
        return code;
    return statAt(conn.handle(), loc, entry);
}

NWCCODE SetServerEntryAttributes(const QString& path, std::uint32_t attributes, ConnRef ref)
{
    ServerLocation loc;
    ConnScope conn;
    if (NWCCODE code = prepare(path, ref, loc, conn))
        return code;
    return setAttributesAt(conn.handle(), loc, attributes);
}

NWCCODE StatServerEntryOn(ConnHandle conn, const QString& volumePath, ServerEntry& entry)
{
    return atVolumePath(volumePath, [&](const ServerLocation& loc) { return statAt(conn, loc, entry); });
}

NWCCODE DeleteServerFileOn(ConnHandle conn, const QString& volumePath)
{
    return atVolumePath(volumePath, [&](const ServerLocation& loc) { return deleteFileAt(conn, loc); });
}

NWCCODE RenameServerFileOn(ConnHandle conn, const QString& volumePath, const QString& newName)
{
    // No lookup of the entry's kind is made here, which saves the request RenameServerEntry spends
    // on it. A target that is not bare must be a "VOL:" path; UNC and drive forms fail in the
    // split.
    return atVolumePath(volumePath, [&](const ServerLocation& loc) {
        if (isBareName(newName))
            return renameFileAt(conn, loc, newName);
        return atVolumePath(newName, [&](const ServerLocation& to) {
            // The cast gives both arms of the choice the same type.
            return to.volume != loc.volume ? NWCCODE(codes::RENAMING_ACROSS_VOLUMES)
                                           : renameFileAt(conn, loc, to.volumePath());
        });
    });
}

NWCCODE CreateServerDirectoryOn(ConnHandle conn, const QString& volumePath)
{
    return atVolumePath(volumePath, [&](const ServerLocation& loc) { return createDirectoryAt(conn, loc); });
}

NWCCODE SetServerEntryAttributesOn(ConnHandle conn, const QString& volumePath, std::uint32_t attributes)
{
    return atVolumePath(volumePath, [&](const ServerLocation& loc) { return setAttributesAt(conn, loc, attributes); });
}

} // namespace nwclient
