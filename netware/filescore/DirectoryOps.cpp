/*
 * Reads server folders entry by entry and builds listing, tree walks, attribute, owner and rights
 * changes and folder creation on top of that. ScanFolder does the reading, and the subdirectory
 * functions wrap it through scanSubdirs, which turns its codes into a result or an exception. The
 * tree operations open a handle from the reference, then give WalkDirectoryTree a callback that
 * handles one folder. The only shared state is the error question, guarded by a mutex, which the
 * walk consults when a callback fails.
 */
#include "netware/filescore/DirectoryOps.h"

#include "foundation/EAbort.h"
#include "netware/ConnHandleScope.h"
#include "netware/DirEntries.h"
#include "netware/filescore/DirectoryListing.h"
#include "netware/filescore/FileProcesses.h"
#include "netware/NWErrors.h"
#include "netware/Volumes.h"
#include "platform/CodePages.h"
#include "netware/client/FileEntries.h"
#include "netware/client/VolumeEntries.h"

#include <QCollator>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

constexpr std::int32_t NoMoreEntries = 0x89FF;
constexpr std::uint32_t NameAndAttributes = 0x05;

std::mutex questionMutex;
WalkErrorQuestion walkQuestion;

// The name is taken by its length, not up to a terminator, and converted from the OEM code page.
// At most 255 bytes are read.
QString recordName(const nwclient::EntryInfoRecord& info)
{
    return platform::codepages::fromOem(QByteArrayView(info.name, std::min<int>(info.nameLength, 255)));
}

// Scans the subdirectories of path into names; false when the folder
// cannot be reached. stopAfterOne: a probe.
bool scanSubdirs(ConnHandle handle, const QString& path, QStringList& names, bool stopAfterOne)
{
    std::int32_t code = ScanFolder(handle, path, SearchDirs, QStringLiteral("*"), NameAndAttributes,
                                   [&](const TNWEntryInfo& info, const FolderScan&) {
                                       names << recordName(info);
                                       return !stopAfterOne;
                                   });
    // The order of the tests matters: the negative code for an unreachable folder becomes a quiet
    // false here and must not get to the raise below. Code 0 means the probe stopped the scan
    // after its first name.
    if (code < 0)
        return false;
    if (code != 0 && code != NoMoreEntries)
        CheckNWError(QStringLiteral("Error getting file list"), code);
    return true;
}

} // namespace

// Returns 0 only when take stopped the scan, so a caller can tell that from running out of
// entries. Failures of the scan come back as codes; nothing is raised for them here.
std::int32_t ScanFolder(ConnHandle handle, const QString& path, std::uint16_t searchAttrs, const QString& pattern,
                        std::uint32_t infoMask, const FolderEntryTaker& take)
{
    FolderScan scan;
    try {
        scan.nameSpace = std::uint8_t(GetPathNameSpace(handle, path));
        scan.dirHandle = scan.nameSpace != 0 ? AllocDirHandleEx(handle, path) : AllocDirHandle(handle, path);
    } catch (const TNWException&) {
        return -1;
    }
    if (scan.dirHandle == 0)
        return -1;
    // Declared before the loop so that the handle is covered on every way out, including an
    // exception thrown by take.
    DirHandleScope hold(handle, scan.dirHandle);
    std::uint32_t sequence = 0xFFFFFFFFu;
    for (;;) {
        TNWEntryInfo info;
        // Cleared for each entry, so fields that infoMask does not ask for read as zero and not as
        // leftovers.
        std::memset(&info, 0, sizeof info);
        std::int32_t code =
            nwclient::ScanNSEntryInfo(handle, scan.dirHandle, scan.nameSpace, searchAttrs, sequence, pattern, infoMask, info);
        if (code != 0)
            return code;
        if (!take(info, scan))
            return 0;
    }
}

QString ExtractExtension(const QString& name)
{
    qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// An unreachable folder gives an empty list, since the false of scanSubdirs is dropped; a scan
// that breaks off with an error still raises.
QStringList GetSubdirectories(ConnHandle handle, const QString& path, bool)
{
    QStringList names;
    scanSubdirs(handle, path, names, false);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
    return names;
}

void ListSubdirectories(ConnHandle handle, const QString& path, QStringList& list, bool fullPaths)
{
    QString prefix = path;
    // A volume root needs no separator: "SYS:" and PUBLIC join to "SYS:PUBLIC", while "SYS:A" and
    // B join to "SYS:A\B".
    if (fullPaths && !prefix.endsWith(u'\\') && !prefix.endsWith(u':'))
        prefix += u'\\';
    ConnRef ref = 0;
    if (nwswitches::RP_DirScan && nwclient::GetConnRef(handle, ref) == 0) {
        TDirListProcess process(ref, path, QStringLiteral("*.*"), 2);
        // Marks where this call's names begin, so that entries the caller already had in list do
        // not get the prefix.
        qsizetype from = list.size();
        if (process.GetList(list)) {
            if (fullPaths)
                for (qsizetype i = from; i < list.size(); ++i)
                    list[i] = prefix + list[i];
            return;
        }
    }
    // Collected apart from list, so a raise during the scan leaves the caller's list as it was.
    // The names stay in the server's order, unlike those of GetSubdirectories.
    QStringList names;
    scanSubdirs(handle, path, names, false);
    for (const QString& name : names)
        list << (fullPaths ? prefix + name : name);
}

bool HasSubdirectories(ConnHandle handle, const QString& path)
{
    QStringList names;
    return scanSubdirs(handle, path, names, true) && !names.isEmpty();
}

// Hands back the question that was installed before, so a caller can put it back later.
WalkErrorQuestion SetWalkErrorQuestion(WalkErrorQuestion question)
{
    std::lock_guard lock(questionMutex);
    std::swap(walkQuestion, question);
    return question;
}

namespace {

WalkAnswer askAboutWalkError(const QString& message)
{
    WalkErrorQuestion question;
    {
        // Copied under the lock but called outside it: the question may wait for the user for a
        // long time, or install another question itself, without blocking on this mutex.
        std::lock_guard lock(questionMutex);
        question = walkQuestion;
    }
    return question ? question(message) : WalkAnswer::Ok;
}

// Goes down first and calls back on the way up. The names of a folder are read completely before
// the descent, so no scan of it is open while deeper folders are changed. A false from any level
// ends all levels above it without further callbacks.
bool walk(ConnHandle handle, const QString& path, const WalkCallback& callback)
{
    for (const QString& name : GetSubdirectories(handle, path, false))
        if (!walk(handle, path + u'\\' + name, callback))
            return false;
    try {
        callback(handle, path);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        return askAboutWalkError(QString::fromUtf8(e.what())) == WalkAnswer::Ok;
    }
    return true;
}

} // namespace

bool WalkDirectoryTree(ConnHandle handle, const QString& path, const WalkCallback& callback)
{
    // Drops one trailing backslash, as the walk adds its own: "SYS:A\" starts as "SYS:A" and its
    // child becomes "SYS:A\B".
    QString start = path.endsWith(u'\\') ? path.chopped(1) : path;
    return walk(handle, start, callback);
}

void SetServerFileAttributes(ConnHandle handle, const QString& path, std::uint32_t attributes)
{
    // Only the low 16 bits are passed on for a directory; the file branch of SetEntryAttributes
    // passes all 32.
    SetDirAttributes(handle, path, std::uint16_t(attributes));
}

void SetEntryAttributes(ConnHandle handle, const QString& path, std::uint32_t attributes, bool isFile)
{
    if (isFile)
        SetFileAttributes(handle, path, attributes);
    else
        SetServerFileAttributes(handle, path, attributes);
}

void SetOwner(ConnRef ref, const QString& path, bool isFile, std::uint32_t objectId, bool subDirs)
{
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return;
    // Tested first, so subDirs has no effect on a file.
    if (isFile) {
        SetFileOwnerID(scope.handle(), path, objectId);
        return;
    }
    if (!subDirs) {
        SetDirOwnerID(scope.handle(), path, objectId);
        return;
    }
    WalkDirectoryTree(scope.handle(), path, [objectId](ConnHandle handle, const QString& dir) {
        // The folder comes before its files. If it refuses, the exception goes to the walk's
        // question and the files of this folder are left alone.
        SetDirOwnerID(handle, dir, objectId);
        QStringList files;
        ListDirectory(handle, QStringLiteral("*"), dir, false, files);
        for (const QString& name : files) {
            try {
                SetFileOwnerID(handle, dir + u'\\' + name, objectId);
            } catch (const TNWException&) {
                // One file that refuses does not stop the tree.
            }
        }
    });
}

void SetArchiverTree(ConnRef ref, const QString& path, std::uint32_t objectId)
{
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return;
    // The walk's result is not used: after an abort, the folders already done keep the new
    // archiver.
    WalkDirectoryTree(scope.handle(), path, [objectId](ConnHandle handle, const QString& dir) {
        SetDirArchiverIDProc(handle, dir, objectId);
    });
}

void SetDirAttributesTree(ConnRef ref, const QString& path, std::uint32_t attributes, bool subDirs)
{
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return;
    if (!subDirs) {
        SetServerFileAttributes(scope.handle(), path, attributes);
        return;
    }
    WalkDirectoryTree(scope.handle(), path, [attributes](ConnHandle handle, const QString& dir) {
        SetServerFileAttributes(handle, dir, attributes);
    });
}

void SetInheritedRightsMask(ConnRef ref, const QString& path, bool isFile, std::uint16_t mask)
{
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return;
    ConnHandle handle = scope.handle();
    const std::uint16_t searchAttrs = isFile ? SearchFiles : 0x10;
    const std::uint8_t ns = std::uint8_t(GetPathNameSpace(handle, path));
    auto write = [&] {
        nwclient::DosInfoRecord rights{};
        // Granting mask while revoking all 16 bits replaces the old rights mask instead of merging
        // with it.
        rights.inheritanceGrantMask = mask;
        rights.inheritanceRevokeMask = 0xFFFF;
        return nwclient::SetNSEntryDOSInfo(handle, 0, path, ns, searchAttrs, 0x1000, rights);
    };
    std::int32_t code = write();
    if (code == NoMoreEntries) {
        std::uint16_t attributes = GetEntryAttributes(handle, path, isFile ? SearchFiles : SearchDirs);
        // With no attributes set there is nothing to clear, so no second write is tried and the
        // first code is raised below. With 0x22, for example, the entry is set to 0x20 for the
        // write and then back to 0x22.
        if (attributes != 0) {
            SetEntryAttributes(handle, path, attributes & ~0x06u, isFile);
            // The code is kept and checked only after the attributes are restored, so a refused
            // write does not leave the entry visible.
            code = write();
            SetEntryAttributes(handle, path, attributes, isFile);
        }
    }
    if (code != 0)
        CheckNWError(QStringLiteral("Error setting inheritance mask of\r%1").arg(path), code);
}

QString CreateNewDirectory(ConnRef ref, const QString& parentPath)
{
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return {};
    ConnHandle handle = scope.handle();
    bool longNames = IsNameSpaceLoaded(handle, ExtractVolumeName(parentPath), 4);
    QStringList existing = GetSubdirectories(handle, parentPath, false);
    const QString base = longNames ? QStringLiteral("New Folder") : QStringLiteral("NEWDIR");
    QString name = base;
    // Compared ignoring case. With NEWDIR and newdir1 present, n goes to 2 and the name is
    // NEWDIR2.
    for (int n = 1; existing.contains(name, Qt::CaseInsensitive); ++n)
        name = longNames ? QStringLiteral("%1(%2)").arg(base).arg(n) : base + QString::number(n);
    QString parent = parentPath;
    if (!parent.endsWith(u'\\') && !parent.endsWith(u':'))
        parent += u'\\';
    std::int32_t code = nwclient::CreateDirectory(handle, 0, parent + name, longNames ? 4 : 0);
    CheckNWError(QStringLiteral("Error creating new directory"), code);
    // The bare name, without the parent path.
    return name;
}
