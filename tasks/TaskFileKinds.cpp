/*
 * Carries out three kinds of task: copying a folder tree, deleting files that a search finds, and
 * purging files already deleted. Each Execute resets its counters, works out its paths from the
 * task's settings, goes through them while polling Aborted, and normally reports a count. Cleanup
 * and purge both take their paths from RunPaths. Cleanup's search runs on a thread of its own and
 * fills a locked list that the task's thread empties; folders are removed only after the files of
 * all paths. Purge tries a TPurgeProcess first and scans the folders itself when that does not
 * start.
 */
#include "tasks/TaskFileKinds.h"

#include "foundation/Exception.h"
#include "netware/FileMatch.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/filescore/FileProcesses.h"
#include "netware/filescore/SearchThreads.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"
#include "netware/ServerOperations.h"
#include "netware/ServerPaths.h"
#include "netware/Volumes.h"
#include "netware/client/FileEntries.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/VolumeEntries.h"
#include "platform/nwwire/DosDateTime.h"
#include "tasks/TaskCommand.h"
#include "tasks/TaskFileAccess.h"
#include "tasks/TaskStream.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

namespace {

const QString LinuxRefusal = QStringLiteral("This task can't be executed on Linux OES machine");

constexpr std::int32_t FileInUse = 0x898E;
constexpr std::int32_t FolderNotEmpty = 0x89A0;
constexpr std::uint32_t ReadOnlyBit = 0x01;
constexpr std::uint32_t PurgeImmediate = 0x10000;
constexpr std::uint16_t FileSearchAttrs = 6; // hidden and system files too

QString ErrorText(std::int32_t code)
{
    return NWErrorText(code);
}

// The paths of a run: the task's list, expanded, or every volume of the
// server ("SYS:") with the task's masks and subdirectories.
QList<TTaskPathLine> RunPaths(TTaskObject& task, const QString& paths, const QString& masks, ConnRef connection)
{
    // A listed path brings its own masks, even empty ones; the task's masks serve only the
    // volumes. With no paths and no volume list the result is empty, and the run has nothing to
    // do.
    QList<TTaskPathLine> out;
    if (!paths.trimmed().isEmpty()) {
        QStringList lines = SplitTaskLines(paths);
        task.ExpandLines(lines);
        for (const QString& line : lines)
            out << ParseTaskPathLine(line);
    } else if (auto volumes = GetVolumeList(connection)) {
        for (const TVolumeItem& v : *volumes)
            out << TTaskPathLine{v.Name.trimmed() + u':', masks, true};
    }
    return out;
}

} // namespace

TTaskPathLine ParseTaskPathLine(const QString& line)
{
    // Skipping empty parts shifts the later fields: "SYS:TMP||1" yields the masks "1" and no
    // subdirectories. Fields that are absent come back from value() as empty text.
    const QStringList fields = line.split(u'|', Qt::SkipEmptyParts);
    TTaskPathLine out;
    out.Path = fields.value(0);
    out.Masks = fields.value(1);
    out.SubDirs = fields.value(2) == QLatin1String("1");
    return out;
}

QStringList SplitTaskMasks(const QString& masks)
{
    // Splitting gives at least one piece even for empty text, so takeLast has something to take.
    // "*.tmp; *.bak;" becomes "*.tmp" and " *.bak", the second with its leading space; empty text
    // gives no masks at all.
    QStringList pieces = masks.split(u';');
    const QString last = pieces.takeLast().trimmed();
    if (!last.isEmpty())
        pieces << last;
    return pieces;
}

std::uint32_t DosPackedDaysAgo(int days)
{
    const auto stamp = nwwire::dosdate::fromDateTime(QDateTime::currentDateTime().addDays(-days));
    // With the date in the high half, comparing two stamps as plain unsigned numbers puts them in
    // order of time. Date 0x5A21 and time 0x6000 pack to 0x5A216000.
    return (std::uint32_t(stamp.date) << 16) | stamp.time;
}

QString WithVolumeColon(const QString& path)
{
    QString out = path;
    if (out.contains(u'\\') && !out.contains(u':'))
        out[out.indexOf(u'\\')] = u':';
    return out;
}

// --- Software ----------------------------------------------------------------

void TTaskSoftware::RunCommandStep(ConnRef connection, const QStringList& lines)
{
    if (!lines.isEmpty())
        RunServerCommands(*this, connection, lines, ShellOverSsh, false);
}

void TTaskSoftware::Execute(ConnRef connection)
{
    try {
        // The object can be run again, so the count starts over here.
        copied_ = 0;
        QString source = ExpandText(SourceFolder);
        // Only the server's side of the copy is turned into a UNC path through the connection: the
        // source for direction 1, the destination otherwise.
        if (Direction == 1)
            source = GetUNCPathByRef(connection, source);
        if (source.isEmpty() || !taskfiles::FolderExists(source)) {
            ReportStatus(QStringLiteral("Can't find source directory."));
            return;
        }
        const QString sourceServer = taskfiles::PathServer(source);
        QString target = ExpandText(DestinationFolder);
        if (Direction == 1) {
            // Each server gets its own folder below the destination.
            target = taskfiles::JoinPath(target, sourceServer);
        } else {
            target = GetUNCPathByRef(connection, target);
        }
        const QString targetServer = taskfiles::PathServer(target);
        // True also for direction 0 when the source folder is itself a server path. It decides
        // whether attributes travel with the files and folders.
        bothOnServers_ = !sourceServer.isEmpty() && !targetServer.isEmpty();

        // Names are made 8.3 where the target volume has no long names.
        convertNames_ = false;
        ConnRef volumeConn = 0;
        QString volume;
        if (Direction == 0) {
            volumeConn = connection;
            volume = DestinationFolder.section(u':', 0, 0) + u':';
        } else if (bothOnServers_) {
            nwclient::ServerLocation loc;
            if (nwclient::ParseServerPath(target, 0, loc) == 0) {
                volumeConn = loc.ref;
                volume = loc.volume + u':';
            }
        }
        // An empty volume name leaves just ":" with size 1, and is not asked about. Where no
        // volume was determined, as with a workstation target, names stay as they are whatever
        // ConvertNames says.
        if (volumeConn != 0 && volume.size() > 1 && !IsNameSpaceLoadedByRef(volumeConn, volume, 4))
            convertNames_ = ConvertNames;

        // Placed after the source check, so a missing source runs no commands. An exception from
        // CopyTree skips both the count and the commands after; an abort only makes it return
        // early, so those steps are still reached.
        RunCommandStep(connection, CommandsBefore);
        CopyTree(source, target);
        ReportStatus(QStringLiteral("%1 files copied.").arg(copied_));
        RunCommandStep(connection, CommandsAfter);
    } catch (const std::exception& e) {
        ReportStatus(QString::fromUtf8(e.what()));
    }
}

// Copies a folder's own files first, then calls itself for each subfolder. A target folder is made
// only when there are matching files to put in it, so empty folders are not reproduced.
// MakeFolders also creates the parents that were passed over for that reason.
void TTaskSoftware::CopyTree(const QString& source, const QString& target)
{
    const QStringList files = taskfiles::ListFiles(source, FileMasks);
    if (!files.isEmpty()) {
        bool created = false;
        if (!taskfiles::FolderExists(target)) {
            if (!taskfiles::MakeFolders(target))
                throw Exception(QStringLiteral("Can't create directory: %1").arg(target));
            created = true;
        }
        // Read only for a folder this call has just made; one that was there before keeps its
        // attributes. 0 means there is nothing to set.
        const std::uint32_t folderAttributes = created && bothOnServers_ ? taskfiles::Attributes(source) : 0;
        // The folder's attributes are set once its files are in, so that they do not apply while
        // the copying goes on. The handler does the same before passing the exception on.
        try {
            CopyFiles(source, target, files);
        } catch (...) {
            if (folderAttributes != 0)
                taskfiles::SetAttributes(target, folderAttributes);
            throw;
        }
        if (folderAttributes != 0)
            taskfiles::SetAttributes(target, folderAttributes);
    }
    if (!IncludeSubdirectories)
        return;
    for (const QString& name : taskfiles::ListSubfolders(source)) {
        if (Aborted())
            return;
        // Joined to the target, a name with separators or ".." would lead to another folder. Its
        // whole subtree is left out and the next subfolder follows.
        if (!taskfiles::IsPlainName(name)) {
            ReportStatus(QStringLiteral("Can't copy file: %1").arg(name));
            continue;
        }
        CopyTree(taskfiles::JoinPath(source, name), taskfiles::JoinPath(target, name));
    }
}

// A file that cannot be copied is reported and left out without stopping the rest, and copied_
// counts only the successes.
void TTaskSoftware::CopyFiles(const QString& source, const QString& target, const QStringList& names)
{
    // Holds the short names given out in this folder during this call. Names already present in
    // the target are not in it, so a second run over the same workstation files arrives at the
    // same short names and replaces the earlier copies.
    QStringList taken;
    for (const QString& name : names) {
        if (Aborted())
            return;
        const QString from = taskfiles::JoinPath(source, name);
        ReportStatus(QStringLiteral("Copying: %1").arg(from));
        // A server's name may not be a plain name here (a server file
        // copied to this workstation): it would land outside the folder.
        if (!taskfiles::IsPlainName(name)) {
            ReportStatus(QStringLiteral("Can't copy file: %1").arg(name));
            continue;
        }
        const std::uint32_t sourceAttributes = taskfiles::Attributes(from);
        QString targetName = name;
        if (convertNames_) {
            targetName = taskfiles::ShortName(from, taken);
            if (targetName.isEmpty()) {
                ReportStatus(QStringLiteral("The short name of %1 cannot be read.").arg(from));
                ReportStatus(QStringLiteral("Can't copy file: %1").arg(name));
                continue;
            }
            taken << targetName;
        }
        const QString to = taskfiles::JoinPath(target, targetName);
        constexpr std::uint32_t guarded = 0x07; // read-only, hidden, system
        const std::uint32_t previous = taskfiles::Attributes(to);
        // An existing server file with one of these bits is opened up for the overwrite: 0x21
        // becomes 0x20 for the copy and goes back to 0x21 afterwards. A workstation target reports
        // 0 and skips this.
        const bool cleared = (previous & guarded) != 0 && taskfiles::FileExists(to);
        if (cleared)
            taskfiles::SetAttributes(to, previous & ~guarded);
        if (!taskfiles::CopyFile(from, to)) {
            ReportStatus(QStringLiteral("Can't copy file: %1").arg(name));
            continue;
        }
        if (cleared)
            taskfiles::SetAttributes(to, previous);
        ++copied_;
        // Comes after the restoring above, so between servers the source's attributes win over
        // those the target had.
        if (bothOnServers_)
            taskfiles::SetAttributes(to, sourceAttributes);
    }
}

TTaskSoftware::TTaskSoftware()
{
    SetKindCaption(QStringLiteral("Software"));
}

const TTaskFields<TTaskSoftware>& TTaskSoftware::Fields()
{
    // Built on the first call and shared by all later ones. Each entry ties a field name to the
    // member that holds its value, so the two must be changed together.
    static const auto fields = TTaskFields<TTaskSoftware>()
                                   .Strings("commands before", &TTaskSoftware::CommandsBefore)
                                   .Strings("commands after", &TTaskSoftware::CommandsAfter)
                                   .String("source folder", &TTaskSoftware::SourceFolder)
                                   .String("destination folder", &TTaskSoftware::DestinationFolder)
                                   .String("file masks", &TTaskSoftware::FileMasks)
                                   .Flag("include subdirectories", &TTaskSoftware::IncludeSubdirectories)
                                   .Flag("create destination", &TTaskSoftware::CreateDestination)
                                   .Flag("convert names", &TTaskSoftware::ConvertNames)
                                   .Byte("direction", &TTaskSoftware::Direction)
                                   .Flag("shell over SSH", &TTaskSoftware::ShellOverSsh, TaskSignatureC);
    return fields;
}

TTaskCleanFiles::TTaskCleanFiles()
{
    SetKindCaption(QStringLiteral("Cleanup files"));
}

const TTaskFields<TTaskCleanFiles>& TTaskCleanFiles::Fields()
{
    static const auto fields = TTaskFields<TTaskCleanFiles>()
                                   .Byte("options", &TTaskCleanFiles::Options)
                                   .Byte("date relation", &TTaskCleanFiles::DateRelation)
                                   .Int32("date kind", &TTaskCleanFiles::DateKind)
                                   .Int32("first date", &TTaskCleanFiles::FirstDate)
                                   .Int32("second date", &TTaskCleanFiles::SecondDate)
                                   .String("masks", &TTaskCleanFiles::Masks)
                                   .String("owner", &TTaskCleanFiles::Owner)
                                   .String("paths", &TTaskCleanFiles::Paths);
    return fields;
}

TTaskPurgeFiles::TTaskPurgeFiles()
{
    SetKindCaption(QStringLiteral("Purge files"));
}

// "date mode" decides how "age or date" is read: 1 as a number of days, 2 as a packed stamp; with
// other values it is ignored.
const TTaskFields<TTaskPurgeFiles>& TTaskPurgeFiles::Fields()
{
    static const auto fields = TTaskFields<TTaskPurgeFiles>()
                                   .Int32("age or date", &TTaskPurgeFiles::AgeOrDate)
                                   .String("masks", &TTaskPurgeFiles::Masks)
                                   .String("owner", &TTaskPurgeFiles::Owner)
                                   .String("paths", &TTaskPurgeFiles::Paths)
                                   .Byte("date mode", &TTaskPurgeFiles::DateMode);
    return fields;
}

// --- Cleanup files -------------------------------------------------------------

void TTaskCleanFiles::Execute(ConnRef connection)
{
    if (IsServerIdle(connection)) {
        ReportStatus(LinuxRefusal);
        return;
    }
    // Kept for DeleteFile and DeleteFolders, which open their own handles from it. The counters,
    // folder list and prefix are cleared as well, so nothing is left from an earlier run.
    connection_ = connection;
    cleaned_ = 0;
    skipped_ = 0;
    folders_.clear();
    prefix_.clear();

    InitSearchCtrl(request_);
    request_.CaseSensitive = 1;
    request_.LegacyServer = 1;
    request_.EntryKinds = searchctrl::KindFiles;
    if (!Owner.isEmpty()) {
        request_.OwnerName = Owner;
        request_.OwnerKind = 0;
        request_.OwnerRelation = 0;
    } else {
        request_.OwnerKind = searchctrl::NoOwnerTest;
        request_.OwnerRelation = 2;
    }
    // A negative kind, which is the default, switches the date test off.
    request_.DateKind = DateKind < 0 ? searchctrl::NoDateTest : std::uint8_t(DateKind);
    request_.Date1 = std::uint32_t(FirstDate);
    request_.Date2 = std::uint32_t(SecondDate);
    // The day-based relations 4 and 5 become the plain relations 1 and 2 with a stamp counted back
    // from now. Relation 4 with FirstDate 30 turns into relation 1 and the stamp of 30 days ago.
    // Values above 5 fall back to 0.
    switch (DateRelation) {
    case 4: // older than a number of days
        request_.DateRelation = 1;
        request_.Date1 = DosPackedDaysAgo(FirstDate);
        break;
    case 5: // newer than a number of days
        request_.DateRelation = 2;
        request_.Date1 = DosPackedDaysAgo(FirstDate);
        break;
    default:
        request_.DateRelation = DateRelation <= 3 ? DateRelation : 0;
    }
    request_.AttrValue = 0;
    request_.AttrMask = 0;
    request_.AttrRelation = 0;
    request_.SizeRelation = searchctrl::NoSizeTest;

    for (const TTaskPathLine& p : RunPaths(*this, Paths, Masks, connection)) {
        if (Aborted())
            break;
        SearchPath(connection, p.Path, p.Masks, p.SubDirs);
    }
    // Has to wait until every path is done: a folder can go only once it is empty, and a later
    // path may still clear files from a folder found earlier.
    DeleteFolders();
    if (skipped_ == 0)
        ReportStatus(QStringLiteral("%1 files cleaned.").arg(cleaned_));
    else
        ReportStatus(QStringLiteral("%1 files cleaned. %2 files skipped.").arg(cleaned_).arg(skipped_));
}

void TTaskCleanFiles::SearchPath(ConnRef connection, const QString& path, const QString& masks, bool subDirs)
{
    request_.Path = WithVolumeColon(path);
    request_.SubDirs = subDirs ? 1 : 0;
    request_.Masks = SplitTaskMasks(masks);

    // The thread reports on its own thread; what it finds is handed over
    // here and worked through on the task's thread, in order.
    QMutex lock;
    QList<Found> pending;
    auto thread = TExThread::Create<TNWFileSearchThread>();
    // Both handlers hold references to the local lock and list, so the thread must have ended
    // before this function returns. TerminateAndWait at the bottom sees to that.
    thread->SetOnDirectory([&](TNWFileSearchThread&, const QString& folder) {
        QMutexLocker locked(&lock);
        pending.append(Found{true, folder, {}});
    });
    thread->SetOnFound([&](TNWFileSearchThread&, const QString& name, const TNWEntryInfo& entry) {
        QMutexLocker locked(&lock);
        pending.append(Found{false, name, entry});
    });
    // The list is swapped out under the lock and worked through after its release. Deleting can
    // wait many seconds on a file in use, and the search would otherwise be held up at its next
    // find.
    auto takePending = [&] {
        QList<Found> batch;
        {
            QMutexLocker locked(&lock);
            batch.swap(pending);
        }
        for (const Found& f : batch)
            TakeFound(f);
    };
    thread->StartSearch(connection, request_);
    bool cancelled = false;
    while (thread->Active()) {
        // The flag makes sure the search is told to stop just once; the loop then goes on until
        // the thread has really ended.
        if (Aborted() && !cancelled) {
            thread->BreakRun(false);
            cancelled = true;
        }
        takePending();
        thread->WaitActive(50);
    }
    thread->WaitActive(0);
    // Picks up what the thread added between the last round of the loop and its end.
    takePending();
    thread->TerminateAndWait();
}

// Depends on the finds arriving in order: a folder sets the prefix for the files that follow it.
// After "SYS:TMP", the file A.TXT is deleted as "SYS:TMP\A.TXT".
void TTaskCleanFiles::TakeFound(const Found& found)
{
    if (found.isFolder) {
        // Only server folders count; deeper ones go before shorter ones.
        if (!found.name.contains(u':'))
            return;
        // Set before the test for duplicates, because a folder reached again through another path
        // line still needs its prefix for the files that follow.
        prefix_ = found.name + u'\\';
        if (folders_.contains(found.name, Qt::CaseInsensitive))
            return;
        qsizetype at = 0;
        // A subfolder's path is longer than its parent's, so sorting by length is enough. Into
        // "SYS:A\B" and "SYS:A", a new "SYS:C\D" goes between the two; equal lengths stay in the
        // order found.
        while (at < folders_.size() && folders_[at].size() >= found.name.size())
            ++at;
        folders_.insert(at, found.name);
        return;
    }
    if (Aborted())
        return;
    DeleteFile(prefix_ + found.name, found.entry);
}

// Gives the attributes to write before an erase; a result equal to the input means no write is
// needed. With DeleteReadOnly, 0x21 becomes 0, so all bits go and not just read-only. PurgeAtOnce
// overrides either outcome with the purge bit alone.
std::uint32_t TTaskCleanFiles::NewAttributes(std::uint32_t attributes) const
{
    std::uint32_t out = (attributes & ReadOnlyBit) && (Options & DeleteReadOnly) ? 0 : attributes;
    if (Options & PurgeAtOnce)
        out = PurgeImmediate;
    return out;
}

void TTaskCleanFiles::DeleteFile(const QString& path, const TNWEntryInfo& entry)
{
    // Decided from the attributes the search delivered, before a connection is opened. The file
    // counts as skipped.
    if ((entry.attributes & ReadOnlyBit) && !(Options & DeleteReadOnly)) {
        ReportStatus(QStringLiteral("%1 not deleted. File Read Only.").arg(path));
        ++skipped_;
        return;
    }
    ConnHandleScope conn(connection_);
    if (!conn.isOpen()) {
        ReportStatus(QStringLiteral("Can't delete file \"%1\". Connect error %2").arg(path, ErrorText(-1)));
        ++skipped_;
        return;
    }
    const std::uint32_t attributes = NewAttributes(entry.attributes);
    if (attributes != entry.attributes) {
        try {
            SetFileAttributes(conn.handle(), path, attributes);
        } catch (const std::exception&) {
            // The erase tells whether it mattered.
        }
    }
    const std::uint8_t nameSpace = std::uint8_t(GetPathNameSpace(conn.handle(), path));
    QElapsedTimer since;
    since.start();
    std::int32_t code = nwclient::DeleteFile(conn.handle(), 0, path, nameSpace, FileSearchAttrs);
    // A file in use may be closed soon: tried again for a while.
    while (code == FileInUse && since.elapsed() <= inUseRetryMs_ && !Aborted()) {
        QThread::msleep(inUsePauseMs_);
        code = nwclient::DeleteFile(conn.handle(), 0, path, nameSpace, FileSearchAttrs);
    }
    if (code != 0) {
        ++skipped_;
        ReportStatus(QStringLiteral("Can't delete file \"%1\". Error %2").arg(path, ErrorText(code)));
    } else {
        ++cleaned_;
    }
}

// Tries each folder the search reported, whether or not a file in it was deleted. The order of
// folders_ matters: a parent can be empty only after its subfolders are gone.
void TTaskCleanFiles::DeleteFolders()
{
    if (folders_.isEmpty() || (Options & FilesOnly))
        return;
    ConnHandleScope conn(connection_);
    if (!conn.isOpen())
        return;
    for (const QString& folder : folders_) {
        const int attributes = GetDirAttributes(conn.handle(), folder);
        // A negative value means the attributes could not be read. Such a folder is passed over
        // without a message, as is a read-only one without DeleteReadOnly; skipped_ counts files
        // only.
        if (attributes < 0)
            continue;
        if ((attributes & ReadOnlyBit) && !(Options & DeleteReadOnly))
            continue;
        const std::uint32_t wanted = NewAttributes(std::uint32_t(attributes));
        if (wanted != std::uint32_t(attributes)) {
            try {
                SetDirAttributes(conn.handle(), folder, std::uint16_t(wanted));
            } catch (const std::exception&) {
            }
        }
        const std::uint8_t nameSpace = std::uint8_t(GetPathNameSpace(conn.handle(), folder));
        const std::int32_t code = nwclient::RemoveDirectory(conn.handle(), 0, folder, nameSpace);
        // A folder that still holds files, such as those the masks did not match, is an expected
        // outcome and is not reported.
        if (code != 0 && code != FolderNotEmpty)
            ReportStatus(QStringLiteral("Can't delete directory \"%1\". Error %2").arg(folder, ErrorText(code)));
    }
}

// --- Purge files ---------------------------------------------------------------

void TTaskPurgeFiles::Execute(ConnRef connection)
{
    if (IsServerIdle(connection)) {
        ReportStatus(LinuxRefusal);
        return;
    }
    purged_ = 0;
    // All bits set stands for no limit, which PurgeFolder tests for. In mode 2 the default
    // AgeOrDate of -1 converts to this same value, so it sets no limit either.
    std::uint32_t limit = 0xFFFFFFFF;
    if (DateMode == 1)
        limit = DosPackedDaysAgo(AgeOrDate);
    else if (DateMode == 2)
        limit = std::uint32_t(AgeOrDate);
    for (const TTaskPathLine& p : RunPaths(*this, Paths, Masks, connection)) {
        if (Aborted())
            break;
        // PurgePath reads its masks from this member, so it must be filled before each call. A
        // path line without masks gives an empty list and purges nothing.
        masks_ = SplitTaskMasks(p.Masks);
        PurgePath(connection, p.Path, p.SubDirs, limit);
    }
    ReportStatus(QStringLiteral("%1 files purged").arg(purged_));
}

// Makes one pass per mask. An exception is reported and ends only the pass it came from, so the
// remaining masks still get their turn.
void TTaskPurgeFiles::PurgePath(ConnRef connection, const QString& path, bool subDirs, std::uint32_t limit)
{
    for (const QString& mask : std::as_const(masks_)) {
        if (Aborted())
            return;
        try {
            TPurgeProcess process(connection, path, mask, limit, Owner, subDirs);
            if (process.IsStarted()) {
                try {
                    // Asks for progress twice a second until the process is done or the task is
                    // aborted; what it had purged by then is still added. A negative count adds
                    // nothing.
                    while (!Aborted() && process.QueryProgress())
                        QThread::msleep(500);
                    purged_ += std::max(0, process.PurgedCount());
                } catch (const TNWException&) {
                    // The purge of this mask ends uncounted.
                }
                // Once the process has started, the folder scan below is not used for this mask,
                // even if asking for progress failed.
                continue;
            }
            ConnHandleScope conn(connection);
            if (!conn.isOpen()) {
                ReportStatus(QStringLiteral("Can't purge files. Connect error %1").arg(ErrorText(-1)));
                continue;
            }
            if (subDirs) {
                WalkDirectoryTree(conn.handle(), WithVolumeColon(path), [&](ConnHandle handle, const QString& folder) {
                    PurgeFolder(handle, folder, mask, limit);
                });
            } else {
                PurgeFolder(conn.handle(), path, mask, limit);
            }
        } catch (const std::exception& e) {
            ReportStatus(QString::fromUtf8(e.what()));
        }
    }
}

void TTaskPurgeFiles::PurgeFolder(ConnHandle handle, const QString& path, const QString& mask, std::uint32_t limit)
{
    if (Aborted())
        return;
    const QString folder = WithVolumeColon(path);
    std::uint8_t dirHandle = 0;
    // A nonzero code means no directory handle was given, so this way out has none to release.
    if (const std::int32_t code = nwclient::AllocTempDirHandle(handle, 0, folder, dirHandle)) {
        ReportStatus(QStringLiteral("Can't purge directory \"%1\". Error %2").arg(folder, ErrorText(code)));
        return;
    }
    // Start value of the scan. Afterwards it identifies the entry just found, which is why the
    // purge call below takes it too.
    std::uint32_t sequence = 0xFFFFFFFF;
    nwclient::DeletedEntry entry;
    while (!Aborted() && nwclient::ScanDeletedEntries(handle, dirHandle, sequence, entry) == 0) {
        if (mask != QLatin1String("*") && !MatchesFileMasks(entry.name, mask))
            continue;
        // Only entries deleted before the limit are purged; one whose stamp equals it is kept.
        if (limit != 0xFFFFFFFF && entry.deleted >= limit)
            continue;
        // Comes last so that the owner's name is looked up only for entries that passed the mask
        // and date tests. Both names are put in upper case, so case makes no difference.
        if (!Owner.isEmpty() &&
            QString::localeAwareCompare(GetObjectFullName(handle, entry.ownerId).toUpper(), Owner.toUpper()) != 0)
            continue;
        // An entry that cannot be purged is left out of the count, and the scan moves on.
        if (nwclient::PurgeDeletedEntry(handle, dirHandle, sequence) == 0)
            ++purged_;
    }
    // Reached after an abort as well, since that only ends the loop; the temporary handle is given
    // back either way.
    nwclient::DeallocDirHandle(handle, dirHandle);
}
