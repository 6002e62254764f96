#pragma once
// The stamps of files and folders that are checked again and again (a
// stat of each at every request), taken again only after the kernel told
// of a change that could alter them: a look at many files becomes one
// read of the change queue per request.
//
// A path is trusted while it and each folder above it is watched
// (inotify): the path's own inode for writes, attribute and link changes
// (whichever name they come through), its folder for names made, removed
// or moved there, and every folder further up for being moved or removed.
// A path that is a symbolic link is trusted while its target is: a link's
// text never changes in place, a new one is a new name in its folder. The
// kernel queues an event before the call that made the change returns, so
// a request that takes in the queue first sees every change made before
// it. A path with a link on the way to it, one that cannot be watched (no
// inotify, no watches left) or one whose queue overflowed is stamped
// afresh at every look, as without this.
//
// Not locked: its owner uses it under a lock of its own.
#include <QByteArray>
#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QString>

class TWatchedStamps {
public:
    // What identifies the state of the file or folder at path now (a stat
    // of it); the same function for the same path each time.
    using StampOf = QByteArray (*)(const QString& path);

    TWatchedStamps();
    ~TWatchedStamps();
    TWatchedStamps(const TWatchedStamps&) = delete;
    TWatchedStamps& operator=(const TWatchedStamps&) = delete;

    // Takes in the changes told since the last call; once per request,
    // after the request's own writes and before its first stamp.
    void Refresh();
    // stampOf(path) as it is now, for an absolute, clean path.
    QByteArray Stamp(const QString& path, StampOf stampOf);
    // True while the path's stamp is answered without a look at the file.
    bool Trusted(const QString& path) const;

private:
    struct Entry {
        QByteArray stamp;
        StampOf stampOf = nullptr;
        bool trusted = false;
    };
    // Watches the path's inode (a link's target) and the folders above
    // it; false when its stamp cannot be trusted between looks.
    bool Watch(const QString& path, int links);
    bool WatchFolder(const QString& folder, quint32 mask);
    bool AddWatch(const QString& path, quint32 mask);
    // Forgets the stamps at or under path and of the links to them; with
    // unwatch, also the watches there (a name that may now stand for
    // another file or folder).
    void Forget(const QString& path, bool unwatch, int links = 0);
    // Forgets the stamp of path alone, and of the links to it.
    void Untrust(const QString& path, int links = 0);
    void Close();

    int queue_ = -1;
    QHash<QString, Entry> entries_;
    QHash<int, QStringList> pathsOfWatch_;
    QHash<QString, int> watchOfPath_;
    // Folders watched for their names, with every folder above them.
    QSet<QString> watchedFolders_;
    // The links whose stamps are their targets': target, link.
    QMultiHash<QString, QString> linksTo_;
};
