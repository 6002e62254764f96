/*
 * Lists the deleted but still salvageable files of a server folder on a background thread, and
 * sorts such lists. Start stores the target and restarts the thread; Run then scans the folder and
 * queues each entry through Append. The receiver is called at intervals and collects what has
 * queued up with TakeNew. The queue and the reset flag are shared between both sides and are
 * touched only under lock_.
 */
#include "netware/filescore/ErasedFiles.h"

#include "foundation/ExThread.h"
#include "netware/ConnHandleScope.h"
#include "netware/Volumes.h"
#include "netware/client/ErasedEntries.h"

#include <QCollator>
#include <algorithm>
#include <cstring>

namespace erased {

// On success the caller has to release dirHandle; Run does so through a DirHandleScope.
std::int32_t AllocFolderHandle(ConnHandle handle, const QString& path, std::uint8_t& dirHandle)
{
    const auto nameSpace = std::uint8_t(GetPathNameSpace(handle, path));
    return nwclient::AllocNSDirHandle(handle, 0, path, nameSpace, nameSpace, dirHandle);
}

// Only the last dot counts: A.TAR.GZ gives GZ. A name ending in a dot gives the same empty type as
// one without a dot.
QString FileTypeOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

int SortKeyOfColumn(int column)
{
    // The order here is the order of the columns, so column 2 gives KeyDeleted. A column outside 0
    // to 4 gives 0.
    static const int keys[] = {KeyName, KeySize, KeyDeleted, KeyDeletor, KeyType};
    return column >= 0 && column < 5 ? keys[column] : 0;
}

void SortErasedFiles(QList<TErasedFileObject>& entries, int key, bool ascending)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::function<int(const TErasedFileObject&, const TErasedFileObject&)> compare;
    // Compares instead of subtracting, since an unsigned 1 - 2 would wrap to a large positive
    // number.
    const auto number = [](std::uint32_t a, std::uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; };
    switch (key) {
    case KeyName:
        compare = [&](const auto& a, const auto& b) { return collator.compare(a.Name, b.Name); };
        break;
    case KeySize:
        compare = [&](const auto& a, const auto& b) { return number(a.Size, b.Size); };
        break;
    case KeyDeleted:
        compare = [&](const auto& a, const auto& b) { return number(a.DeletedDateTime, b.DeletedDateTime); };
        break;
    case KeyDeletor:
        compare = [&](const auto& a, const auto& b) { return collator.compare(a.DeletorName, b.DeletorName); };
        break;
    case KeyType:
        compare = [&](const auto& a, const auto& b) { return collator.compare(a.FileType, b.FileType); };
        break;
    default:
        // An unknown key leaves the entries in their present order.
        return;
    }
    // Entries that compare equal keep their earlier order in both directions, because descending
    // tests c > 0 instead of reversing the result. Sorting by name and then by size leaves files
    // of one size in name order.
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        const int c = compare(a, b);
        return ascending ? c < 0 : c > 0;
    });
}

TErasedListThread::TErasedListThread() : TRestartableThread(QStringLiteral("Erased Files List Thread")) {}

TErasedListThread::~TErasedListThread()
{
    directory_.clear();
}

bool TErasedListThread::Start(ConnRef connRef, const QString& directory)
{
    connRef_ = connRef;
    directory_ = directory;
    return Restart();
}

// Flag and entries are taken in one locked step, so they belong together. The first batch of a run
// carries reset, telling the receiver to drop what it had; later batches only add.
ErasedBatch TErasedListThread::TakeNew()
{
    TXLocker hold(lock_);
    ErasedBatch batch;
    batch.reset = reset_;
    batch.entries.swap(pending_);
    reset_ = false;
    return batch;
}

void TErasedListThread::Append(const TErasedFileObject& entry)
{
    TXLocker hold(lock_);
    pending_.append(entry);
}

void TErasedListThread::Run()
{
    {
        // Emptying the queue and setting the flag together keeps entries left from an earlier run
        // out of the new list.
        TXLocker hold(lock_);
        pending_.clear();
        reset_ = true;
    }
    const ConnRef ref = connRef_;
    const QString directory = directory_;
    QElapsedTimer tick;
    tick.start();
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return;
    std::uint8_t dh = 0;
    if (AllocFolderHandle(conn.handle(), directory, dh) != 0)
        return;
    DirHandleScope dirScope(conn.handle(), dh);
    std::uint32_t iteration = 0xFFFFFFFF;
    for (;;) {
        nwclient::DeletedInfoRecord record;
        std::memset(&record, 0, sizeof record);
        std::uint32_t volume = 0, base = 0;
        const std::int32_t code = nwclient::ScanSalvageableFile(conn.handle(), dh, iteration, volume, base, record);
        if (code == 0) {
            TErasedFileObject e;
            e.Size = record.fileSize;
            e.Name = nwclient::DeletedRecordName(record);
            // Read after the call, so this is the value the scan returned along with this entry.
            e.Sequence = iteration;
            e.VolumeNumber = volume;
            e.DirectoryBase = base;
            e.OwnerID = record.ownerId;
            e.CreationDateTime = record.creationDateAndTime;
            e.DeletorID = record.deletorId;
            e.DeletedDateTime = record.deletedDateAndTime;
            e.FileType = FileTypeOf(e.Name);
            Append(e);
        }
        // Tested after the append, so an entry already read is kept when the thread is told to
        // stop.
        if (BreakRequested())
            break;
        // The interval keeps a long scan from flooding the receiver with calls. lock_ is not held
        // here, so the handler can call TakeNew. Restarting the timer afterwards leaves the
        // handler's own time out of the next interval.
        if (tick.elapsed() >= UpdateIntervalMs() && onUpdate_) {
            ExSynchronize([this] { onUpdate_(*this); });
            tick.restart();
        }
        if (code != 0)
            break; // no more entries; other errors end the run as quietly
    }
}

} // namespace erased
