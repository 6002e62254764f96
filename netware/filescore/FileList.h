#pragma once
// The entries of one server folder as the file lists show them, and the
// thread that reads them: through the server agent when its option allows
// it, else (or when the agent keeps sending malformed batches) through the
// client library.
//
// The thread fills a cache of its own under the cache's lock; views take
// the entries new since their last hand-over on the main thread, in the
// update callback and at the end of a load.
#include "foundation/RestartableThread.h"
#include "foundation/XCriticalSection.h"
#include "netware/Connections.h"
#include "netware/DirEntries.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>

namespace filelist {

struct TFileObject {
    QString Name; // as the server gives it
    std::uint32_t Modified = 0; // packed DOS date-times, time 3166 kept as 0
    std::uint32_t Created = 0;
    std::uint32_t Archived = 0;
    std::uint32_t Accessed = 0; // the date in the high 16 bits
    std::uint32_t Size = 0;
    std::uint32_t Attributes = 0;
    bool IsDirectory = false;
    int IconIndex = -1; // -1: no icon yet
    QString TypeName; // the type's name, or the extension while none is known
    bool Selected = false;
    bool IconPending = false;
};

// Fills the item from the record; a directory item (IsDirectory set
// before) gets the folder's type name, a file its extension.
void NWEntryToFileItem(TFileObject& item, const TNWEntryInfo& info, const QString& folderTypeName = {});
// The reverse into a zeroed record.
void FileItemToNWEntry(const TFileObject& item, TNWEntryInfo& info);
// Keys: 2 name, 3 size, 4 modified, 5 created, 8 type name; folders come
// first, except for size descending (last); other keys leave the order.
void SortFileObjects(QList<TFileObject>& items, int key, bool ascending);

// What a view takes: reset when the load started again (drop what was
// taken before), then the entries new since the last hand-over.
struct FileBatch {
    bool reset = false;
    QList<TFileObject> entries;
};

class TFileCache {
public:
    void Append(const TFileObject& item);
    void Clear();
    int Count();
    FileBatch TakeNew();

private:
    TXCriticalSection lock_{QStringLiteral("FileCache.Lock")};
    QList<TFileObject> items_;
    int handed_ = 0;
    bool reset_ = false;
};

class TFileListThread : public TRestartableThread {
public:
    using UpdateHandler = std::function<void(TFileListThread& thread)>;

    TFileListThread();
    // Set before a start; called on the main thread every 250 ms at most
    // while entries arrive.
    void SetOnUpdate(UpdateHandler handler) { onUpdate_ = std::move(handler); }
    // False when the thread has ended and runs no more.
    bool Start(ConnRef connRef, const QString& directory, bool scanDirs, const QString& mask);

    TFileCache& Cache() { return cache_; }
    // Whether the last load came through the agent.
    bool LoadedByAgent() const { return byAgent_; }
    // Malformed batches after which the client library takes over.
    static constexpr int RefusedBatchLimit = 3;

protected:
    void Run() override;

private:
    bool ListByAgent();
    void ListWithClientLibrary();
    void ScanEntries(ConnHandle handle, const QString& pattern, std::uint16_t searchAttrs);
    void UpdateDue();

    TFileCache cache_;
    ConnRef connRef_ = 0;
    QString directory_;
    QString mask_;
    bool scanDirs_ = false;
    bool byAgent_ = false;
    UpdateHandler onUpdate_;
    QElapsedTimer lastUpdate_;
};

} // namespace filelist
