#pragma once
// The day files of the set folders a trend database reads, kept while a
// folder stays as it was: a query looks for a day file per day it reads,
// and listing the folder at every query cost more than the query's work.
//
// A folder's entries change its modification time, so an unchanged stamp
// of the folder means an unchanged list. File times are coarse: a list
// taken right after the folder changed is made again at its next use,
// when any later change shows. Only a folder found under its exact name
// is kept (another spelling could be joined by the exact one later).
//
// Not locked: the trend database uses it under its own lock.
#include <QByteArray>
#include <QHash>
#include <QString>

class TWatchedStamps;

class TSetFolderIndex {
public:
    struct Listing {
        QString folder; // the set's folder; empty when there is none
        // The day files by day key (letter case folded), with their names.
        QHash<QByteArray, QString> dayFiles;

        // The day file of a day key (day keys hold no letters); empty when
        // there is none.
        QString DayFile(const QByteArray& dayKey) const { return dayFiles.value(dayKey); }
        bool HasDayFile(const QByteArray& dayKey) const { return dayFiles.contains(dayKey); }
    };

    // trendsFolder without a trailing separator; the folders' stamps come
    // from stamps when given (kept by the caller), else from a stat each time.
    explicit TSetFolderIndex(const QString& trendsFolder, TWatchedStamps* stamps = nullptr)
        : trendsFolder_(trendsFolder), stamps_(stamps)
    {
    }

    // The set's folder and its day files as they are now; the reference
    // stays valid until the next call.
    const Listing& Find(const QString& set);
    // Forgets every list, as after the database changed the folders.
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        QByteArray stamp;
        bool settled = false;
        Listing listing;
    };
    void List(const QString& folder, Listing& listing) const;

    const QString trendsFolder_;
    TWatchedStamps* const stamps_;
    QHash<QString, Entry> entries_;
    Listing scratch_; // the answer for a folder that is not kept
};
