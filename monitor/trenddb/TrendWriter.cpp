/*
 * Carries samples from many calling threads to the day streams of their sets through one
 * background thread. Enqueue appends to a vector, Run swaps the whole vector out, Store splits it
 * into runs of equal set and day, and the streams are flushed when nothing more waits. The
 * counters queued_ and done_ grow over the writer's whole life, and Drain waits by comparing them.
 * Errors in the writer thread are logged or reported per set, so that one bad set does not end the
 * thread.
 */
#include "monitor/trenddb/TrendWriter.h"

#include "foundation/Exception.h"
#include "foundation/MessageLog.h"
#include "monitor/trenddb/TrendRecordingStatus.h"
#include "monitor/trenddb/TrendTime.h"

#include <QHash>

#include <chrono>

TTrendWriter::TTrendWriter(const QString& baseFolder) : baseFolder_(baseFolder)
{
    // Started in the body, when all the members that Run uses have been initialised.
    thread_ = std::thread([this] { Run(); });
}

TTrendWriter::~TTrendWriter()
{
    {
        std::lock_guard guard(queueLock_);
        stopping_ = true;
    }
    queueChanged_.notify_all();
    // Joined before the streams are closed: afterwards no Store can run and open a stream again.
    thread_.join();
    try {
        CloseAll();
    } catch (const std::exception& e) {
        LogMessage(tmsError, QStringLiteral("Trend DataBase"), ExceptionMessage(e));
    }
}

void TTrendWriter::Enqueue(TQueuedSample sample)
{
    bool wake = false;
    {
        std::lock_guard guard(queueLock_);
        queue_.push_back(std::move(sample));
        // Run sets idle_ during both of its waits: size 1 ends the first, a full batch the second.
        // A busy writer needs no signal, since it looks at the queue before it waits.
        ++queued_;
        // Wake the writer for the first sample and for a full batch only.
        wake = idle_ && (queue_.size() == 1 || queue_.size() == BatchSize);
    }
    if (wake)
        queueChanged_.notify_one();
}

void TTrendWriter::Drain()
{
    std::unique_lock guard(queueLock_);
    // Fixed at the call, so samples queued later do not prolong the wait. With 500 queued and 420
    // done it returns once done_ reaches 500, whatever has been added since.
    const std::uint64_t target = queued_;
    if (done_ >= target)
        return;
    // Makes the writer cut short its pause for a fuller batch.
    ++drainWaiters_;
    queueChanged_.notify_one();
    stored_.wait(guard, [&] { return done_ >= target; });
    --drainWaiters_;
}

void TTrendWriter::Run()
{
    std::vector<TQueuedSample> batch;
    for (;;) {
        {
            std::unique_lock guard(queueLock_);
            idle_ = true;
            queueChanged_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
            // A moment for more to come, so that the writer does not wake
            // for every sample.
            const auto enough = [&] { return stopping_ || drainWaiters_ > 0 || queue_.size() >= BatchSize; };
            if (!enough())
                queueChanged_.wait_for(guard, std::chrono::milliseconds(1), enough);
            idle_ = false;
            // Stopping alone is not enough to leave: what is still queued is stored first, in
            // further rounds if need be.
            if (queue_.empty() && stopping_)
                return;
            // batch is empty here but keeps its capacity, so the two vectors trade buffers and the
            // lock is held just for the swap.
            batch.swap(queue_);
        }
        try {
            // An exception that left the thread function would end the program.
            Store(batch);
        } catch (const std::exception& e) {
            LogMessage(tmsError, QStringLiteral("Trend DataBase"), ExceptionMessage(e));
        }
        bool idle = false;
        {
            std::lock_guard guard(queueLock_);
            idle = queue_.empty();
        }
        // Nothing more waiting: the buffers go to the files, so a crash
        // loses at most what arrived since.
        if (idle) {
            TXLocker hold(listLock_);
            for (const auto& stream : streams_) {
                try {
                    stream->FlushBuffer();
                    // An earlier failed append must stay visible, although flushing the rest of
                    // the stream worked.
                    if (!failedSets_.contains(stream->GetSetName().toCaseFolded()))
                        trendstatus::ReportSuccess(stream->GetSetName());
                } catch (const std::exception& e) {
                    trendstatus::ReportFailure(stream->GetSetName(), ExceptionMessage(e));
                }
            }
            failedSets_.clear();
        }
        {
            std::lock_guard guard(queueLock_);
            // Counted even if storing failed, or Drain would wait for ever.
            done_ += batch.size();
        }
        stored_.notify_all();
        batch.clear();
    }
}

// The reference points into a slot, and the next day that is in neither slot overwrites it, so use
// it at once.
const QByteArray& TTrendWriter::KeyOf(qint64 julianDay)
{
    for (int n = 0; n < 2; ++n) {
        if (keyDay_[n] == julianDay)
            return keys_[n];
    }
    // Two slots: today and yesterday around midnight.
    keyDay_[1] = keyDay_[0];
    keys_[1] = keys_[0];
    keyDay_[0] = julianDay;
    keys_[0] = DayKey(QDate::fromJulianDay(julianDay));
    return keys_[0];
}

int TTrendWriter::Place(const TQueuedSample& sample, TPlacement placements[2])
{
    const qint32 m = sample.minute;
    const qint64 today = sample.julianDay;
    const TDayRecord record{sample.counterId, sample.start, sample.count, sample.value};
    // The usual case of a sample for the last minute that arrives just after midnight. It is not
    // split, whatever its count.
    if (sample.start == MinutesPerDay - 1 && m == 0) {
        placements[0] = {today - 1, record};
        return 1;
    }
    // Called at minute 5, a start of 1300 is 1295 minutes ahead and so means yesterday, while a
    // start of 65 is exactly 60 ahead and stays today. Starts from 1380 on are left out here.
    if (m < 60 && sample.start - m > 60 && sample.start < 1380) {
        placements[0] = {today - 1, record};
        // Start 1300 with count 200 has 140 minutes up to midnight, so 60 go to today from minute
        // 0. Yesterday's record keeps its count of 200.
        const qint64 rest = qint64(sample.count) - (MinutesPerDay - sample.start);
        if (rest < 1)
            return 1;
        placements[1] = {today, TDayRecord{sample.counterId, 0, qint32(rest), sample.value}};
        return 2;
    }
    placements[0] = {today, record};
    return 1;
}

void TTrendWriter::Store(const std::vector<TQueuedSample>& samples)
{
    // Consecutive samples mostly share their set and day: they go to the
    // stream in runs, one lock each.
    std::vector<TDayRecord> run;
    qint64 runDay = -1;
    std::shared_ptr<TDayLogStream> stream;
    const QString* streamSet = nullptr;
    const auto flushRun = [&] {
        if (run.empty())
            return;
        try {
            stream->AppendRecords(KeyOf(runDay), run.data(), run.size());
        } catch (const std::exception& e) {
            // Logged once per reason; the set shows it until a flush works.
            trendstatus::ReportFailure(stream->GetSetName(), ExceptionMessage(e));
            // Folded as in Run, where the name is looked up before a success is reported. The
            // failed run is dropped below and the other runs go on.
            failedSets_.insert(stream->GetSetName().toCaseFolded());
        }
        run.clear();
    };
    for (const TQueuedSample& sample : samples) {
        if (!streamSet || sample.set != *streamSet) {
            // Must come before the stream changes, because flushRun writes to the current one.
            // Names that differ in letter case also end a run, yet GetStream returns the same
            // stream for them.
            flushRun();
            stream = GetStream(sample.set, true);
            streamSet = &sample.set;
        }
        TPlacement placements[2];
        const int count = Place(sample, placements);
        for (int n = 0; n < count; ++n) {
            if (placements[n].julianDay != runDay) {
                // The same holds for the day: the collected records belong to the old runDay.
                flushRun();
                runDay = placements[n].julianDay;
            }
            run.push_back(placements[n].record);
        }
    }
    flushRun();
}

std::shared_ptr<TDayLogStream> TTrendWriter::GetStream(const QString& set, bool create)
{
    const QString key = set.toCaseFolded();
    // Held from the lookup to the insertion, so two threads cannot create two streams for one set.
    // The first caller's spelling becomes the stream's set name.
    TXLocker hold(listLock_);
    const auto found = streams_.constFind(key);
    if (found != streams_.constEnd())
        return found.value();
    if (!create)
        return nullptr;
    auto stream = std::make_shared<TDayLogStream>(baseFolder_, set);
    streams_.insert(key, stream);
    return stream;
}

QStringList TTrendWriter::GetSetNames()
{
    TXLocker hold(listLock_);
    QStringList names;
    for (const auto& stream : streams_)
        names.append(stream->GetSetName());
    return names;
}

void TTrendWriter::RemoveSet(const QString& set)
{
    std::shared_ptr<TDayLogStream> stream;
    {
        TXLocker hold(listLock_);
        // Taken out under the lock but closed outside it, so a slow close does not hold up the
        // other sets. Shared ownership keeps the stream alive for a thread that still uses it.
        stream = streams_.take(set.toCaseFolded());
    }
    if (stream)
        stream->CloseDay();
}

void TTrendWriter::CloseAll()
{
    QMap<QString, std::shared_ptr<TDayLogStream>> streams;
    {
        TXLocker hold(listLock_);
        // Leaves an empty list behind, and the closing needs no list lock. A sample stored later
        // would open a new stream.
        streams.swap(streams_);
    }
    for (const auto& stream : streams)
        stream->CloseDay();
}
