/*
 * Turns one counter's consolidated days into a checksummed little-endian file and back. Write lays
 * down a header and one fixed-size record per day, then swaps the finished file in by rename. Read
 * builds the header it expects, accepts the file only if that matches, and keeps the records whose
 * own checksum holds. TWriter and TReader must go through the fields in the same order and widths,
 * as nothing in a record names its fields.
 */
#include "monitor/trenddb/ConsolidatedFile.h"

#include "foundation/Exception.h"
#include "monitor/trenddb/TrendFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <unistd.h>
#include <zlib.h>

namespace {

const QByteArray Magic = QByteArrayLiteral("KLTRCONS");
constexpr quint32 Version = 1;
constexpr int KeySize = 8;
// The twelve single fields take 56 bytes as TReader gets them; the two state arrays fill the other
// 32.
constexpr int SummarySize = 88;
// 8 + 16 + 25 * 88 + 4 = 2228 bytes: key, two stamps, the day and its 24 hours, checksum. Read
// steps by this size, so it must equal what Write appends.
constexpr int RecordSize = KeySize + 16 + 25 * SummarySize + 4;

quint32 Checksum(const char* data, qsizetype size)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(data), uInt(size)));
}

class TWriter {
public:
    explicit TWriter(QByteArray& out) : out_(out) {}
    template <typename T> void Put(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian<T>(value, bytes);
        out_.append(bytes, sizeof(T));
    }
    void Put(const TTrendSummary& s)
    {
        Put(s.valued);
        Put(s.sum);
        Put(s.minimum);
        Put(s.maximum);
        Put(s.firstValue);
        Put(s.beforeFirst);
        Put(s.firstRunPeak);
        Put(s.fell);
        Put(s.laterIncrease);
        Put(s.lastPeak);
        Put(s.lastRunStart);
        Put(s.stateCount);
        for (const qint32 v : s.states)
            Put(v);
        for (const qint32 v : s.stateMinutes)
            Put(v);
    }

private:
    QByteArray& out_;
};

class TReader {
public:
    explicit TReader(const char* at) : at_(at) {}
    template <typename T> T Get()
    {
        const T value = qFromLittleEndian<T>(at_);
        at_ += sizeof(T);
        return value;
    }
    void Get(TTrendSummary& s)
    {
        s.valued = Get<qint32>();
        s.sum = Get<qint64>();
        s.minimum = Get<qint32>();
        s.maximum = Get<qint32>();
        s.firstValue = Get<qint32>();
        s.beforeFirst = Get<qint32>();
        s.firstRunPeak = Get<quint32>();
        s.fell = Get<qint32>();
        s.laterIncrease = Get<qint64>();
        s.lastPeak = Get<quint32>();
        s.lastRunStart = Get<quint32>();
        s.stateCount = Get<qint32>();
        for (qint32& v : s.states)
            v = Get<qint32>();
        for (qint32& v : s.stateMinutes)
            v = Get<qint32>();
    }

private:
    const char* at_;
};

// TWriter appends to header itself, so the puts and the direct append of the name land in call
// order. The result is 28 bytes plus the name's UTF-8 length; its last 8 bytes are the count and
// the checksum over everything before it.
QByteArray HeaderBytes(const QString& counter, quint32 count)
{
    QByteArray header = Magic;
    TWriter put(header);
    const QByteArray name = counter.toCaseFolded().toUtf8();
    put.Put(Version);
    put.Put(quint32(RecordSize));
    put.Put(quint32(name.size()));
    header.append(name);
    put.Put(count);
    put.Put(Checksum(header.constData(), header.size()));
    return header;
}

} // namespace

// values must hold 1440 minutes; hour 13, for instance, is made from minutes 780 to 839.
TConsolidatedDay TConsolidatedDay::FromMinutes(const qint32* values, bool percent)
{
    TConsolidatedDay day;
    day.day = TTrendSummary::FromMinutes(values, 0, 1440, percent);
    for (int h = 0; h < 24; ++h)
        day.hours[size_t(h)] = TTrendSummary::FromMinutes(values, h * 60, 60, percent);
    return day;
}

// Twenty hex digits of the hash give a file name of fixed length whatever characters the counter
// has. The header holds the whole name, so Read rejects a file of another counter with the same
// digits.
QString TConsolidatedFile::PathOf(const QString& setFolder, const QString& counter)
{
    const QByteArray hash =
        QCryptographicHash::hash(counter.toCaseFolded().toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    return setFolder + QStringLiteral("/consolidated/") + QString::fromLatin1(hash) + QStringLiteral(".tcv");
}

TConsolidatedFile::Days TConsolidatedFile::Read(const QString& path, const QString& counter)
{
    Days days;
    TTrendFile file;
    if (!file.Open(path, false, false))
        return days;
    const QByteArray bytes = file.ReadAt(0, file.Size());
    const QByteArray expected = HeaderBytes(counter, 0);
    // The header up to the count is known in advance; the count and the
    // header's checksum follow it.
    const qsizetype fixed = expected.size() - 8;
    if (bytes.size() < expected.size() || bytes.left(fixed) != expected.left(fixed))
        return days;
    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + fixed);
    if (qFromLittleEndian<quint32>(bytes.constData() + fixed + 4) != Checksum(bytes.constData(), fixed + 4))
        return days;
    // A last record cut short is left out: 5000 bytes after the header give 5000 / 2228 = 2 whole
    // records, and a smaller count in the header lowers that further.
    const qsizetype whole = (bytes.size() - expected.size()) / RecordSize;
    const qsizetype records = qMin<qsizetype>(whole, count);
    for (qsizetype r = 0; r < records; ++r) {
        const char* at = bytes.constData() + expected.size() + r * RecordSize;
        // Records have a fixed size, so a bad one is skipped without losing the place of the next.
        if (qFromLittleEndian<quint32>(at + RecordSize - 4) != Checksum(at, RecordSize - 4))
            continue;
        const QByteArray key = QByteArray(at, KeySize);
        TConsolidatedDay day;
        TReader get(at + KeySize);
        day.archiveStamp = get.Get<quint64>();
        day.dayFileStamp = get.Get<quint64>();
        get.Get(day.day);
        for (TTrendSummary& hour : day.hours)
            get.Get(hour);
        // The zero padding is stripped from the key; if two records share a key, emplace keeps the
        // first.
        days.emplace(key.left(key.indexOf('\0') < 0 ? KeySize : key.indexOf('\0')), day);
    }
    return days;
}

void TConsolidatedFile::Write(const QString& path, const QString& counter, const Days& days)
{
    QByteArray bytes = HeaderBytes(counter, quint32(days.size()));
    bytes.reserve(bytes.size() + qsizetype(days.size()) * RecordSize);
    for (const auto& [key, day] : days) {
        const qsizetype start = bytes.size();
        // Exactly 8 bytes: a longer key is cut and a shorter one is filled with zeros, which Read
        // strips again.
        QByteArray field = key.left(KeySize);
        field.append(KeySize - field.size(), '\0');
        bytes.append(field);
        TWriter put(bytes);
        put.Put(day.archiveStamp);
        put.Put(day.dayFileStamp);
        put.Put(day.day);
        for (const TTrendSummary& hour : day.hours)
            put.Put(hour);
        put.Put(Checksum(bytes.constData() + start, bytes.size() - start));
    }
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    if (!trendfiles::MakeFolders(folder))
        throw Exception(QStringLiteral("Cannot create the folder %1").arg(folder));
    // The process id keeps two processes from writing the same temporary file.
    const QString temporary = path + QStringLiteral(".%1.tmp").arg(qint64(getpid()));
    {
        TTrendFile file;
        if (!file.Open(temporary, true, true))
            throw Exception(QStringLiteral("Cannot create %1").arg(temporary));
        file.Truncate(0);
        // No sync: a file the crash left garbled fails its checksums and is
        // made again.
        file.WriteAt(0, bytes);
    }
    // The file object is gone by now, and both names are in one folder, so rename replaces the old
    // file in one step.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        throw Exception(QStringLiteral("Cannot replace %1").arg(path));
    }
}
