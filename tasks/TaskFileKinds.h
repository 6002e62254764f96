#pragma once
// The file kinds 2 "Software" (copy a folder tree between the workstation
// and a server, console commands before and after), 6 "Cleanup files"
// (find files by path, mask, owner and date and delete them) and 7 "Purge
// files" (purge deleted files by path, mask, owner and deletion date).
#include "tasks/DescribedTask.h"
#include "tasks/NWTaskObject.h"

#include "netware/DirEntries.h"
#include "netware/filescore/SearchCtrl.h"

using TFileTaskObject = TNWTaskObject;

// One line of a path list: "path|masks|1" (runs of '|' count as one; the
// subdirectories field is true only when it is exactly "1").
struct TTaskPathLine {
    QString Path;
    QString Masks;
    bool SubDirs = false;
};
TTaskPathLine ParseTaskPathLine(const QString& line);
// The pieces of a masks text split at ';': every piece but the last as it
// is, the last one trimmed and taken only when not empty.
QStringList SplitTaskMasks(const QString& masks);
// The DOS-packed local date-time (date in the high 16 bits) that many days
// before now.
std::uint32_t DosPackedDaysAgo(int days);
// "VOL\DIR" becomes "VOL:DIR": the first '\' of a path without ':'.
QString WithVolumeColon(const QString& path);

class TTaskSoftware : public TDescribedTask<TTaskSoftware, TFileTaskObject> {
public:
    static constexpr std::int32_t TypeId = 2;

    TTaskSoftware();

    static const TTaskFields<TTaskSoftware>& Fields();
    void Execute(ConnRef connection) override;

    QStringList CommandsBefore;
    QStringList CommandsAfter;
    QString SourceFolder;
    QString DestinationFolder;
    QString FileMasks = QStringLiteral("*.*");
    bool IncludeSubdirectories = true;
    bool CreateDestination = true;
    bool ConvertNames = false;
    // 0 from the workstation to the server, 1 back.
    std::uint8_t Direction = 0;
    bool ShellOverSsh = false;

    int CopiedCount() const { return copied_; }

private:
    void RunCommandStep(ConnRef connection, const QStringList& lines);
    void CopyTree(const QString& source, const QString& target);
    void CopyFiles(const QString& source, const QString& target, const QStringList& names);

    int copied_ = 0;
    bool convertNames_ = false;
    bool bothOnServers_ = false;
};

class TTaskCleanFiles : public TDescribedTask<TTaskCleanFiles, TFileTaskObject> {
public:
    static constexpr std::int32_t TypeId = 6;

    TTaskCleanFiles();

    static const TTaskFields<TTaskCleanFiles>& Fields();
    void Execute(ConnRef connection) override;

    // Option bits.
    static constexpr std::uint8_t FilesOnly = 1;
    static constexpr std::uint8_t DeleteReadOnly = 2;
    static constexpr std::uint8_t PurgeAtOnce = 8;

    std::uint8_t Options = 0;
    std::uint8_t DateRelation = 0;
    std::int32_t DateKind = -1;
    std::int32_t FirstDate = 0;
    std::int32_t SecondDate = 0;
    QString Masks = QStringLiteral("*");
    QString Owner;
    QString Paths;

    int CleanedCount() const { return cleaned_; }
    int SkippedCount() const { return skipped_; }
    // How long an erase of a file in use is tried again (15 s), and the
    // pause between tries (1 s).
    void SetInUseWait(int retryMs, int pauseMs)
    {
        inUseRetryMs_ = retryMs;
        inUsePauseMs_ = pauseMs;
    }

private:
    struct Found {
        bool isFolder = false;
        QString name;
        TNWEntryInfo entry{};
    };
    void SearchPath(ConnRef connection, const QString& path, const QString& masks, bool subDirs);
    void TakeFound(const Found& found);
    void DeleteFile(const QString& path, const TNWEntryInfo& entry);
    void DeleteFolders();
    std::uint32_t NewAttributes(std::uint32_t attributes) const;

    ConnRef connection_ = 0;
    TSearchCtrl request_;
    QString prefix_;
    QStringList folders_;
    int cleaned_ = 0;
    int skipped_ = 0;
    int inUseRetryMs_ = 15000;
    int inUsePauseMs_ = 1000;
};

class TTaskPurgeFiles : public TDescribedTask<TTaskPurgeFiles, TFileTaskObject> {
public:
    static constexpr std::int32_t TypeId = 7;

    TTaskPurgeFiles();

    static const TTaskFields<TTaskPurgeFiles>& Fields();

    std::int32_t AgeOrDate = -1;
    QString Masks = QStringLiteral("*");
    QString Owner;
    QString Paths;
    std::uint8_t DateMode = 0;

    int PurgedCount() const { return purged_; }

    void Execute(ConnRef connection) override;

private:
    void PurgePath(ConnRef connection, const QString& path, bool subDirs, std::uint32_t limit);
    void PurgeFolder(nwclient::ConnHandle handle, const QString& folder, const QString& mask, std::uint32_t limit);

    int purged_ = 0;
    QStringList masks_;
};
