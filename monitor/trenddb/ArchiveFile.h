#pragma once
// trends.arc: the finished days of one trend set, per counter and day one
// zlib block of 1440 minute values, grouped into pages.
//
// File: a 59-byte header (signature "TOVIK TRENDS ARCHIVE", directory
// offset, version 0x1002, default page size, date), the pages, and the
// directory (per counter its name and page table) at the directory offset.
// Files of the old form (version 0x1000 and below) have 32000-byte pages
// without room figures; they are written back in the current form.
//
// Crash safety: no write touches the live directory or a page that holds
// days. New and grown pages go after the current end of the file, a new
// directory after them, and the header's directory offset, written last
// after a sync, commits them. Compaction writes a new file beside the
// archive, syncs it and renames it over the archive.
//
// Everything read from the file is bounded by it: a damaged header or
// directory is logged and read as an empty archive (a writable open moves
// the damaged file aside to "<name>.bad"); a page or block that does not
// parse, or a block that does not inflate to exactly 1440 values, reads as
// a day without values.
//
// The archive has no lock: the trend database opens it per call.
#include "monitor/trenddb/ArchivePage.h"
#include "monitor/trenddb/TrendFiles.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TArchiveFile {
public:
    static constexpr qint64 HeaderSize = 59;
    static constexpr quint16 CurrentVersion = 0x1002;
    static constexpr quint16 OldVersion = 0x1000;
    static constexpr qint32 NewPageSize = 12000;
    static constexpr qint32 OldPageSize = 32000;
    static constexpr int MaxBlocksPerPage = 14;

    // A read-only open of a missing file reads as empty and creates nothing.
    // A read-only open for one counter keeps only that counter's entry.
    TArchiveFile(const QString& fileName, bool readOnly, const QString& onlyCounter = {});
    ~TArchiveFile();
    TArchiveFile(const TArchiveFile&) = delete;
    TArchiveFile& operator=(const TArchiveFile&) = delete;

    bool IsOpen() const { return file_.IsOpen(); }
    bool IsReadOnly() const { return readOnly_; }
    // Days since 1899-12-30 (local time) when the file was made or last
    // compacted.
    double Date() const { return date_; }
    quint16 Version() const { return version_; }
    qint32 DefaultPageSize() const { return defaultPageSize_; }
    qint64 DirectoryOffset() const { return directoryOffset_; }
    const std::vector<std::unique_ptr<TCounterPages>>& Counters() const { return counters_; }
    // More than one whole day since Date(), or no date at all.
    bool CompactionDue() const;

    // Compresses the values and adds them as the counter's day; a day the
    // counter already holds is replaced. Raises "Can't add data for day "
    // + key for a new day not after the first day of the counter's last
    // page, and for a read-only or closed archive.
    bool AddDay(const QString& counter, const QByteArray& dayKey, const qint32* values);
    bool AddDayData(const QString& counter, std::unique_ptr<TDayData> block);
    // False, and 1440 no-value markers, when the day is not there.
    bool ReadDay(const QString& counter, const QByteArray& dayKey, qint32* values);
    // The counter's stored block of the day, not inflated; null when the
    // day is not there or its page is damaged.
    const TDayData* FindDay(const QString& counter, const QByteArray& dayKey);
    QStringList GetCounterNames() const;
    bool HasCounter(const QString& counter) const;
    // Rewrites the archive without the days up to (now - keepDays); keep
    // days below 1 drops nothing. Pages of the new file hold at most 14
    // days and no room except a counter's young last page. The archive is
    // closed afterwards.
    void Compact(int keepDays);
    // Commits what was added (when writable) and closes; raises when the
    // commit fails.
    void Close();

private:
    void Open();
    bool ReadDirectory(const QByteArray& header, QString* problem);
    void SetAside(const QString& problem);
    bool LoadPage(TArchivePage& page);
    void WritePage(TArchivePage& page);
    QByteArray DirectoryBytes() const;
    QByteArray HeaderBytes(qint64 directoryOffset) const;
    void Commit();
    TCounterPages* FindCounter(const QString& name) const;
    void ClearCounters();
    void CheckWritable() const;

    QString fileName_;
    bool readOnly_;
    QString onlyCounter_;
    TTrendFile file_;
    double date_ = 0;
    qint64 directoryOffset_ = HeaderSize;
    quint16 version_ = CurrentVersion;
    qint32 defaultPageSize_ = NewPageSize;
    qint64 end_ = HeaderSize; // where the next page goes
    bool changed_ = false;
    std::vector<std::unique_ptr<TCounterPages>> counters_;
    // FindDay's answers for one counter of a read-only archive.
    QString foundCounter_;
    QHash<QByteArray, const TDayData*> foundDays_;
};
