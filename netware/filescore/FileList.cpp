/*
 * Converts server entry records to list items and back, sorts the items, and loads a folder on a
 * background thread. Start stores the request and restarts the thread; Run empties the cache,
 * tries the agent if its switch is on, and otherwise lists through the client library. Either way
 * each record becomes a TFileObject, goes into the locked cache and is followed by UpdateDue,
 * which calls the view's handler on the main thread at a limited rate. TakeNew then hands over
 * just what the view has not had yet.
 */
#include "netware/filescore/FileList.h"

#include "foundation/ExThread.h"
#include "netware/ConnHandleScope.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/filescore/FileProcessBlocks.h"
#include "netware/filescore/FileProcesses.h"
#include "netware/Volumes.h"
#include "platform/CodePages.h"
#include "netware/client/VolumeEntries.h"

#include <QCollator>
#include <QThread>
#include <algorithm>
#include <cstring>

namespace filelist {

namespace {
constexpr std::uint32_t ListInfoMask = 0x18D;
constexpr std::int32_t NoMoreFound = 0x89FC;
} // namespace

void NWEntryToFileItem(TFileObject& item, const TNWEntryInfo& e, const QString& folderTypeName)
{
    item.Attributes = e.attributes;
    item.Name = platform::codepages::fromOem(QByteArrayView(e.name, std::min<int>(e.nameLength, 255)));
    item.Size = e.dataStreamSize;
    // With the date in the high half, packed values compare in time order as unsigned numbers:
    // date 0x5861 and time 0x6000 give 0x58616000.
    item.Modified = (std::uint32_t(e.modifyDate) << 16) | FilterTime(e.modifyTime);
    item.Created = (std::uint32_t(e.creationDate) << 16) | FilterTime(e.creationTime);
    item.Archived = (std::uint32_t(e.archiveDate) << 16) | FilterTime(e.archiveTime);
    item.Accessed = std::uint32_t(e.lastAccessDate) << 16;
    if (item.IsDirectory) {
        item.IconIndex = 0;
        item.TypeName = folderTypeName.left(80);
    } else {
        item.IconIndex = -1;
        item.TypeName = ExtractExtension(item.Name);
    }
}

void FileItemToNWEntry(const TFileObject& item, TNWEntryInfo& info)
{
    std::memset(&info, 0, sizeof info);
    info.attributes = item.Attributes;
    // The cut follows the conversion because the limit counts OEM bytes, not characters. The
    // length is stored in one byte: 255 fits, 256 would become 0.
    QByteArray name = platform::codepages::toOem(item.Name).left(255);
    info.nameLength = std::uint8_t(name.size());
    std::memcpy(info.name, name.constData(), std::size_t(name.size()));
    info.dataStreamSize = item.Size;
    UnpackNWDateTime(item.Modified, info.modifyDate, info.modifyTime);
    UnpackNWDateTime(item.Created, info.creationDate, info.creationTime);
    UnpackNWDateTime(item.Archived, info.archiveDate, info.archiveTime);
    info.lastAccessDate = std::uint16_t(item.Accessed >> 16);
}

void SortFileObjects(QList<TFileObject>& items, int key, bool ascending)
{
    // Unknown keys must leave here, since the switch below treats whatever it does not list as the
    // type name key.
    if (key != 2 && key != 3 && key != 4 && key != 5 && key != 8)
        return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto byName = [&](const TFileObject& a, const TFileObject& b) { return collator.compare(a.Name, b.Name); };
    // Compares instead of subtracting: the difference of sizes such as 3,000,000,000 and 0 does
    // not fit a signed 32-bit result and would turn the order round.
    auto number = [](std::uint32_t a, std::uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); };
    std::stable_sort(items.begin(), items.end(), [&](const TFileObject& a, const TFileObject& b) {
        if (a.IsDirectory != b.IsDirectory) {
            // Folders first, except that a size sort descending puts them last.
            bool folderFirst = !(key == 3 && !ascending);
            return folderFirst ? a.IsDirectory : b.IsDirectory;
        }
        int c = 0;
        switch (key) {
        case 2: return ascending ? byName(a, b) < 0 : byName(a, b) > 0;
        case 3: c = number(a.Size, b.Size); break;
        case 4: c = number(a.Modified, b.Modified); break;
        // Created returns directly, so equal dates keep their earlier order through the stable
        // sort and do not reach the tie by name below.
        case 5: c = number(a.Created, b.Created); return ascending ? c < 0 : c > 0;
        default: c = collator.compare(a.TypeName, b.TypeName); break;
        }
        if (c != 0)
            return ascending ? c < 0 : c > 0;
        // The direction does not apply here: files B and A of equal size come out as A, B in a
        // descending size sort too.
        return byName(a, b) < 0; // ties by name, ascending
    });
}

// --- TFileCache ----------------------------------------------------------------

void TFileCache::Append(const TFileObject& item)
{
    TXLocker hold(lock_);
    items_.append(item);
}

void TFileCache::Clear()
{
    TXLocker hold(lock_);
    // An empty cache has handed out nothing since the last clear, so a view has nothing to drop. A
    // reset still waiting to be taken stays set.
    if (items_.isEmpty())
        return;
    items_.clear();
    handed_ = 0;
    reset_ = true;
}

int TFileCache::Count()
{
    TXLocker hold(lock_);
    return int(items_.size());
}

FileBatch TFileCache::TakeNew()
{
    // Reset flag and entries are taken under one lock, so a Clear cannot fall between them. With
    // 10 items of which 6 were handed over, the batch holds the last 4 and handed_ becomes 10; the
    // items themselves stay in the cache.
    TXLocker hold(lock_);
    FileBatch batch;
    batch.reset = reset_;
    reset_ = false;
    batch.entries = items_.mid(handed_);
    handed_ = int(items_.size());
    return batch;
}

// --- TFileListThread -----------------------------------------------------------

TFileListThread::TFileListThread() : TRestartableThread(QStringLiteral("File List Thread")) {}

bool TFileListThread::Start(ConnRef connRef, const QString& directory, bool scanDirs, const QString& mask)
{
    // Run and its helpers read these fields, so they are stored before the restart.
    connRef_ = connRef;
    directory_ = directory;
    scanDirs_ = scanDirs;
    mask_ = mask;
    return Restart();
}

void TFileListThread::UpdateDue()
{
    if (!onUpdate_ || cache_.Count() == 0)
        return;
    // Run invalidates the timer, so the first entry of a load gets through at once. A call that
    // comes too early is dropped, not postponed; the last entries may therefore wait for the
    // view's take at the end of the load.
    if (lastUpdate_.isValid() && lastUpdate_.elapsed() < 250)
        return;
    lastUpdate_.start();
    ExSynchronize([this] { onUpdate_(*this); });
}

void TFileListThread::Run()
{
    SetPriority(TThreadPriority::Lowest);
    cache_.Clear();
    lastUpdate_.invalidate();
    byAgent_ = false;
    // True from ListByAgent means that the load is over, also after a break; false sends the whole
    // folder to the client library.
    if (nwswitches::RP_DirScan && ListByAgent()) {
        byAgent_ = true;
        return;
    }
    if (BreakRequested())
        return;
    // What the agent gave before it failed goes: the client library lists
    // the whole folder again.
    cache_.Clear();
    ListWithClientLibrary();
}

bool TFileListThread::ListByAgent()
{
    TSearchCtrl ctrl;
    InitSearchCtrl(ctrl);
    ctrl.Path = GetDosNameByRef(connRef_, directory_, QString());
    ctrl.Masks = QStringList{QStringLiteral("*.*")};
    ctrl.LegacyServer = 1;
    if (scanDirs_)
        ctrl.EntryKinds = 3;
    TFileSearchProcess process(connRef_, ctrl);
    if (!process.IsStarted())
        return false;
    QElapsedTimer sinceQuery;
    sinceQuery.start();
    process.QueryProgress();
    int taken = 0;
    // FoundCount is what the agent has counted, taken is what has arrived here. With 40 counted
    // and 25 taken another batch is fetched; the normal end needs both a finished agent and taken
    // at 40.
    while (!BreakRequested() && process.LastError() == 0) {
        if (taken < process.FoundCount()) {
            if (process.FetchFound(nullptr)) {
                if (process.Found().isEmpty() && process.Done())
                    break; // the agent brings nothing more of what it counted
                for (const TNWEntryInfo& e : process.Found()) {
                    // Returning true keeps Run from starting the client library listing after a
                    // break.
                    if (BreakRequested())
                        return true;
                    TFileObject item;
                    item.IsDirectory = (e.attributes & 0x10) != 0;
                    NWEntryToFileItem(item, e);
                    cache_.Append(item);
                    ++taken;
                    UpdateDue();
                }
            } else {
                if (process.RefusedBatches() >= RefusedBatchLimit)
                    return false;
                if (process.LastError() == NoMoreFound)
                    break;
                // Tops up the wait before asking again, so that failing fetches do not query the
                // agent without a pause.
                if (sinceQuery.elapsed() < 250)
                    QThread::msleep(250);
                process.QueryProgress();
                sinceQuery.restart();
            }
        }
        if (!process.Done() && sinceQuery.elapsed() > 250) {
            process.QueryProgress();
            sinceQuery.restart();
            // Shows entries that the rate limit held back while no new ones arrive.
            UpdateDue();
        }
        if (taken >= process.FoundCount() && process.Done())
            break;
        // Pauses 350 ms when ElapsedMs is above 150, 20 ms when everything counted so far has been
        // taken, and not at all while counted entries still wait.
        if (process.ElapsedMs() > 150)
            QThread::msleep(350);
        else if (taken >= process.FoundCount())
            QThread::msleep(20);
    }
    return true;
}

void TFileListThread::ListWithClientLibrary()
{
    ConnHandleScope scope(connRef_);
    if (!scope.isOpen())
        return;
    try {
        // Folders get a pass of their own with "*", so the mask filters files and leaves every
        // folder in the list.
        if (scanDirs_)
            ScanEntries(scope.handle(), QStringLiteral("*"), 0x10);
        if (!BreakRequested())
            ScanEntries(scope.handle(), mask_, SearchFiles);
    } catch (const std::exception&) {
        // A NetWare error or a break ends the load; what was read stays.
    }
}

void TFileListThread::ScanEntries(ConnHandle handle, const QString& pattern, std::uint16_t searchAttrs)
{
    QString scanned = pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
    ScanFolder(handle, directory_, searchAttrs, scanned, ListInfoMask, [&](const TNWEntryInfo& info, const FolderScan&) {
        if (BreakRequested())
            return false;
        TFileObject item;
        // The kind comes from the pass, not from the record, and must be set before the
        // conversion, which picks icon and type name by it.
        item.IsDirectory = searchAttrs == 0x10;
        NWEntryToFileItem(item, info);
        cache_.Append(item);
        UpdateDue();
        return true;
    });
}

} // namespace filelist
