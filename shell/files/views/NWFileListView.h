#pragma once
// The list of one server folder: loaded in the background by a file list
// thread, shown from the view's own copy of the entries (batches handed
// over on the main thread), with icons and type names filled in by the
// icon retriever afterwards. A new folder asked for while one loads breaks
// that load; only the newest folder is loaded.
#include "shell/files/views/FileListView.h"
#include "netware/Connections.h"
#include "netware/filescore/FileList.h"

#include <QElapsedTimer>

#include <memory>

class TFileListModel;
class TIconRetriever;
struct TIconAnswer;

class TNWFileListView : public TFileListView, public IFileChangeSink {
    Q_OBJECT
public:
    explicit TNWFileListView(QWidget* parent = nullptr);
    ~TNWFileListView() override;

    QString Directory() const { return directory_; }
    // Loads the folder ("SYS:PUBLIC"); "" empties the list. The same folder
    // again reloads it while idle and does nothing while it loads.
    void SetDirectory(const QString& directory);
    QString UncDirectory() const { return uncDirectory_; }
    ConnRef GetConnRef() const { return connRef_; }
    void SetConnRef(ConnRef ref);
    bool ScanDirs() const { return scanDirs_; }
    void SetScanDirs(bool on);
    QString Mask() const { return mask_; }
    void SetMask(const QString& mask) { mask_ = mask; }
    // Icons of the rows shown are looked up as they are painted.
    bool IconsOnDemand() const { return iconsOnDemand_; }
    void SetIconsOnDemand(bool on) { iconsOnDemand_ = on; }
    // The "Show executable files icons" option, as the view's page has it.
    bool ShowExeIcons() const { return showExeIcons_; }
    void SetShowExeIcons(bool on) { showExeIcons_ = on; }
    // Sum of the file sizes after the last complete load.
    double TotalSize() const { return totalSize_; }

    int ItemCount() const override;
    QString GetItemName(int index) const override;
    quint64 SelSize() const override;
    bool IsLoading() const override;
    void StopLoading(bool wait) override;

    // Null when no row is selected.
    const filelist::TFileObject* GetSelectedFile() const;
    // Raises std::out_of_range "Index out of bounds (<index>)".
    const filelist::TFileObject& GetFile(int index) const;
    int FindFileIndex(const QString& name) const;
    // The first entry from start on (wrapping) whose name begins with text
    // ignoring case; failing that, the first one beginning with text's last
    // character; -1 when none.
    int FindItem(const QString& text, int start) const;

    void UpdateList(bool interim);
    void ClearList();
    // Sort keys of the entries (2 name, 3 size, 4 modified, 5 created,
    // 8 type); the selection stays on its entries.
    void SortList(int key, bool ascending);
    // A column (0..4) as the header sorts it.
    void SortItems(int column, bool ascending);
    // Stops and drops the threads (the page calls it before it goes).
    void FreeThreads();
    // Looks up the icons of rows from..to now, for the chooser.
    void LoadVisibleIcons(int from, int to);

    void FileChanged(FileChangeKind change, const QString& path, const TNWEntryInfo* entry,
                     const QString& newName) override;

    TFileListModel* ListModel() const { return model_; }
    filelist::TFileListThread* ListThread() const { return thread_.get(); }
    bool IconRetrieverActive() const;

Q_SIGNALS:
    // A load ended (not broken for a newer folder).
    void terminateScanning();
    // Entries arrived during a load.
    void updateList();

protected:
    void keyboardSearch(const QString& search) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void TakeEntries();
    void ScanTerminated();
    void StartIconRetriever();
    void IconsArrived(std::uint64_t pass, const QList<TIconAnswer>& answers);
    void StoreSelection();
    void RestoreSelection();

    TFileListModel* model_;
    std::shared_ptr<filelist::TFileListThread> thread_;
    std::unique_ptr<TIconRetriever> icons_;
    ConnRef connRef_ = 0;
    QString directory_;
    QString uncDirectory_;
    QString mask_ = QStringLiteral("*");
    bool scanDirs_ = false;
    bool iconsOnDemand_ = false;
    bool showExeIcons_ = false;
    bool restartPending_ = false;
    bool loading_ = false;
    bool destroying_ = false;
    double totalSize_ = 0;
    std::uint64_t iconPass_ = 0; // 0: no answers wanted
    QString typed_;
    QElapsedTimer typedTimer_;
};
