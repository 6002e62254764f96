/*
 * Starts remote processes for directory statistics, searches, listings and purges, then reads
 * their results by polling. A constructor builds the parameter block and starts the process, or
 * returns early and leaves it unopened. QueryProgress copies the agent's counters into members,
 * and the fetching methods and getters work from those copies, so they are only as fresh as the
 * last successful query. Searches deliver entries in batches, which FetchFound decodes and keeps
 * until the next fetch. GetList drives that whole cycle itself, with pauses and a stall limit.
 */
#include "netware/filescore/FileProcesses.h"

#include "netware/filescore/FileProcessBlocks.h"
#include "netware/Volumes.h"
#include "platform/nwwire/AgentOpcodes.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

namespace agent = nwwire::agent::cse6;
namespace cmd = nwwire::agent::cse6::filecmd;

const QString ServiceName = QString::fromLatin1(nwwire::agent::Cse6Service);

std::uint32_t u32At(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<std::uint32_t>(b.constData() + at);
}

float floatAt(const QByteArray& b, qsizetype at)
{
    // Goes through the integer so that the byte order is converted first, then copies the bits
    // unchanged: the bytes 00 00 80 3F give 0x3F800000, which is 1.0.
    std::uint32_t raw = u32At(b, at);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

QByteArray u32Params(std::uint32_t value)
{
    QByteArray b(4, '\0');
    qToLittleEndian(value, b.data());
    return b;
}

TNlmUsageType usageOf(std::uint8_t useAgent)
{
    switch (useAgent) {
    case 0: return nutDefault;
    case 1: return nutEnabled;
    default: return nutDisabled;
    }
}

} // namespace

// --- TScanDirProcess -----------------------------------------------------------

TScanDirProcess::TScanDirProcess(ConnRef connRef, const QString& path, bool subDirs, std::uint8_t useAgent)
    : TRProcRequester(connRef, ServiceName)
{
    // Has to be set before the test below, which leaves the process unopened for nutDisabled
    // without asking for a connection handle.
    usageMode_ = usageOf(useAgent);
    if (!nwswitches::RP_DirStats || usageMode_ == nutDisabled)
        return;
    ConnHandle handle = GetConnHandle();
    if (handle == 0)
        return;
    // The length limit applies to the DOS form of the path, not to the path as passed in.
    if (auto params = fileblocks::DirStatsParams(GetDosName(handle, path, QString()), subDirs))
        StartProcess(agent::DirStatsKind, *params);
}

TScanDirProcess::~TScanDirProcess() = default;

bool TScanDirProcess::QueryProgress()
{
    QByteArray reply;
    // The reads below need all 29 bytes: the last float starts at offset 25. Bytes 17 to 20 are
    // not used. When the call fails, the members keep their earlier values, so the result repeats
    // the last known state.
    if (Call(cmd::Progress, QByteArray(), &reply, 29)) {
        done_ = reply[0] != 0;
        fileCount_ = std::int32_t(u32At(reply, 1));
        compressedCount_ = std::int32_t(u32At(reply, 5));
        ownerCount_ = std::int32_t(u32At(reply, 9));
        subdirCount_ = std::int32_t(u32At(reply, 13));
        totalSize_ = floatAt(reply, 21);
        totalAllocated_ = floatAt(reply, 25);
    }
    return !done_;
}

void TScanDirProcess::FetchOwners(TStatResultList& list)
{
    // One query brings the owner count up to date; it does not wait for the scan to end. Called
    // earlier, this lists the owners counted so far.
    if (!done_)
        QueryProgress();
    for (std::int32_t i = 0; i < ownerCount_; ++i) {
        QByteArray reply;
        if (!Call(cmd::OwnerByIndex, u32Params(std::uint32_t(i)), &reply, 16))
            return;
        // The id is padded to eight digits, so 0x1A becomes "0000001A" and equal ids always give
        // equal keys.
        QString key = QStringLiteral("%1").arg(u32At(reply, 0), 8, 16, QChar(u'0')).toUpper();
        double size = floatAt(reply, 4);
        double allocated = floatAt(reply, 8);
        std::int32_t files = std::int32_t(u32At(reply, 12));
        int at = list.IndexOf(key);
        if (at < 0) {
            list.AddItem(key, files, size, allocated);
        } else {
            list.Values(at).Size += size;
            list.Values(at).Allocated += allocated;
        }
    }
}

void TScanDirProcess::FetchSubdirs(TStatResultList& list)
{
    if (!done_)
        QueryProgress();
    // The first row is the start folder's own files; a first-level folder
    // of the same name keeps its row beside it.
    QString startName;
    bool twinAdded = false;
    for (std::int32_t i = 0; i < subdirCount_; ++i) {
        QByteArray reply;
        // Each row has the size at 0, the allocated size at 4, the file count at 8 and a 256-byte
        // name field at 12, together 268 bytes. A failed call ends the listing and leaves the rows
        // already added.
        if (!Call(cmd::SubdirByIndex, u32Params(std::uint32_t(i)), &reply, 268))
            return;
        QString name = fileblocks::FieldText(reply.mid(12, 256));
        std::int32_t files = std::int32_t(u32At(reply, 8));
        if (i == 0)
            startName = name;
        // AddItem refuses a name that is already listed. Only the first later row named like the
        // start folder is then forced in by Append: for DATA, SYS, DATA, DATA the third row is
        // added and the fourth dropped.
        if (!list.AddItem(name, files, floatAt(reply, 0), floatAt(reply, 4)) && i > 0 && !twinAdded &&
            name.compare(startName, Qt::CaseInsensitive) == 0) {
            list.Append(name, files, floatAt(reply, 0), floatAt(reply, 4));
            twinAdded = true;
        }
    }
}

// --- TDirSearchProcess ---------------------------------------------------------

namespace {
// The caller's record with each include mask "*" made "*.*", copied.
TSearchCtrl withFullMasks(TSearchCtrl& ctrl)
{
    // Works on the referenced record, so the change is seen by whoever owns it, and the returned
    // copy has it too. Only a mask that is exactly "*" changes; "*.txt" stays.
    for (QString& mask : ctrl.Masks)
        if (mask == QLatin1String("*"))
            mask = QStringLiteral("*.*");
    return ctrl;
}
} // namespace

TDirSearchProcess::TDirSearchProcess(ConnRef connRef, TSearchCtrl& ctrl, TRProcRequester* linkedProcess)
    : TDirSearchProcess(connRef, withFullMasks(ctrl), linkedProcess, OwnCopy{})
{
}

TDirSearchProcess::TDirSearchProcess(ConnRef connRef, TSearchCtrl ctrl, TRProcRequester* linkedProcess, OwnCopy)
    : TRProcRequester(connRef, ServiceName), ctrl_(withFullMasks(ctrl)), linked_(linkedProcess)
{
    std::int32_t linkedHandle = 0;
    if (linked_) {
        linkedHandle = linked_->ProcessHandle();
        // A search meant to feed another process is not started when that process has no handle,
        // since SearchParams would take 0 for an unlinked search.
        if (linkedHandle <= 0)
            return;
    }
    QByteArray params = fileblocks::SearchParams(ctrl_, linkedHandle);
    // An open request carries at most 513 bytes; a longer search is left
    // to the client library rather than sent cut.
    if (params.size() > MaxParamLength || GetConnHandle() == 0)
        return;
    StartProcess(agent::FileSearchKind, params);
}

TDirSearchProcess::~TDirSearchProcess() = default;

bool TDirSearchProcess::QueryProgress()
{
    QByteArray reply;
    // Five integers fill bytes 0 to 19, the done flag is byte 20 and the 256-byte name field ends
    // at 277.
    if (Call(cmd::Progress, QByteArray(4, '\0'), &reply, 277)) {
        foundCount_ = std::int32_t(u32At(reply, 0));
        scannedCount_ = std::int32_t(u32At(reply, 4));
        questionCode_ = std::int32_t(u32At(reply, 8));
        percent_ = std::int32_t(u32At(reply, 12));
        pathCounter_ = std::int32_t(u32At(reply, 16));
        done_ = reply[20] != 0;
        currentName_ = fileblocks::FieldText(reply.mid(21, 256));
    }
    return !done_;
}

QString TDirSearchProcess::GetCurrentPath()
{
    // The counter moves only in QueryProgress, so without a query between calls the same path
    // comes back. The remembered counter starts at -1 and the other at 0, which makes the first
    // call ask. It is updated only on success, so a failed call is tried again next time.
    if (pathCounter_ != currentPathCounter_) {
        QByteArray reply;
        if (Call(cmd::CurrentPath, QByteArray(), &reply, 1026)) {
            currentPath_ = fileblocks::FieldText(reply);
            currentPathCounter_ = pathCounter_;
        }
    }
    return currentPath_;
}

void TDirSearchProcess::Answer(std::uint8_t code, bool flag)
{
    QByteArray params(2, '\0');
    // The flag travels inverted: Answer(3, true) sends the bytes 0 and 3.
    params[0] = flag ? 0 : 1;
    params[1] = char(code);
    QByteArray reply;
    Call(cmd::Answer, params, &reply, 1);
}

// --- TFileSearchProcess --------------------------------------------------------

TFileSearchProcess::TFileSearchProcess(ConnRef connRef, TSearchCtrl& ctrl)
    : TDirSearchProcess(connRef, ctrl, nullptr)
{
}

// Takes the record by value because TDirListProcess passes a temporary, which cannot bind to the
// public constructor's non-const reference.
TFileSearchProcess::TFileSearchProcess(ConnRef connRef, TSearchCtrl ctrl, OwnCopy)
    : TDirSearchProcess(connRef, std::move(ctrl), nullptr, OwnCopy{})
{
}

bool TFileSearchProcess::FetchFound(QStringList* dirNames)
{
    // Clearing first means that every failure below leaves no entries of the previous batch
    // behind.
    found_.clear();
    QByteArray reply;
    // The reply limit is 4101 bytes: 4097 for the entries and four for the count in front of them.
    if (!Call(cmd::FoundBatch, u32Params(fileblocks::BatchCapacity), &reply, fileblocks::BatchCapacity + 4))
        return false;
    auto entries = fileblocks::DecodeFoundBatch(reply);
    if (!entries) {
        // Counts malformed batches only, which lets GetList tell them from failed calls.
        ++refused_;
        return false;
    }
    if (dirNames) {
        // Finds the highest folder index in the batch. An empty batch leaves -1, which fetches
        // nothing; with 3 names known and index 5 needed, names 3, 4 and 5 are fetched.
        std::int32_t needed = -1;
        for (const TNWEntryInfo& e : *entries)
            needed = std::max(needed, std::int32_t(e.dirEntryNumber));
        if (needed >= dirNames->size())
            FetchDirNames(*dirNames, needed);
    }
    found_ = std::move(*entries);
    return true;
}

void TFileSearchProcess::FetchDirNames(QStringList& list, std::int32_t upTo)
{
    // A name's position in the list is its folder index at the agent. That is why names are
    // appended in order and the first failure stops the loop: a gap would shift all later names.
    for (std::int32_t i = std::int32_t(list.size()); i <= upTo; ++i) {
        QByteArray reply;
        if (!Call(cmd::DirNameByIndex, u32Params(std::uint32_t(i)), &reply, 355))
            return;
        list.append(fileblocks::FieldText(reply));
    }
}

// --- TDirListProcess -----------------------------------------------------------

TSearchCtrl TDirListProcess::listCtrl(ConnRef connRef, const QString& path, const QString& mask, int flags)
{
    TSearchCtrl ctrl;
    InitSearchCtrl(ctrl);
    ctrl.Masks = QStringList{mask};
    ctrl.LegacyServer = 1;
    if (flags & 2)
        ctrl.EntryKinds = searchctrl::KindDirs;
    // Without the option no process opens; the DOS form is not asked then.
    if (nwswitches::RP_DirScan)
        ctrl.Path = GetDosNameByRef(connRef, path, QString());
    return ctrl;
}

TDirListProcess::TDirListProcess(ConnRef connRef, const QString& path, const QString& mask, int flags)
    : TFileSearchProcess(nwswitches::RP_DirScan ? connRef : 0, listCtrl(connRef, path, mask, flags), OwnCopy{})
{
}

bool TDirListProcess::GetList(QStringList& strings)
{
    if (!IsStarted())
        return false;
    const qsizetype start = strings.size();
    // Cuts the list back to its size on entry, keeping the caller's earlier strings.
    auto giveUp = [&] {
        strings.resize(start);
        return false;
    };
    QueryProgress();
    QElapsedTimer sinceQuery, sinceMove;
    sinceQuery.start();
    sinceMove.start();
    // The counters and the done flag together show whether the agent is moving. They change only
    // in QueryProgress, so a stall limit under the 250 ms query interval could expire before new
    // values are asked for.
    auto position = [this] { return std::tuple(FoundCount(), ScannedCount(), PathCounter(), Done()); };
    auto last = position();
    std::int32_t added = 0;
    while (LastError() == 0) {
        bool fetched = false;
        if (added < FoundCount()) {
            if (!FetchFound(nullptr)) {
                if (RefusedBatches() > 0)
                    return giveUp();
                break;
            }
            for (const TNWEntryInfo& e : Found())
                strings.append(fileblocks::EntryName(e));
            added += std::int32_t(Found().size());
            fetched = !Found().isEmpty();
            // The agent is done and brings nothing more: what it counted
            // will not come.
            if (!fetched && Done())
                break;
        }
        if (sinceQuery.elapsed() > 250) {
            QueryProgress();
            sinceQuery.restart();
        }
        if (added >= FoundCount() && Done())
            break;
        // Reading entries counts as movement too, even while the agent's own counters stand still.
        if (fetched || position() != last) {
            last = position();
            sinceMove.restart();
        } else if (sinceMove.elapsed() > stallLimitMs_) {
            return giveUp();
        }
        // Above 150 ms each round pauses for 350 ms. Otherwise only a round without entries waits,
        // so full batches are read back to back.
        if (ElapsedMs() > 150)
            QThread::msleep(350);
        else if (!fetched)
            QThread::msleep(20);
    }
    return true;
}

// --- TPurgeProcess -------------------------------------------------------------

TPurgeProcess::TPurgeProcess(ConnRef connRef, const QString& path, const QString& mask, std::uint32_t deletedBefore,
                             const QString& ownerName, bool subDirs)
    : TRProcRequester(connRef, ServiceName)
{
    if (!nwswitches::RP_PurgeFiles)
        return;
    ConnHandle handle = GetConnHandle();
    if (handle == 0)
        return;
    if (auto params = fileblocks::PurgeParams(GetDosName(handle, path, QString()), mask, deletedBefore, ownerName,
                                              subDirs))
        StartProcess(agent::PurgeKind, *params);
}

TPurgeProcess::~TPurgeProcess() = default;

bool TPurgeProcess::QueryProgress()
{
    QByteArray reply;
    // The status field takes 501 bytes from offset 9, which makes 510. Until a first call
    // succeeds, PurgedCount stays at -1.
    if (Call(cmd::Progress, QByteArray(), &reply, 510)) {
        done_ = reply[0] != 0;
        purged_ = std::int32_t(u32At(reply, 1));
        second_ = std::int32_t(u32At(reply, 5));
        status_ = fileblocks::FieldText(reply.mid(9, 501));
    }
    return !done_;
}
