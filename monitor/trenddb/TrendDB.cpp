/*
 * Keeps the process's trend databases in a list, one per normalized base path, and reads, archives
 * and deletes the minute values of their sets. AddSample only queues a sample with the writer;
 * value queries drain the writer, take lock_ and lay the records of a day file over the day's
 * archived block. ReadConsolidated answers from kept summaries that carry stamps of those two
 * sources, and makes stale ones again. ArchiveSet copies finished day files into the set's archive
 * and removes them after the archive is committed. Where both are held, archiveLock_ is taken
 * before lock_.
 */
#include "monitor/trenddb/TrendDB.h"

#include "monitor/trenddb/TrendRecordingStatus.h"

#include "counters/CounterPath.h"
#include "foundation/Exception.h"
#include "foundation/MessageLog.h"
#include "monitor/trenddb/ArchiveFile.h"
#include "monitor/trenddb/TrendTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

const QString LogSource = QStringLiteral("Trend DataBase");
const QString ArchiveName = QStringLiteral("trends.arc");
const QString DayFileSuffix = QStringLiteral(".trd");

// Reads the clock at each call. ReadDays and ReadConsolidated take it once per query, so a query
// that runs over midnight keeps one idea of today.
QByteArray TodayKey() { return DayKey(TrendNow().date()); }

// What identifies a file's state: its inode, size and change times; empty
// when it does not exist.
quint64 Mix(quint64 hash, quint64 value)
{
    // FNV-1a over the value's bytes.
    for (int b = 0; b < 8; ++b) {
        // Takes the low byte first by shifting, so the result does not depend on the machine's
        // byte order.
        hash ^= (value >> (8 * b)) & 0xFF;
        // The product wraps modulo 2^64, which is defined for unsigned values and is what FNV-1a
        // expects.
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The stamp of an archived block: its checksum and length; 0 for no block.
quint64 BlockStamp(const TDayData* block)
{
    if (!block)
        return 0;
    const quint32 sum = block->Checksum();
    // The checksum fills the upper 32 bits and the length the lower 31. Bit 31 is always set, so a
    // block never gets the stamp 0 that stands for no block: checksum 0 with 100 bytes gives
    // 0x80000064.
    return (quint64(sum) << 32) | (quint64(block->data.size()) & 0x7FFFFFFF) | 0x80000000ULL;
}

// The stamp of a day file read for a counter id: its state and the id; 0
// when there is none.
quint64 DayFileStamp(const QString& path, qint32 id)
{
    const QByteArray stamp = trendfiles::FileStamp(path);
    if (stamp.isEmpty())
        return 0;
    // The id goes into the hash first, so a summary made while the counter had another id does not
    // pass as current for the same file.
    quint64 hash = Mix(14695981039346656037ULL, quint64(qint64(id)));
    // The stamp is read as an array of qint64. The loop goes up to index 6, so a stamp that is not
    // empty must hold at least 56 bytes.
    const qint64* fields = reinterpret_cast<const qint64*>(stamp.constData());
    for (size_t f = 2; f < 7; ++f)
        hash = Mix(hash, quint64(fields[f]));
    // The lowest bit is forced on, so an existing file never yields 0, the value for no file.
    return hash | 1;
}

// The map holds one spelling per case-folded name; its values are sorted again here because the
// caller is promised the order of a case-insensitive comparison.
QStringList SortedIgnoringCase(const QMap<QString, QString>& byFoldedName)
{
    QStringList names = byFoldedName.values();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return names;
}

} // namespace

IRemoteTrendDB::~IRemoteTrendDB() = default;

// setFolders_ keeps the address of stamps_, so set folders and archives are stamped through the
// same object and one Refresh() before a query covers both.
TTrendDB::TTrendDB(const QString& baseFolder)
    : baseFolder_(baseFolder), index_(baseFolder), setFolders_(TrendsFolder(), &stamps_),
      writer_(std::make_unique<TTrendWriter>(baseFolder))
{
}

// The writer goes first, while the index and the other members still exist.
TTrendDB::~TTrendDB() { writer_.reset(); }

// Public calls that take a set name run this before the name reaches a folder lookup. It throws,
// so a bad name ends the call with nothing read or changed.
void TTrendDB::CheckSetName(const QString& set)
{
    if (!IsPlainSetName(set))
        throw Exception(QStringLiteral("Invalid trend set name"));
}

// Asks the disk at each call and never creates the folder; an empty result means the set has none
// yet. ReadDays and ReadConsolidated use the kept listing in setFolders_ instead.
QString TTrendDB::SetFolder(const QString& set) const
{
    const QString found = trendfiles::FindEntry(TrendsFolder(), set, true);
    return found.isEmpty() ? QString() : TrendsFolder() + QLatin1Char('/') + found;
}

// Looks in the memory map under a shared lock, so samples of known counters do not block each
// other. On a miss the index is asked with no lock held; two threads may both miss and store the
// id one after the other. If GetId throws, nothing is remembered and the next sample tries again.
qint32 TTrendDB::CounterId(const QString& counter)
{
    {
        std::shared_lock guard(knownIdsLock_);
        const auto found = knownIds_.constFind(counter);
        if (found != knownIds_.constEnd())
            return found.value();
    }
    const qint32 id = index_.GetId(counter, true);
    std::unique_lock guard(knownIdsLock_);
    knownIds_.insert(counter, id);
    return id;
}

// Runs on the caller's thread and leaves the file work to the writer. A bad set name throws, but a
// failure to get an id is reported to the trend status and the sample is dropped, so the caller
// sees no exception.
void TTrendDB::AddSample(const QString& set, const QString& counter, qint32 start, qint32 count, qint32 value)
{
    CheckSetName(set);
    TQueuedSample sample;
    try {
        sample.counterId = CounterId(counter);
    } catch (const std::exception& e) {
        // Without an id in counters.idx the sample could never be read back.
        trendstatus::ReportFailure(set, ExceptionMessage(e));
        return;
    }
    // The day and minute are taken before queueing, so time spent in the queue does not move a
    // sample to another day.
    const TTrendMinute now = TrendLocalMinute();
    sample.set = set;
    sample.start = start;
    sample.count = count;
    sample.value = value;
    sample.julianDay = now.julianDay;
    sample.minute = now.minute;
    writer_->Enqueue(std::move(sample));
}

// Fills values with the 1440 minutes of one day: first the archived block, then the day file's
// records over it. Minutes that neither covers keep NoTrendValue, as does the whole day when the
// set has no folder. Errors pass to the caller, possibly with values partly filled.
void TTrendDB::ReadDay(const QString& set, const QString& counter, const QByteArray& dayKey, qint32* values)
{
    CheckSetName(set);
    std::fill_n(values, MinutesPerDay, NoTrendValue);
    // Samples queued before this call must be with the day stream before it is read, or the newest
    // minutes would be missing.
    writer_->Drain();
    TXLocker hold(lock_);
    const QString folder = SetFolder(set);
    if (folder.isEmpty())
        return;
    const qint32 id = index_.GetId(counter, false);
    std::shared_ptr<TDayLogStream> stream = writer_->GetStream(set, false);
    TDayLogStream reader(baseFolder_, set);
    // The writer's own stream is used when there is one, because its buffer may hold records the
    // file lacks. Otherwise a stream of this call reads the file.
    TDayLogStream& days = stream ? *stream : reader;
    const bool hasFile = !days.ExistingDayFile(dayKey).isEmpty();
    // Today is never in the archive, as ArchiveDay refuses it, so the archive is not opened for
    // it.
    const bool today = dayKey == TodayKey();
    if (!today) {
        // An archived day; a day file of the same day holds records that
        // came after it was archived.
        stamps_.Refresh();
        ReadArchive(folder, counter).ReadDay(counter, dayKey, values);
    }
    // An unknown counter has no positive id and so no records in a day file. Its archived values,
    // found by name, are still returned.
    if (hasFile && id > 0)
        days.ApplyCounterRecords(dayKey, id, values);
}

// Reads day by day through ReadDay, for databases without a faster way. values must hold
// MinutesPerDay entries per key; day d starts at d * 1440, so the third day starts at 2880.
std::vector<bool> ITrendDB::ReadDays(const QString& set, const QString& counter,
                                     const std::vector<QByteArray>& dayKeys, qint32* values)
{
    std::vector<bool> read(dayKeys.size(), false);
    for (size_t d = 0; d < dayKeys.size(); ++d) {
        qint32* day = values + d * MinutesPerDay;
        try {
            ReadDay(set, counter, dayKeys[d], day);
            read[d] = true;
        } catch (...) {
            // ReadDay may have filled part of the day before it threw. The day is blanked, so an
            // entry marked false holds no values.
            std::fill_n(day, MinutesPerDay, NoTrendValue);
        }
    }
    return read;
}

std::vector<bool> TTrendDB::ReadDays(const QString& set, const QString& counter,
                                     const std::vector<QByteArray>& dayKeys, qint32* values)
{
    // One lock, one look at the set folder and one archive opening for all
    // the days: a month of ReadDay calls spends most of its time finding
    // files and reading the archive's directory again.
    CheckSetName(set);
    std::vector<bool> read(dayKeys.size(), false);
    std::fill_n(values, dayKeys.size() * MinutesPerDay, NoTrendValue);
    writer_->Drain();
    TXLocker hold(lock_);
    std::shared_ptr<TDayLogStream> stream = writer_->GetStream(set, false);
    const QByteArray today = TodayKey();
    // Records still buffered count in today's file's stamp; the changes
    // made so far, these included, are taken in before the first stamp.
    if (stream && std::find(dayKeys.begin(), dayKeys.end(), today) != dayKeys.end())
        stream->FlushBuffer();
    stamps_.Refresh();
    const TSetFolderIndex::Listing& listing = setFolders_.Find(set);
    const QString folder = listing.folder;
    if (folder.isEmpty()) {
        // A set without a folder has no values, which counts as read and not as a failure.
        std::fill(read.begin(), read.end(), true);
        return read;
    }
    const qint32 id = index_.GetId(counter, false);
    TDayLogStream reader(baseFolder_, set);
    TDayLogStream& days = stream ? *stream : reader;
    TArchiveFile* archive = nullptr;
    // Once the archive fails to open, the remaining past days are skipped without another try and
    // stay false and blank. Today needs no archive and is still read.
    bool archiveFailed = false;
    for (size_t d = 0; d < dayKeys.size(); ++d) {
        const QByteArray& dayKey = dayKeys[d];
        qint32* day = values + d * MinutesPerDay;
        try {
            if (dayKey != today) {
                if (archiveFailed)
                    continue;
                if (!archive) {
                    try {
                        archive = &ReadArchive(folder, counter);
                    } catch (...) {
                        archiveFailed = true;
                        continue;
                    }
                }
                archive->ReadDay(counter, dayKey, day);
            }
            const auto file = listing.dayFiles.constFind(dayKey);
            if (id > 0 && file != listing.dayFiles.constEnd()) {
                // Today's minutes go through todayMinutes_, which calls the function back when it
                // has to read the records. Other days are applied straight over what the archive
                // gave.
                if (dayKey == today) {
                    todayMinutes_.Read(folder + QLatin1Char('/') + file.value(), id, day, [&](qint32* minutes) {
                        days.ApplyCounterRecords(dayKey, id, minutes);
                    });
                } else {
                    days.ApplyCounterRecords(dayKey, id, day);
                }
            }
            read[d] = true;
        } catch (...) {
            std::fill_n(day, MinutesPerDay, NoTrendValue);
        }
    }
    return read;
}

// Keeps one archive reader open, for the last path and counter asked, and opens another when
// either of them or the file's stamp differs. The caller holds lock_ and has refreshed stamps_, or
// a changed archive could pass as unchanged. The reference is good until the next call here or to
// CloseReadArchive.
TArchiveFile& TTrendDB::ReadArchive(const QString& folder, const QString& counter)
{
    const QString path = folder + QLatin1Char('/') + ArchiveName;
    // The stamp is taken before the archive is opened, so a change during the opening shows as a
    // different stamp next time.
    const QByteArray stamp = stamps_.Stamp(path, trendfiles::FileStamp);
    TReadArchive& open = readArchive_;
    if (!open.file || open.path != path || open.counter != counter || open.stamp != stamp) {
        // The old reader is dropped first. If the new one throws, readArchive_ stays empty and the
        // next call opens again.
        CloseReadArchive();
        open.file = std::make_unique<TArchiveFile>(path, true, counter);
        open.path = path;
        open.counter = counter;
        open.stamp = stamp;
    }
    return *open.file;
}

void TTrendDB::CloseReadArchive() { readArchive_ = {}; }

// Answers null for each day, which tells the caller to read that day's minutes instead.
TConsolidatedDays ITrendDB::ReadConsolidated(const QString&, const QString&, const std::vector<QByteArray>& dayKeys)
{
    return {nullptr, nullptr, std::vector<const TConsolidatedDay*>(dayKeys.size(), nullptr)};
}

namespace {
// What a day without an archived block or a day file consolidates to.
const TConsolidatedDay* DayWithoutValues(bool percent)
{
    // Both summaries are made once and live until the program ends, so answers can point at them
    // without owning them.
    static const auto made = [](bool percentRule) {
        const std::vector<qint32> none(MinutesPerDay, NoTrendValue);
        return TConsolidatedDay::FromMinutes(none.data(), percentRule);
    };
    static const TConsolidatedDay plain = made(false), percentDay = made(true);
    return percent ? &percentDay : &plain;
}
} // namespace

// Works in two passes. The first compares each day's stamps with a snapshot of the kept summaries
// and, if all match, returns pointers into it. The first stale day ends that pass; the second
// makes stale days again from the minutes, writes the file and then collects the pointers.
// answer.held and answer.today own what the pointers refer to, so the answer must outlive their
// use. A null day is one the caller reads by minutes.
TConsolidatedDays TTrendDB::ReadConsolidated(const QString& set, const QString& counter,
                                             const std::vector<QByteArray>& dayKeys)
{
    CheckSetName(set);
    TConsolidatedDays answer{nullptr, nullptr, std::vector<const TConsolidatedDay*>(dayKeys.size(), nullptr)};
    writer_->Drain();
    TXLocker hold(lock_);
    std::shared_ptr<TDayLogStream> stream = writer_->GetStream(set, false);
    // Records still buffered count in a day file's stamp; the changes made
    // so far, these included, are taken in before the first stamp.
    if (stream)
        stream->FlushBuffer();
    stamps_.Refresh();
    const TSetFolderIndex::Listing& listing = setFolders_.Find(set);
    // Copied, because the listing is only good until the next Find.
    const QString folder = listing.folder;
    if (folder.isEmpty())
        return answer;
    const QByteArray today = TodayKey();
    const qint32 id = index_.GetId(counter, false);
    const QHash<QByteArray, QString>& dayFiles = listing.dayFiles;
    const QString path = TConsolidatedFile::PathOf(folder, counter);
    const bool percent = IsPercentCounter(counter);
    // What a day's consolidated values must have been made from. A day
    // whose sources cannot be read is left empty: the minutes road reads
    // it, or finds it unreadable, itself.
    struct TSources {
        const TDayData* block = nullptr;
        QString dayFile; // empty when there is none or the counter has no id
        // Kept apart from an empty dayFile: a file can exist while the counter has no id. Such a
        // day is still kept, with a day file stamp of 0.
        bool noFile = true;
        quint64 archiveStamp = 0, dayFileStamp = 0;
    };
    // Gathers a past day's sources without reading its minutes. It may throw on an unreadable
    // archive, so both loops call it inside a try.
    const auto sourcesOf = [&](TArchiveFile& archive, const QByteArray& key, TSources& sources) {
        sources.block = archive.FindDay(counter, key);
        const auto file = dayFiles.constFind(key);
        sources.noFile = file == dayFiles.constEnd();
        sources.dayFile = !sources.noFile && id > 0 ? folder + QLatin1Char('/') + file.value() : QString();
        sources.archiveStamp = BlockStamp(sources.block);
        sources.dayFileStamp = sources.dayFile.isEmpty() ? 0 : DayFileStamp(sources.dayFile, id);
    };
    // The day held as made from those sources, or null. The keys mostly
    // come in order: the day after the one found last is tried first.
    using Next = TConsolidatedFile::Days::const_iterator;
    const auto current = [](const TConsolidatedFile::Days& days, Next& next, const QByteArray& key,
                            const TSources& sources) -> const TConsolidatedDay* {
        // With days A, B and C held and asked in order, next already points at each one and no
        // search is needed. If the query starts at B, B is searched for and C is then found
        // through next.
        const Next stored = next != days.end() && next->first == key ? next : days.find(key);
        if (stored == days.end())
            return nullptr;
        next = std::next(stored);
        return stored->second.archiveStamp == sources.archiveStamp && stored->second.dayFileStamp == sources.dayFileStamp
                   ? &stored->second
                   : nullptr;
    };

    // Today's from the minutes of its day file that stay in memory while
    // the file is unchanged, as ReadDays reads them.
    std::optional<TDayLogStream> reader;
    // Today is not kept in the consolidated file; its summary is owned by answer.today.
    const auto todaySummary = [&]() -> const TConsolidatedDay* {
        const auto file = dayFiles.constFind(today);
        if (file == dayFiles.constEnd() || id <= 0)
            return DayWithoutValues(percent);
        if (!stream && !reader)
            reader.emplace(baseFolder_, set);
        TDayLogStream& records = stream ? *stream : *reader;
        answer.today = todayMinutes_.Summary(folder + QLatin1Char('/') + file.value(), id, percent,
                                             [&](qint32* minutes) { records.ApplyCounterRecords(today, id, minutes); });
        return answer.today.get();
    };

    // Mostly every day is held as it is: answered from the days in memory,
    // without a copy.
    std::shared_ptr<const TConsolidatedFile::Days> held = consolidated_.Snapshot(path, counter);
    TArchiveFile& archive = ReadArchive(folder, counter);
    bool stale = false;
    Next next = held->begin();
    for (size_t d = 0; d < dayKeys.size() && !stale; ++d) {
        const QByteArray& key = dayKeys[d];
        // Keys are compared as bytes. A day after today is left null.
        if (key > today)
            continue;
        try {
            if (key == today) {
                answer.days[d] = todaySummary();
                continue;
            }
            TSources sources;
            sourcesOf(archive, key, sources);
            // Neither source exists, so there is no stamp to compare and the shared summary
            // without values is the answer.
            if (!sources.block && sources.noFile)
                answer.days[d] = DayWithoutValues(percent);
            else if (!(answer.days[d] = current(*held, next, key, sources)))
                stale = true;
        } catch (...) {
            // An unreadable day is not stale: making it again would need the same source. It stays
            // null and the other days go on.
            answer.days[d] = nullptr;
        }
    }
    if (!stale) {
        answer.held = std::move(held);
        return answer;
    }

    // Some day changed: the days are made again where stale and written.
    held.reset();
    // These pointers lead into the snapshot just released and must go before anything can use
    // them.
    std::fill(answer.days.begin(), answer.days.end(), nullptr);
    TConsolidatedFile::Days& days = consolidated_.Days(path, counter);
    // Shares ownership of the days, so they outlive a Drop further down.
    held = consolidated_.Held(path);
    if (!held)
        return answer;
    std::vector<qint32> values(MinutesPerDay);
    // Marks the days whose pointers are taken from held at the end, when the map no longer
    // changes. A day that throws is unmarked and stays null.
    std::vector<bool> answered(dayKeys.size(), false);
    bool changed = false;
    next = days.cbegin();
    for (size_t d = 0; d < dayKeys.size(); ++d) {
        const QByteArray& key = dayKeys[d];
        if (key > today)
            continue;
        try {
            if (key == today) {
                answer.days[d] = todaySummary();
                continue;
            }
            TSources sources;
            sourcesOf(archive, key, sources);
            if (!sources.block && sources.noFile) {
                // Nothing holds such a day: it is not kept.
                answer.days[d] = DayWithoutValues(percent);
                continue;
            }
            answered[d] = true;
            if (current(days, next, key, sources))
                continue;
            // Made again from the minutes, as ReadDay reads them.
            std::fill(values.begin(), values.end(), NoTrendValue);
            // Inflate may fail after writing some minutes, so the values are blanked again. The
            // day file's records are still applied to them.
            if (sources.block && !sources.block->Inflate(values.data()))
                std::fill(values.begin(), values.end(), NoTrendValue);
            if (!sources.dayFile.isEmpty()) {
                if (!stream && !reader)
                    reader.emplace(baseFolder_, set);
                (stream ? *stream : *reader).ApplyCounterRecords(key, id, values.data());
            }
            TConsolidatedDay made = TConsolidatedDay::FromMinutes(values.data(), percent);
            // The stamps were taken before the minutes were read. If a source changes in between,
            // the stored stamp is the older one and the next query makes the day again.
            made.archiveStamp = sources.archiveStamp;
            made.dayFileStamp = sources.dayFileStamp;
            days[key] = made;
            changed = true;
        } catch (...) {
            answered[d] = false;
        }
    }
    // Dropping days and writing the file happen only when a day was made again; otherwise the file
    // already matches.
    if (changed) {
        // Days that neither the archive (after a compaction) nor a day file
        // holds any more are not kept.
        for (auto stored = days.begin(); stored != days.end();) {
            // The day file is looked for first, in the listing at hand; the archive is asked only
            // when there is none.
            bool kept = dayFiles.contains(stored->first);
            try {
                kept = kept || archive.FindDay(counter, stored->first);
            } catch (...) {
                kept = true; // unreadable now: kept, its stamp decides later
            }
            stored = kept ? std::next(stored) : days.erase(stored);
        }
        try {
            TConsolidatedFile::Write(path, counter, days);
            consolidated_.Written(path);
        } catch (const std::exception& e) {
            // The file may not hold the new days, so consolidated_ lets go of the path. This
            // answer still has them through held.
            consolidated_.Drop(path);
            LogMessage(tmsWarning, LogSource, ExceptionMessage(e));
        }
    }
    // The days stay in memory as made, whatever became of the file.
    for (size_t d = 0; d < dayKeys.size(); ++d) {
        if (!answered[d])
            continue;
        const auto stored = held->find(dayKeys[d]);
        answer.days[d] = stored == held->end() ? nullptr : &stored->second;
    }
    answer.held = std::move(held);
    return answer;
}

// Collects names from today's records, through their ids, and from the archive. Names that differ
// only in case count as one, and the index's spelling wins over the archive's.
QStringList TTrendDB::GetSetCounters(const QString& set)
{
    CheckSetName(set);
    writer_->Drain();
    TXLocker hold(lock_);
    QMap<QString, QString> names;
    const QString folder = SetFolder(set);
    if (folder.isEmpty())
        return {};
    std::shared_ptr<TDayLogStream> stream = writer_->GetStream(set, false);
    TDayLogStream reader(baseFolder_, set);
    TDayLogStream& days = stream ? *stream : reader;
    QSet<qint32> ids;
    days.ForEachRecord(TodayKey(), [&](const TDayRecord& record) {
        ids.insert(record.counterId);
        return true;
    });
    for (const qint32 id : std::as_const(ids)) {
        // A record of an id the index lacks names nothing.
        if (index_.HasId(id)) {
            const QString name = index_.GetName(id);
            names.insert(name.toCaseFolded(), name);
        }
    }
    TArchiveFile archive(folder + QLatin1Char('/') + ArchiveName, true);
    for (const QString& name : archive.GetCounterNames()) {
        if (!names.contains(name.toCaseFolded()))
            names.insert(name.toCaseFolded(), name);
    }
    return SortedIgnoringCase(names);
}

// Filters the set's counters by the counter part of their path, ignoring case, and returns the
// instance parts in the order of GetSetCounters. Repeated instances are not removed.
QStringList TTrendDB::GetServerCounters(const QString& set, const QString& name)
{
    QStringList result;
    for (const QString& counter : GetSetCounters(set)) {
        const TCounterPathParts parts = SplitCounterPath(counter);
        if (QString::compare(parts.counter, name, Qt::CaseInsensitive) == 0)
            result.append(parts.instance);
    }
    return result;
}

// Checks each set the writer knows or the disk holds: today's records first, the archive only when
// they do not name the counter. An unknown counter ends the search at once.
QStringList TTrendDB::GetCounterSets(const QString& counter)
{
    const qint32 id = index_.GetId(counter, false);
    if (id < 0)
        return {};
    writer_->Drain();
    QStringList candidates = writer_->GetSetNames();
    for (const QString& folder : trendfiles::SubFolders(TrendsFolder())) {
        // The writer's names come first, so a set known to both is returned in the writer's
        // spelling.
        if (!candidates.contains(folder, Qt::CaseInsensitive))
            candidates.append(folder);
    }
    QStringList sets;
    const QByteArray today = TodayKey();
    for (const QString& set : std::as_const(candidates)) {
        if (!IsPlainSetName(set))
            continue;
        // Taken per set and not for the whole search, so other queries can run in between.
        TXLocker hold(lock_);
        const QString folder = SetFolder(set);
        if (folder.isEmpty())
            continue;
        bool found = false;
        std::shared_ptr<TDayLogStream> stream = writer_->GetStream(set, false);
        TDayLogStream reader(baseFolder_, set);
        TDayLogStream& days = stream ? *stream : reader;
        days.ForEachRecord(today, [&](const TDayRecord& record) {
            found = record.counterId == id;
            // Returning false stops the scan at the first record of the counter, which also keeps
            // found from being reset by a later record.
            return !found;
        });
        if (!found)
            found = TArchiveFile(folder + QLatin1Char('/') + ArchiveName, true, counter).HasCounter(counter);
        if (found)
            sets.append(set);
    }
    return sets;
}

QStringList TTrendDB::GetAllCounters()
{
    TXLocker hold(lock_);
    return index_.Names();
}

// Merges one day file into the archive and returns true when each counter in it was stored; only
// then may the file be deleted. One counter's failure is logged and the rest go on. The names met
// are added to names. lock_ is held for this day alone, so queries can run between days.
bool TTrendDB::ArchiveDay(const QString& set, const TArchivedDay& day, TArchiveFile& archive,
                          QSet<QString>& names)
{
    TXLocker hold(lock_);
    if (day.key == TodayKey())
        throw Exception(QStringLiteral("Can't archive current day file"));
    // The records of each counter, counters in the order they first appear.
    std::vector<std::pair<qint32, std::vector<TDayRecord>>> counters;
    // Maps an id to its place in counters; an index stays right when the vector grows. Records of
    // ids 7, 3, 7 give two groups: 7 at place 0 with two records, 3 at place 1 with one.
    QHash<qint32, size_t> positions;
    TDayLogStream::ScanFile(day.path, [&](const TDayRecord& record) {
        auto found = positions.constFind(record.counterId);
        if (found == positions.constEnd()) {
            found = positions.insert(record.counterId, counters.size());
            counters.push_back({record.counterId, {}});
        }
        counters[found.value()].second.push_back(record);
        return true;
    });
    bool everyCounter = true;
    std::vector<qint32> values(MinutesPerDay);
    for (const auto& [id, records] : counters) {
        try {
            const QString name = index_.GetName(id);
            names.insert(name);
            // A day archived before keeps its values where no record
            // covers them (records that came after it was archived).
            archive.ReadDay(name, day.key, values.data());
            for (const TDayRecord& record : records)
                ApplyDayRecord(record, values.data());
            // AddDay stands left of &&, so it still runs after an earlier counter has failed.
            everyCounter = archive.AddDay(name, day.key, values.data()) && everyCounter;
        } catch (const std::exception& e) {
            everyCounter = false;
            LogMessage(tmsWarning, LogSource,
                       QStringLiteral("%1 (set %2, day %3)").arg(ExceptionMessage(e), set, QString::fromLatin1(day.key)));
        }
    }
    return everyCounter;
}

// Removes a day file only if it is still as it was when listed, since records that came later are
// not in the archive.
void TTrendDB::DeleteArchivedDays(const QString& set, const std::vector<TArchivedDay>& days)
{
    TXLocker hold(lock_);
    for (const TArchivedDay& day : days) {
        // The writer may have opened the day again meanwhile (a late
        // sample): then the file stays and goes with a later run.
        std::shared_ptr<TDayLogStream> stream = writer_->GetStream(set, false);
        // Held through the check and the removal, so the writer cannot open the day in between.
        // Declared after stream, it is released before the stream reference goes.
        std::optional<TXLocker> streamHold;
        if (stream)
            streamHold.emplace(stream->Lock());
        if (stream && stream->OpenDay() == day.key)
            continue;
        TTrendFile file;
        // Listed at 4800 bytes and now 4816, a file has gained one 16-byte record and stays for a
        // later run.
        if (!file.Open(day.path, false, false) || file.Size() != day.size)
            continue;
        file.Close();
        QFile::remove(day.path);
    }
}

// archiveLock_ is held throughout, so archiving runs and DeleteSet wait for each other. lock_ is
// taken only for single steps, which lets queries go on meanwhile.
void TTrendDB::ArchiveSet(const QString& set, qint32 keepDays)
{
    CheckSetName(set);
    TXLocker archiving(archiveLock_);
    writer_->Drain();
    {
        TXLocker hold(lock_);
        // The kept reader is closed before the archive is opened for writing below.
        CloseReadArchive();
    }
    const QString folder = SetFolder(set);
    if (folder.isEmpty())
        return;
    const QByteArray today = TodayKey();
    std::shared_ptr<TDayLogStream> stream = writer_->GetStream(set, false);
    const QByteArray openDay = stream ? stream->OpenDay() : QByteArray();
    std::vector<TArchivedDay> days;
    for (const QString& name : trendfiles::FilesEndingIn(folder, DayFileSuffix)) {
        const QByteArray key = name.left(name.size() - DayFileSuffix.size()).toLatin1();
        // The day the writer has open may still grow, even when it is not today, so it waits for a
        // later run.
        if (key == today || key == openDay)
            continue;
        TTrendFile file;
        const QString path = folder + QLatin1Char('/') + name;
        // The size is noted before the file is scanned. Records that arrive during or after the
        // scan make it differ in DeleteArchivedDays.
        if (file.Open(path, false, false))
            days.push_back({key, path, file.Size()});
    }
    // Days go into the archive in ascending key order, whatever order the folder listing has.
    std::sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.key < b.key; });

    TArchiveFile archive(folder + QLatin1Char('/') + ArchiveName, false);
    if (!archive.IsOpen())
        throw Exception(QStringLiteral("Cannot open the trend archive of %1").arg(set));
    std::vector<TArchivedDay> archived;
    QSet<QString> counters;
    for (const TArchivedDay& day : days) {
        if (ArchiveDay(set, day, archive, counters))
            archived.push_back(day);
    }
    // keepDays has an effect only when a compaction is due.
    if (archive.CompactionDue())
        archive.Compact(keepDays);
    else
        archive.Close();
    // Only now, with the archive committed, may the day files go.
    DeleteArchivedDays(set, archived);
    // The archived days' consolidated values, ready for the first query.
    std::vector<QByteArray> keys;
    for (const TArchivedDay& day : days)
        keys.push_back(day.key);
    for (const QString& counter : std::as_const(counters)) {
        try {
            // Called without lock_, which ReadConsolidated takes itself. A failure is only logged:
            // the days are already archived, and a later query can make the summaries.
            ReadConsolidated(set, counter, keys);
        } catch (const std::exception& e) {
            LogMessage(tmsWarning, LogSource, ExceptionMessage(e));
        }
    }
}

// Archives the sets in name order. A set that fails is logged and the next one follows. cancel is
// asked after each set, so the first set is always tried.
void TTrendDB::CompactAll(qint32 keepDays, const CancelTest& cancel)
{
    QStringList sets = trendfiles::SubFolders(TrendsFolder());
    sets.sort(Qt::CaseInsensitive);
    for (const QString& set : std::as_const(sets)) {
        try {
            ArchiveSet(set, keepDays);
        } catch (const std::exception& e) {
            LogMessage(tmsMessage, LogSource, ExceptionMessage(e));
        }
        if (cancel && cancel(*this))
            break;
    }
}

void TTrendDB::ArchiveAllSets(qint32 keepDays) { CompactAll(keepDays, {}); }

// The queue is drained before the day streams are closed, so waiting samples reach their files.
// The index is closed last.
void TTrendDB::Flush()
{
    writer_->Drain();
    writer_->CloseAll();
    {
        TXLocker hold(lock_);
        CloseReadArchive();
    }
    index_.Close();
}

// Counts through a weak pointer, which adds no reference of its own. The open list's reference
// counts too: a database from OpenTrendDB with one holder gives 2.
qint32 TTrendDB::RefCount() const { return qint32(weak_from_this().use_count()); }

// Waits for a running archiving, then has the writer give up the set and closes the kept archive
// reader before the folder is removed. A set without a folder is no error.
void TTrendDB::DeleteSet(const QString& set)
{
    CheckSetName(set);
    TXLocker archiving(archiveLock_);
    writer_->Drain();
    writer_->RemoveSet(set);
    TXLocker hold(lock_);
    CloseReadArchive();
    const QString folder = SetFolder(set);
    // Only a real folder inside "trends": a link there is never followed.
    if (!folder.isEmpty() && !trendfiles::RemoveTree(folder))
        throw Exception(QStringLiteral("Cannot delete the trend set %1").arg(set));
}

namespace {
// Guards openDatabases(); each use of the list holds it. Both are local statics, made at first
// use, so they do not depend on the order in which files are initialised.
std::mutex& openDatabasesLock()
{
    static std::mutex lock;
    return lock;
}
std::vector<TrendDBPtr>& openDatabases()
{
    static std::vector<TrendDBPtr> list;
    return list;
}
} // namespace

// Returns the listed database of the folder or makes one. The lock is held through the making, so
// two callers cannot both create a database for the same path. Failures are logged and give null,
// with nothing added to the list.
TrendDBPtr OpenTrendDB(const QString& baseFolder)
{
    if (baseFolder.isEmpty())
        return nullptr;
    // Brings spellings of a path to one form for the comparison: "/srv/./mon" and "/srv/mon/" both
    // become "/srv/mon/".
    const QString folder = QDir::cleanPath(QDir(baseFolder).absolutePath()) + QLatin1Char('/');
    std::lock_guard guard(openDatabasesLock());
    for (const TrendDBPtr& db : openDatabases()) {
        if (db->GetBasePath() == folder)
            return db;
    }
    try {
        if (!trendfiles::MakeFolders(folder))
            throw Exception(QStringLiteral("Cannot create the trends folder \"%1\"").arg(folder));
        auto db = std::make_shared<TTrendDB>(folder);
        openDatabases().push_back(db);
        return db;
    } catch (const std::exception& e) {
        LogMessage(tmsError, LogSource, ExceptionMessage(e));
        return nullptr;
    }
}

// Only looks and never opens. Canonical paths resolve links, so a folder reached through a link is
// found as well; a folder that does not exist has no canonical path and gives null.
TrendDBPtr FindOpenTrendDB(const QString& baseFolder)
{
    const QString wanted = QFileInfo(baseFolder).canonicalFilePath();
    if (wanted.isEmpty())
        return nullptr;
    std::lock_guard guard(openDatabasesLock());
    for (const TrendDBPtr& db : openDatabases()) {
        if (QFileInfo(db->GetBasePath()).canonicalFilePath() == wanted)
            return db;
    }
    return nullptr;
}

// Takes the caller's reference, leaving db null, and flushes the database when only the list still
// holds it. It stays listed, so the next OpenTrendDB gets the same object. The list's lock is held
// during the flush, so OpenTrendDB cannot hand it out meanwhile.
void ReleaseTrendDB(TrendDBPtr& db)
{
    TrendDBPtr released = std::move(db);
    if (!released)
        return;
    std::lock_guard guard(openDatabasesLock());
    const auto& list = openDatabases();
    const bool listed = std::find(list.begin(), list.end(), released) != list.end();
    // This reference and the list's: nobody else uses it now.
    if (listed && released.use_count() <= 2)
        released->Flush();
}

// Empties the list under the lock but lets the references go after it is released, so the closing
// of a database does not run under the list's lock. A database still held elsewhere lives on until
// that holder lets go.
void CloseAllTrendDBs()
{
    std::vector<TrendDBPtr> list;
    {
        std::lock_guard guard(openDatabasesLock());
        list.swap(openDatabases());
    }
}
