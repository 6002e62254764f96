/*
 * Turns bursts of file system events under one folder into a single delayed changed(). Directory
 * and file events both restart one single-shot timer, whose timeout is the signal. Rearm compares
 * the paths on disk with those watched and applies just the difference, so paths that stay keep
 * their watch.
 */
#include "reporter/main/ReportsWatcher.h"

#include <QDir>
#include <QDirIterator>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

// Long enough to take a copy of a folder as one change.
constexpr int kBurstMs = 150;

} // namespace

TReportsWatcher::TReportsWatcher(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder), watcher_(new QFileSystemWatcher(this)), burst_(new QTimer(this))
{
    // Must come before Rearm, as QFileSystemWatcher cannot watch a path that does not exist.
    QDir().mkpath(folder_);
    burst_->setSingleShot(true);
    burst_->setInterval(kBurstMs);
    connect(burst_, &QTimer::timeout, this, &TReportsWatcher::changed);
    // Starting a running timer begins its 150 ms again: events at 0, 100 and 200 ms give one
    // changed() at about 350 ms.
    auto restart = [this] { burst_->start(); };
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, restart);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, restart);
    Rearm();
}

void TReportsWatcher::Rearm()
{
    QStringList wanted{folder_};
    // Links are not followed: a link to a folder elsewhere is no part of the store.
    QDirIterator it(folder_, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        if (info.isDir() || info.fileName() == QStringLiteral("template.dtp"))
            wanted.append(info.filePath());
    }
    const QStringList watched = watcher_->directories() + watcher_->files();
    QStringList gone;
    for (const QString& path : watched)
        if (!wanted.contains(path))
            gone.append(path);
    // Qt prints a warning when given an empty path list, hence the checks here and below.
    if (!gone.isEmpty())
        watcher_->removePaths(gone);
    QStringList added;
    for (const QString& path : wanted)
        if (!watched.contains(path))
            added.append(path);
    if (!added.isEmpty())
        watcher_->addPaths(added);
}
