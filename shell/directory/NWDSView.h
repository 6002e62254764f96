#pragma once
// The list of the objects of one directory context, or of all bindery
// objects of a bindery server: a virtual list over the entries the scanner
// delivers, whose shown item count follows the scan at most every 250 ms,
// sorted by name (ignoring case, in the user's locale) with the selection
// kept. "*" as context means "[Root]", listed after its fixed entries
// "[Root]", "[Public]" and "[Supervisor]".
#include "shell/directory/DSScanner.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QIcon>
#include <QStringList>
#include <QTreeView>

#include <functional>
#include <memory>

class ImageList;
class TNWObjectsTree;

struct TDSObjInfo {
    QString name;
    int kind = 1;
    bool selected = false;
};

// The entries of the view; only the first shownCount are items.
class TDSObjList : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int KindRole = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void append(const TDSObjInfo& info) { entries_ << info; }
    // Makes every entry an item.
    void showAll();
    void clear();
    int count() const { return static_cast<int>(entries_.size()); }
    QList<TDSObjInfo>& entries() { return entries_; }
    void setImages(std::function<QIcon(int kind)> images) { images_ = std::move(images); }
    void sortByName(Qt::SortOrder order);

private:
    QList<TDSObjInfo> entries_;
    int shown_ = 0;
    std::function<QIcon(int)> images_;
};

class TNWDSView : public QTreeView {
    Q_OBJECT
public:
    using FilterProc = std::function<bool(const QString& objName, const QString& objClass, int objIdx)>;
    // Shows a directory failure; the default is an error message box.
    using ErrorBox = std::function<void(QWidget* parent, const QString& text)>;

    explicit TNWDSView(QWidget* parent = nullptr);
    ~TNWDSView() override;

    void SetObjectsTree(TNWObjectsTree* tree) { objectsTree_ = tree; }
    void SetTreeName(const QString& name) { treeName_ = name; }
    void SetConnRef(ConnRef ref);
    ConnRef GetConnRef() const { return connRef_; }
    void SetDSContext(const QString& context);
    QString DSContext() const { return context_; }
    bool IsScanning() const;
    void WaitScan(int milliseconds);
    void StopScan();
    void SetIncludeContainers(bool on);
    bool IncludeContainers() const { return includeContainers_; }
    void SetDereference(bool on) { scanner_->SetDereference(on); }
    bool Dereference() const { return scanner_->Dereference(); }
    void SetDSClasses(const QStringList& classes) { dsClasses_ = classes; }
    QStringList& DSClasses() { return dsClasses_; }
    bool IsBinderyScan() const { return scanner_->IsBinderyScan(); }
    void SelectAll();
    void ClearSelection();
    void InvertSelection();
    void SelectByName(const QString& name);
    void Clear();
    void Sort(Qt::SortOrder order);
    Qt::SortOrder SortOrder() const { return order_; }
    // The pictures by object kind (none until the owner hands its program's
    // object images).
    void SetImages(const ImageList* images);
    const ImageList* Images() const { return images_; }

    // Column settings (sort column and direction, widths of the columns
    // that do not fill the view) under a key of the current user's
    // registry: restored now, saved whenever they change. A key that cannot
    // be read leaves the settings as they are; one that cannot be written
    // is noted in the message log.
    void SetSettingsKey(const QString& keyPath);
    QString SettingsKey() const { return settingsKey_; }
    void RestoreSettings();
    void SaveSettings() const;

    int ItemCount() const { return list_->rowCount(); }
    QStringList ItemNames() const;
    QStringList SelectedNames() const;
    int SelectedCount() const;
    TDSObjList* List() const { return list_; }
    // How this view shows a failed listing (a message box at first); an
    // empty box puts the message box back.
    void SetErrorBox(ErrorBox box);

    std::function<void(TNWDSView&)> OnScanEnd;
    std::function<void(TNWDSView&)> OnUpdate;
    FilterProc OnFilter;

private:
    void loadPending();
    void addEntry(std::uint32_t flags, std::uint32_t subordinates, const QString& name, const QString& className);
    void scanEnded();

    TDSObjList* list_;
    std::shared_ptr<TDSScanner> scanner_;
    TNWObjectsTree* objectsTree_ = nullptr; // outlives the view (both on one form)
    QString treeName_;
    QString context_;
    QString pending_;
    bool hasPending_ = false;
    QStringList dsClasses_;
    ConnRef connRef_ = 0;
    bool includeContainers_ = true;
    QElapsedTimer lastUpdate_;
    Qt::SortOrder order_ = Qt::AscendingOrder;
    const ImageList* images_ = nullptr;
    QString settingsKey_;
    bool restoring_ = false;
    ErrorBox errorBox_;
};
