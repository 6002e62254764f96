#pragma once
// counters.idx: every counter name the trend database ever recorded, with
// its 32-bit id. Lines (ANSI, CR LF) are "<id>,<name>" or, for names with
// control characters, "<id>#,<hex bytes>".
//
// Each line carries its id, so a line that does not parse is skipped
// without moving the ids after it; a new counter gets an id above every id
// of the file and of the base's day files, and its line is appended and
// synced before the id is handed out, so no day record ever names an id the
// file lacks, and a file that lost lines (emptied, cut short, removed)
// never hands a lost id to a new counter: the records of the lost id would
// read as the new counter's. Such damage is logged once, as an Error. An
// unfinished last line (a crash while appending) is ignored and cut before
// the next append. Without a file that opens no id is handed out.
//
// "CounterIndex.Lock" is taken inside each call and never held while
// another lock is taken.
#include "foundation/XCriticalSection.h"
#include "monitor/trenddb/TrendFiles.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

class TCounterIndex {
public:
    explicit TCounterIndex(const QString& baseFolder);

    // The counter's id; -1 when unknown and add is false. Raises the file
    // error when counters.idx cannot be opened or a new line not written.
    qint32 GetId(const QString& name, bool add);
    // The name of an id; raises "List index out of bounds (%d)" for an id
    // the index does not hold.
    QString GetName(qint32 id);
    bool HasId(qint32 id);
    // Every name in id order.
    QStringList Names();
    int Count();
    // Closes counters.idx; the next use opens it again.
    void Close();

    static QByteArray FormatLine(qint32 id, const QString& name);
    // False for a line that does not parse.
    static bool ParseLine(QByteArrayView line, qint32* id, QString* name);

private:
    void LoadLocked();
    bool OpenLocked();
    // Once: the day files' ids raise the floor of new ids; damage is logged.
    void CheckDayFilesLocked(int unreadLines, bool cutShort);

    TXCriticalSection lock_{QStringLiteral("CounterIndex.Lock")};
    QString baseFolder_;
    QString fileName_;
    QString openError_;
    bool dayFilesChecked_ = false;
    qint32 floor_ = 0; // the highest id of the day files
    TTrendFile file_;
    bool loaded_ = false;
    qint64 end_ = 0; // end of the last complete line
    QMap<qint32, QString> names_;
    QHash<QString, qint32> ids_; // case-folded name -> id
    qint32 highest_ = 0;
};
