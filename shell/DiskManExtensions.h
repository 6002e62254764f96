#pragma once
// The seam through which the commands of the file operations, trustees and
// erased files join the disk manager page: a command without a registered
// handler stays disabled, a tab without a registered window stays hidden.
// One set per console (its context); main thread.
#include <QHash>

#include <functional>

class QWidget;
class TDiskManForm;

enum class DiskCmd {
    // the page's own
    Mount, Dismount, VolumeInfo, DosFat, DirCreate, DirRename, DirAttributes, ApplyAttributesInSubdirs,
    FileAttributes, View, Edit, QuickView, Select, Unselect, InvertSelection, FileRefresh, DirRefresh, GoTo,
    Back, Forward, Up, DetailsPane,
    // filled by later work
    DirCopy, DirMove, DirDelete, Purge, SetFilesProperties, Statistics, Restrictions, AddDirTrustee,
    TrusteeBackup, TrusteeRestore, FileCopy, FileMove, FileRename, FileDelete, AddFileTrustee, ErasedPurge,
    ErasedSalvage, ErasedPurgeAll, ErasedSalvageAll, Search, Print,
};

// The windows of the details tabs that later work docks into the page.
enum class DiskTab { Volume, Trustees, Deleted, Search };

using TDiskCmdHandler = std::function<void(TDiskManForm& page)>;
using TDiskTabFactory = std::function<QWidget*(TDiskManForm& page)>;

class TDiskManExtensions {
public:
    // An empty handler or factory registers nothing.
    void RegisterCommand(DiskCmd cmd, TDiskCmdHandler handler);
    const TDiskCmdHandler* FindCommand(DiskCmd cmd) const;
    void RegisterTab(DiskTab tab, TDiskTabFactory factory);
    const TDiskTabFactory* FindTab(DiskTab tab) const;

private:
    QHash<int, TDiskCmdHandler> commands_;
    QHash<int, TDiskTabFactory> tabs_;
};
