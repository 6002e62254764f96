/*
 * Turns days and pages into the bytes of the archive and back. Compress and Inflate convert
 * between 1440 values and a zlib stream, and Serialize and Parse lay such blocks out in a page
 * with the short key functions. Lengths and counts taken from the file are checked against the
 * bytes at hand before use. The size figures computed here decide how much room the archive gives
 * a page.
 */
#include "monitor/trenddb/ArchivePage.h"

#include "monitor/trenddb/TrendTime.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace {
constexpr qsizetype DayBytes = MinutesPerDay * 4;
}

std::unique_ptr<TDayData> TDayData::Compress(const QByteArray& key, const qint32* values)
{
    char raw[DayBytes];
    for (int n = 0; n < MinutesPerDay; ++n)
        qToLittleEndian<qint32>(values[n], raw + n * 4);
    // compressBound gives the worst case for this input, so the buffer cannot be too small; it is
    // cut to the real length afterwards.
    uLongf length = compressBound(DayBytes);
    auto day = std::make_unique<TDayData>();
    // The stored key field has room for 8 characters, so a longer key would no longer match after
    // being read back.
    day->key = key.left(8);
    day->data.resize(qsizetype(length));
    if (compress2(reinterpret_cast<Bytef*>(day->data.data()), &length, reinterpret_cast<const Bytef*>(raw), DayBytes,
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return nullptr;
    day->data.truncate(qsizetype(length));
    return day;
}

quint32 TDayData::Checksum() const
{
    if (!checksum)
        checksum = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    return *checksum;
}

bool TDayData::Inflate(qint32* values) const
{
    // The spare byte exposes a stream that is too long: it yields 5761 bytes or an error, not
    // exactly 5760. The caller's values are written only after this check.
    char raw[DayBytes + 1];
    uLongf length = sizeof raw;
    const int result = uncompress(reinterpret_cast<Bytef*>(raw), &length, reinterpret_cast<const Bytef*>(data.constData()),
                                  uLong(data.size()));
    if (result != Z_OK || length != uLongf(DayBytes))
        return false;
    for (int n = 0; n < MinutesPerDay; ++n)
        values[n] = qFromLittleEndian<qint32>(raw + n * 4);
    return true;
}

QByteArray EncodeShortKey(const QByteArray& key)
{
    QByteArray field(TArchivePage::ShortKeySize, '\0');
    const qsizetype length = qMin<qsizetype>(key.size(), 8);
    field[0] = char(length);
    std::copy_n(key.constData(), length, field.data() + 1);
    return field;
}

QByteArray DecodeShortKey(const char* field)
{
    // A length byte above 8 is cut to 8, so the key stays inside its 9-byte field.
    const int length = qMin(int(quint8(field[0])), 8);
    return QByteArray(field + 1, length);
}

qint32 TArchivePage::ContentSize() const
{
    // The 4 bytes are the block count. Blocks with 900 and 1000 data bytes give 4 + 913 + 1013 =
    // 1930.
    qint32 total = 4;
    for (const auto& block : blocks)
        total += block->FileSize();
    return total;
}

QByteArray TArchivePage::Serialize() const
{
    QByteArray bytes;
    bytes.reserve(ContentSize());
    char number[4];
    qToLittleEndian<qint32>(qint32(blocks.size()), number);
    bytes.append(number, 4);
    for (const auto& block : blocks) {
        bytes.append(EncodeShortKey(block->key));
        qToLittleEndian<qint32>(qint32(block->data.size()), number);
        bytes.append(number, 4);
        bytes.append(block->data);
    }
    return bytes;
}

bool TArchivePage::Parse(QByteArrayView bytes)
{
    blocks.clear();
    if (bytes.size() < 4)
        return false;
    const qint32 count = qFromLittleEndian<qint32>(bytes.data());
    // An empty block still takes 13 bytes, a 9-byte key and a 4-byte length, so a page of 100
    // bytes can hold at most 96 / 13 = 7 blocks.
    if (count < 0 || count > (bytes.size() - 4) / 13)
        return false;
    qsizetype at = 4;
    for (qint32 n = 0; n < count; ++n) {
        if (bytes.size() - at < 13)
            return false;
        auto block = std::make_unique<TDayData>();
        block->key = DecodeShortKey(bytes.data() + at);
        const qint32 length = qFromLittleEndian<qint32>(bytes.data() + at + ShortKeySize);
        at += 13;
        if (length < 0 || length > bytes.size() - at) {
            blocks.clear();
            return false;
        }
        block->data = QByteArray(bytes.data() + at, length);
        at += length;
        blocks.push_back(std::move(block));
    }
    // The caller must have set size beforehand. This is where a page of the old form gets its real
    // room.
    free = size - qint32(at);
    return true;
}

TDayData* TArchivePage::Find(const QByteArray& key) const
{
    for (const auto& block : blocks) {
        if (block->key == key)
            return block.get();
    }
    return nullptr;
}

qint32 TArchivePage::AverageBlockSize() const
{
    if (!loaded || blocks.empty())
        return 6000;
    qint64 total = 0;
    for (const auto& block : blocks)
        total += block->FileSize();
    return qint32(total / qint64(blocks.size()));
}

qint32 TCounterPages::EstimatePageSize() const
{
    if (pages.empty())
        return defaultPageSize;
    qint64 total = 0;
    for (const auto& page : pages)
        total += page->AverageBlockSize();
    const qint64 mean = total / qint64(pages.size());
    // A mean of 700 gives 9800, a mean of 300 is raised to 6000. Pages that are not loaded count
    // as 6000 per block, so if none is loaded the result is 16000.
    return qint32(std::clamp<qint64>(mean * 14, 6000, 16000));
}
