/*
 * Wraps the copy and delete engines in progress windows for callers that hold plain arguments or a
 * filled job. The usual path is to fill a job or options object, start the progress wrapper and,
 * in its callback, attach the window as Progress before calling the engine. The callbacks capture
 * locals by reference, so they must have finished when the wrapper returns. Copy paths carry their
 * server in the text, while the deletes take a path without one and reach the server through the
 * connection.
 */
#include "console/files/ops/FileOperations.h"

#include "console/files/ops/CopyProgressDlg.h"
#include "console/files/ops/DeleteWindows.h"
#include "foundation/EAbort.h"
#include "netware/filescore/CopyEngine.h"
#include "netware/client/ServerFiles.h"
#include "ui/ProgressDlg.h"

#include <QFileInfo>

namespace {

// A local path is asked of the file system, a server path is looked up in its UNC form. A failed
// lookup and a plain file both give false, so true means an existing folder and nothing else.
bool DestinationExists(const QString& dest)
{
    TJobPath split = SplitJobPath(dest);
    if (split.isLocal())
        return QFileInfo(dest).isDir();
    nwclient::ServerEntry entry;
    return nwclient::StatServerEntry(ServerUncPath(split.server, split.path), entry) == 0 && entry.isDirectory;
}

} // namespace

bool CopyServerFiles(ConnRef ref, const QString& sourceDir, const QStringList& names, const QString& destDir,
                     const QString& namePattern, bool move, QWidget* parent)
{
    TCopyJob job;
    InitCopyJob(ref, job);
    job.Source = sourceDir;
    job.Dest = destDir;
    job.FileList = names;
    job.NamePattern = namePattern;
    job.Move = move;
    return RunWithCopyProgress(move ? QStringLiteral("Moving files...") : QStringLiteral("Copying files..."),
                               [&](TCopyProgressDlg& dlg) {
                                   job.Progress = &dlg;
                                   CopyFiles(job);
                               },
                               parent);
}

bool CopyServerDirectory(ConnRef ref, const QString& sourceDir, const QString& destDir, const QString& masks,
                         bool includeSubdirs, bool contentsOnly, bool move, QWidget* parent)
{
    TCopyJob job;
    InitCopyJob(ref, job);
    job.Source = sourceDir;
    // The destination is settled before the engine starts. Once the copy has created destDir, the
    // same test would answer differently.
    job.Dest = DirectoryCopyDestination(sourceDir, destDir, contentsOnly, DestinationExists(destDir));
    job.Masks = masks;
    job.IncludeSubdirs = includeSubdirs;
    job.Move = move;
    return RunWithCopyProgress(move ? QStringLiteral("Moving files...") : QStringLiteral("Copying files..."),
                               [&](TCopyProgressDlg& dlg) {
                                   job.Progress = &dlg;
                                   CopyDirectories(job);
                               },
                               parent);
}

bool RunCopyJob(TCopyJob& job, bool directories, QWidget* parent)
{
    return RunWithCopyProgress(job.Move ? QStringLiteral("Moving files...") : QStringLiteral("Copying files..."),
                               [&](TCopyProgressDlg& dlg) {
                                   job.Progress = &dlg;
                                   if (directories)
                                       CopyDirectories(job);
                                   else
                                       CopyFiles(job);
                                   // The job belongs to the caller and outlives the window, so the
                                   // pointer to the window is taken out once the engine returns.
                                   job.Progress = nullptr;
                               },
                               parent);
}

void DeleteServerFiles(ConnRef ref, const QString& dir, const QStringList& names, QWidget* parent)
{
    TDeleteOptions options;
    options.Mask = QStringLiteral("*");
    options.FilesOnly = true;
    options.FileList = names;
    // With DeleteProgressFrom at 6, five names are deleted without a window and six open one.
    if (names.size() < DeleteProgressFrom) {
        // The null stands for the missing progress window; parent is still passed on.
        TDeleteProgress quiet(nullptr, parent);
        options.Progress = &quiet;
        try {
            // No progress wrapper surrounds this call, so an EAbort not caught here would reach
            // the command that asked for the deletion.
            DeleteFileList(ref, dir, options);
        } catch (const EAbort&) {
            // Abort in a question: what was erased stays erased.
        }
        return;
    }
    RunWithProgress(
        QStringLiteral("Deleting files..."),
        [&](TProgressDlg& dlg) {
            TDeleteProgress shown(&dlg, parent);
            options.Progress = &shown;
            DeleteFileList(ref, dir, options);
        },
        parent);
}

bool DeleteServerDirectory(ConnRef ref, const QString& path, TDeleteOptions& options, QWidget* parent)
{
    const QString caption =
        options.FilesOnly ? QStringLiteral("Cleaning directories...") : QStringLiteral("Deleting directories...");
    const bool done = RunWithProgress(
        caption,
        [&](TProgressDlg& dlg) {
            TDeleteProgress shown(&dlg, parent);
            options.Progress = &shown;
            DeleteTree(ref, path, options);
            options.Progress = nullptr;
        },
        parent);
    // An exception out of DeleteTree skips the reset in the callback. This one covers that case,
    // since the caller's options would otherwise keep pointing at a destroyed TDeleteProgress.
    options.Progress = nullptr;
    // Does not depend on done, so the status window also follows an aborted deletion.
    if (options.ShowStatus) {
        TDirDelStatusDlg status(options, parent);
        status.exec();
    }
    return done;
}
