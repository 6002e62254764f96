#pragma once
// A re-entrant multi-reader, single-writer lock.
//
// Any number of threads may read at once; a writer has the lock alone. The
// owning thread may nest both kinds: a writer may read, and a reader may
// write once it is the only reader left (two readers that both wait to
// write never get there: the wait limit below ends that). Waiting writers
// hold back new readers, so a stream of readers cannot starve a writer.
//
// Like TXCriticalSection, the main thread keeps running pending
// synchronized calls while it waits, and a wait fails with an Exception
// after 60 s on the main thread and 300 s elsewhere.
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <unordered_map>

class TReadWriteSync {
public:
    explicit TReadWriteSync(QString name);
    TReadWriteSync(const TReadWriteSync&) = delete;
    TReadWriteSync& operator=(const TReadWriteSync&) = delete;
    ~TReadWriteSync();

    const QString& Name() const { return name_; }

    void BeginRead();
    void EndRead();
    void BeginWrite() { TryBeginWrite(-1); }
    // Tries for up to timeoutMs (negative: no timeout; 0: once).
    bool TryBeginWrite(int timeoutMs);
    void EndWrite();

    // Held for writing by some thread.
    bool IsWriting() const;

private:
    bool CanRead(int me) const;
    bool CanWrite(int me) const;
    // Waits until ready() holds (under mutex_), then runs take().
    bool WaitAndTake(int timeoutMs, const std::function<bool()>& ready, const std::function<void()>& take,
                     bool forWrite);
    void Released();

    const QString name_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int writer_ = 0;
    int writeDepth_ = 0;
    int waitingWriters_ = 0;
    std::unordered_map<int, int> readers_; // thread id -> read depth
    std::atomic<int> mainThreadWaiting_{0};
};
