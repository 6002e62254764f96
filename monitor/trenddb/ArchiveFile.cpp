/*
 * Keeps finished days of minute values in one archive file and holds its directory of counters and
 * pages in memory while it is open. Opening reads the header and directory; a page's blocks are
 * read by LoadPage when a look-up, a replacement or a compaction first needs them. Added days go
 * through AddDayData into a page that WritePage places at end_, and changed_ tells Close that
 * Commit must publish them. Until then the header on disk points at the earlier directory. Compact
 * writes the kept days to a second file, swaps it in and leaves this object closed.
 */
#include "monitor/trenddb/ArchiveFile.h"

#include "foundation/Exception.h"
#include "foundation/MessageLog.h"
#include "monitor/trenddb/TrendTime.h"
#include "platform/CodePages.h"
#include "platform/DelphiDateTime.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const QString LogSource = QStringLiteral("Trend DataBase");
const QByteArray Signature = QByteArrayLiteral("TOVIK TRENDS ARCHIVE");

// Reads little-endian fields from a byte range, failing past its end.
class TBoundedReader {
public:
    // The reader holds only a view, so the byte array behind it has to outlive the reader.
    explicit TBoundedReader(QByteArrayView bytes) : bytes_(bytes) {}
    bool Int32(qint32* value)
    {
        if (Left() < 4)
            return false;
        *value = qFromLittleEndian<qint32>(bytes_.data() + at_);
        at_ += 4;
        return true;
    }
    bool Key(QByteArray* key)
    {
        if (Left() < TArchivePage::ShortKeySize)
            return false;
        *key = DecodeShortKey(bytes_.data() + at_);
        at_ += TArchivePage::ShortKeySize;
        return true;
    }
    bool Bytes(qint32 length, QByteArray* bytes)
    {
        // The length comes from the file. A negative one has to be refused here, because
        // QByteArray takes a negative size to mean text that runs up to a zero byte.
        if (length < 0 || Left() < length)
            return false;
        *bytes = QByteArray(bytes_.data() + at_, length);
        at_ += length;
        return true;
    }
    qsizetype Left() const { return bytes_.size() - at_; }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

void AppendInt32(QByteArray& bytes, qint32 value)
{
    char field[4];
    qToLittleEndian<qint32>(value, field);
    bytes.append(field, 4);
}

double NowAsDays() { return platform::toDelphiDateTime(TrendNow()); }

} // namespace

// The counter filter is dropped for a writable archive: Commit writes the directory from
// counters_, so a filtered list would lose the entries of the other counters.
TArchiveFile::TArchiveFile(const QString& fileName, bool readOnly, const QString& onlyCounter)
    : fileName_(fileName), readOnly_(readOnly), onlyCounter_(readOnly ? onlyCounter : QString()), date_(NowAsDays())
{
    Open();
}

TArchiveFile::~TArchiveFile()
{
    // An exception leaving a destructor would end the program, so a failed commit is only logged
    // here. A caller that has to know whether the added days were stored must call Close itself.
    try {
        Close();
    } catch (const std::exception& e) {
        LogMessage(tmsError, LogSource, ExceptionMessage(e));
    }
}

void TArchiveFile::Open()
{
    ClearCounters();
    if (!file_.Open(fileName_, !readOnly_, !readOnly_))
        return;
    qint64 size = file_.Size();
    const QByteArray header = file_.ReadAt(0, HeaderSize);
    // A new file whose first commit never happened (its header is still
    // the hole before the first page) holds nothing yet.
    if (size > 0 && header.count('\0') == header.size()) {
        if (!readOnly_)
            file_.Truncate(0);
        size = 0;
    }
    if (size == 0) {
        // The first page goes right behind the space for the header, at offset 59. The header
        // itself is written by Commit, which is why a file that was never committed starts with
        // zeros.
        end_ = directoryOffset_ = HeaderSize;
        if (!readOnly_)
            changed_ = true; // the first Close writes the header
        return;
    }
    QString problem;
    if (header.size() < HeaderSize || !ReadDirectory(header, &problem)) {
        if (problem.isEmpty())
            problem = QStringLiteral("no header");
        SetAside(problem);
        return;
    }
    // New pages start after the current directory rather than over it, so the state on disk stays
    // readable until the next commit.
    end_ = size;
}

bool TArchiveFile::ReadDirectory(const QByteArray& header, QString* problem)
{
    // The signature is stored with its length in front: byte 0 holds 20 and bytes 1 to 20 hold the
    // text. The fixed fields follow from offset 24.
    if (quint8(header[0]) != Signature.size() || header.mid(1, Signature.size()) != Signature) {
        *problem = QStringLiteral("no archive signature");
        return false;
    }
    const qint64 size = file_.Size();
    const qint32 directoryOffset = qFromLittleEndian<qint32>(header.constData() + 24);
    const quint16 version = qFromLittleEndian<quint16>(header.constData() + 28);
    const qint32 pageSize = qFromLittleEndian<qint32>(header.constData() + 32);
    double date = 0;
    std::memcpy(&date, header.constData() + 36, 8);
    date = qFromLittleEndian(date);
    if (directoryOffset < HeaderSize || directoryOffset > size) {
        *problem = QStringLiteral("directory offset %1 outside the file").arg(directoryOffset);
        return false;
    }
    version_ = version;
    const bool oldForm = version <= OldVersion;
    // A page size outside 4 bytes to 16 MiB falls back to 12000. It only sets the size of a
    // counter's first page, so an odd value does not make the archive unreadable.
    defaultPageSize_ = oldForm ? OldPageSize : (pageSize >= 4 && pageSize <= (1 << 24) ? pageSize : NewPageSize);
    date_ = std::isfinite(date) ? date : 0;
    directoryOffset_ = directoryOffset;

    const QByteArray directory = file_.ReadAt(directoryOffset, size - directoryOffset);
    TBoundedReader reader(directory);
    qint32 counterCount = 0;
    // Each counter takes at least 8 bytes, its name length and its page count, so 80 remaining
    // bytes allow at most 10 counters. This bounds the loop before it starts.
    if (!reader.Int32(&counterCount) || counterCount < 0 || counterCount > reader.Left() / 8) {
        *problem = QStringLiteral("bad counter count");
        return false;
    }
    // An old entry is an offset and two keys, 4 + 18 = 22 bytes; a current one adds room and size,
    // 12 + 18 = 30 bytes.
    const int entrySize = oldForm ? 4 + 2 * TArchivePage::ShortKeySize : 12 + 2 * TArchivePage::ShortKeySize;
    for (qint32 c = 0; c < counterCount; ++c) {
        qint32 nameLength = 0;
        QByteArray name;
        qint32 pageCount = 0;
        if (!reader.Int32(&nameLength) || !reader.Bytes(nameLength, &name) || !reader.Int32(&pageCount) ||
            pageCount < 0 || pageCount > reader.Left() / entrySize) {
            *problem = QStringLiteral("bad entry of counter %1").arg(c);
            return false;
        }
        auto counter = std::make_unique<TCounterPages>();
        counter->name = platform::codepages::fromAnsi(name);
        counter->defaultPageSize = defaultPageSize_;
        // Entries of other counters are still parsed and checked, since the reader has to pass
        // over them to reach the next one. A bad entry of any counter therefore fails the whole
        // directory, even when only one counter is asked for.
        const bool wanted =
            onlyCounter_.isEmpty() || QString::compare(counter->name, onlyCounter_, Qt::CaseInsensitive) == 0;
        for (qint32 p = 0; p < pageCount; ++p) {
            auto page = std::make_unique<TArchivePage>();
            qint32 offset = 0;
            qint32 free = OldPageSize;
            qint32 pageBytes = OldPageSize;
            if (!reader.Int32(&offset) || (!oldForm && (!reader.Int32(&free) || !reader.Int32(&pageBytes))) ||
                !reader.Key(&page->firstKey) || !reader.Key(&page->lastKey)) {
                *problem = QStringLiteral("bad page table of counter %1").arg(c);
                return false;
            }
            // The page's content has to lie in the page area.
            const bool fits = oldForm ? (offset >= HeaderSize && offset + 4 <= directoryOffset)
                                      : (offset >= HeaderSize && pageBytes >= 4 && free >= 0 && free <= pageBytes - 4 &&
                                         qint64(offset) + pageBytes - free <= directoryOffset);
            // For example, a current page at offset 59 with size 12000 and 3000 free holds 9000
            // bytes, so the directory may not start before 9059. An old entry states no room, so
            // only its 4-byte block count can be checked here.
            if (!fits) {
                *problem = QStringLiteral("page %1 of counter %2 outside the page area").arg(p).arg(c);
                return false;
            }
            page->offset = offset;
            page->free = free;
            page->size = pageBytes;
            page->oldForm = oldForm;
            if (wanted)
                counter->pages.push_back(std::move(page));
        }
        if (wanted)
            counters_.push_back(std::move(counter));
    }
    return true;
}

void TArchiveFile::SetAside(const QString& problem)
{
    // ReadDirectory may have stored several counters before it met the bad entry; they are dropped
    // so that the archive is empty as a whole.
    ClearCounters();
    LogMessage(tmsWarning, LogSource,
               QStringLiteral("The trend archive \"%1\" is damaged (%2) and is read as empty").arg(fileName_, problem));
    version_ = CurrentVersion;
    defaultPageSize_ = NewPageSize;
    end_ = directoryOffset_ = HeaderSize;
    if (readOnly_) {
        file_.Close();
        return;
    }
    // Writing keeps the damaged file for inspection and starts a new one;
    // an earlier damaged copy stays too ("<name>.bad", then ".bad-2" ...).
    file_.Close();
    QString aside = fileName_ + QStringLiteral(".bad");
    // QFileInfo::exists follows links and reports false for a link whose target is gone, so the
    // link itself is tested too.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = fileName_ + QStringLiteral(".bad-%1").arg(n);
    // If the rename fails, the file is not opened again: the damaged content stays in place and
    // CheckWritable refuses later additions.
    if (QFile::rename(fileName_, aside)) {
        LogMessage(tmsWarning, LogSource, QStringLiteral("The damaged trend archive is kept as \"%1\"").arg(aside));
        file_.Open(fileName_, true, true);
    }
}

// The floor makes this true from two full days on: 1.9 days gives 1 and is not due, 2.0 gives 2
// and is. The absolute value also catches a date in the future, and ReadDirectory turns a date
// that is not finite into 0, which is due at once.
bool TArchiveFile::CompactionDue() const { return date_ == 0 || std::floor(std::fabs(NowAsDays() - date_)) > 1; }

void TArchiveFile::ClearCounters()
{
    counters_.clear();
    foundCounter_.clear();
    foundDays_.clear();
}

TCounterPages* TArchiveFile::FindCounter(const QString& name) const
{
    for (const auto& counter : counters_) {
        if (QString::compare(counter->name, name, Qt::CaseInsensitive) == 0)
            return counter.get();
    }
    return nullptr;
}

bool TArchiveFile::HasCounter(const QString& counter) const { return FindCounter(counter) != nullptr; }

QStringList TArchiveFile::GetCounterNames() const
{
    QStringList names;
    for (const auto& counter : counters_)
        names.append(counter->name);
    return names;
}

// Reads the page's blocks once and remembers the outcome either way, so a damaged page is logged a
// single time and not read again.
bool TArchiveFile::LoadPage(TArchivePage& page)
{
    if (page.loaded)
        return true;
    if (page.broken)
        return false;
    // A current page is read without its free room, which may be a hole in the file. An old page
    // does not state its room, so the full size is read, cut at the directory for a last page that
    // is shorter than 32000 bytes; Parse then works out the room.
    const qint64 length = page.oldForm ? qMin<qint64>(page.size, directoryOffset_ - page.offset) : page.size - page.free;
    const QByteArray bytes = file_.ReadAt(page.offset, length);
    if (bytes.size() != length || !page.Parse(bytes)) {
        page.broken = true;
        LogMessage(tmsWarning, LogSource,
                   QStringLiteral("A page of the trend archive \"%1\" at %2 is damaged").arg(fileName_).arg(page.offset));
        return false;
    }
    page.oldForm = false;
    page.loaded = true;
    return true;
}

void TArchiveFile::CheckWritable() const
{
    if (readOnly_)
        throw Exception(QStringLiteral("Can't write to archive opened in read-only mode!"));
    if (!file_.IsOpen())
        throw Exception(QStringLiteral("Can't write to closed archive!"));
}

bool TArchiveFile::AddDay(const QString& counter, const QByteArray& dayKey, const qint32* values)
{
    CheckWritable();
    auto block = TDayData::Compress(dayKey, values);
    if (!block)
        return false;
    return AddDayData(counter, std::move(block));
}

void TArchiveFile::WritePage(TArchivePage& page)
{
    // Always a fresh place after everything: the page it replaces and the
    // live directory stay intact until the header commits the new state.
    const QByteArray bytes = page.Serialize();
    // A page keeps its size while the content fits and grows when a replaced day needs more: 12500
    // bytes in a page of 12000 give size 12500 and no room. The place it had before stays as dead
    // space until Compact.
    page.size = qMax<qint32>(page.size, qint32(bytes.size()));
    page.free = page.size - qint32(bytes.size());
    page.offset = end_;
    file_.WriteAt(end_, bytes);
    // The whole size is reserved, not just the bytes written, so the free room lies between this
    // page and whatever follows it.
    end_ += page.size;
    changed_ = true;
}

bool TArchiveFile::AddDayData(const QString& counterName, std::unique_ptr<TDayData> block)
{
    CheckWritable();
    const QByteArray key = block->key;
    TCounterPages* counter = FindCounter(counterName);
    if (!counter) {
        counters_.push_back(std::make_unique<TCounterPages>());
        counter = counters_.back().get();
        counter->name = counterName;
        counter->defaultPageSize = defaultPageSize_;
    }
    // A day the counter holds already is replaced where it is.
    for (auto& page : counter->pages) {
        if (!page->Holds(key) || !LoadPage(*page))
            continue;
        if (TDayData* stored = page->Find(key)) {
            stored->data = std::move(block->data);
            // The kept checksum belongs to the old data and would be returned for the new data if
            // it stayed.
            stored->checksum.reset();
            WritePage(*page);
            return true;
        }
    }
    // Only the last page accepts new days. A missing day after its first key still passes: with
    // days 5 and 9 in the page, day 7 is taken and day 4 raises.
    if (!counter->pages.empty() && key <= counter->pages.back()->firstKey)
        throw Exception(QStringLiteral("Can't add data for day ") + QString::fromLatin1(key));

    if (!counter->pages.empty()) {
        TArchivePage& last = *counter->pages.back();
        if (LoadPage(last) && last.free >= block->FileSize()) {
            // A day that fills a gap leaves lastKey alone, as lowering it would hide later days
            // from Holds. Blocks may thus be out of day order within a page; Find scans them all
            // and Compact sorts them.
            if (last.lastKey.isEmpty() || key > last.lastKey)
                last.lastKey = key;
            last.blocks.push_back(std::move(block));
            WritePage(last);
            return true;
        }
    }
    auto page = std::make_unique<TArchivePage>();
    const qint32 blockSize = block->FileSize();
    // The estimate is raised when a single block would not fit with the 4-byte block count. With
    // an estimate of 12000, a block of 900 data bytes takes 913, which leaves 12000 - 4 - 913 =
    // 11083 free for later days.
    page->size = qMax(counter->EstimatePageSize(), blockSize + 4);
    page->firstKey = page->lastKey = key;
    page->loaded = true;
    page->blocks.push_back(std::move(block));
    WritePage(*page);
    counter->pages.push_back(std::move(page));
    return true;
}

// The block returned belongs to its page, so the pointer is valid only until the archive is closed
// or compacted. On a writable archive, replacing that day changes the data behind it.
const TDayData* TArchiveFile::FindDay(const QString& counterName, const QByteArray& dayKey)
{
    // A read-only archive never changes while open, and a page that failed
    // to load stays failed: what a look-up found holds for the next one.
    if (readOnly_) {
        if (foundCounter_ != counterName) {
            foundCounter_ = counterName;
            foundDays_.clear();
        }
        // A stored null is an answer as well: it spares a repeated search for a day that is not
        // there.
        const auto found = foundDays_.constFind(dayKey);
        if (found != foundDays_.constEnd())
            return found.value();
    }
    const TDayData* block = nullptr;
    if (const TCounterPages* counter = IsOpen() ? FindCounter(counterName) : nullptr) {
        for (const auto& page : counter->pages) {
            if (!page->Holds(dayKey) || !LoadPage(*page))
                continue;
            if ((block = page->Find(dayKey)))
                break;
        }
    }
    if (readOnly_)
        foundDays_.insert(dayKey, block);
    return block;
}

bool TArchiveFile::ReadDay(const QString& counterName, const QByteArray& dayKey, qint32* values)
{
    // The markers are set first so that each early return below leaves a full day without values.
    std::fill_n(values, MinutesPerDay, NoTrendValue);
    const TCounterPages* counter = IsOpen() ? FindCounter(counterName) : nullptr;
    if (!counter)
        return false;
    for (const auto& page : counter->pages) {
        if (!page->Holds(dayKey) || !LoadPage(*page))
            continue;
        if (const TDayData* block = page->Find(dayKey)) {
            if (block->Inflate(values))
                return true;
            std::fill_n(values, MinutesPerDay, NoTrendValue);
            LogMessage(tmsWarning, LogSource,
                       QStringLiteral("The day %1 of \"%2\" in the trend archive \"%3\" is damaged")
                           .arg(QString::fromLatin1(dayKey), counterName, fileName_));
            return false;
        }
    }
    return false;
}

// Writes the entries in the current form for every page, so size and free must be final: Commit
// sets them for old pages before it calls this.
QByteArray TArchiveFile::DirectoryBytes() const
{
    QByteArray bytes;
    AppendInt32(bytes, qint32(counters_.size()));
    for (const auto& counter : counters_) {
        const QByteArray name = platform::codepages::toAnsi(counter->name);
        AppendInt32(bytes, qint32(name.size()));
        bytes.append(name);
        AppendInt32(bytes, qint32(counter->pages.size()));
        for (const auto& page : counter->pages) {
            AppendInt32(bytes, qint32(page->offset));
            AppendInt32(bytes, page->free);
            AppendInt32(bytes, page->size);
            bytes.append(EncodeShortKey(page->firstKey));
            bytes.append(EncodeShortKey(page->lastKey));
        }
    }
    return bytes;
}

QByteArray TArchiveFile::HeaderBytes(qint64 directoryOffset) const
{
    // Bytes that no field covers stay zero, among them 21 to 23 and 44 to 58. The offsets have to
    // match those read in ReadDirectory.
    QByteArray header(HeaderSize, '\0');
    header[0] = char(Signature.size());
    std::copy(Signature.begin(), Signature.end(), header.begin() + 1);
    qToLittleEndian<qint32>(qint32(directoryOffset), header.data() + 24);
    qToLittleEndian<quint16>(CurrentVersion, header.data() + 28);
    qToLittleEndian<qint32>(defaultPageSize_, header.data() + 32);
    const double date = qToLittleEndian(date_);
    std::memcpy(header.data() + 36, &date, 8);
    return header;
}

void TArchiveFile::Commit()
{
    // Old-form pages that were never loaded get their real room first:
    // the current directory form states it.
    for (const auto& counter : counters_) {
        for (const auto& page : counter->pages) {
            if (page->oldForm && LoadPage(*page))
                page->free = page->size - page->ContentSize();
            else if (page->oldForm)
                page->free = page->size - 4; // unreadable: keep it, empty
        }
    }
    const QByteArray directory = DirectoryBytes();
    const qint64 offset = end_;
    file_.WriteAt(offset, directory);
    // ReadDirectory takes everything from the directory offset to the end of the file, so bytes
    // left beyond the new directory are cut off.
    file_.Truncate(offset + directory.size());
    // Pages and directory must be on disk before the header names them. Otherwise a crash could
    // leave a header that points at a directory which was not written.
    file_.Sync();
    file_.WriteAt(0, HeaderBytes(offset));
    file_.Sync();
    directoryOffset_ = offset;
    end_ = offset + directory.size();
    version_ = CurrentVersion;
    changed_ = false;
}

void TArchiveFile::Close()
{
    const bool commit = !readOnly_ && file_.IsOpen() && changed_;
    try {
        if (commit)
            Commit();
    } catch (...) {
        // After a failed commit the additions are dropped and the file is closed before the
        // exception goes on, so the destructor does not try the commit again.
        ClearCounters();
        file_.Close();
        throw;
    }
    ClearCounters();
    file_.Close();
}

void TArchiveFile::Compact(int keepDays)
{
    CheckWritable();
    // Pending days are committed first, because a failure further down closes the file without a
    // commit and would lose them.
    if (changed_)
        Commit();
    const QDateTime now = TrendNow();
    // The cutoff day itself is dropped: keepDays of 30 keeps today and the 29 dates before it.
    const QByteArray cutoff = keepDays < 1 ? QByteArray() : DayKey(now.date().addDays(-keepDays));
    // The new file lies in the archive's own folder, so "trends.arc" gives "trends.tmp" beside it,
    // because a rename cannot move a file to another file system.
    const QString tempName = QFileInfo(fileName_).path() + QLatin1Char('/') +
                             QFileInfo(fileName_).completeBaseName() + QStringLiteral(".tmp");
    QFile::remove(tempName);

    TTrendFile out;
    if (!out.Open(tempName, true, true))
        throw Exception(QStringLiteral("Cannot create \"%1\"").arg(tempName));
    std::vector<std::unique_ptr<TCounterPages>> compacted;
    qint64 position = HeaderSize;
    try {
        for (const auto& counter : counters_) {
            std::vector<std::unique_ptr<TDayData>> days;
            for (const auto& page : counter->pages) {
                if (page->lastKey <= cutoff || !LoadPage(*page))
                    continue;
                for (auto& block : page->blocks) {
                    if (block->key <= cutoff)
                        continue;
                    // When pages overlap and hold the same day twice, the block met first wins,
                    // the one FindDay would also reach first.
                    const bool taken = std::any_of(days.begin(), days.end(),
                                                   [&](const auto& day) { return day->key == block->key; });
                    if (!taken)
                        days.push_back(std::move(block));
                }
                // Blocks that were kept have been moved out and left null pointers behind, so the
                // page must not count as loaded any more.
                page->blocks.clear();
                page->loaded = false;
            }
            if (days.empty())
                continue;
            std::stable_sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a->key < b->key; });
            auto target = std::make_unique<TCounterPages>();
            target->name = counter->name;
            target->defaultPageSize = NewPageSize;
            // Days are cut into runs of 14, so 30 days give pages of 14, 14 and 2. Only the page
            // of 2 can get extra room, and only if its last day is at most 5 days old.
            for (size_t first = 0; first < days.size(); first += MaxBlocksPerPage) {
                auto page = std::make_unique<TArchivePage>();
                const size_t last = qMin(days.size(), first + MaxBlocksPerPage);
                for (size_t n = first; n < last; ++n)
                    page->blocks.push_back(std::move(days[n]));
                page->loaded = true;
                page->firstKey = page->blocks.front()->key;
                page->lastKey = page->blocks.back()->key;
                const qint32 content = page->ContentSize();
                page->size = content;
                // A counter's young, short last page keeps room for the
                // days to come (its first page never does).
                const bool lastPage = last == days.size();
                const qint64 age = DayKeyDate(page->lastKey).daysTo(now.date());
                if (lastPage && first > 0 && page->blocks.size() < 5 && age <= 5)
                    page->size = qMax(content, target->EstimatePageSize());
                page->free = page->size - content;
                page->offset = position;
                out.WriteAt(position, page->Serialize());
                position += page->size;
                target->pages.push_back(std::move(page));
            }
            // The blocks are released only now because EstimatePageSize averages those of the
            // earlier pages; without them it would work from its fallback figure.
            for (auto& page : target->pages) {
                page->blocks.clear();
                page->loaded = false;
            }
            compacted.push_back(std::move(target));
        }
        // DirectoryBytes and HeaderBytes read the members, so the counters, date and page size of
        // the new file have to be in place before the two calls.
        counters_ = std::move(compacted);
        date_ = platform::toDelphiDateTime(now);
        // The new file is of the current form, whatever form it came from.
        version_ = CurrentVersion;
        defaultPageSize_ = NewPageSize;
        const QByteArray directory = DirectoryBytes();
        out.WriteAt(position, directory);
        // One sync after the header is enough here, unlike in Commit: the new file does not count
        // as the archive until the rename.
        out.WriteAt(0, HeaderBytes(position));
        out.Sync();
        out.Close();
    } catch (...) {
        out.Close();
        QFile::remove(tempName);
        // The blocks have partly moved into the new pages, so the object cannot go on with its
        // counters. The archive on disk is unchanged and can be opened again.
        ClearCounters();
        file_.Close();
        throw;
    }
    ClearCounters();
    file_.Close();
    const QByteArray from = QFile::encodeName(tempName);
    const QByteArray to = QFile::encodeName(fileName_);
    if (std::rename(from.constData(), to.constData()) != 0) {
        QFile::remove(tempName);
        throw Exception(QStringLiteral("Cannot replace the trend archive \"%1\"").arg(fileName_));
    }
    trendfiles::SyncFolder(QFileInfo(fileName_).path());
}
