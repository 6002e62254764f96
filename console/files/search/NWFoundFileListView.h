#pragma once
// The list of found files of the search results tab: the rows of the
// search cache (folder, name, size, the four dates, type), filled by its
// file search thread in batches on the main thread. A new search asked
// for while one runs breaks it and starts, once it has ended, with the
// newest criteria (the view keeps its own copy of them). Files removed,
// changed or renamed by other views and operations follow in the list; a
// removed folder takes the entries found in and below it along.
#include "shell/files/views/FileListView.h"
#include "netware/Connections.h"
#include "netware/filescore/SearchCtrl.h"
#include "netware/filescore/SearchResults.h"

#include <QAbstractTableModel>

#include <memory>

class TFileSearchThread;
class TNWFoundFileListView;

class TFoundFileModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { PathColumn, NameColumn, SizeColumn, ModifiedColumn, CreatedColumn, ArchivedColumn, AccessedColumn,
                  TypeColumn, ColumnCount };
    explicit TFoundFileModel(TNWFoundFileListView* view);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The cache changed: rows appended (same order) or anything else.
    void Grow();
    void Reset();

private:
    TNWFoundFileListView* view_;
    int rows_ = 0;
};

class TNWFoundFileListView : public TFileListView, public IFileChangeSink {
    Q_OBJECT
public:
    explicit TNWFoundFileListView(QWidget* parent = nullptr);
    ~TNWFoundFileListView() override;

    ConnRef GetConnRef() const { return connRef_; }
    void SetConnRef(ConnRef ref) { connRef_ = ref; }

    // Starts, restarts (while one runs) or, with an empty Path, only
    // clears.
    void StartSearch(const TSearchCtrl& criteria);
    // Fills the list from a results file; nothing while a search runs.
    void LoadResults(const QString& fileName);
    void StopSearch();
    bool IsSearching() const;
    // Returns once no search runs; the main thread's work goes on.
    void WaitForSearch();
    void FreeThread();
    void Clear();
    void UpdateList(bool interim);
    // Column of the header and its direction (key = column + 1).
    void SortItems(int column, bool ascending);
    void SortList();

    const searchresults::TFileCache& Cache() const { return cache_; }
    const TSearchCtrl& Criteria() const { return criteria_; }
    // Raises std::out_of_range "Index out of bounds (<index>)".
    const searchresults::TFileObject& GetFile(int index) const;
    QString GetFileDir(int index) const;
    QString GetDirName(int dirIndex) const;
    // The folder and name joined.
    QString FullPath(int index) const;
    // Null when nothing is selected.
    const searchresults::TFileObject* SelectedFile() const;
    double TotalSize() const { return totalSize_; }
    TFileSearchThread* Thread() const { return thread_.get(); }

    void StoreSelection(bool store);

    int ItemCount() const override;
    QString GetItemName(int index) const override;
    quint64 SelSize() const override;
    bool IsLoading() const override { return IsSearching(); }
    void StopLoading(bool wait) override;

    void BeginFileChanges() override;
    void EndFileChanges() override;
    void FileChanged(FileChangeKind change, const QString& path, const TNWEntryInfo* entry,
                     const QString& newName) override;

Q_SIGNALS:
    // A run ended (not one broken for newer criteria).
    void terminateScanning();
    // Entries arrived during a run.
    void updateList();

private:
    void ScanTerminated();
    void Run();
    int DirIndexOf(const QString& dir) const;
    void Changed();

    searchresults::TFileCache cache_;
    std::shared_ptr<TFileSearchThread> thread_;
    TFoundFileModel* model_;
    ConnRef connRef_ = 0;
    TSearchCtrl criteria_;
    bool restartPending_ = false;
    bool searching_ = false;
    bool destroying_ = false;
    int batches_ = 0;
    bool changedInBatch_ = false;
    double totalSize_ = 0;
};
