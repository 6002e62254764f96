#pragma once
// The single writer of a trend database's day files. AddSample callers
// hand their samples to one queue; the writer thread files each under the
// day its call was made (the local time travels with the sample, so
// waiting never moves it to another day) and appends it to its set's
// stream. Buffers reach the files whenever the queue runs empty.
//
// Filing: a sample that starts more than an hour after the minute of its
// call, in the first hour of a day, belongs to yesterday (the part past
// midnight, if any, goes to today); a sample starting at minute 1439 that
// arrives in minute 0 is yesterday's; everything else is today's.
//
// Lock order: the writer's list lock ("TrendWriter.Lock") before
// "DayLogStream.Lock"; the queue's own mutex is never held while either
// is taken.
#include "foundation/XCriticalSection.h"
#include "monitor/trenddb/DayLogStream.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TQueuedSample {
    QString set;
    qint32 counterId = 0;
    qint32 start = 0;
    qint32 count = 0;
    qint32 value = 0;
    qint64 julianDay = 0; // local date of the call
    qint32 minute = 0;    // local minute of the day of the call
};

class TTrendWriter {
public:
    // The writer takes samples in batches of up to this many, waiting up
    // to a millisecond for a batch to fill unless a reader waits.
    static constexpr size_t BatchSize = 8192;

    explicit TTrendWriter(const QString& baseFolder);
    // Stores what is queued, then ends the thread.
    ~TTrendWriter();
    TTrendWriter(const TTrendWriter&) = delete;
    TTrendWriter& operator=(const TTrendWriter&) = delete;

    void Enqueue(TQueuedSample sample);
    // Returns once every sample queued before the call is in its stream's
    // file (or dropped because the file could not be opened).
    void Drain();

    // The set's stream (names ignoring letter case); null when missing
    // and create is false.
    std::shared_ptr<TDayLogStream> GetStream(const QString& set, bool create);
    QStringList GetSetNames();
    void RemoveSet(const QString& set);
    // Flushes and closes every stream.
    void CloseAll();

    // Where a sample goes: one or two (day, record) pairs.
    struct TPlacement {
        qint64 julianDay;
        TDayRecord record;
    };
    static int Place(const TQueuedSample& sample, TPlacement placements[2]);

private:
    void Run();
    void Store(const std::vector<TQueuedSample>& samples);
    const QByteArray& KeyOf(qint64 julianDay);

    QString baseFolder_;
    TXCriticalSection listLock_{QStringLiteral("TrendWriter.Lock")};
    QMap<QString, std::shared_ptr<TDayLogStream>> streams_; // case-folded set name

    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::condition_variable stored_;
    std::vector<TQueuedSample> queue_;
    std::uint64_t queued_ = 0;
    std::uint64_t done_ = 0;
    int drainWaiters_ = 0;
    bool idle_ = false; // the writer waits for samples
    bool stopping_ = false;

    // Writer thread only. Sets whose records could not be appended since
    // the last flush: a flush of what they had buffered is no success.
    QSet<QString> failedSets_;
    qint64 keyDay_[2] = {-1, -1};
    QByteArray keys_[2];
    std::thread thread_;
};
