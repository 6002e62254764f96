#pragma once
// The folder of stored configuration snapshots (".cts" files named by the
// snapshot) and the small helpers over such files. The console's store,
// StoredConfigs(), is the folder COMPARE of the user's data folder.
#include "netware/Connections.h"
#include "tasks/CompareSet.h"

#include <QString>
#include <QStringList>

#include <memory>

class TCompareSets {
public:
    explicit TCompareSets(QString folder);

    const QString& Folder() const { return folder_; }
    void SetFolder(const QString& folder) { folder_ = folder; }
    // Copied into both progress events of every snapshot Store makes.
    TSnapshotProgress OnProgress;

    // Captures the server with files and saves it as <Name>.cts; the file
    // appears only when the whole snapshot was written.
    void Store(ConnRef ref, const QString& name) const;
    // Throws "Can't load configuration ..." when the file is missing or
    // unreadable.
    std::unique_ptr<TCompareSet> Load(const QString& name) const;
    // The names of the stored snapshots; with a version other than 0 only
    // those whose stored version (in hundredths) equals it.
    QStringList List(int version = 0) const;
    // Version and comment without loading the snapshot; 0 and "" when the
    // file cannot be read.
    void GetInfo(const QString& name, int& version, QString& comment) const;
    bool Delete(const QString& name) const;
    bool Rename(const QString& oldName, const QString& newName) const;
    // The file exists and its owner may write it.
    bool IsWritable(const QString& name) const;
    bool Exists(const QString& name) const;
    QString GetFileName(const QString& name) const;

private:
    QString folder_;
};

// The console's store over <data folder>/COMPARE.
TCompareSets& StoredConfigs();

// Whether a typed snapshot name can name a file of the store: not empty,
// no "/" or "\", no control characters, not "." or "..".
bool IsPlainConfigName(const QString& name);

// <folder of StoredConfigs>/<name>.cts.
QString GetStoredConfigPath(const QString& name);
// The zip signature; anything else is the older plain form.
bool IsSnapshotContainer(const QString& fileName);
// The text of an entry of a stored snapshot; empty on any error. A missing
// file stays missing.
QString ReadStoredConfigItem(const QString& fileName, const QString& entryName);
QString ReadStoredConfigFile(const QString& fileName, int id);
// The data.ini text of a snapshot file of either form; empty on error.
QString ReadSnapshotDataIni(const QString& fileName);
// The version (hundredths) from the second line of the data.ini text; 0
// when absent or on error.
int GetStoredConfigVersion(const QString& fileName);
// The file name without its folder and ".cts".
QString ConfigNameFromPath(const QString& path);
// "%s v%d.%.2d": "FS1 v6.50".
QString MakeConfigDefaultName(const QString& serverName, int major, int minor);
