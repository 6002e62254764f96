#pragma once
// The common base of the server file lists (a folder's files, erased
// files, found files): a table whose rows a model of the derived view
// gives, with selection by masks, the stored sort code and the bracket
// around batches of file changes that holds the change notifications
// back until the batch ends.
#include "netware/filescore/FileChanges.h"

#include <QTableView>

class TFileListView : public QTableView, public IFileChangeBatch {
    Q_OBJECT
public:
    explicit TFileListView(QWidget* parent = nullptr);

    virtual int ItemCount() const;
    virtual QString GetItemName(int index) const;
    // Sum of the sizes of the selected entries.
    virtual quint64 SelSize() const = 0;
    virtual bool IsLoading() const { return false; }
    // Breaks a running load; with wait, returns once it has ended.
    virtual void StopLoading(bool wait);
    // Returns once no load runs; the main thread's work goes on meanwhile.
    void WaitForList();

    bool IsSelected(int index) const;
    void SetSelected(int index, bool selected);
    // -1 when no row has the focus.
    int FocusedIndex() const;
    void SetFocusedIndex(int index);
    QList<int> SelectedIndexes() const;

    // Selects (or unselects) the rows whose names match the masks ("*.TXT;
    // *.DOC"); selecting also unselects every other row. The first match
    // gets the focus.
    void SelectByMask(const QString& maskText, bool select);
    void InvertSelection();
    bool Selecting() const { return selecting_; }

    // Column key in the low 4 bits, 256 added for ascending.
    void SetSortCode(int code);
    int GetSortCode() const;
    int SortKey() const { return sortKey_; }
    bool SortAscending() const { return sortAscending_; }

    void BeginFileChanges() override;
    void EndFileChanges() override;
    bool InFileChanges() const { return changeLock_ > 0; }

Q_SIGNALS:
    // The focused or selected rows changed; -1 when no single row is meant
    // (the end of a change batch, a new listing).
    void itemChange(int index);

protected:
    // Re-emitted by the derived views while no batch is open.
    void NotifyChange(int index);
    void setModel(QAbstractItemModel* model) override;

    int sortKey_ = 0;
    bool sortAscending_ = false;

private:
    int changeLock_ = 0;
    bool selecting_ = false;
};
