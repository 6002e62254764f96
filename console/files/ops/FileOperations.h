#pragma once
// The plain entry points the disk manager's commands call: each takes the
// selection, runs the operation in its progress window and asks its
// questions there. Server folders are "FS1/VOL:DIR"; a path beginning
// with '/' is a local folder.
#include "netware/Connections.h"
#include "netware/filescore/DeleteEngine.h"

#include <QString>
#include <QStringList>

class QWidget;

// Copies (or moves) the named files of sourceDir into destDir; with a
// namePattern ("*.BAK", or one new name) the names follow it. False when
// aborted or failed.
bool CopyServerFiles(ConnRef ref, const QString& sourceDir, const QStringList& names, const QString& destDir,
                     const QString& namePattern, bool move, QWidget* parent);
// Copies (or moves) a folder into destDir: into a new subfolder of its own
// name when destDir exists, unless contentsOnly.
bool CopyServerDirectory(ConnRef ref, const QString& sourceDir, const QString& destDir, const QString& masks,
                         bool includeSubdirs, bool contentsOnly, bool move, QWidget* parent);

struct TCopyJob;
// Runs a job the copy dialog filled: its files (CopyFiles) or its folder
// (CopyDirectories) in the copy progress window. False when aborted.
bool RunCopyJob(TCopyJob& job, bool directories, QWidget* parent);

// The number of selected files from which a deletion runs in the
// "Progress" window.
inline constexpr int DeleteProgressFrom = 6;
// Deletes the named files of dir (server form "VOL:DIR") on ref.
void DeleteServerFiles(ConnRef ref, const QString& dir, const QStringList& names, QWidget* parent);
// Deletes a folder by the options (filled by the confirmation) in the
// "Progress" window; the status window follows when ShowStatus is set.
// False when aborted.
bool DeleteServerDirectory(ConnRef ref, const QString& path, TDeleteOptions& options, QWidget* parent);
