#pragma once
// The open files of a Linux server: an observable list of
// TOESOpenedFileData (owned) with an index by FileID, updated from lsof's
// field output ("lsof -F cpLftsnTP").
//
// FileID is the list's key and nothing more. Each file is the n-th file of
// its process in lsof's output; the pair (process, n) gets the id
// (process x 65536 + n) modulo 2^32 when no other open file holds that id,
// else the next free one. The id stays with the pair while the file stays
// open, so process numbers of 65536 and more never give two files one key.
#include "foundation/ListStorage.h"
#include "monitor/datalists/OESOpenedFileData.h"

#include <QHash>
#include <QString>

class TOESOpenedFileList : public TListStorage {
public:
    TOESOpenedFileList();

    TOESOpenedFileData* Find(quint32 fileId) const;
    void Update(const QString& lsofOutput);
    quint32 Generation() const { return generation_; }

protected:
    void ItemAdded(QObject* object, int index) override;
    void ItemRemoved(QObject* object, int index) override;
    void ItemsCleared() override;

private:
    // The id of the process's n-th file, made on first use.
    quint32 IdFor(qint32 processId, quint32 number);
    void StoreFile(const TOESOpenedFileData& scratch);

    QHash<quint32, TOESOpenedFileData*> index_;
    QHash<quint64, quint32> ids_;   // (process, number) -> id
    QHash<quint32, quint64> pairs_; // id -> (process, number)
    quint32 generation_ = 0;
};

// lsof's name as the list shows it: a name with a note in parentheses, such
// as "/proc/7/cwd (readlink: Permission denied)", becomes the note's text
// after its colon in angle brackets ("<Permission denied>").
QString OpenedFileName(const QString& name);
