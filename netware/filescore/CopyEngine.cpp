/*
 * Copies and moves files and folder trees between NetWare servers and the local file system, with
 * properties and trustees where both ends allow it. A TCopySpot names one place and carries its
 * server, connection reference and handle, so the helpers pick the right call for it. CopyFiles,
 * CopyDirectoryFiles and CopyDirectories each run an Operation, whose OpenEnds must come before
 * its copying methods; these go from folder to file list to single file, down to CopyContents or
 * MoveContents. Failures reach CopyOneFile as exceptions and become a question to the user, while
 * an abort ends the operation.
 */
#include "netware/filescore/CopyEngine.h"

#include "foundation/EAbort.h"
#include "foundation/Exception.h"
#include "netware/ConnLookups.h"
#include "netware/DirEntries.h"
#include "netware/FileMatch.h"
#include "netware/filescore/FileTrustees.h"
#include "netware/LookupMemo.h"
#include "netware/NDSObjects.h"
#include "netware/Volumes.h"
#include "netware/client/FileEntries.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/VolumeEntries.h"
#include "platform/nwwire/DosDateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <cmath>
#include <memory>
#include <optional>

namespace {

namespace openflags = nwwire::openflags;
using Answer = TCopyInteraction::Answer;

// --- Paths --------------------------------------------------------------------

QString JoinLocal(const QString& dir, const QString& name)
{
    // An empty name stands for the folder itself, so no trailing '/' is added. The root "/"
    // already ends in the separator and gives "/A", not "//A".
    if (name.isEmpty())
        return dir;
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

QString Join(const TCopySpot& dir, const QString& name)
{
    return dir.isLocal() ? JoinLocal(dir.path, name) : JoinServerPath(dir.path, name);
}

// The path a client-library call takes, with spot.ref: the server form on
// the connection, else the UNC form.
QString Addr(const TCopySpot& spot)
{
    // A reference already says which server is meant; with a reference of 0 the server has to be
    // named in the path. The helpers below come here only when the spot holds no handle.
    return spot.ref ? spot.path : ServerUncPath(spot.server, spot.path);
}

// A spot beside another: same server and connection.
TCopySpot At(const TCopySpot& like, const QString& path)
{
    // The handle is shared, not opened again. Inside an Operation it belongs to
    // OperationEnd::conn, so a spot made here must not outlive that.
    return {like.server, path, like.ref, like.conn};
}

QString ShownPath(const TCopySpot& spot)
{
    return spot.isLocal() ? spot.path : ServerUncPath(spot.server, spot.path);
}

// --- Server and local files -----------------------------------------------------

// The server calls on a spot: on its held handle when it has one.
nwclient::NWCCODE StatSpot(const TCopySpot& spot, nwclient::ServerEntry& entry)
{
    return spot.conn ? nwclient::StatServerEntryOn(spot.conn, spot.path, entry)
                     : nwclient::StatServerEntry(Addr(spot), entry, spot.ref);
}

nwclient::NWCCODE OpenSpot(nwclient::ServerFile& file, const TCopySpot& spot, std::uint8_t flags)
{
    return spot.conn ? file.openOn(spot.conn, spot.path, flags) : file.open(Addr(spot), flags, spot.ref);
}

// Renames a server file; newName as for RenameServerEntry.
bool RenameSpotFile(const TCopySpot& spot, const QString& newName)
{
    return (spot.conn ? nwclient::RenameServerFileOn(spot.conn, spot.path, newName)
                      : nwclient::RenameServerEntry(Addr(spot), newName, spot.ref)) == 0;
}

bool SpotIsFile(const TCopySpot& spot, std::uint32_t* attributes = nullptr)
{
    if (spot.isLocal()) {
        QFileInfo info(spot.path);
        // Locally the owner's write permission stands in for the attribute: without it the file
        // counts as read-only. No other attribute bit is reported for a local file.
        if (attributes)
            *attributes = (info.permissions() & QFileDevice::WriteOwner) ? 0 : copyattr::ReadOnly;
        return info.isFile();
    }
    nwclient::ServerEntry entry;
    // A failed request reads as "no file". The caller's attributes then keep their old value,
    // which is why callers start them at 0.
    if (StatSpot(spot, entry) != 0 || entry.isDirectory)
        return false;
    if (attributes)
        *attributes = entry.attributes;
    return true;
}

bool SpotIsDirectory(const TCopySpot& spot)
{
    if (spot.isLocal())
        return QFileInfo(spot.path).isDir();
    nwclient::ServerEntry entry;
    return StatSpot(spot, entry) == 0 && entry.isDirectory;
}

void SetLocalReadOnly(const QString& path, bool readOnly)
{
    QFile::Permissions p = QFile::permissions(path);
    // Setting read-only takes write permission from owner, group and others, but clearing it gives
    // it back to the owner alone: 0664 becomes 0444 and then 0644.
    const QFile::Permissions write = QFileDevice::WriteOwner | QFileDevice::WriteUser;
    QFile::setPermissions(path, readOnly ? (p & ~(write | QFileDevice::WriteGroup | QFileDevice::WriteOther))
                                         : (p | write));
}

void SetSpotAttributes(const TCopySpot& spot, std::uint32_t attributes)
{
    if (spot.isLocal())
        SetLocalReadOnly(spot.path, attributes & copyattr::ReadOnly);
    else if (spot.conn)
        nwclient::SetServerEntryAttributesOn(spot.conn, spot.path, attributes);
    else
        nwclient::SetServerEntryAttributes(Addr(spot), attributes, spot.ref);
}

bool DeleteSpot(const TCopySpot& spot)
{
    if (spot.isLocal())
        return QFile::remove(spot.path);
    if (spot.conn)
        return nwclient::DeleteServerFileOn(spot.conn, spot.path) == 0;
    return nwclient::DeleteServerFile(Addr(spot), spot.ref) == 0;
}

// Creates the folder and every missing folder above it; created tells
// whether this call made the folder itself.
bool MakeFolderChain(const TCopySpot& dir, bool* created = nullptr)
{
    // mkpath makes the missing parents itself. created stays untouched here, so a local folder is
    // not treated as new and its files are looked up one by one.
    if (dir.isLocal())
        return QDir().mkpath(dir.path);
    if (SpotIsDirectory(dir))
        return true;
    // Climbs until a folder exists and creates the missing ones on the way back down; the
    // comparison with dir.path ends the climb where a path has no parent of its own. The parents
    // are made without created, so the flag speaks for dir alone.
    const QString parent = ExtractParentPath(dir.path);
    if (!parent.isEmpty() && parent != dir.path && !MakeFolderChain(At(dir, parent)))
        return false;
    const nwclient::NWCCODE made = dir.conn ? nwclient::CreateServerDirectoryOn(dir.conn, dir.path)
                                  : nwclient::CreateServerDirectory(Addr(dir), dir.ref);
    if (made == 0 && created)
        *created = true;
    // A failed creation still counts as success when the folder is there now, for example because
    // another client made it meanwhile. created stays false then, since such a folder may already
    // hold files.
    return made == 0 || SpotIsDirectory(dir);
}

// A server folder's path as a key: letter case and a trailing '\' left out.
QString FolderKey(QString path)
{
    // newFolders_ is filled and searched through this key, so "DATA:New\" and "DATA:NEW" meet as
    // "data:new".
    while (path.endsWith(u'\\'))
        path.chop(1);
    return path.toCaseFolded();
}

// "KLxxxxxx.EXT": 8.3, so valid in the DOS name space too.
QString RandomTemporaryName(const QString& extension)
{
    // The bound is exclusive, so the number has at most six hexadecimal digits and is padded to
    // six: 0x1A2B with "TMP" gives "KL001A2B.TMP", eight characters before the dot.
    return QStringLiteral("KL%1.%2")
        .arg(QRandomGenerator::global()->bounded(0x1000000), 6, 16, QLatin1Char('0'))
        .arg(extension)
        .toUpper();
}

QString FreeTemporaryName(const TCopySpot& folder, const QString& extension)
{
    // The name is found free but not reserved, so the rename that uses it can still be refused.
    // After 100 names in use the search gives up with an exception.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = RandomTemporaryName(extension);
        if (!SpotIsFile(At(folder, Join(folder, name))))
            return name;
    }
    throw Exception(QStringLiteral("Can not create file %1").arg(ShownPath(folder)));
}

// The source side of a copy: a local file or an open server file.
class SourceReader {
public:
    // Throws when the source cannot be opened, so a reader that exists is ready to read. size_ is
    // taken once here and serves as the total for progress and as the length of a copy on the
    // server.
    SourceReader(const TCopySpot& spot, bool wantDate) : spot_(spot)
    {
        bool opened = false;
        if (spot.isLocal()) {
            local_.setFileName(spot.path);
            opened = local_.open(QIODevice::ReadOnly);
            size_ = local_.size();
            modified_ = QFileInfo(spot.path).lastModified();
        } else {
            opened = OpenSpot(server_, spot, openflags::Read) == 0;
            size_ = server_.size();
            nwclient::ServerEntry entry;
            // The date costs a further request, so it is fetched only when wanted. Without it
            // modified_ stays invalid, which CopyContents and Commit take as "set no date".
            if (opened && wantDate && StatSpot(spot, entry) == 0)
                modified_ = entry.modified;
        }
        if (!opened)
            throw Exception(QStringLiteral("Can not open file %1").arg(ShownPath(spot)));
    }
    qint64 size() const { return size_; }
    const QDateTime& modified() const { return modified_; }
    nwclient::ServerFile& server() { return server_; }

    // False when the read failed.
    bool read(QByteArray& data, int maxBytes)
    {
        if (spot_.isLocal()) {
            // QFile::read gives an empty array both at the end and on failure, so error() has to
            // tell the two apart.
            data = local_.read(maxBytes);
            return local_.error() == QFileDevice::NoError;
        }
        return server_.read(data, std::uint32_t(maxBytes)) == 0;
    }

private:
    TCopySpot spot_;
    QFile local_;
    nwclient::ServerFile server_;
    qint64 size_ = 0;
    QDateTime modified_;
};

// A server file being written: under a temporary name while a file holds
// the destination's name, so that file stays as it was until the copy is
// complete; else under the destination's name itself, made exclusively,
// which spares the rename. Either is removed again unless Commit kept it.
class ServerDestinationFile {
public:
    // destExists as for Commit: a destination known to be missing is
    // written in place.
    ServerDestinationFile(const TCopySpot& dest, std::optional<bool> destExists) : dest_(dest)
    {
        folder_ = At(dest, ExtractParentPath(dest.path));
        // This holds only for a known false. An empty optional, where nobody has looked, goes on
        // to the temporary name, which works whether or not the destination exists.
        if (destExists == false) {
            // A name taken meanwhile is refused, never written over.
            if (OpenSpot(file_, dest, openflags::Write | openflags::CreateNew) != 0)
                throw Exception(QStringLiteral("Can not create file %1").arg(ShownPath(dest)));
            temp_ = dest;
            inPlace_ = live_ = true;
            return;
        }
        // CreateNew refuses a name in use, so no probe is needed first.
        for (int attempt = 0; !file_.isOpen() && attempt < 100; ++attempt) {
            temp_ = At(dest, Join(folder_, RandomTemporaryName(QStringLiteral("TMP"))));
            // When the refused name turns out to belong to a file, the loop draws another one.
            if (OpenSpot(file_, temp_, openflags::Write | openflags::CreateNew) != 0 &&
                !SpotIsFile(temp_))
                break; // refused for another reason than the name
        }
        if (!file_.isOpen())
            throw Exception(QStringLiteral("Can not create file %1").arg(ShownPath(dest)));
        // From here on the destructor deletes the file unless Commit clears the flag. A
        // constructor that throws before this has created nothing to delete.
        live_ = true;
    }
    ~ServerDestinationFile()
    {
        // The file is closed before it is deleted. This clears away the partial copy after a
        // failure or an abort.
        file_.close();
        if (live_)
            DeleteSpot(temp_);
    }
    nwclient::ServerFile& file() { return file_; }

    // destExists: whether a file holds the destination's name now, when
    // the caller knows it; else it is looked up.
    void Commit(const QDateTime& modified, std::optional<bool> destExists)
    {
        // A temporary file is closed, then dated, and only then renamed, so the destination's name
        // never stands for a file that is still being written.
        file_.close();
        if (modified.isValid()) {
            const auto stamp = nwwire::dosdate::fromDateTime(modified);
            try {
                // Without a reference the server is looked up by name. The lookup lies inside the
                // try as well, so an exception from it costs the date and not the copy.
                SetModifyDate(temp_.ref ? temp_.ref : FindConnRefByServer(temp_.server, true), temp_.path, true,
                              PackNWDateTime(stamp.date, stamp.time));
            } catch (const Exception&) {
                // The data is complete; a date the server refuses is no reason to lose it.
            }
        }
        // A file written in place already has its name, so clearing live_ is all it takes to keep
        // it.
        if (inPlace_) {
            live_ = false;
            return;
        }
        const QString finalName = LastPathPart(dest_.path);
        // An existing destination steps aside first and is removed only
        // once the new file has its name.
        std::optional<TCopySpot> old;
        if (destExists ? *destExists : SpotIsFile(dest_)) {
            old = At(dest_, Join(folder_, FreeTemporaryName(folder_, QStringLiteral("OLD"))));
            if (!RenameSpotFile(dest_, LastPathPart(old->path)))
                throw Exception(QStringLiteral("Can not create file %1").arg(ShownPath(dest_)));
        }
        // If the new file cannot take the name, the old one gets it back. live_ is still set when
        // the exception leaves, so the destructor removes the temporary file.
        if (!RenameSpotFile(temp_, finalName)) {
            if (old)
                RenameSpotFile(*old, finalName);
            throw Exception(QStringLiteral("Can not create file %1").arg(ShownPath(dest_)));
        }
        live_ = false;
        if (old) {
            // Protecting attributes can block the deletion, and a copy started by CopyFileContents
            // gets here without having cleared them.
            SetSpotAttributes(*old, 0);
            DeleteSpot(*old);
        }
    }

private:
    TCopySpot dest_;
    TCopySpot folder_;
    TCopySpot temp_;
    nwclient::ServerFile file_;
    bool live_ = false;
    bool inPlace_ = false;
};

// Moves the data in blocks of CopyBufferSize until a read returns less than a full block. A file
// whose size is an exact multiple takes one more read, which returns nothing and is not written.
// The total shown is the size at opening, even if the file has grown since.
void CopyThroughBuffer(SourceReader& in, const std::function<bool(const QByteArray&)>& write,
                       TCopyInteraction& progress)
{
    qint64 done = 0;
    QByteArray data;
    for (;;) {
        // Asked before each block, so an abort takes effect within one buffer. It leaves by
        // exception, and the destination object then discards what it has.
        progress.CheckAbort();
        if (!in.read(data, CopyBufferSize))
            throw Exception(QStringLiteral("Error reading file"));
        if (!data.isEmpty() && !write(data))
            throw Exception(QStringLiteral("Error writing file"));
        done += data.size();
        progress.SetFileProgress(done, in.size());
        if (data.size() < CopyBufferSize)
            return;
    }
}

// Lets the server copy between two of its own open files, so the data does not pass through this
// machine. An empty file needs no request: the loop is skipped and the new file stays at zero
// length.
void CopyOnServer(SourceReader& in, nwclient::ServerFile& out, TCopyInteraction& progress)
{
    const std::uint32_t size = std::uint32_t(in.size());
    std::uint32_t offset = 0;
    while (offset < size) {
        progress.CheckAbort();
        // Each request covers MaxServerCopy bytes or the smaller rest. Reading and writing use the
        // same offset, so each block lands where it came from.
        const std::uint32_t want = std::min<std::uint32_t>(nwclient::MaxServerCopy, size - offset);
        std::uint32_t copied = 0;
        // A chunk that stops short means the destination did not take it:
        // the copy is incomplete and must not count as done.
        if (nwclient::ServerFileCopy(in.server().handle(), offset, out.handle(), offset, want, copied) != 0 ||
            copied < want)
            throw Exception(QStringLiteral("Error writing file"));
        offset += copied;
        progress.SetFileProgress(offset, size);
    }
}

} // namespace

bool IsSafeLocalName(const QString& name)
{
    // Keeps a joined path below its local folder: "." and ".." would point elsewhere, '/' would
    // add a level, and a null character ends a path for the system calls. A '\' is allowed, since
    // JoinLocal separates with '/' alone.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

namespace {

// The copy of one file to the file path dest; destExists as for Commit.
// The source's size when it was opened.
qint64 CopyContents(const TCopySpot& source, const TCopySpot& dest, TCopyInteraction& progress, bool sameServer,
                    bool keepDate, std::optional<bool> destExists)
{
    SourceReader in(source, keepDate);
    progress.SetFileProgress(0, in.size());
    if (dest.isLocal()) {
        // QSaveFile writes beside the destination and renames over it on commit.
        QSaveFile out(dest.path);
        // Without the fallback, a folder that accepts no new file makes open fail. With it, the
        // destination would be overwritten directly and an interrupted copy would leave it
        // damaged.
        out.setDirectWriteFallback(false);
        if (!out.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("Can not create file %1").arg(dest.path));
        CopyThroughBuffer(in, [&](const QByteArray& data) { return out.write(data) == data.size(); }, progress);
        if (in.modified().isValid())
            out.setFileTime(in.modified(), QFileDevice::FileModificationTime);
        // The time has to be set before this, because commit closes the file. An exception before
        // the commit drops the temporary file and leaves an existing destination as it was.
        if (!out.commit())
            throw Exception(QStringLiteral("Error writing file"));
        return in.size();
    }
    ServerDestinationFile out(dest, destExists);
    // The caller's flag is not enough for a copy on the server: the source must also be a server
    // file and both server names must match, otherwise the two handles would belong to different
    // servers.
    if (sameServer && !source.isLocal() && source.server.compare(dest.server, Qt::CaseInsensitive) == 0)
        CopyOnServer(in, out.file(), progress);
    else
        CopyThroughBuffer(in, [&](const QByteArray& data) { return out.file().write(data) == 0; }, progress);
    out.Commit(in.modified(), destExists);
    // CopyOneFile compares this size with the listed one to see whether the source changed in
    // between.
    return in.size();
}

// The copy, then the source deleted once the copy is complete.
void MoveContents(const TCopySpot& source, const TCopySpot& dest, TCopyInteraction& progress, bool sameServer,
                  bool keepDate, std::optional<bool> destExists)
{
    std::uint32_t attributes = 0;
    if (!SpotIsFile(source, &attributes))
        return;
    CopyContents(source, dest, progress, sameServer, keepDate, destExists);
    // The last point at which an abort leaves the source in place; the finished copy stays as
    // well.
    progress.CheckAbort();
    // The protecting bits come off so that they do not block the deletion; the other attributes
    // stay. The copy is complete by now, so a failed deletion leaves both files.
    if (attributes & copyattr::Protecting)
        SetSpotAttributes(source, attributes & ~copyattr::Protecting);
    if (!DeleteSpot(source))
        throw Exception(QStringLiteral("Error deleting file %1").arg(ShownPath(source)));
}

// A destination that names a folder takes the source's name in it.
TCopySpot FileDestination(const TCopySpot& source, const TCopySpot& destination)
{
    TCopySpot dest = destination;
    // Copying "VOL:A\X.TXT" to the folder "VOL:B" thus goes to "VOL:B\X.TXT"; a path that is no
    // folder is taken as the file's own path.
    if (SpotIsDirectory(dest))
        dest.path = Join(dest, LastPathPart(source.path));
    return dest;
}

} // namespace

void CopyFileContents(const TCopySpot& source, const TCopySpot& destination, TCopyInteraction& progress,
                      bool sameServer, bool keepDate)
{
    // Nobody has looked for the destination file yet, so the empty optional is passed: a server
    // file is written under a temporary name and Commit does the look-up.
    CopyContents(source, FileDestination(source, destination), progress, sameServer, keepDate, std::nullopt);
}

void MoveFileContents(const TCopySpot& source, const TCopySpot& dest, TCopyInteraction& progress, bool sameServer,
                      bool keepDate)
{
    // Unlike a move within an Operation, this one copies and deletes without trying a rename
    // first.
    MoveContents(source, FileDestination(source, dest), progress, sameServer, keepDate, std::nullopt);
}

// --- The operation ----------------------------------------------------------------

namespace {

// One end of an operation with its connection.
struct OperationEnd {
    TCopySpot dir;
    ::ConnRef ref = 0;
    // Owns the handle that dir.conn and the spots made from dir merely copy, so it has to live as
    // long as they are in use. It is empty for a local end, where handle() gives 0.
    std::unique_ptr<ConnHandleScope> conn;
    ConnHandle handle() const { return conn ? conn->handle() : 0; }
    bool isServer() const { return !dir.isLocal(); }
};

::ConnRef RefOfServer(const QString& server, ::ConnRef preferred)
{
    // The job's connection is used only if it leads to the named server, since source and
    // destination may lie on different ones. Otherwise the server is looked up, and OpenEnd turns
    // a result of 0 into an exception.
    if (preferred && GetConnServerName(preferred).compare(server, Qt::CaseInsensitive) == 0)
        return preferred;
    return FindConnRefByServer(server, true);
}

void OpenEnd(OperationEnd& end, const QString& jobPath, ::ConnRef preferred)
{
    TJobPath split = SplitJobPath(jobPath);
    end.dir = {split.server, split.path};
    if (split.isLocal())
        return;
    end.ref = RefOfServer(split.server, preferred);
    if (!end.ref)
        throw Exception(QStringLiteral("No connection to server %1").arg(split.server));
    end.dir.ref = end.ref;
    end.conn = std::make_unique<ConnHandleScope>(end.ref);
    end.dir.conn = end.conn->handle();
}

QString VolumeOf(const QString& path)
{
    return path.section(u':', 0, 0);
}

bool VolumeHasLongNames(const OperationEnd& end)
{
    return end.isServer() && GetPathNameSpace(end.handle(), VolumeOf(end.dir.path) + u':') == 4;
}

// The state of one running operation.
class Operation {
public:
    explicit Operation(TCopyJob& job) : job_(job), ui_(*job.Progress)
    {
        // With SetAttributes at -1 the source's attributes are taken over unchanged; KeepMask at
        // -1 has every bit set and says the same.
        if (job_.SetAttributes == -1)
            job_.KeepMask = -1;
    }

    // Connects both ends and derives the flags that steer the rest: bothNetWare_ for entry
    // records, sameServer_ for copies and renames on the server, sameTree_ for trustees and owner
    // IDs. It has to run before CopyFileList and CopyOneDirectory, which rely on src_ and dst_.
    void OpenEnds(const QString& source, const QString& dest)
    {
        OpenEnd(src_, source, job_.Connection);
        OpenEnd(dst_, dest, job_.Connection);
        // Both ends' handles stay open for the whole operation.
        lookups_.Keep(src_.handle());
        lookups_.Keep(dst_.handle());
        bothNetWare_ = src_.isServer() && dst_.isServer();
        sameServer_ = bothNetWare_ && src_.dir.server.compare(dst_.dir.server, Qt::CaseInsensitive) == 0;
        sameTree_ = sameServer_;
        if (bothNetWare_ && !sameServer_) {
            const QString a = GetConnTreeName(src_.ref);
            // Two servers without a tree name would compare as equal, hence the test for an empty
            // name. Both connections must also pass IsDirectoryConnection, otherwise sameTree_
            // stays false and trustees are not copied.
            sameTree_ = !a.isEmpty() && a.compare(GetConnTreeName(dst_.ref), Qt::CaseInsensitive) == 0 &&
                        IsDirectoryConnection(src_.handle()) && IsDirectoryConnection(dst_.handle());
        }
        // DOS names are used when the source volume has long names and the destination has none.
        // The choice is stored in the job, so a caller that has set NameSpaceDecided keeps its own
        // DosNames, and a second run with the same job does not decide again.
        if (bothNetWare_ && !job_.NameSpaceDecided) {
            job_.DosNames = VolumeHasLongNames(src_) && !VolumeHasLongNames(dst_);
            job_.NameSpaceDecided = true;
        }
    }

    OperationEnd& src() { return src_; }
    OperationEnd& dst() { return dst_; }
    TCopyInteraction& ui() { return ui_; }

    // The files of job.FileList from srcDir (empty: full paths) into dstDir.
    void CopyFileList(const QString& srcDir, const TCopySpot& dstDir);
    void CopyOneDirectory(const QString& srcDir, const TCopySpot& dstDir);

private:
    bool Ask(const QString& message, const QString& path, TAnswerState& state);
    std::uint32_t Attributes(const TCopySpot& source, const TNWEntryInfo* listed, TNWEntryInfo& info,
                             bool& haveInfo);
    void TranslateIds(TNWEntryInfo& info);
    void CopyOneFile(const TCopySpot& source, const TCopySpot& dest, bool fullPaths, const TNWEntryInfo* listed);
    void WriteProperties(const TCopySpot& dest, std::uint32_t attributes, TNWEntryInfo* info, std::uint16_t search);
    QString ErrorText(const Exception& e, const TCopySpot& dest) const;

    TCopyJob& job_;
    TCopyInteraction& ui_;
    TLookupMemo lookups_;
    OperationEnd src_;
    OperationEnd dst_;
    bool bothNetWare_ = false;
    bool sameServer_ = false;
    bool sameTree_ = false;
    // Confirm can change this, and the value is passed in again with the next question, whichever
    // question that is.
    bool applyToAll_ = false;
    // Source object IDs with their destination IDs, filled by TranslateIds. The pairs hold for
    // these two connections alone.
    QHash<std::uint32_t, std::uint32_t> translated_;
    // Server folders this operation created, and the files it wrote into
    // them (case-folded paths): any other name there cannot exist yet.
    QSet<QString> newFolders_;
    QSet<QString> writtenToNew_;
    // The records of the source folder's files as its listing gave them,
    // by name, while that folder is copied.
    QHash<QString, TNWEntryInfo> listed_;
};

// Returns whether to go ahead. A state other than Ask is a standing answer and shows no question;
// a reply becomes standing when applyToAll_ is on. The states live in the job, so they hold across
// the folders of one CopyDirectories run. A reply other than Yes or No aborts the whole operation.
bool Operation::Ask(const QString& message, const QString& path, TAnswerState& state)
{
    if (state != TAnswerState::Ask)
        return state == TAnswerState::Yes;
    switch (ui_.Confirm(message, path, applyToAll_)) {
    case Answer::Yes:
        if (applyToAll_)
            state = TAnswerState::Yes;
        return true;
    case Answer::No:
        if (applyToAll_)
            state = TAnswerState::No;
        return false;
    default:
        Abort();
    }
}

void Operation::TranslateIds(TNWEntryInfo& info)
{
    // On one server the IDs are already right, and without a common tree there is no matching
    // object to look for.
    if (!sameTree_ || sameServer_)
        return;
    // A tree's files share few owners: each is looked up once.
    for (std::uint32_t* id : {&info.creatorId, &info.modifierId, &info.archiverId}) {
        auto known = translated_.constFind(*id);
        if (known == translated_.constEnd())
            known = translated_.insert(*id, TranslateObjectID(src_.handle(), dst_.handle(), *id));
        *id = *known;
    }
}

// listed: the source's record from its folder's listing, when there is one.
std::uint32_t Operation::Attributes(const TCopySpot& source, const TNWEntryInfo* listed, TNWEntryInfo& info,
                                    bool& haveInfo)
{
    // Works out the attributes for the copy and, between two servers, also fills info with the
    // source's record. When no record can be had, haveInfo stays false; CopyOneFile then keeps the
    // date through the contents copy, and WriteProperties sets the attributes alone.
    std::uint32_t attributes = 0;
    haveInfo = false;
    if (bothNetWare_ && listed) {
        info = *listed;
        haveInfo = true;
        TranslateIds(info);
        attributes = info.attributes;
    } else if (bothNetWare_) {
        info = TNWEntryInfo{};
        // One request on the full path; no folder handle is needed for it.
        const int nameSpace = GetPathNameSpace(src_.handle(), source.path);
        // Names in the DOS name space are held in capitals, so the path is put into that form; in
        // another name space its case is left alone.
        haveInfo = nwclient::GetNSEntryInfo(src_.handle(), 0,
                                            nameSpace == nwclient::ns::Dos ? source.path.toUpper() : source.path,
                                            std::uint8_t(nameSpace), std::uint8_t(nameSpace), SearchFiles, 4095,
                                            info) == 0;
        if (haveInfo) {
            TranslateIds(info);
            attributes = info.attributes;
        }
    } else {
        SpotIsFile(source, &attributes);
        if (source.isLocal())
            attributes |= 0x20; // a local file counts as changed since its last backup
    }
    // Bits in KeepMask come from the source, the others from SetAttributes. With source 0x03,
    // KeepMask 0x01 and SetAttributes 0x20 the result is 0x01 | 0x20 = 0x21. info.attributes is
    // not touched, so CopyOneFile can still restore the source's own value.
    if (job_.SetAttributes != -1) {
        const std::uint32_t keep = std::uint32_t(job_.KeepMask);
        attributes = (attributes & keep) | (std::uint32_t(job_.SetAttributes) & ~keep);
    }
    return attributes;
}

QString Operation::ErrorText(const Exception& e, const TCopySpot& dest) const
{
    // Puts the path on a line of its own: "Can not open file \\FS1\A" becomes "Can not open
    // file!", a line break and "\\FS1\A". A message without such a path, like "Error reading
    // file", is followed by the destination instead.
    const QString message = e.message();
    const qsizetype unc = message.indexOf(QStringLiteral("\\\\"));
    if (unc >= 0)
        return message.left(unc).trimmed() + QStringLiteral("!\r") + message.mid(unc);
    return message + u'\r' + ShownPath(dest);
}

// A local file just becomes read-only or writable, a copy between servers with CopyProperties gets
// the whole record, and other server entries get the attributes alone. The caller's record is
// changed: the computed attributes replace its own before it is sent.
void Operation::WriteProperties(const TCopySpot& dest, std::uint32_t attributes, TNWEntryInfo* info,
                                std::uint16_t search)
{
    if (dest.isLocal()) {
        SetLocalReadOnly(dest.path, attributes & copyattr::ReadOnly);
        return;
    }
    if (info && bothNetWare_ && job_.CopyProperties) {
        info->attributes = attributes;
        SetEntryInfo(dst_.handle(), dest.path, *info, sameTree_, search);
        return;
    }
    if (search == SearchDirs)
        SetDirAttributes(dst_.handle(), dest.path, std::uint16_t(attributes));
    else
        SetFileAttributes(dst_.handle(), dest.path, attributes);
}

// Asks about an existing destination, transfers the data, then reports the change and writes
// properties and trustees. The loop repeats the part up to the transfer for as long as the user
// answers Retry; Ignore leaves the file without any of the later steps.
void Operation::CopyOneFile(const TCopySpot& source, const TCopySpot& dest, bool fullPaths,
                            const TNWEntryInfo* listed)
{
    // A move takes the entry as it is now: it may become a rename.
    if (job_.Move)
        listed = nullptr;
    TNWEntryInfo info{};
    bool haveInfo = false;
    std::uint32_t attributes = Attributes(source, listed, info, haveInfo);
    std::unique_ptr<TFileTrustees> trustees;
    const bool inNewFolder = dest.isServer() && newFolders_.contains(FolderKey(ExtractParentPath(dest.path)));
    bool firstAttempt = true;
    for (;;) {
        try {
            // With full paths each entry may lie in another folder, so the folder is made file by
            // file. With Flatten the files go straight into dstDir, which CopyFileList has made.
            if (fullPaths && !job_.Flatten)
                MakeFolderChain(At(dest, dest.isLocal() ? QFileInfo(dest.path).path() : ExtractParentPath(dest.path)));
            std::uint32_t destAttributes = 0;
            // dest names a file path here; whether it exists is known from
            // now on, which spares the contents copy its own look-ups. In a
            // folder this operation made, only what it wrote there exists
            // (a retry looks again).
            const bool knownMissing =
                firstAttempt && inNewFolder && !writtenToNew_.contains(dest.path.toCaseFolded());
            // Two entries can end up under one name through NamePattern. A name already written in
            // this run is therefore looked up and the user asked; otherwise the second file would
            // be created exclusively and refused.
            bool destExists = !knownMissing && SpotIsFile(dest, &destAttributes);
            if (destExists) {
                if (!Ask(QStringLiteral("File already exists. Do you want to overwrite it?"), ShownPath(dest),
                         job_.OverwriteExisting))
                    return;
                if (destAttributes & copyattr::Protecting) {
                    if (!Ask(QStringLiteral("File is marked as read-only or is transactional.\r"
                                            "Do you want to overwrite it?"),
                             ShownPath(dest), job_.OverwriteReadOnly))
                        return;
                    // The old file is renamed or deleted later, which its protection can prevent.
                    // The new attributes follow in WriteProperties.
                    SetSpotAttributes(dest, 0);
                }
            }
            // Read before the transfer, because a move takes the source away. A retry keeps the
            // list it already has.
            if (sameTree_ && job_.CopyTrustees && !trustees)
                trustees = std::make_unique<TFileTrustees>(src_.ref, src_.dir.server, source.path);
            bool renamed = false;
            if (job_.Move && sameServer_ && src_.dir.server == dst_.dir.server &&
                VolumeOf(source.path) == VolumeOf(dest.path)) {
                // Within one volume a move is a rename: the entry keeps its
                // trustees and no data moves.
                SetSpotAttributes(source, attributes & ~copyattr::Protecting);
                // The rename needs the name free. If the deletion works but the rename does not,
                // the contents copy below is told that the destination is gone and creates it
                // directly.
                if (destExists && DeleteSpot(dest))
                    destExists = false;
                renamed = RenameSpotFile(source, dest.path);
                // The renamed entry brought its trustees along, so the list is dropped and not
                // applied again. After a failed rename the source gets back its own attributes,
                // from info when there is a record, as attributes may already hold the job's
                // changes.
                if (renamed)
                    trustees.reset();
                else
                    SetSpotAttributes(source, haveInfo ? info.attributes : attributes);
            }
            if (!renamed) {
                // The entry information written afterwards carries the dates.
                const bool keepDate = !(haveInfo && bothNetWare_ && job_.CopyProperties);
                if (job_.Move) {
                    MoveContents(source, dest, ui_, sameServer_, keepDate, destExists);
                } else {
                    const qint64 copied = CopyContents(source, dest, ui_, sameServer_, keepDate, destExists);
                    // A file that changed since the listing gives the
                    // copy its record as it is now.
                    if (listed && copied != qint64(listed->dataStreamSize))
                        attributes = Attributes(source, nullptr, info, haveInfo);
                }
            }
            break;
        } catch (const EAbort&) {
            // An abort must not reach the handler below, which would put it to the user as a file
            // error.
            throw;
        } catch (const Exception& e) {
            // The failed attempt may have left something at the destination, so a retry looks even
            // in a new folder.
            firstAttempt = false;
            switch (ui_.FileError(ErrorText(e, dest))) {
            case Answer::Retry:
                continue;
            case Answer::Ignore:
                return;
            default:
                Abort();
            }
        }
    }
    if (inNewFolder)
        writtenToNew_.insert(dest.path.toCaseFolded());
    if (job_.Move)
        ui_.NotifyChange(TCopyChange::Removed, ShownPath(source));
    ui_.NotifyChange(TCopyChange::Added, ShownPath(dest));
    // Comes after the data, since a read-only attribute set earlier could block the writing. After
    // a move it also puts back the protecting bits that were taken off for it.
    WriteProperties(dest, attributes, haveInfo ? &info : nullptr, SearchFiles);
    if (trustees && !trustees->isEmpty())
        trustees->ApplyTo(dst_.ref, dst_.dir.server, dest.path, [this](const QString& message) {
            return ui_.Failure(message) == Answer::Ok;
        });
}

// Builds the source and destination path of each entry and hands the pair to CopyOneFile. If
// dstDir cannot be made nothing is copied, and a reply other than Abort just ends this list.
void Operation::CopyFileList(const QString& srcDir, const TCopySpot& dstDir)
{
    bool created = false;
    if (!MakeFolderChain(dstDir, &created)) {
        if (ui_.Failure(QStringLiteral("Error creating destination directory\r%1").arg(ShownPath(dstDir))) ==
            Answer::Abort)
            Abort();
        return;
    }
    if (created)
        newFolders_.insert(FolderKey(dstDir.path));
    const bool fullPaths = srcDir.isEmpty();
    const bool dosNames = job_.DosNames && bothNetWare_;
    // The length of this DOS path is what is cut from the front of each entry's DOS folder further
    // down.
    const QString srcDosRoot = dosNames && !fullPaths ? GetDosPath(src_.handle(), srcDir) : QString();
    const int count = int(job_.FileList.size());
    for (int i = 0; i < count; ++i) {
        ui_.CheckAbort();
        // Counts the entry about to be copied: with three entries the bar shows 33, 67 and 100.
        if (job_.ShowTotal)
            ui_.SetTotalProgress(int(std::lround((i + 1) * 100.0 / count)));
        const QString entry = job_.FileList[i];
        TCopySpot source = At(src_.dir, src_.isServer() ? JoinServerPath(srcDir, entry) : JoinLocal(srcDir, entry));
        // The entry's folder below the source and its name.
        QString relative;
        QString name = LastPathPart(entry);
        if (!job_.Flatten) {
            // "VOL:DIR\A.TXT" leaves "VOL:DIR\", then "DIR\" without the volume, and "DIR" once
            // the separators are stripped. With Flatten relative stays empty.
            relative = entry.left(entry.size() - name.size());
            if (relative.contains(u':'))
                relative = relative.section(u':', 1);
            if (dosNames) {
                // The DOS path replaces the folder part worked out above: what follows the ':' for
                // full paths, else what follows the source folder.
                const QString dos = GetDosPath(src_.handle(), ExtractParentPath(source.path));
                relative = dos.mid(fullPaths ? dos.indexOf(u':') + 1 : srcDosRoot.size());
            }
            while (relative.startsWith(u'\\') || relative.startsWith(u'/'))
                relative.remove(0, 1);
            while (relative.endsWith(u'\\') || relative.endsWith(u'/'))
                relative.chop(1);
        }
        if (dosNames)
            name = LastPathPart(GetDosPath(src_.handle(), source.path));
        // Applied after the DOS name is taken, so the pattern works on the name the destination
        // volume can hold.
        if (!job_.NamePattern.isEmpty())
            name = ApplyWildcardName(name, job_.NamePattern);
        TCopySpot dest = dstDir;
        QStringList parts = relative.isEmpty() ? QStringList() : relative.split(QRegularExpression(QStringLiteral("[\\\\/]")));
        parts.append(name);
        bool unsafe = false;
        // Each part is checked by itself, so a ".." in the middle is caught as well as a bad final
        // name. The refusal waits until after the loop, where the user can choose to go on with
        // the other entries.
        for (const QString& part : parts) {
            if (dest.isLocal() && !IsSafeLocalName(part))
                unsafe = true;
            dest.path = Join(dest, part);
        }
        if (unsafe) {
            // A server name that would leave the local folder is refused.
            ui_.ShowFiles(ShownPath(source), ShownPath(dstDir));
            switch (ui_.FileError(QStringLiteral("Invalid file name \"%1\"\r%2").arg(entry, ShownPath(dstDir)))) {
            case Answer::Abort:
                // Abort() leaves by exception, so control does not run on into the default case.
                Abort();
            default:
                continue;
            }
        }
        ui_.ShowFiles(ShownPath(source), ShownPath(dest));
        // CopyOneDirectory fills listed_; in a CopyFiles run it is empty and CopyOneFile gets no
        // record. The pointer stays valid because the hash is not changed while the list is
        // copied.
        const auto record = listed_.constFind(entry);
        CopyOneFile(source, dest, fullPaths, record == listed_.constEnd() ? nullptr : &*record);
    }
}

// Copies the files of one folder that match the job's masks, then the folder's own trustees and
// properties; subfolders are left to the caller. The names found replace job_.FileList, so its
// former contents are lost.
void Operation::CopyOneDirectory(const QString& srcDir, const TCopySpot& dstDir)
{
    const QStringList masks = SplitFileMasks(job_.Masks, false);
    QStringList names;
    listed_.clear();
    if (src_.isServer()) {
        // The listing's records carry what the copy writes to each new
        // file, so no file is asked for its entry again.
        QList<TNWEntryInfo> records;
        nwclient::ListServerEntryRecords(srcDir, QStringLiteral("*"), records, src_.ref);
        for (const TNWEntryInfo& record : records) {
            const nwclient::ServerEntry e = nwclient::entryFromRecord(record);
            // An empty mask list lets every file through.
            if (e.isDirectory || (!masks.isEmpty() && !MatchesMaskList(masks, e.name)))
                continue;
            names.append(e.name);
            listed_.insert(e.name, record);
        }
    } else {
        names = ListLocalFiles(srcDir, job_.Masks);
    }
    names.sort(Qt::CaseInsensitive);
    TNWEntryInfo dirInfo{};
    bool haveDirInfo = false;
    if (bothNetWare_) {
        // Read before the files are transferred, so the record shows the folder as it was before a
        // move took files out of it.
        haveDirInfo = GetEntryInfo(src_.handle(), srcDir, dirInfo, SearchDirs) == 0;
        if (haveDirInfo)
            TranslateIds(dirInfo);
    }
    if (dstDir.isServer() && SpotIsDirectory(dstDir)) {
        // The question concerns a folder that is already there; one that CopyFileList has yet to
        // create is not asked about. Answering No skips this folder's files, trustees and
        // properties.
        const int attributes = GetDirAttributes(dst_.handle(), dstDir.path);
        if (attributes > 0 && (attributes & copyattr::ReadOnly) &&
            !Ask(QStringLiteral("Directory is marked as read-only. Do you want to copy files?"), ShownPath(dstDir),
                 job_.DirReadOnly))
            return;
    }
    job_.FileList = names;
    ui_.BeginChanges(ShownPath(dstDir));
    // The destructor pairs with BeginChanges, so the end is reported even when CopyFileList leaves
    // by an abort.
    struct End {
        TCopyInteraction& ui;
        QString folder;
        ~End() { ui.EndChanges(folder); }
    } end{ui_, ShownPath(dstDir)};
    CopyFileList(srcDir, dstDir);
    listed_.clear();
    if (!dstDir.isServer())
        return;
    if (job_.CopyTrustees && sameTree_) {
        TFileTrustees trustees(src_.ref, src_.dir.server, srcDir);
        trustees.ApplyTo(dst_.ref, dst_.dir.server, dstDir.path,
                         [this](const QString& message) { return ui_.Failure(message) == Answer::Ok; });
    }
    // Written after the files, so that neither a read-only attribute nor the recorded dates are in
    // place while files are still being added. Without a source record the folder keeps what the
    // server gave it.
    if (haveDirInfo)
        WriteProperties(dstDir, dirInfo.attributes & ~0x10u, &dirInfo, SearchDirs);
}

// Removes a source folder after a move; one that still holds entries stays.
void RemoveSourceFolder(const OperationEnd& end, const QString& dir)
{
    if (end.isServer())
        nwclient::RemoveServerDirectory(dir, end.ref);
    else
        QDir().rmdir(dir);
}

// Appends the folders below dir at any depth, but not dir itself, which CopyDirectories adds. The
// order found here does not matter, as the caller sorts the list.
void ScanSubdirectories(Operation& op, const QString& dir, QStringList& found)
{
    op.ui().ShowScanning(op.src().isServer() ? ServerUncPath(op.src().dir.server, dir) : dir);
    // Checked once per folder, so the scan of a large tree can be aborted before anything has been
    // copied.
    op.ui().CheckAbort();
    QStringList subdirs;
    if (op.src().isServer()) {
        QList<nwclient::ServerEntry> entries;
        nwclient::ListServerFolders(dir, entries, op.src().ref);
        for (const nwclient::ServerEntry& e : entries)
            if (e.isDirectory)
                subdirs.append(JoinServerPath(dir, e.name));
    } else {
        for (const QString& name : ListLocalSubdirs(dir))
            subdirs.append(JoinLocal(dir, name));
    }
    found += subdirs;
    for (const QString& sub : subdirs)
        ScanSubdirectories(op, sub, found);
}

// Runs the work and closes the progress window whatever happened.
template <typename Work>
void RunOperation(TCopyJob& job, Work work)
{
    // Tested before the work runs, because Operation's constructor dereferences Progress. Each
    // Operation is therefore created inside the work, and it is destroyed before Finish is called.
    if (!job.Progress)
        throw Exception(QStringLiteral("The copy has no progress window"));
    struct Finish {
        TCopyInteraction& ui;
        ~Finish() { ui.Finish(); }
    } finish{*job.Progress};
    work();
}

} // namespace

// Copies or moves the entries of job.FileList. A Source ending in '/' names a server alone: the
// entries then carry their own volume and folder, and "FS1/" is completed to "FS1/SYS:" just to
// get a path that OpenEnds can open.
void CopyFiles(TCopyJob& job)
{
    RunOperation(job, [&] {
        Operation op(job);
        const bool fullPaths = job.Source.endsWith(u'/');
        op.OpenEnds(fullPaths ? job.Source + QStringLiteral("SYS:") : job.Source, job.Dest);
        const QString srcDir = fullPaths ? QString() : op.src().dir.path;
        TCopyInteraction& ui = op.ui();
        ui.ShowCopying();
        ui.BeginChanges(ShownPath(op.dst().dir));
        const bool twoFolders = ShownPath(op.dst().dir).compare(ShownPath(op.src().dir), Qt::CaseInsensitive) != 0;
        // Source and destination may be the same folder, as when copies get new names through a
        // pattern; it is then announced once.
        if (twoFolders)
            ui.BeginChanges(ShownPath(op.src().dir));
        struct End {
            TCopyInteraction& ui;
            QString a, b;
            ~End()
            {
                ui.EndChanges(a);
                // b is empty when a single folder was announced, so the EndChanges calls match the
                // BeginChanges calls.
                if (!b.isEmpty())
                    ui.EndChanges(b);
            }
        } end{ui, ShownPath(op.dst().dir), twoFolders ? ShownPath(op.src().dir) : QString()};
        if (job.FileList.isEmpty())
            return;
        op.CopyFileList(srcDir, op.dst().dir);
    });
}

// Takes the files of one folder without its subfolders. Even a move leaves the source folder
// itself in place, unlike CopyDirectories.
void CopyDirectoryFiles(TCopyJob& job)
{
    RunOperation(job, [&] {
        Operation op(job);
        op.OpenEnds(job.Source, job.Dest);
        op.CopyOneDirectory(op.src().dir.path, op.dst().dir);
    });
}

void CopyDirectories(TCopyJob& job)
{
    RunOperation(job, [&] {
        // Written back into the job, because CopyOneDirectory reads the masks from there.
        if (job.Masks.trimmed().isEmpty())
            job.Masks = QStringLiteral("*");
        Operation op(job);
        op.OpenEnds(job.Source, job.Dest);
        const QString root = op.src().dir.path;
        const TCopySpot destRoot = op.dst().dir;
        if (!job.IncludeSubdirs) {
            op.CopyOneDirectory(root, destRoot);
            if (job.Move)
                RemoveSourceFolder(op.src(), root);
            return;
        }
        QStringList dirs;
        // The whole tree is listed before the first copy, so folders that the copy creates inside
        // the source are not visited themselves.
        ScanSubdirectories(op, root, dirs);
        dirs.append(root);
        dirs.sort(Qt::CaseInsensitive); // each folder after its parent
        op.ui().ShowCopying();
        // With several folders the bar counts folders, so the count by file in CopyFileList is
        // switched off; a single folder lets it count files.
        job.ShowTotal = dirs.size() == 1;
        for (int i = 0; i < dirs.size(); ++i) {
            op.ui().SetTotalProgress(int(std::lround((i + 1) * 100.0 / dirs.size())));
            TCopySpot dest = destRoot;
            // With the root "VOL:A" and the folder "VOL:A\B\C" this is "\B\C", so B and C are
            // joined to destRoot. The root itself leaves nothing and goes to destRoot.
            const QString below = dirs[i].mid(root.size());
            for (const QString& part : below.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
                if (dest.isLocal() && !IsSafeLocalName(part)) {
                    if (op.ui().FileError(QStringLiteral("Invalid file name \"%1\"\r%2").arg(part, ShownPath(destRoot))) ==
                        TCopyInteraction::Answer::Abort)
                        Abort();
                    // The empty path marks the folder as refused, and it is skipped below. Its
                    // subfolders contain the same part, so they are refused and asked about in
                    // turn.
                    dest.path.clear();
                    break;
                }
                dest.path = Join(dest, part);
            }
            if (dest.path.isEmpty())
                continue;
            op.CopyOneDirectory(dirs[i], dest);
        }
        // Removal waits until the copying is over, since a parent can go only after its
        // subfolders. The sorted list read backwards gives that order, with "A\B" before "A".
        if (job.Move) {
            // Deepest first; a folder that still holds files stays.
            for (qsizetype i = dirs.size() - 1; i >= 0; --i)
                RemoveSourceFolder(op.src(), dirs[i]);
        }
    });
}
