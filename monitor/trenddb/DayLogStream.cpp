/*
 * Appends runs of minutes to one file per day of a set and reads them back. Appended records
 * gather in buffer_ and reach the file when it fills, on FlushBuffer, on a change of day, on
 * closing, or before the open day is read; end_ marks where the next write goes. Reading looks for
 * the day's file without creating it, while appending creates folder and file if needed. The
 * methods ending in Locked expect lock_ to be held.
 */
#include "monitor/trenddb/DayLogStream.h"

#include "foundation/Exception.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
const QString DayFileSuffix = QStringLiteral(".TRD");

// 16 bytes, little endian: counter id, first minute, number of minutes, value. AppendRecords
// writes the same layout.
TDayRecord DecodeRecord(const char* bytes)
{
    TDayRecord record;
    record.counterId = qFromLittleEndian<qint32>(bytes);
    record.start = qFromLittleEndian<qint32>(bytes + 4);
    record.count = qFromLittleEndian<qint32>(bytes + 8);
    record.value = qFromLittleEndian<qint32>(bytes + 12);
    return record;
}
// Whole records of a day file in file order, read in large pieces and
// scanned in memory, until visit returns false.
template <class Visit>
void ScanWholeRecords(const QString& path, Visit visit)
{
    TTrendFile file;
    if (!file.Open(path, false, false))
        return;
    constexpr qint64 Piece = 1 << 20;
    const qint64 size = file.Size();
    // Leaves out a partial record at the end: of 100 bytes, 96 are read as 6 records.
    const qint64 whole = size - size % TDayLogStream::RecordSize;
    for (qint64 offset = 0; offset < whole; offset += Piece) {
        const qint64 wanted = qMin(Piece, whole - offset);
        const QByteArray data = file.ReadAt(offset, wanted);
        const qint64 records = data.size() / TDayLogStream::RecordSize;
        for (qint64 n = 0; n < records; ++n) {
            if (!visit(DecodeRecord(data.constData() + n * TDayLogStream::RecordSize)))
                return;
        }
        if (data.size() < wanted)
            return;
    }
}
} // namespace

// A run that passes midnight is cut at the day's end: start 1430 with count 30 fills minutes 1430
// to 1439. The sum is taken in 64 bits, since a count near the 32-bit limit would overflow.
void ApplyDayRecord(const TDayRecord& record, qint32* values)
{
    if (record.start < 0 || record.start >= 1440 || record.count < 1)
        return;
    const qint64 end = qMin<qint64>(qint64(record.start) + record.count, 1440);
    std::fill(values + record.start, values + end, record.value);
}

TDayLogStream::TDayLogStream(const QString& baseFolder, const QString& setName)
    : baseFolder_(baseFolder), setName_(setName)
{
}

// CloseDay may raise while flushing, and an exception leaving a destructor would end the program.
TDayLogStream::~TDayLogStream()
{
    try {
        CloseDay();
    } catch (...) {
        // The records are gone with the stream; nothing to report them to.
    }
}

// Only a folder that was found is remembered; while there is none, each call looks again, as it
// may be made later.
QString TDayLogStream::ExistingSetFolder()
{
    if (setFolder_.isEmpty()) {
        const QString trends = baseFolder_ + QStringLiteral("trends");
        const QString found = trendfiles::FindEntry(trends, setName_, true);
        if (!found.isEmpty())
            setFolder_ = trends + QLatin1Char('/') + found;
    }
    return setFolder_;
}

QString TDayLogStream::ExistingDayFile(const QByteArray& dayKey)
{
    const QString folder = ExistingSetFolder();
    if (folder.isEmpty())
        return {};
    const QString found = trendfiles::FindEntry(folder, QString::fromLatin1(dayKey) + DayFileSuffix, false);
    return found.isEmpty() ? QString() : folder + QLatin1Char('/') + found;
}

QByteArray TDayLogStream::OpenDay()
{
    TXLocker hold(lock_);
    return openDay_;
}

void TDayLogStream::OpenDayLocked(const QByteArray& dayKey)
{
    if (dayKey == openDay_ && file_.IsOpen())
        return;
    // The buffer still belongs to the old day, so it is written before that file is closed.
    FlushLocked();
    file_.Close();
    openDay_.clear();
    if (dayKey.isEmpty())
        return;
    QString path = ExistingDayFile(dayKey);
    if (path.isEmpty()) {
        if (ExistingSetFolder().isEmpty()) {
            trendfiles::MakeFolders(baseFolder_ + QStringLiteral("trends/") + setName_);
            setFolder_.clear();
        }
        const QString folder = ExistingSetFolder();
        path = (folder.isEmpty() ? baseFolder_ + QStringLiteral("trends/") + setName_ : folder) + QLatin1Char('/') +
               QString::fromLatin1(dayKey) + DayFileSuffix;
    }
    errno = 0;
    if (!file_.Open(path, true, true)) {
        const int code = errno;
        throw Exception(QStringLiteral("Cannot open day file \"%1\" (%2)")
                            .arg(path, code ? QString::fromLocal8Bit(std::strerror(code)) : QStringLiteral("not a file")));
    }
    // A record cut short by a crash is dropped before anything follows it.
    const qint64 size = file_.Size();
    end_ = size - size % RecordSize;
    if (end_ != size)
        file_.Truncate(end_);
    // Set last: when opening or cutting raises, openDay_ stays empty and the next append opens the
    // day again.
    openDay_ = dayKey;
}

void TDayLogStream::FlushLocked()
{
    if (buffer_.isEmpty() || !file_.IsOpen())
        return;
    // The buffer is emptied before the write, so records whose write raises are not tried again;
    // end_ then stays and the next write starts at the same offset.
    const QByteArray pending = std::exchange(buffer_, QByteArray());
    file_.WriteAt(end_, pending);
    end_ += pending.size();
}

// Returning does not mean written: what is below BufferLimit stays in memory until a later flush.
void TDayLogStream::AppendRecords(const QByteArray& dayKey, const TDayRecord* records, size_t count)
{
    TXLocker hold(lock_);
    if (dayKey != openDay_ || !file_.IsOpen())
        OpenDayLocked(dayKey);
    if (buffer_.capacity() < BufferLimit)
        buffer_.reserve(BufferLimit);
    for (size_t n = 0; n < count; ++n) {
        char bytes[RecordSize];
        qToLittleEndian<qint32>(records[n].counterId, bytes);
        qToLittleEndian<qint32>(records[n].start, bytes + 4);
        qToLittleEndian<qint32>(records[n].count, bytes + 8);
        qToLittleEndian<qint32>(records[n].value, bytes + 12);
        buffer_.append(bytes, RecordSize);
        if (buffer_.size() >= BufferLimit)
            FlushLocked();
    }
}

void TDayLogStream::FlushBuffer()
{
    TXLocker hold(lock_);
    FlushLocked();
}

void TDayLogStream::CloseDay()
{
    TXLocker hold(lock_);
    FlushLocked();
    file_.Close();
    openDay_.clear();
    buffer_.clear();
}

// visit runs with lock_ held, so appends from other threads wait until the scan ends; returning
// false stops it early.
void TDayLogStream::ForEachRecord(const QByteArray& dayKey, const std::function<bool(const TDayRecord&)>& visit)
{
    if (!visit)
        return;
    TXLocker hold(lock_);
    if (dayKey == openDay_ && file_.IsOpen()) {
        // The scan reads the file, so buffered records must be in it first.
        FlushLocked();
        ScanFile(file_.Path(), visit);
        return;
    }
    const QString path = ExistingDayFile(dayKey);
    if (!path.isEmpty())
        ScanFile(path, visit);
}

void TDayLogStream::ScanFile(const QString& path, const std::function<bool(const TDayRecord&)>& visit)
{
    ScanWholeRecords(path, [&](const TDayRecord& record) { return visit(record); });
}

// Writes over what values holds and clears nothing, so the caller fills the 1440 minutes
// beforehand; without a day file they stay as they are. Records apply in file order, so where two
// cover a minute the later one wins.
void TDayLogStream::ApplyCounterRecords(const QByteArray& dayKey, qint32 counterId, qint32* values)
{
    TXLocker hold(lock_);
    QString path;
    if (dayKey == openDay_ && file_.IsOpen()) {
        FlushLocked();
        path = file_.Path();
    } else {
        path = ExistingDayFile(dayKey);
    }
    if (path.isEmpty())
        return;
    ScanWholeRecords(path, [&](const TDayRecord& record) {
        if (record.counterId == counterId)
            ApplyDayRecord(record, values);
        return true;
    });
}
