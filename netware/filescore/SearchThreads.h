#pragma once
// The search threads: a restartable thread that walks a server folder (its
// subtree too when asked) through the client library, puts every entry to
// the tests of a search request and hands the ones that pass to its
// subclass; or lets the server agent search when it runs.
//
// - TFileSearchThread fills the search results cache of the results view;
//   found entries reach it in batches handed over on the main thread
//   (OnProgress and the end of a run), never while a reader looks.
// - TFileStatsThread gathers directory statistics (totals, per owner, per
//   first-level folder).
// - TNWFileSearchThread reports every found file through two callbacks on
//   the search thread (the file-cleanup task, the file-analysis report).
#include "foundation/RestartableThread.h"
#include "netware/Connections.h"
#include "netware/DirEntries.h"
#include "netware/filescore/SearchCtrl.h"
#include "netware/filescore/SearchResults.h"
#include "netware/filescore/StatResultList.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TFileSearchProcess;

class TCustomSearchThread : public TRestartableThread {
public:
    using ProgressHandler = std::function<void(TCustomSearchThread& thread)>;

    // Called only while no run is active. The record is copied with
    // LegacyServer 1 whatever the caller set.
    void StartSearch(ConnRef connRef, const TSearchCtrl& criteria);
    // Interim updates, on the main thread while the search waits.
    void SetOnProgress(ProgressHandler handler) { onProgress_ = std::move(handler); }

    // Read in OnProgress or after a run.
    QString CurrentDir() const { return currentDir_; }
    QString CurrentFile() const { return currentFile_; }
    int ScannedCount() const { return scannedCount_; }
    int Percent() const { return percent_; }
    const TSearchCtrl& Criteria() const { return criteria_; }

protected:
    explicit TCustomSearchThread(const QString& name = QStringLiteral("Custom Search Thread"));

    // The client-library search of Criteria().
    void ClientRun();
    // The agent's search; false when its process did not open.
    // reported: how many entries this run has passed on so far.
    bool AgentRun(QStringList& dirNames, const std::function<int()>& reported);

    // A folder is entered (by its bare name, then by its full path) and
    // left (by its bare name), on the search thread.
    virtual void Enter(const QString& name) { Q_UNUSED(name); }
    virtual void Leave(const QString& name) { Q_UNUSED(name); }
    // An entry passed the tests; on the search thread.
    virtual void AddFoundItem(const QString& name, const TNWEntryInfo& entry) = 0;
    // Runs on the main thread before each OnProgress.
    virtual void HandOver() {}

    // OnProgress on the main thread, the search waiting.
    void ReportProgress();
    bool ProgressDue(int intervalMs) const;
    void ResetTick() { lastTick_.invalidate(); }

    ConnRef connRef_ = 0;
    TSearchCtrl criteria_;
    bool agentAvailable_ = true;
    bool namesOnly_ = false;
    ConnHandle connHandle_ = 0;
    int dirIndex_ = -1;
    int depth_ = 0;
    QString currentDir_;
    QString currentFile_;
    int scannedCount_ = 0;
    int percent_ = 0;

private:
    void Walk(const QString& path);
    void ScanDirectory(const QString& dir);
    bool PassesTests(const TNWEntryInfo& entry, const QString& name, std::uint8_t dirHandle, std::uint8_t nameSpace,
                     const QString& dir);
    bool SearchFileText(const QString& path, std::uint32_t size);
    void RestoreAccessDate(std::uint8_t dirHandle, std::uint8_t nameSpace, const TNWEntryInfo& entry);

    QElapsedTimer lastTick_;
    ProgressHandler onProgress_;
};

class TFileSearchThread : public TCustomSearchThread {
public:
    // cache: the results view's, emptied by the owner before every search;
    // filled on the main thread only.
    explicit TFileSearchThread(searchresults::TFileCache* cache);

    // The next run reads a results file (one server path a line).
    void StartListFile(ConnRef connRef, const QString& fileName);

    // Asked on the main thread about a bad line of a results file: true
    // goes on with the next line (Ignore), false ends the reading (Abort).
    // Without one, bad lines are skipped.
    using LineErrorQuestion = std::function<bool(const QString& message)>;
    void SetLineErrorQuestion(LineErrorQuestion question) { lineQuestion_ = std::move(question); }

protected:
    void Run() override;
    void AddFoundItem(const QString& name, const TNWEntryInfo& entry) override;
    void HandOver() override;

private:
    void RunListFile();

    searchresults::TFileCache* cache_;
    QString listFileName_;
    LineErrorQuestion lineQuestion_;
    // What the search found since the last hand-over, and the folder names
    // the thread has given indexes to (those from handedDirs_ on are new).
    QList<searchresults::TFileObject> pending_;
    QStringList dirNames_;
    int handedDirs_ = 0;
    int reportedCount_ = 0;
};

class TFileStatsThread : public TCustomSearchThread {
public:
    TFileStatsThread();

    // useAgent: 0 follow the console-wide permission, 2 never.
    void SetUseAgent(std::uint8_t useAgent) { useAgent_ = useAgent; }
    void Start(ConnRef connRef, const QString& path, bool subDirs);
    void ClearLists();

    int FileCount() const { return fileCount_; }
    int CompressedCount() const { return compressedCount_; }
    double TotalSize() const { return totalSize_; }
    double TotalAllocated() const { return totalAllocated_; }
    // Complete after the run: owners by name, the start folder's own files
    // and one row per first-level folder.
    const TStatResultList& Owners() const { return owners_; }
    const TStatResultList& Subdirs() const { return subdirs_; }

protected:
    void Run() override;
    void Enter(const QString& name) override;
    void Leave(const QString& name) override;
    void AddFoundItem(const QString& name, const TNWEntryInfo& entry) override;

private:
    void ResolveOwnerNames(ConnHandle handle);

    std::uint8_t useAgent_ = 0;
    TStatResultList owners_;
    TStatResultList subdirs_;
    int fileCount_ = 0;
    int compressedCount_ = 0;
    double totalSize_ = 0;
    double totalAllocated_ = 0;
    int startFileCount_ = 0;
    double startSize_ = 0;
    double startAllocated_ = 0;
    QString startRowName_;
    bool startRowAdded_ = false;
    bool twinAdded_ = false;
};

class TNWFileSearchThread : public TCustomSearchThread {
public:
    using FoundHandler = std::function<void(TNWFileSearchThread& thread, const QString& name, const TNWEntryInfo& entry)>;
    using DirectoryHandler = std::function<void(TNWFileSearchThread& thread, const QString& path)>;

    TNWFileSearchThread();
    // Both are called on the search thread; set them before a start.
    void SetOnFound(FoundHandler handler) { onFound_ = std::move(handler); }
    void SetOnDirectory(DirectoryHandler handler) { onDirectory_ = std::move(handler); }

protected:
    void Run() override;
    void Enter(const QString& name) override;
    void AddFoundItem(const QString& name, const TNWEntryInfo& entry) override;

private:
    QStringList dirNames_;
    QString lastDirectory_;
    int reportedCount_ = 0;
    FoundHandler onFound_;
    DirectoryHandler onDirectory_;
};
