#pragma once
// The stamps of the files and folders a trend database checks at every
// query (trendfiles::FileStamp and FolderStamp: the set folder, the
// archive, the consolidated file, today's day file), taken again only
// after the kernel told of a change that could alter them. Four stat calls
// per query become one read of the change queue per request.
//
// A path is trusted while it and each folder above it is watched
// (inotify): the path's own inode for writes, attribute and link changes
// (whichever name they come through), its folder for names made, removed
// or moved there, and every folder further up for being moved or removed.
// The kernel queues such an event before the call that made the change
// returns, so a request that takes in the queue first sees every change
// made before it. A path with a link on its way (a symbolic link, which
// may point elsewhere at any time), one that cannot be watched (no inotify,
// no watches left) or one whose queue overflowed is stamped afresh at
// every look, as before.
//
// Not locked: the trend database uses it under its own lock.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

class TWatchedStamps {
public:
    TWatchedStamps();
    ~TWatchedStamps();
    TWatchedStamps(const TWatchedStamps&) = delete;
    TWatchedStamps& operator=(const TWatchedStamps&) = delete;

    // Takes in the changes told since the last call; once per request,
    // after the request's own writes and before its first stamp.
    void Refresh();
    // As trendfiles::FileStamp and FolderStamp of the path now, for an
    // absolute, clean path.
    QByteArray FileStamp(const QString& path);
    QByteArray FolderStamp(const QString& path);
    // True while the path's stamp is answered without a look at the file.
    bool Trusted(const QString& path) const;

private:
    struct Entry {
        QByteArray stamp;
        bool folder = false;
        bool trusted = false;
    };
    QByteArray Stamp(const QString& path, bool folder);
    // Watches the path's inode and the folders above it; false when its
    // stamp cannot be trusted between looks.
    bool Watch(const QString& path);
    bool WatchFolder(const QString& folder, quint32 mask);
    bool AddWatch(const QString& path, quint32 mask);
    // Forgets the stamps at or under path; with unwatch, also the watches
    // there (a name that may now stand for another file or folder).
    void Forget(const QString& path, bool unwatch);
    void ForgetAll();
    void Close();

    int queue_ = -1;
    QHash<QString, Entry> entries_;
    QHash<int, QStringList> pathsOfWatch_;
    QHash<QString, int> watchOfPath_;
    // Folders watched for their names, with every folder above them.
    QSet<QString> watchedFolders_;
};
