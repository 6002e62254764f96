#pragma once
// A sparse index of a file's lines, built on a thread of its own: the
// start of every 4096th line. Until it is done the view works by byte
// offsets; afterwards line numbers come from the nearest mark.
#include <QMutex>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class TByteSource;

class TLineIndex {
public:
    static constexpr qint64 Step = 4096;

    // Starts the count over a clone of source.
    explicit TLineIndex(const TByteSource& source);
    ~TLineIndex();
    TLineIndex(const TLineIndex&) = delete;
    TLineIndex& operator=(const TLineIndex&) = delete;

    bool Done() const { return done_; }
    // Waits for the count (tests and the benchmark).
    void Wait();
    // Lines in the file (a last line without '\n' counts; an empty file
    // has none); -1 until done.
    qint64 LineCount() const { return done_ ? lines_ : -1; }
    // 0-based line of the byte at offset, through source; -1 until done.
    qint64 LineOf(TByteSource& source, qint64 offset) const;
    // The start of the 0-based line, through source; -1 until done.
    qint64 StartOfLine(TByteSource& source, qint64 line) const;

private:
    void Run(std::unique_ptr<TByteSource> source);

    mutable QMutex lock_;
    std::vector<qint64> marks_; // start of line k * Step
    qint64 lines_ = 0;
    std::atomic<bool> done_{false};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};
