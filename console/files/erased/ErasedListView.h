#pragma once
// The list of a folder's erased files on the "Deleted" tab: Name, Size,
// Deleted, Deletor and Type, read in the background by the erased-files
// thread and shown from the view's own copy of the entries. Deletors are
// named once per entry, when the row is first shown, through the name
// cache; a folder asked for during a scan breaks it and is scanned next;
// LockUpdates holds a start back until it is lifted.
#include "shell/files/views/FileListView.h"
#include "netware/Connections.h"
#include "netware/filescore/ErasedFiles.h"

#include <QAbstractTableModel>

#include <memory>

class ConnHandleScope;

class TErasedListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, DeletedColumn, DeletorColumn, TypeColumn, ColumnCount };

    TErasedListModel(QObject* parent, std::function<QString(erased::TErasedFileObject&)> deletorName);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QList<erased::TErasedFileObject>& Entries() { return entries_; }
    const QList<erased::TErasedFileObject>& Entries() const { return entries_; }
    // The row count follows the entries (appended at the end).
    void SyncCount();
    void Reset();
    void RemoveRow(int index);

private:
    mutable QList<erased::TErasedFileObject> entries_;
    int shown_ = 0;
    std::function<QString(erased::TErasedFileObject&)> deletorName_;
};

class TNWErasedListView : public TFileListView {
    Q_OBJECT
public:
    explicit TNWErasedListView(QWidget* parent = nullptr);
    ~TNWErasedListView() override;

    QString Directory() const { return directory_; }
    // Starts, restarts ("" stops) the listing.
    void SetDirectory(const QString& directory);
    bool LockUpdates() const { return lockUpdates_; }
    void SetLockUpdates(bool on);
    void SetConnRef(ConnRef ref);
    ConnRef GetConnRef() const { return connRef_; }

    bool IsScanning() const;
    bool IsLoading() const override { return IsScanning(); }
    void StopScan();
    void FreeThread();

    // Interim: only the row count follows; final: the total size, the
    // focus on row 0 when none, the sort.
    void UpdateList(bool interim);
    void SortList();
    void SortItems(int column, bool ascending);
    void SetSort(int key, bool ascending);

    // Throws std::out_of_range "Index out of bounds (<index>)".
    erased::TErasedFileObject& GetFile(int index);
    // Null when no row is selected.
    const erased::TErasedFileObject* SelectedFile() const;
    // With deleteItem the row goes now; otherwise only its selection is
    // cleared and the entry leaves the list (the caller rebuilds later).
    void RemoveFile(int index, bool deleteItem);
    void StoreSelection();
    // Clears the rows (not the entries) until the next UpdateList.
    void ClearItems();
    // The first entry from start on (wrapping) whose name begins with text
    // (ASCII upper case); failing that, with text's last character; -1.
    int FindItem(const QString& text, int start) const;

    int ItemCount() const override;
    QString GetItemName(int index) const override;
    quint64 SelSize() const override;
    double TotalSize() const { return totalSize_; }
    TErasedListModel* ListModel() const { return model_; }
    erased::TErasedListThread* ListThread() const { return thread_.get(); }

Q_SIGNALS:
    void terminateScanning();
    void updateList();

protected:
    void keyboardSearch(const QString& search) override;

private:
    void Start();
    void TakeEntries();
    void ScanTerminated();
    QString DeletorName(erased::TErasedFileObject& entry);

    TErasedListModel* model_;
    std::shared_ptr<erased::TErasedListThread> thread_;
    std::unique_ptr<ConnHandleScope> nameConn_;
    ConnRef connRef_ = 0;
    QString directory_;
    bool lockUpdates_ = false;
    bool pendingStart_ = false;
    bool restartPending_ = false;
    bool scanning_ = false;
    bool destroying_ = false;
    double totalSize_ = 0;
};
