#pragma once
// Walks a server path in its own thread and reports, in tree order, the
// folders and files it passes with their inherited rights masks and the
// trustee assignments on them. A folder or file is reported only when a
// trustee turns up on it or below it (or it is the start item, or an
// ancestor with the ancestors option): until then it is held back, and it
// is dropped without any event when nothing turns up. Every reported
// folder or file is followed, after its trustees and reported
// descendants, by exactly one end event.
//
// Every event runs on the main thread while the scanner's thread waits,
// in scan order; each carries the level it was made at, so handlers need
// nothing of the worker. The scanner never changes anything on the server.
#include "foundation/RestartableThread.h"
#include "netware/DirEntries.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

enum TTrusteeNodeKind : std::uint8_t { tnkFolder = 0, tnkFile = 1, tnkTrustee = 2 };

// One reported item. Name: on level 1 the whole path ("VOL:DIR\SUB"),
// below it the last component; for a trustee its object name (short, or
// full with FullNames). Rights: a trustee's rights, a folder's or file's
// inherited rights mask.
class TTrusteeNode {
public:
    TTrusteeNode() = default;
    TTrusteeNode(const TTrusteeNode& other) = default;
    TTrusteeNode& operator=(const TTrusteeNode& other) = default;
    virtual ~TTrusteeNode() = default;

    std::uint8_t Kind = tnkFolder;
    QString Name;
    std::uint32_t ObjectID = 0;
    std::int32_t Level = 0;
    std::uint16_t Rights = 0;
};

class TTrusteeScanner : public TRestartableThread {
public:
    // Option bits.
    static constexpr int tsoAncestors = 1; // every folder above the start item too
    static constexpr int tsoSubdirs = 2; // descend into subfolders
    static constexpr int tsoFiles = 4; // report files too
    static constexpr int tsoAllNodes = 8; // report folders and files at once

    // The mask a folder counts with when it cannot be read.
    static constexpr std::uint16_t UnreadableFolderMask = 0x00FB;

    using TNotifyEvent = std::function<void(TTrusteeScanner& sender)>;
    using TNodeEvent = std::function<void(TTrusteeScanner& sender, const TTrusteeNode& node)>;
    // level: the level of the folder or file being left.
    using TEndEvent = std::function<void(TTrusteeScanner& sender, int level)>;
    using TScanUpdateEvent = std::function<void(TTrusteeScanner& sender, const QString& path)>;

    // Use Make: the thread must be held by a shared_ptr.
    TTrusteeScanner();
    ~TTrusteeScanner() override;
    static std::shared_ptr<TTrusteeScanner> Make();

    // Stores the path (SERVER/VOL:DIR), breaks a running scan keeping its
    // restart, and starts a new scan.
    void SetPath(const QString& path);
    QString Path() const;

    // Options and FullNames count from the next scan on.
    void SetOptions(int options) { options_ = options; }
    int Options() const { return options_; }
    void SetFullNames(bool on) { fullNames_ = on; }
    bool FullNames() const { return fullNames_; }
    void SetUpdateTime(int ms) { updateTime_ = ms; }
    int UpdateTime() const { return updateTime_; }

    // The depth of the walk and that of the start item, as handlers see
    // them during an event.
    int Level() const { return level_; }
    int StartLevel() const { return startLevel_; }

    void SetOnStart(TNotifyEvent handler) { onStart_ = std::move(handler); }
    void SetOnNode(TNodeEvent handler) { onNode_ = std::move(handler); }
    void SetOnFolderEnd(TEndEvent handler) { onFolderEnd_ = std::move(handler); }
    void SetOnFileEnd(TEndEvent handler) { onFileEnd_ = std::move(handler); }
    void SetOnUpdate(TScanUpdateEvent handler) { onUpdate_ = std::move(handler); }
    void SetOnTerminated(TNotifyEvent handler) { onTerminated_ = std::move(handler); }

    // Breaks the scan at its next folder, file or trustee, keeping a
    // pending restart.
    void StopScan() { BreakRun(true); }
    // Main thread: waits until the scan has ended.
    void WaitScan() { WaitWhileActive(); }

protected:
    void Run() override;
    void BeforeDestroy() override;

private:
    void ScanTree(const QString& path);
    void ScanFolder(const QString& path, bool files);
    void ScanFile(const QString& path);
    void AddTrustees();
    void AddNode(std::uint8_t kind, const QString& name, std::uint16_t rights, std::uint32_t objectId);
    void FlushHeld();
    void EndFolder();
    void EndFile();
    void CheckBreak();
    void Report(const TTrusteeNode& node);
    void Fire(const std::function<void()>& call);
    // The folder or file name a node of the current level carries.
    QString NodeName(const QString& path) const;

    mutable std::mutex pathLock_;
    QString path_;
    std::atomic<int> options_{0};
    std::atomic<bool> fullNames_{false};
    std::atomic<int> updateTime_{500};
    std::atomic<int> level_{0};
    std::atomic<int> startLevel_{0};

    // Held folder and file nodes, oldest first.
    std::recursive_mutex heldLock_;
    QList<TTrusteeNode> held_;
    TTrusteeList trustees_;
    nwclient::ConnHandle handle_ = 0;
    int runOptions_ = 0;
    bool runFullNames_ = false;
    qint64 lastUpdate_ = 0;
    bool updatedOnce_ = false;

    TNotifyEvent onStart_;
    TNodeEvent onNode_;
    TEndEvent onFolderEnd_;
    TEndEvent onFileEnd_;
    TScanUpdateEvent onUpdate_;
    TNotifyEvent onTerminated_;
};
