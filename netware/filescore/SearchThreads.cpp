/*
 * Searches folders on a NetWare server in background threads and turns the entries found into
 * result rows, statistics or callbacks. The base class has two ways to search: AgentRun polls a
 * search process, while ClientRun opens a connection and goes through the folders with Walk,
 * ScanDirectory and PassesTests. Both deliver through AddFoundItem, where an empty currentDir_
 * means that the entry carries a folder index of its own. The search classes try the agent first
 * and scan themselves only if its process did not start. ReportProgress hands gathered results
 * over inside ExSynchronize.
 */
#include "netware/filescore/SearchThreads.h"

#include "foundation/EAbort.h"
#include "foundation/ExThread.h"
#include "netware/AgentRequests.h"
#include "netware/ConnHandleScope.h"
#include "netware/FileMatch.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/filescore/FileProcessBlocks.h"
#include "netware/filescore/FileProcesses.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"
#include "netware/ServerPaths.h"
#include "netware/Volumes.h"
#include "platform/CodePages.h"
#include "netware/client/FileEntries.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/VolumeEntries.h"
#include "platform/nwwire/EntryTests.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <cstring>

namespace {

// The same bit as the "Compressed" attribute box; TFileStatsThread counts entries by it.
constexpr std::uint32_t Compressed = 0x04000000;
// Used when namesOnly_ is set. TFileStatsThread still takes attributes, sizes and creator from
// these records.
constexpr std::uint32_t SmallInfoMask = 0x11F;
constexpr std::uint32_t FullInfoMask = 0xFFF;
constexpr std::uint32_t AccessDateField = 0x0800;
// SearchFileText takes a block shorter than this as the end of the file.
constexpr int ReadBlock = 32768;

// The text after the last '\' or ':'; "" for a volume root.
QString lastComponent(const QString& path)
{
    // With neither separator both searches give -1, and the whole text is returned.
    qsizetype at = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
    return path.mid(at + 1);
}

// Dates go above their times, as in the packed dates of TSearchCtrl. Unlike FillFoundObject, the
// times are taken as they come, without FilterTime.
nwwire::EntryFacts factsOf(const TNWEntryInfo& e)
{
    nwwire::EntryFacts f;
    f.attributes = e.attributes;
    f.size = e.dataStreamSize;
    f.modified = (std::uint32_t(e.modifyDate) << 16) | e.modifyTime;
    f.created = (std::uint32_t(e.creationDate) << 16) | e.creationTime;
    f.archived = (std::uint32_t(e.archiveDate) << 16) | e.archiveTime;
    f.accessDate = e.lastAccessDate;
    f.creator = e.creatorId;
    f.modifier = e.modifierId;
    f.archiver = e.archiverId;
    return f;
}

// Carries only the numeric tests; owner name, masks and text are read from criteria_ directly in
// PassesTests.
nwwire::EntryCriteria criteriaOf(const TSearchCtrl& c)
{
    nwwire::EntryCriteria k;
    k.attrValue = c.AttrValue;
    k.attrMask = c.AttrMask;
    k.attrRelation = c.AttrRelation;
    k.sizeRelation = c.SizeRelation;
    k.size1 = c.Size1;
    k.size2 = c.Size2;
    k.dateKind = c.DateKind;
    k.dateRelation = c.DateRelation;
    k.date1 = c.Date1;
    k.date2 = c.Date2;
    k.ownerKind = c.OwnerKind;
    k.ownerRelation = c.OwnerRelation;
    return k;
}

QString entryName(const TNWEntryInfo& e)
{
    // The name is taken by its length, at most 255 bytes, and converted from the OEM code page.
    return platform::codepages::fromOem(QByteArrayView(e.name, std::min<int>(e.nameLength, 255)));
}

bool matchesAny(const QStringList& masks, const QString& name)
{
    return MatchesMaskList(masks, name);
}

} // namespace

// --- TCustomSearchThread -------------------------------------------------------

TCustomSearchThread::TCustomSearchThread(const QString& name) : TRestartableThread(name) {}

// The criteria are copied, so the caller may change its own afterwards. Restart comes last because
// the run reads the fields set here.
void TCustomSearchThread::StartSearch(ConnRef connRef, const TSearchCtrl& criteria)
{
    criteria_ = criteria;
    criteria_.LegacyServer = 1;
    connRef_ = connRef;
    Restart();
}

// Without a valid tick a report is due at once, so the first one of a run does not wait for the
// interval.
bool TCustomSearchThread::ProgressDue(int intervalMs) const
{
    return !lastTick_.isValid() || lastTick_.elapsed() > intervalMs;
}

// HandOver runs before the callback, so the handler already sees the entries found so far. The
// clock restarts before the call, so time spent in the handler counts towards the next interval.
void TCustomSearchThread::ReportProgress()
{
    lastTick_.start();
    ExSynchronize([this] {
        HandOver();
        if (onProgress_)
            onProgress_(*this);
    });
}

// Runs the whole search over a connection of its own, which is closed again at the end. If it
// cannot be opened, the run ends without results or a progress report.
void TCustomSearchThread::ClientRun()
{
    scannedCount_ = 0;
    currentFile_.clear();
    depth_ = 0;
    ResetTick();
    if (nwclient::OpenConnByReference(connRef_, 1, 0, connHandle_) != 0) {
        connHandle_ = 0;
        return;
    }
    try {
        agentAvailable_ = IsModuleLoaded(connRef_, QStringLiteral("KLAGENT"));
        // Only Walk calls Enter and Leave; without subdirectories depth_ stays 0 and no folder is
        // announced.
        if (criteria_.SubDirs)
            Walk(criteria_.Path);
        else
            ScanDirectory(criteria_.Path);
    } catch (const std::exception&) {
        // A NetWare failure or a break ends the run quietly.
    }
    // Placed after the catch so that entries found before a failure or break are still handed
    // over.
    ReportProgress();
    nwclient::CloseConn(connHandle_);
    connHandle_ = 0;
}

// Enter and Leave come in pairs: one around the folder's own files, then one around each subfolder
// with everything below it. In the start folder these calls happen at depth 1. The recursive call
// repeats the pattern one level deeper, and TFileStatsThread tells the two apart by depth_.
void TCustomSearchThread::Walk(const QString& path)
{
    if (BreakRequested())
        return;
    ++depth_;
    // Takes the increment back on each way out, exceptions included, so the next folder on the
    // same level sees the same depth.
    struct DepthBack {
        int& depth;
        ~DepthBack() { --depth; }
    } back{depth_};
    Enter(path);
    ScanDirectory(path);
    Leave(lastComponent(path));
    for (const QString& name : GetSubdirectories(connHandle_, path, false)) {
        Enter(name);
        Walk(JoinServerPath(path, name));
        Leave(name);
        // Tested after Leave, so that an interrupted subfolder still closes its pair and
        // TFileStatsThread gets a row for what was counted.
        if (BreakRequested())
            break;
    }
}

void TCustomSearchThread::ScanDirectory(const QString& dir)
{
    // AddFoundItem reads both: currentDir_ is the folder of the entries that follow, and -1 makes
    // it look up the folder's index again.
    currentDir_ = dir;
    dirIndex_ = -1;
    // A single mask goes to the scan itself as the pattern. With several, or none, all names are
    // fetched and PassesTests compares the masks.
    QString pattern = criteria_.Masks.size() == 1 ? criteria_.Masks.first().toUpper() : QStringLiteral("*");
    std::uint32_t infoMask = namesOnly_ ? SmallInfoMask : FullInfoMask;
    // A folder that cannot be reached is skipped.
    ScanFolder(connHandle_, dir, SearchFiles, pattern, infoMask, [&](const TNWEntryInfo& entry, const FolderScan& scan) {
        if (BreakRequested())
            return false;
        ++scannedCount_;
        QString name = entryName(entry);
        // With namesOnly_ each scanned entry counts as found and the tests are skipped.
        if (namesOnly_ || PassesTests(entry, name, scan.dirHandle, scan.nameSpace, dir))
            AddFoundItem(name, entry);
        if (ProgressDue(250))
            ReportProgress();
        return true;
    });
    dirIndex_ = -1;
}

// All tests must pass, and the first failure ends the check. The first three need only the record,
// while the owner test may ask the server for a name. The text test stands last, so only files
// that pass everything else are opened.
bool TCustomSearchThread::PassesTests(const TNWEntryInfo& entry, const QString& name, std::uint8_t dirHandle,
                                      std::uint8_t nameSpace, const QString& dir)
{
    const nwwire::EntryFacts facts = factsOf(entry);
    const nwwire::EntryCriteria c = criteriaOf(criteria_);
    if (c.attrMask != 0 && !nwwire::matchAttributes(facts, c))
        return false;
    if (c.sizeRelation != searchctrl::NoSizeTest && !nwwire::matchSize(facts, c))
        return false;
    if (c.dateKind != searchctrl::NoDateTest && !nwwire::matchDate(facts, c))
        return false;
    if (nwwire::ownerTestWanted(c, criteria_.OwnerName)) {
        std::uint32_t id = 0;
        if (!nwwire::ownerIdOf(facts, c, id))
            return false;
        try {
            if (!nwwire::matchOwnerName(GetObjectFullName(connHandle_, id), criteria_.OwnerName, c))
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    // A single mask was already applied by ScanDirectory as the scan pattern.
    if (criteria_.Masks.size() > 1 && !matchesAny(criteria_.Masks, name))
        return false;
    if (!criteria_.ExcludeMasks.isEmpty() && matchesAny(criteria_.ExcludeMasks, name))
        return false;
    if (!criteria_.Text.isEmpty()) {
        // An empty file cannot contain the text and is not opened.
        bool found = entry.dataStreamSize != 0 && SearchFileText(JoinServerPath(dir, name), entry.dataStreamSize);
        // Reading can move the file's last access date, so the date from the record is put back
        // whether or not the text was found.
        RestoreAccessDate(dirHandle, nameSpace, entry);
        return found;
    }
    return true;
}

// Feeds the file block by block to one finder until it reports a hit, the file ends, a read fails
// or a break is requested. A file that cannot be opened, or whose reading fails before a hit,
// counts as not matching.
bool TCustomSearchThread::SearchFileText(const QString& path, std::uint32_t size)
{
    percent_ = 0;
    nwclient::ServerFile file;
    if (file.open(path, nwclient::openflags::Read, connRef_) != 0)
        return false;
    currentFile_ = lastComponent(path);
    bool found = false;
    try {
        nwwire::TextFinder finder(platform::codepages::toAnsi(criteria_.Text), criteria_.CaseSensitive != 0);
        std::uint64_t position = 0;
        for (;;) {
            QByteArray block;
            if (file.read(block, ReadBlock) != 0)
                break;
            if (BreakRequested())
                break;
            position += std::uint64_t(block.size());
            if (ProgressDue(250)) {
                // For 200000 bytes, two blocks read give 65536 * 100 / 200000 = 32 percent. The
                // 64-bit product does not overflow on large files, and the cap covers a file that
                // has grown since the scan.
                percent_ = int(std::min<std::uint64_t>(100, position * 100 / std::max<std::uint32_t>(size, 1)));
                ReportProgress();
            }
            if (finder.feed(block.constData(), block.size())) {
                found = true;
                break;
            }
            if (block.size() < ReadBlock)
                break;
        }
    } catch (const std::exception&) {
        currentFile_.clear();
        found = false;
    }
    percent_ = 100;
    if (ProgressDue(250))
        ReportProgress();
    if (agentAvailable_)
        currentFile_.clear();
    // After a break a hit is dropped too, so the entry is not added.
    return found && !BreakRequested();
}

void TCustomSearchThread::RestoreAccessDate(std::uint8_t dirHandle, std::uint8_t nameSpace,
                                            const TNWEntryInfo& entry)
{
    nwclient::DosInfoRecord info;
    // Only the access date is filled in; the mask AccessDateField limits the change to it, so the
    // zeroed fields are not written.
    std::memset(&info, 0, sizeof info);
    info.lastAccessDate = entry.lastAccessDate;
    nwclient::SetNSEntryDOSInfo(connHandle_, dirHandle, entryName(entry), nameSpace, SearchFiles, AccessDateField,
                                info);
}

// Returns false only if the process did not start, which tells the caller to search by itself.
// Otherwise each round fetches entries while fewer were reported than the process has counted,
// then waits for news. reported gives the number that AddFoundItem has taken so far.
bool TCustomSearchThread::AgentRun(QStringList& dirNames, const std::function<int()>& reported)
{
    TFileSearchProcess process(connRef_, criteria_);
    if (!process.IsStarted())
        return false;
    QElapsedTimer sinceReport;
    try {
        while (!BreakRequested()) {
            if (process.LastError() != 0)
                break;
            bool attempted = false;
            bool brought = false;
            if (reported() < process.FoundCount()) {
                attempted = true;
                // The empty folder tells AddFoundItem that dirEntryNumber is an index into the
                // folder names, which FetchFound brings along.
                currentDir_.clear();
                if (!process.FetchFound(&dirNames))
                    break;
                for (const TNWEntryInfo& e : process.Found())
                    AddFoundItem(fileblocks::EntryName(e), e);
                brought = !process.Found().isEmpty();
                process.QueryProgress();
            }
            percent_ = process.Percent();
            currentFile_ = process.CurrentName();
            scannedCount_ = process.ScannedCount();
            // Waits in steps of 100 ms until more than 300 ms have passed since the last report,
            // then queries and reports once and goes back to fetching. The first pass reports
            // without waiting.
            while (!process.Done() && !BreakRequested() && process.LastError() == 0) {
                if (!sinceReport.isValid() || sinceReport.elapsed() > 300) {
                    process.QueryProgress();
                    ReportProgress();
                    sinceReport.start();
                    break;
                }
                QThread::msleep(100);
            }
            // Done: either everything counted came, or the agent brings
            // nothing more of what it counted.
            if (process.Done() && (reported() >= process.FoundCount() || (attempted && !brought)))
                break;
            if (process.ElapsedMs() > 150)
                QThread::msleep(350);
        }
    } catch (const TNWException&) {
        // Still true: entries already added stay, and a second search by the client would add them
        // again.
        return true;
    }
    ReportProgress();
    return true;
}

// --- TFileSearchThread ---------------------------------------------------------

TFileSearchThread::TFileSearchThread(searchresults::TFileCache* cache)
    : TCustomSearchThread(QStringLiteral("File Search Thread")), cache_(cache)
{
}

// A file name set here makes the next Run read the list instead of searching.
void TFileSearchThread::StartListFile(ConnRef connRef, const QString& fileName)
{
    listFileName_ = fileName;
    connRef_ = connRef;
    Restart();
}

// Called inside ExSynchronize, as the cache belongs to the main thread. Only folder names beyond
// handedDirs_ are copied, so an index into dirNames_ is valid in the cache as well, provided the
// cache was empty at the start. Names go before the items that refer to them.
void TFileSearchThread::HandOver()
{
    if (!cache_)
        return;
    for (; handedDirs_ < dirNames_.size(); ++handedDirs_)
        cache_->DirNames.append(dirNames_[handedDirs_]);
    cache_->Items.append(pending_);
    pending_.clear();
}

void TFileSearchThread::Run()
{
    // The cache was emptied by the owner: folder indexes start again.
    pending_.clear();
    dirNames_.clear();
    handedDirs_ = 0;
    reportedCount_ = 0;
    if (!listFileName_.isEmpty()) {
        RunListFile();
    } else {
        bool agentDone = false;
        if (agentAvailable_ && nwswitches::RP_SearchFiles && IsModuleLoaded(connRef_, QStringLiteral("KLAGENT")))
            agentDone = AgentRun(dirNames_, [this] { return reportedCount_; });
        if (!agentDone)
            ClientRun();
    }
    // Brings over what is still pending when a run ended without a last report, for instance after
    // a failure in AgentRun.
    ExSynchronize([this] { HandOver(); });
    // The next search needs its masks from StartSearch again; with an empty list the scan would
    // take "*".
    criteria_.Masks.clear();
    criteria_.ExcludeMasks.clear();
}

// In a client scan the folder is looked up, or added, at its first entry; dirIndex_ then serves
// the following ones until it is set back to -1. Entries from the agent bring their index along.
void TFileSearchThread::AddFoundItem(const QString& name, const TNWEntryInfo& entry)
{
    searchresults::TFileObject item;
    if (!currentDir_.isEmpty()) {
        if (dirIndex_ < 0) {
            dirIndex_ = int(dirNames_.indexOf(currentDir_));
            if (dirIndex_ < 0) {
                dirNames_.append(currentDir_);
                dirIndex_ = int(dirNames_.size()) - 1;
            }
        }
        item.DirIndex = dirIndex_;
    } else {
        item.DirIndex = std::int32_t(entry.dirEntryNumber);
    }
    // The name has to be in place before FillFoundObject derives the type from it.
    item.Name = name;
    searchresults::FillFoundObject(item, entry);
    pending_.append(item);
    ++reportedCount_;
}

// Turns each line of a results file back into a list entry with fresh data from the server. No
// search criteria are applied.
void TFileSearchThread::RunListFile()
{
    if (nwclient::OpenConnByReference(connRef_, 1, 0, connHandle_) != 0) {
        listFileName_.clear();
        return;
    }
    ResetTick();
    QFile file(listFileName_);
    // Cleared here and on the early return above, so that the next Run searches again unless
    // StartListFile names another file.
    listFileName_.clear();
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!file.atEnd() && !BreakRequested()) {
            // Results files are Windows-1252 text, as the results tab writes them.
            QString line = platform::codepages::fromAnsi(file.readLine()).trimmed();
            if (line.isEmpty())
                continue;
            try {
                QString path = ResolveNetWarePath(line);
                TNWEntryInfo info;
                std::memset(&info, 0, sizeof info);
                CheckNWError(QStringLiteral("Error adding file"), GetEntryInfo(connHandle_, path, info, SearchFiles));
                // The folder part keeps its separator: "\\SRV\VOL\A\B.TXT" gives "\\SRV\VOL\A\"
                // and the name "B.TXT".
                qsizetype cut = std::max(line.lastIndexOf(u'\\'), line.lastIndexOf(u'/'));
                QString directory = ResolveNetWarePath(line.left(cut + 1));
                if (directory != currentDir_) {
                    dirIndex_ = -1;
                    currentDir_ = directory;
                }
                AddFoundItem(line.mid(cut + 1), info);
                if (ProgressDue(250))
                    ReportProgress();
            } catch (const std::exception& e) {
                bool goOn = true;
                QString message = QString::fromUtf8(e.what());
                // The question is put through ExSynchronize. Without a handler the bad line is
                // skipped and reading goes on.
                ExSynchronize([&] { goOn = !lineQuestion_ || lineQuestion_(message); });
                if (!goOn)
                    break;
            }
        }
    }
    ReportProgress();
    nwclient::CloseConn(connHandle_);
    connHandle_ = 0;
}

// --- TFileStatsThread ----------------------------------------------------------

TFileStatsThread::TFileStatsThread() : TCustomSearchThread(QStringLiteral("File Stats Thread"))
{
    agentAvailable_ = false;
}

void TFileStatsThread::ClearLists()
{
    owners_.Clear();
    subdirs_.Clear();
}

// Totals, lists and row flags are reset before Restart, because the run adds to them.
void TFileStatsThread::Start(ConnRef connRef, const QString& path, bool subDirs)
{
    ClearLists();
    connRef_ = connRef;
    fileCount_ = compressedCount_ = 0;
    totalSize_ = totalAllocated_ = 0;
    startRowAdded_ = twinAdded_ = false;
    InitSearchCtrl(criteria_);
    criteria_.Path = path;
    criteria_.SubDirs = subDirs ? 1 : 0;
    criteria_.Masks = QStringList{QStringLiteral("*")};
    // InitSearchCtrl leaves the owner kind at 0, the creator, so this test is switched off
    // separately.
    criteria_.OwnerKind = searchctrl::NoOwnerTest;
    namesOnly_ = true;
    agentAvailable_ = IsModuleLoaded(connRef, QStringLiteral("KLAGENT"));
    Restart();
}

// Once the agent's process has started, its figures are final, even after a failure. Otherwise
// ClientRun counts entry by entry through AddFoundItem.
void TFileStatsThread::Run()
{
    try {
        if (agentAvailable_) {
            TScanDirProcess process(connRef_, criteria_.Path, criteria_.SubDirs != 0, useAgent_);
            if (process.IsStarted()) {
                // Taken from the process and only set back to 0 afterwards; it is not closed here.
                connHandle_ = process.GetConnHandle();
                try {
                    while (!BreakRequested() && !process.Done() && process.LastError() == 0) {
                        process.QueryProgress();
                        fileCount_ = process.FileCount();
                        compressedCount_ = process.CompressedCount();
                        totalSize_ = process.TotalSize();
                        totalAllocated_ = process.TotalAllocated();
                        if (process.Done())
                            break;
                        ReportProgress();
                        QThread::msleep(250);
                    }
                    process.FetchOwners(owners_);
                    process.FetchSubdirs(subdirs_);
                    ResolveOwnerNames(connHandle_);
                } catch (const TNWException&) {
                }
                ReportProgress();
                connHandle_ = 0;
                return;
            }
        }
        if (Terminated())
            return;
        ClientRun();
        if (Terminated())
            return;
        // ClientRun has closed its connection by now, so looking up the owner names needs a new
        // one.
        ConnHandleScope scope(connRef_);
        if (scope.isOpen())
            ResolveOwnerNames(scope.handle());
    } catch (const std::exception&) {
        // What was gathered stays.
    }
}

void TFileStatsThread::AddFoundItem(const QString&, const TNWEntryInfo& entry)
{
    ++fileCount_;
    if (entry.attributes & Compressed)
        ++compressedCount_;
    totalSize_ += entry.dataStreamSize;
    totalAllocated_ += entry.spaceAllocated;
    // The creator id as eight hex digits, 0x1A2B as "00001A2B". ResolveOwnerNames parses it back
    // and puts the name in its place.
    QString key = QStringLiteral("%1").arg(entry.creatorId, 8, 16, QChar(u'0')).toUpper();
    int at = owners_.IndexOf(key);
    if (at < 0) {
        owners_.AddItem(key, 1, entry.dataStreamSize, entry.spaceAllocated);
    } else {
        owners_.Values(at).Size += entry.dataStreamSize;
        owners_.Values(at).Allocated += entry.spaceAllocated;
        owners_.Values(at).FileCount += 1;
    }
}

// Remembers the totals at the start of a first-level folder; Leave takes the difference. Calls
// from deeper levels are ignored, or they would overwrite these starting values.
void TFileStatsThread::Enter(const QString&)
{
    if (depth_ != 1)
        return;
    startFileCount_ = fileCount_;
    startSize_ = totalSize_;
    startAllocated_ = totalAllocated_;
}

// Each row is the growth of the totals since Enter. If the start folder holds 3 files and its
// subfolder A holds 5 including deeper levels, the rows are 3 and 5. The start folder's row does
// not include its subfolders.
void TFileStatsThread::Leave(const QString& name)
{
    if (depth_ != 1)
        return;
    int files = fileCount_ - startFileCount_;
    double size = totalSize_ - startSize_;
    double allocated = totalAllocated_ - startAllocated_;
    if (!startRowAdded_) {
        // The first row left is the start folder's own files.
        startRowAdded_ = true;
        startRowName_ = name;
        subdirs_.AddItem(name, files, size, allocated);
        return;
    }
    // A first-level folder named like the start folder keeps its row.
    if (!subdirs_.AddItem(name, files, size, allocated) && !twinAdded_ &&
        name.compare(startRowName_, Qt::CaseInsensitive) == 0) {
        // Append adds a second row under the same name, and twinAdded_ allows this once per run.
        subdirs_.Append(name, files, size, allocated);
        twinAdded_ = true;
    }
}

// Replaces the ids by names and merges rows that come out with the same name, such as several ids
// without one. Sorting is switched off first, as renaming in a sorted list could move rows under
// the running index.
void TFileStatsThread::ResolveOwnerNames(ConnHandle handle)
{
    owners_.SetSorted(false);
    for (int i = 0; i < owners_.Count();) {
        std::uint32_t id = owners_.Name(i).toUInt(nullptr, 16);
        QString name = GetObjectNameByID(handle, id, QString());
        if (name.isEmpty())
            name = QStringLiteral(" UNOWNED");
        int other = -1;
        for (int j = 0; j < owners_.Count(); ++j)
            if (j != i && owners_.Name(j).compare(name, Qt::CaseInsensitive) == 0) {
                other = j;
                break;
            }
        if (other >= 0) {
            TStatRecord& into = owners_.Values(other);
            into.FileCount += owners_.Values(i).FileCount;
            into.Size += owners_.Values(i).Size;
            into.Allocated += owners_.Values(i).Allocated;
            // The figures are added before the row is deleted, since deleting can shift the rows.
            // The index stays, because the next row moves into this place.
            owners_.Delete(i);
        } else {
            owners_.SetName(i, name);
            ++i;
        }
    }
}

// --- TNWFileSearchThread -------------------------------------------------------

TNWFileSearchThread::TNWFileSearchThread() : TCustomSearchThread(QStringLiteral("File Search Thread")) {}

void TNWFileSearchThread::Run()
{
    dirNames_.clear();
    lastDirectory_.clear();
    reportedCount_ = 0;
    bool agentDone = false;
    if (agentAvailable_ && nwswitches::RP_SearchFiles && IsModuleLoaded(connRef_, QStringLiteral("KLAGENT")))
        agentDone = AgentRun(dirNames_, [this] { return reportedCount_; });
    if (!agentDone)
        ClientRun();
    criteria_.Masks.clear();
    criteria_.ExcludeMasks.clear();
}

// Called from the search thread itself, not through ExSynchronize, so the handler must cope with
// running there.
void TNWFileSearchThread::Enter(const QString& name)
{
    if (onDirectory_)
        onDirectory_(*this, name);
}

// A client scan announces a folder here at its first found entry and records it in dirNames_.
// Agent folders are already in that list, so they are announced whenever the folder differs from
// that of the previous entry. Both callbacks run in the search thread.
void TNWFileSearchThread::AddFoundItem(const QString& name, const TNWEntryInfo& entry)
{
    ++reportedCount_;
    QString directory = !currentDir_.isEmpty() ? currentDir_ : dirNames_.value(int(entry.dirEntryNumber));
    bool agent = currentDir_.isEmpty();
    if (!dirNames_.contains(directory)) {
        if (!agent)
            dirNames_.append(directory);
        if (onDirectory_)
            onDirectory_(*this, directory);
    } else if (agent && directory != lastDirectory_ && onDirectory_) {
        onDirectory_(*this, directory);
    }
    lastDirectory_ = directory;
    if (onFound_)
        onFound_(*this, name, entry);
}
