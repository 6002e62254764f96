#pragma once
// What file operations tell the views of the folders they change: a
// bracket around a batch of changes (a view repaints once at its end) and
// each change itself. A view implements either or both; the notificator
// finds them on the registered object.
#include "netware/DirEntries.h"

#include <QString>

class IFileChangeBatch {
public:
    virtual ~IFileChangeBatch() = default;
    virtual void BeginFileChanges() = 0;
    virtual void EndFileChanges() = 0;
};

enum class FileChangeKind { Added = 0, Removed = 1, Changed = 2, DirectoryRemoved = 3, Renamed = 4 };

class IFileChangeSink {
public:
    virtual ~IFileChangeSink() = default;
    // path: the entry's server path. entry: its record where the change
    // has one (Changed), else null. newName: the entry's new name
    // (Renamed).
    virtual void FileChanged(FileChangeKind change, const QString& path, const TNWEntryInfo* entry,
                             const QString& newName) = 0;
};
