/*
 * Removes erased files from a folder by one of two routes. PurgeDirectory completes the caller's
 * TPurgeCtrl, then starts a purge process on the server and polls it; if that does not start, it
 * opens a connection and runs PurgeDirectoryEntries on the folder or on each folder of the walked
 * tree. Both routes report through TPurgeProgress and watch its Aborted, and what was purged
 * before an abort stays counted.
 */
#include "netware/filescore/ErasedPurge.h"

#include "foundation/EAbort.h"
#include "netware/ConnHandleScope.h"
#include "netware/FileMatch.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/filescore/ErasedFiles.h"
#include "netware/filescore/FileProcesses.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"
#include "netware/client/ErasedEntries.h"
#include "platform/nwwire/DosDateTime.h"

#include <QElapsedTimer>
#include <cstring>

namespace {

bool SameOwner(const QString& a, const QString& b)
{
    return QString::localeAwareCompare(a.toUpper(), b.toUpper()) == 0;
}

} // namespace

std::uint32_t PurgeDeletedBefore(std::int32_t days, const QDateTime& now)
{
    if (days == 0)
        return 0;
    // With days 7 on 10 March, addDays(-6) gives 4 March 00:00, and one second less is 3 March
    // 23:59:59. The 64-bit subtraction cannot overflow for any 32-bit days.
    const QDateTime midnight(now.date().addDays(1 - qint64(days)), QTime(0, 0));
    const auto stamp = nwwire::dosdate::fromDateTime(midnight.addSecs(-1));
    return (std::uint32_t(stamp.date) << 16) | stamp.time;
}

int PurgeDirectoryEntries(ConnHandle handle, const QString& dir, const TPurgeCtrl& ctrl, TPurgeProgress& progress)
{
    progress.SetProgressText(dir);
    progress.SetInfoText(QStringLiteral("Purged files: %1").arg(0));
    progress.ProcessMessages();
    std::uint8_t dh = 0;
    if (erased::AllocFolderHandle(handle, dir, dh) != 0)
        return -1;
    DirHandleScope scope(handle, dh);
    const bool everything = ctrl.Mask == QLatin1String("*");
    int purged = 0;
    QElapsedTimer shown;
    // The same variable goes to every scan and purge call, so it must keep its value from one
    // round to the next.
    std::uint32_t iteration = 0xFFFFFFFF;
    for (;;) {
        nwclient::DeletedInfoRecord record;
        std::memset(&record, 0, sizeof record);
        std::uint32_t volume = 0, base = 0;
        // Any non-zero code ends the loop, so an error partway still returns the count reached so
        // far.
        if (nwclient::ScanSalvageableFile(handle, dh, iteration, volume, base, record) != 0)
            break;
        if (progress.Aborted())
            break;
        progress.ProcessMessages();
        const QString name = nwclient::DeletedRecordName(record);
        if (!everything && !MatchesFileMasks(name, ctrl.Mask))
            continue;
        // The date sits in the high half, so a plain unsigned comparison orders by time; an entry
        // stamped exactly at the limit is kept.
        if (ctrl.OlderThanDays > 0 && record.deletedDateAndTime >= ctrl.DeletedBefore)
            continue;
        // The owner test comes last because it needs a name lookup by ID, which the cheaper tests
        // spare for entries they reject.
        if (!ctrl.OwnedBy.isEmpty() && !SameOwner(GetObjectFullName(handle, record.ownerId), ctrl.OwnedBy))
            continue;
        // Only what the server purged counts.
        if (nwclient::PurgeSalvageableFile(handle, dh, iteration, volume, base, name) != 0)
            continue;
        ++purged;
        // The first purged file shows at once, later ones at most every 300 ms; the text set after
        // the loop gives the exact total.
        if (!shown.isValid() || shown.elapsed() >= 300) {
            progress.SetInfoText(QStringLiteral("Purged files: %1").arg(purged));
            progress.ProcessMessages();
            shown.start();
        }
    }
    progress.SetInfoText(QStringLiteral("Purged files: %1").arg(purged));
    return purged;
}

TPurgeOutcome PurgeDirectory(ConnRef connRef, const QString& path, TPurgeCtrl& ctrl, TPurgeProgress& progress)
{
    TPurgeOutcome outcome;
    ctrl.DeletedBefore = PurgeDeletedBefore(ctrl.OlderThanDays, QDateTime::currentDateTime());
    if (ctrl.Mask.trimmed().isEmpty())
        ctrl.Mask = QStringLiteral("*");
    {
        TPurgeProcess process(connRef, path, ctrl.Mask, ctrl.DeletedBefore, ctrl.OwnedBy, ctrl.IncludeSubdirectories);
        if (process.IsStarted()) {
            outcome.byAgent = true;
            while (!progress.Aborted()) {
                const bool running = process.QueryProgress();
                if (process.LastError() != 0) {
                    outcome.error = QStringLiteral("Error purging directory %1").arg(path) + u'\n' +
                                    NWErrorText(process.LastError());
                    break;
                }
                progress.SetProgressText(process.StatusText());
                if (!running)
                    break;
                // Waiting handles events, which lets an abort be seen by the loop condition.
                progress.Wait(500);
            }
            outcome.purged = std::max(0, process.PurgedCount());
            return outcome;
        }
    }
    ConnHandleScope conn(connRef);
    if (!conn.isOpen())
        return outcome;
    progress.HideBar();
    // The exception leaves the tree walk from any depth. PurgeDirectoryEntries just returns its
    // count on an abort, so the throw comes at the next folder. A folder that cannot be opened
    // gives -1, which counts as 0 and does not stop the walk.
    const auto one = [&](ConnHandle handle, const QString& dir) {
        if (progress.Aborted())
            throw EAbort();
        outcome.purged += std::max(0, PurgeDirectoryEntries(handle, dir, ctrl, progress));
    };
    try {
        if (ctrl.IncludeSubdirectories)
            WalkDirectoryTree(conn.handle(), path, one);
        else
            one(conn.handle(), path);
    } catch (const EAbort&) {
        // Abort in the progress window ends the purge without a message.
    }
    return outcome;
}
