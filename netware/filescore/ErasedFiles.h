#pragma once
// The erased (salvageable) files of one server folder as the "Deleted" tab
// lists them, and the thread that reads them through the client library.
//
// The thread collects the entries in a list of its own under a lock; the
// view takes what is new on the main thread, in the update callback (every
// 500 ms while entries arrive) and at the end of a run, so the list the
// view shows never grows under a reader.
#include "foundation/RestartableThread.h"
#include "foundation/XCriticalSection.h"
#include "netware/Connections.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>

namespace erased {

struct TErasedFileObject {
    std::uint32_t Sequence = 0; // the scan's iteration handle for this entry
    std::uint32_t VolumeNumber = 0;
    std::uint32_t DirectoryBase = 0;
    std::uint32_t DeletedDateTime = 0; // packed DOS date-times, date high
    std::uint32_t Size = 0;
    std::uint32_t CreationDateTime = 0;
    std::uint32_t OwnerID = 0;
    std::uint32_t DeletorID = 0;
    QString DeletorName; // empty until first shown
    QString Name;
    QString FileType; // after the last "."; empty without one
    bool Selected = false;
};

// A temporary directory handle for a folder in its own name space (long
// names where the volume has them); 0 or the completion code.
std::int32_t AllocFolderHandle(ConnHandle handle, const QString& path, std::uint8_t& dirHandle);

// The text after the last "." of a name; empty when there is none.
QString FileTypeOf(const QString& name);

// Sort keys: 2 name, 3 size, 4 deleted, 9 deletor, 8 type; any other key
// leaves the order as it is. Names compare in the user's locale, ignoring
// case; sizes and dates as unsigned numbers.
enum SortKey { KeyName = 2, KeySize = 3, KeyDeleted = 4, KeyType = 8, KeyDeletor = 9 };
// The key of a list column (0 Name .. 4 Type); 0 for any other column.
int SortKeyOfColumn(int column);
void SortErasedFiles(QList<TErasedFileObject>& entries, int key, bool ascending);

// What the view takes: reset when a new run started (drop the old entries),
// then the entries new since the last hand-over.
struct ErasedBatch {
    bool reset = false;
    QList<TErasedFileObject> entries;
};

class TErasedListThread : public TRestartableThread {
public:
    using UpdateHandler = std::function<void(TErasedListThread& thread)>;

    TErasedListThread();
    ~TErasedListThread() override;

    // Called on the main thread while the scan waits, at most every 500 ms
    // while entries arrive; set once, before the first start.
    void SetOnUpdate(UpdateHandler handler) { onUpdate_ = std::move(handler); }
    // Stores both and restarts; false when the thread has ended.
    bool Start(ConnRef connRef, const QString& directory);
    ErasedBatch TakeNew();
    int UpdateIntervalMs() const { return 500; }

protected:
    void Run() override;

private:
    void Append(const TErasedFileObject& entry);

    TXCriticalSection lock_{QStringLiteral("ErasedFiles.Lock")};
    QList<TErasedFileObject> pending_;
    bool reset_ = false;
    ConnRef connRef_ = 0;
    QString directory_;
    UpdateHandler onUpdate_;
};

} // namespace erased
