#pragma once
// The parts of a trend archive (trends.arc): a day block holds the 1440
// minute values of one counter and day as a zlib stream; a page is a run
// of day blocks of one counter, about fourteen days; a counter's pages are
// in day order.
//
// Page layout: int32 block count, then per block a short key (length byte
// and 8 characters, unused ones zero), int32 length L and L bytes of zlib
// data; the rest of the page is free room.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

struct TDayData {
    QByteArray key;  // at most 8 characters
    QByteArray data; // zlib stream of 5760 bytes

    qint32 FileSize() const { return qint32(data.size()) + 13; }
    // The values compressed at zlib's default level.
    static std::unique_ptr<TDayData> Compress(const QByteArray& key, const qint32* values);
    // False unless the data inflates to exactly 1440 values.
    bool Inflate(qint32* values) const;
    // The crc32 of data, worked out on the first call and kept: whoever
    // replaces data clears it. A changed file is read into new blocks.
    quint32 Checksum() const;
    mutable std::optional<quint32> checksum;
};

// A short key: one length byte and 8 characters, zeros after the length.
QByteArray EncodeShortKey(const QByteArray& key);
QByteArray DecodeShortKey(const char* field);

struct TArchivePage {
    static constexpr int ShortKeySize = 9;

    qint64 offset = 0;
    qint32 size = 0;
    qint32 free = 0;
    QByteArray firstKey;
    QByteArray lastKey;
    bool oldForm = false; // entry of a 0x1000 file: room unknown until loaded
    bool loaded = false;
    bool broken = false; // its content did not parse
    std::vector<std::unique_ptr<TDayData>> blocks;

    qint32 ContentSize() const;
    QByteArray Serialize() const;
    // Reads blocks from the page's bytes; false (blocks cleared) when they
    // do not parse inside them.
    bool Parse(QByteArrayView bytes);
    TDayData* Find(const QByteArray& key) const;
    bool Holds(const QByteArray& key) const { return firstKey <= key && key <= lastKey; }
    // Average file size of the loaded blocks; 6000 when none are.
    qint32 AverageBlockSize() const;
};

struct TCounterPages {
    QString name;
    qint32 defaultPageSize = 12000; // the first page's size
    std::vector<std::unique_ptr<TArchivePage>> pages;

    // The size of the counter's next page: about 14 average blocks, 6000
    // to 16000 bytes.
    qint32 EstimatePageSize() const;
};
