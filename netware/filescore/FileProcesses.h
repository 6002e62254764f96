#pragma once
// The agent's file services as remote processes on "TOVIK:CSE6": the
// statistics of a directory tree (TScanDirProcess), the server-side search
// and listing (TDirSearchProcess, TFileSearchProcess, TDirListProcess) and
// the purge of erased files (TPurgeProcess).
//
// Each object opens its process when it is made (when its option allows
// it and the block can be sent), is polled and read by the thread that made
// it, and closes the process when it goes. When IsStarted is false the
// caller does the same work through the client library.
#include "netware/DirEntries.h"
#include "netware/filescore/SearchCtrl.h"
#include "netware/filescore/StatResultList.h"
#include "netware/RProcRequester.h"

#include <QList>
#include <QString>
#include <QStringList>

class TScanDirProcess : public TRProcRequester {
public:
    // useAgent: 0 follow the console-wide permission, 1 always, other
    // values never open. The path is sent in its DOS form; one over 255
    // characters is not sent (the process stays unopened).
    TScanDirProcess(ConnRef connRef, const QString& path, bool subDirs, std::uint8_t useAgent);
    ~TScanDirProcess() override;

    // True while the scan is not done.
    bool QueryProgress();
    // Owners keyed by their id as 8 hex digits: a repeated id adds its
    // sizes and keeps the first file count.
    void FetchOwners(TStatResultList& list);
    // Subdirectories by name: a repeated name keeps its first row.
    void FetchSubdirs(TStatResultList& list);

    bool Done() const { return done_; }
    std::int32_t FileCount() const { return fileCount_; }
    std::int32_t CompressedCount() const { return compressedCount_; }
    std::int32_t OwnerCount() const { return ownerCount_; }
    std::int32_t SubdirCount() const { return subdirCount_; }
    double TotalSize() const { return totalSize_; }
    double TotalAllocated() const { return totalAllocated_; }

private:
    bool done_ = false;
    std::int32_t fileCount_ = 0;
    std::int32_t compressedCount_ = 0;
    std::int32_t ownerCount_ = 0;
    std::int32_t subdirCount_ = 0;
    double totalSize_ = 0;
    double totalAllocated_ = 0;
};

class TDirSearchProcess : public TRProcRequester {
public:
    // Each include mask "*" of ctrl is rewritten to "*.*" (the caller's
    // list). With a linked process (the deletion's), what the search finds
    // goes to it; its handle must be positive. A block over 513 bytes is
    // not sent.
    TDirSearchProcess(ConnRef connRef, TSearchCtrl& ctrl, TRProcRequester* linkedProcess);
    ~TDirSearchProcess() override;

    bool QueryProgress();
    // The agent's current folder, asked again only when its counter moved.
    QString GetCurrentPath();
    // Answers the agent's question (command 16).
    void Answer(std::uint8_t code, bool flag);

    bool Done() const { return done_; }
    std::int32_t FoundCount() const { return foundCount_; }
    std::int32_t ScannedCount() const { return scannedCount_; }
    std::int32_t QuestionCode() const { return questionCode_; }
    std::int32_t Percent() const { return percent_; }
    std::int32_t PathCounter() const { return pathCounter_; }
    const QString& CurrentName() const { return currentName_; }

protected:
    // The search of a record of the object's own.
    struct OwnCopy {};
    TDirSearchProcess(ConnRef connRef, TSearchCtrl ctrl, TRProcRequester* linkedProcess, OwnCopy);

    TSearchCtrl ctrl_;

private:
    TRProcRequester* linked_;
    bool done_ = false;
    std::int32_t foundCount_ = 0;
    std::int32_t scannedCount_ = 0;
    std::int32_t questionCode_ = 0;
    std::int32_t percent_ = 0;
    std::int32_t pathCounter_ = 0;
    QString currentName_;
    QString currentPath_;
    std::int32_t currentPathCounter_ = -1;
};

class TFileSearchProcess : public TDirSearchProcess {
public:
    TFileSearchProcess(ConnRef connRef, TSearchCtrl& ctrl);

    // Reads one batch into the kept entries (the previous batch goes
    // first). With dirNames, the folder names the batch refers to are
    // fetched first. False for a failed call or a malformed batch (which
    // keeps nothing).
    bool FetchFound(QStringList* dirNames);
    int FoundListCount() const { return int(found_.size()); }
    const TNWEntryInfo& GetFound(int index) const { return found_[index]; }
    const QList<TNWEntryInfo>& Found() const { return found_; }
    void ClearFound() { found_.clear(); }
    // Appends folder names from the list's count on up to index upTo
    // (inclusive); stops at the first failed call.
    void FetchDirNames(QStringList& list, std::int32_t upTo);
    // The number of batches refused as malformed so far.
    int RefusedBatches() const { return refused_; }

protected:
    TFileSearchProcess(ConnRef connRef, TSearchCtrl ctrl, OwnCopy);

private:
    QList<TNWEntryInfo> found_;
    int refused_ = 0;
};

class TDirListProcess : public TFileSearchProcess {
public:
    // Flags bit 2: subdirectories instead of files. Opens only when the
    // directory-contents option is on.
    TDirListProcess(ConnRef connRef, const QString& path, const QString& mask, int flags);

    // Appends the names of the listing. False, with nothing appended, when
    // the process did not open, a batch was malformed, or the agent moved
    // on neither its counts nor its folder for StallLimitMs(): the caller
    // then lists through the client library.
    bool GetList(QStringList& strings);
    int StallLimitMs() const { return stallLimitMs_; }
    void SetStallLimitMs(int ms) { stallLimitMs_ = ms; }

private:
    int stallLimitMs_ = 30000;
    static TSearchCtrl listCtrl(ConnRef connRef, const QString& path, const QString& mask, int flags);
};

class TPurgeProcess : public TRProcRequester {
public:
    // Opens when a handle could be had, the purge option is on and the DOS
    // path, mask and owner name stay below 500 characters together.
    TPurgeProcess(ConnRef connRef, const QString& path, const QString& mask, std::uint32_t deletedBefore,
                  const QString& ownerName, bool subDirs);
    ~TPurgeProcess() override;

    // True while the purge runs.
    bool QueryProgress();
    bool Done() const { return done_; }
    std::int32_t PurgedCount() const { return purged_; }
    std::int32_t SecondCount() const { return second_; }
    const QString& StatusText() const { return status_; }

private:
    bool done_ = false;
    std::int32_t purged_ = -1;
    std::int32_t second_ = 0;
    QString status_;
};
