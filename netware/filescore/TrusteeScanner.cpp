/*
 * Walks a server tree on a worker thread and passes what it finds to the handlers as nodes. Run
 * resolves the path, visits the ancestors if asked, then enters ScanTree or ScanFile. Folder and
 * file nodes wait in held_ until AddNode meets a trustee and FlushHeld reports them; EndFolder and
 * EndFile either drop a node still waiting or fire its end event. level_ is raised before an
 * item's node is made and lowered only after its end, so the two agree. A break is an EAbort that
 * unwinds through the local guard objects.
 */
#include "netware/filescore/TrusteeScanner.h"

#include "foundation/EAbort.h"
#include "netware/filescore/CopyJob.h"
#include "netware/filescore/DirectoryListing.h"
#include "netware/filescore/DirectoryOps.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

namespace {

constexpr std::uint32_t ReturnAttributes = 0x0004;
constexpr std::uint32_t ReturnRights = 0x0800;
constexpr std::uint32_t DirectoryAttribute = 0x10;

qint64 tickCount()
{
    // The clock starts at the first call, so early values are close to zero. ScanFolder therefore
    // needs updatedOnce_ and cannot rely on the time difference for its first update.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

TTrusteeScanner::TTrusteeScanner() : TRestartableThread(QString()) {}

TTrusteeScanner::~TTrusteeScanner() = default;

std::shared_ptr<TTrusteeScanner> TTrusteeScanner::Make()
{
    return TExThread::Create<TTrusteeScanner>();
}

void TTrusteeScanner::BeforeDestroy()
{
    // The run must be over before the object goes away, and no restart may follow, hence false.
    // The main thread needs its own kind of wait: it runs the scanner's events, and a plain block
    // would leave the worker stuck in Synchronize.
    if (Active()) {
        BreakRun(false);
        if (IsMainThread())
            WaitWhileActive();
        else
            WaitActive(0);
    }
    TRestartableThread::BeforeDestroy();
}

// The path is stored before the break and restart, so the new run finds it. The lock is released
// by then, because Run takes the same mutex through Path.
void TTrusteeScanner::SetPath(const QString& path)
{
    {
        std::lock_guard<std::mutex> lock(pathLock_);
        path_ = path;
    }
    if (Active())
        BreakRun(true);
    Restart();
}

QString TTrusteeScanner::Path() const
{
    std::lock_guard<std::mutex> lock(pathLock_);
    return path_;
}

void TTrusteeScanner::Fire(const std::function<void()>& call)
{
    Synchronize(call);
}

// Raises EAbort from deep inside the walk. The guards in ScanTree and ScanFile restore level_ on
// the way out, and ScanFile takes care to pass the exception on.
void TTrusteeScanner::CheckBreak()
{
    if (BreakRequested() || Terminated())
        Abort();
}

QString TTrusteeScanner::NodeName(const QString& path) const
{
    return level_ == 1 ? path : LastPathPart(path);
}

void TTrusteeScanner::Run()
{
    // A broken run can leave ancestor levels and held nodes behind, so each run starts by clearing
    // them.
    level_ = 0;
    startLevel_ = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(heldLock_);
        held_.clear();
    }
    // Working from copies keeps one run consistent when the setters are called in the middle of
    // it.
    runOptions_ = options_;
    runFullNames_ = fullNames_;
    updatedOnce_ = false;
    const QString path = Path();

    // Runs on every way out, including the early return and a break, so the connection is closed
    // and each start event is matched by a terminated event.
    struct Finally {
        TTrusteeScanner& s;
        ~Finally()
        {
            s.trustees_.clear();
            if (s.handle_ != 0) {
                nwclient::CloseConn(s.handle_);
                s.handle_ = 0;
            }
            s.Fire([this] {
                if (s.onTerminated_)
                    s.onTerminated_(s);
            });
        }
    } finally{*this};

    Fire([this] {
        if (onStart_)
            onStart_(*this);
    });

    QString server, volume, dir;
    ParseServerPath(path, server, volume, handle_, dir);
    if (handle_ == 0 || volume.isEmpty())
        return;
    QString working = volume + u':' + dir;
    // "DATA:PROJECTS\" becomes "DATA:PROJECTS". A three-character path with the colon in second
    // place, such as "X:\", keeps its backslash.
    while (working.endsWith(u'\\') && !(working.size() == 3 && working[1] == u':'))
        working.chop(1);

    // What the directory search does not find as a folder is the start file.
    TNWEntryInfo info{};
    QString fileName;
    if (ReadEntryInfo(handle_, working, info, ReturnAttributes, SearchDirs) != 0 ||
        !(info.attributes & DirectoryAttribute)) {
        // "DATA:PROJECTS\PLAN.TXT" is split into "DATA:PROJECTS\" and "PLAN.TXT". The separator
        // stays on the folder part, so the two can simply be joined again below.
        fileName = LastPathPart(working);
        working.chop(fileName.size());
    }

    if (runOptions_ & tsoAncestors) {
        QList<int> cuts;
        for (int i = 0; i < working.size(); ++i)
            if (working[i] == u':' || working[i] == u'\\')
                cuts << i;
        if (!working.endsWith(u':'))
            cuts << working.size();
        // For "DATA:A\B" the cuts are 4, 6 and 8. The last one only marks the end, so "DATA:" is
        // scanned at level 1 and "DATA:A" at level 2, leaving B to be the start item at level 3.
        for (int k = 0; k + 1 < cuts.size(); ++k) {
            const int at = cuts[k];
            // "VOL:" keeps its colon; deeper prefixes lose the backslash.
            const QString prefix = working[at] == u':' ? working.left(at + 1) : working.left(at);
            ++level_;
            ScanFolder(prefix, false);
        }
    }
    // One more than the current level, because ScanTree and ScanFile raise level_ on entry.
    startLevel_ = level_ + 1;

    if (!fileName.isEmpty()) {
        ScanFile(working + fileName);
    } else {
        ScanTree(working);
    }
    // The start item has restored level_, so what remains are the ancestors, closed from the
    // deepest up.
    while (level_ > 0) {
        EndFolder();
        --level_;
    }
}

void TTrusteeScanner::ScanTree(const QString& path)
{
    ++level_;
    struct Leave {
        TTrusteeScanner& s;
        ~Leave()
        {
            // Nodes still held at this point are the start folder and its ancestors, which are to
            // be reported even without a trustee. Flushing before EndFolder matters: otherwise
            // EndFolder would drop the start folder without an event.
            if (s.level_ == s.startLevel_)
                s.FlushHeld();
            s.EndFolder();
            --s.level_;
        }
    } leave{*this};
    ScanFolder(path, runOptions_ & tsoFiles);
    if (runOptions_ & tsoSubdirs) {
        const QStringList subdirs = GetSubdirectories(handle_, path, false);
        for (const QString& name : subdirs) {
            CheckBreak();
            ScanTree(path + u'\\' + name);
        }
    }
}

void TTrusteeScanner::ScanFolder(const QString& path, bool files)
{
    const int interval = updateTime_;
    const qint64 now = tickCount();
    // The first folder of a run always gives an update, later ones only after the interval. With
    // 500 ms and an update at 0, a folder at 300 is silent and one at 520 fires.
    if (!updatedOnce_ || now - lastUpdate_ >= interval || now < lastUpdate_) {
        updatedOnce_ = true;
        lastUpdate_ = now;
        Fire([this, path] {
            if (onUpdate_)
                onUpdate_(*this, path);
        });
    }
    // ScanFile fills the same trustees_ list, so the folder's own trustees have to be reported
    // before its files are visited.
    ListTrustees(handle_, path, trustees_, runFullNames_);
    CheckBreak();

    TNWEntryInfo info{};
    std::uint16_t mask = UnreadableFolderMask;
    if (ReadEntryInfo(handle_, path, info, ReturnRights, SearchDirs) == 0)
        mask = info.inheritedRightsMask;
    AddNode(tnkFolder, NodeName(path), mask, 0);
    // With all bits of 0xFB in the mask, no trustees and no files wanted, there is nothing left to
    // do. An unreadable folder counts as such a full mask.
    if ((mask & 0x00FB) == 0x00FB && trustees_.isEmpty() && !(runOptions_ & tsoFiles))
        return;
    if (!trustees_.isEmpty())
        AddTrustees();
    QStringList names;
    if (files && ListDirectory(handle_, QStringLiteral("*.*"), path, false, names)) {
        for (const QString& name : names) {
            CheckBreak();
            ScanFile(path + u'\\' + name);
        }
    }
}

void TTrusteeScanner::ScanFile(const QString& path)
{
    ++level_;
    struct Leave {
        TTrusteeScanner& s;
        ~Leave() { --s.level_; }
    } leave{*this};
    try {
        TNWEntryInfo info{};
        // Unlike an unreadable folder, a file whose entry cannot be read keeps 0, so it does not
        // pass for one with a full mask below.
        std::uint16_t mask = 0;
        if (ReadEntryInfo(handle_, path, info, ReturnRights, SearchFiles) == 0)
            mask = info.inheritedRightsMask;
        ListTrustees(handle_, path, trustees_, runFullNames_);
        // Leaves before a node exists, so there is nothing to end. The start file is exempt and
        // gets its node in any case.
        if ((mask & 0x00FB) == 0x00FB && trustees_.isEmpty() && level_ != startLevel_)
            return;
        AddNode(tnkFile, NodeName(path), mask, 0);
        if (level_ == startLevel_)
            FlushHeld();
        // Declared only after AddNode: without a node of its own, EndFile could remove the parent
        // folder from held_. It is also destroyed before Leave, so the end event still carries the
        // file's level.
        struct End {
            TTrusteeScanner& s;
            ~End() { s.EndFile(); }
        } end{*this};
        AddTrustees();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        // A file that cannot be read is passed over; the walk goes on.
    }
}

void TTrusteeScanner::AddTrustees()
{
    const TTrusteeList entries = trustees_;
    for (const TRightsObject& entry : entries) {
        CheckBreak();
        AddNode(tnkTrustee, entry.Name, std::uint16_t(entry.Rights), entry.ObjectID);
    }
}

void TTrusteeScanner::AddNode(std::uint8_t kind, const QString& name, std::uint16_t rights, std::uint32_t objectId)
{
    // The lock is recursive because FlushHeld takes it again on the same thread.
    std::lock_guard<std::recursive_mutex> lock(heldLock_);
    // A trustee on B inside A brings out A, then B, then the trustee itself, so handlers see
    // parents first.
    if (kind == tnkTrustee && !held_.isEmpty())
        FlushHeld();
    TTrusteeNode node;
    node.Kind = kind;
    node.Name = name;
    node.ObjectID = objectId;
    node.Level = level_;
    node.Rights = rights;
    if (kind != tnkTrustee && !(runOptions_ & tsoAllNodes))
        held_.append(node);
    else
        Report(node);
}

void TTrusteeScanner::Report(const TTrusteeNode& node)
{
    // Capturing the node by reference works because the worker waits until the handler has
    // returned.
    Fire([this, &node] {
        if (onNode_)
            onNode_(*this, node);
    });
}

void TTrusteeScanner::FlushHeld()
{
    std::lock_guard<std::recursive_mutex> lock(heldLock_);
    // The list is emptied before the first event, so it no longer shows these nodes as waiting
    // while handlers run.
    const QList<TTrusteeNode> nodes = held_;
    held_.clear();
    for (const TTrusteeNode& node : nodes)
        Report(node);
}

void TTrusteeScanner::EndFolder()
{
    if (BreakRequested())
        return;
    std::lock_guard<std::recursive_mutex> lock(heldLock_);
    // FlushHeld always empties the whole list, so nodes found here were added later. The last one
    // belongs to the folder being left, as deeper items have removed theirs already.
    if (!held_.isEmpty()) {
        held_.removeLast(); // the folder being left was never reported
        return;
    }
    const int level = level_;
    Fire([this, level] {
        if (onFolderEnd_)
            onFolderEnd_(*this, level);
    });
}

void TTrusteeScanner::EndFile()
{
    // Follows the same rule as EndFolder, but without its test for a break, so a reported file
    // still gets its end event then.
    std::lock_guard<std::recursive_mutex> lock(heldLock_);
    if (!held_.isEmpty()) {
        held_.removeLast();
        return;
    }
    const int level = level_;
    Fire([this, level] {
        if (onFileEnd_)
            onFileEnd_(*this, level);
    });
}
