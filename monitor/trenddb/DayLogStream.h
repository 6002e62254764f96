#pragma once
// The day files of one trend set: one 16-byte record per sample
// (counter id, start minute, minute count, value; little-endian int32s),
// appended in arrival order.
//
// A stream keeps at most one day file open for appending and collects the
// records in a small buffer that goes to the file when it fills, when the
// writer has nothing more queued, and before any read or close. A day file
// whose size is no multiple of 16 (a crash mid-record) is read to its last
// whole record and cut there before the next append.
//
// "DayLogStream.Lock" guards the open day, the buffer and the file.
#include "foundation/XCriticalSection.h"
#include "monitor/trenddb/TrendFiles.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

struct TDayRecord {
    qint32 counterId = 0;
    qint32 start = 0;
    qint32 count = 0;
    qint32 value = 0;
};
static_assert(sizeof(TDayRecord) == 16);

// Fills the minutes of a day (1440 values) that a record covers; a record
// outside the day or without minutes fills nothing.
void ApplyDayRecord(const TDayRecord& record, qint32* values);

class TDayLogStream {
public:
    static constexpr qint64 RecordSize = 16;
    static constexpr qsizetype BufferLimit = 16 * 1024;

    // The set's folder is found below "<base>trends/" ignoring letter case
    // and made with the set's name when missing.
    TDayLogStream(const QString& baseFolder, const QString& setName);
    ~TDayLogStream();
    TDayLogStream(const TDayLogStream&) = delete;
    TDayLogStream& operator=(const TDayLogStream&) = delete;

    const QString& GetSetName() const { return setName_; }
    TXCriticalSection& Lock() { return lock_; }

    // Appends under the day's key, switching the open day when it differs.
    // Raises the file error when the day file cannot be opened.
    void AppendRecord(const QByteArray& dayKey, const TDayRecord& record) { AppendRecords(dayKey, &record, 1); }
    void AppendRecords(const QByteArray& dayKey, const TDayRecord* records, size_t count);
    // Calls visit for each whole record of the day in file order until it
    // returns false; the open day stays open. Nothing when there is no file.
    void ForEachRecord(const QByteArray& dayKey, const std::function<bool(const TDayRecord&)>& visit);
    // Applies the day's records of one counter to values, in file order.
    void ApplyCounterRecords(const QByteArray& dayKey, qint32 counterId, qint32* values);
    // Buffered records reach the file.
    void FlushBuffer();
    // Flushes and closes the open day file.
    void CloseDay();
    QByteArray OpenDay();

    // The path of an existing day file of the set (any letter case of
    // ".TRD"); empty when there is none.
    QString ExistingDayFile(const QByteArray& dayKey);
    // The set folder as it is on disk, empty when it does not exist yet.
    QString ExistingSetFolder();

    // Whole records of a day file by path, in file order.
    static void ScanFile(const QString& path, const std::function<bool(const TDayRecord&)>& visit);

private:
    void OpenDayLocked(const QByteArray& dayKey);
    void FlushLocked();

    TXCriticalSection lock_{QStringLiteral("DayLogStream.Lock")};
    QString baseFolder_;
    QString setName_;
    QString setFolder_; // resolved once it exists
    QByteArray openDay_;
    TTrendFile file_;
    qint64 end_ = 0;
    QByteArray buffer_;
};
