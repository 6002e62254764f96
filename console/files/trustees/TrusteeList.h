#pragma once
// TNWTrusteeList: the body of the "Trustees" tab. A trustee scanner fills
// it with the folders and files of a path and the trustee assignments on
// them; every row shows its rights as letter buttons (eight for a
// trustee, seven for a folder's or file's inherited rights mask, which
// never filters Supervisor). A click on a button writes the change to the
// server at once; Undo takes back every change of the current view.
//
// Paths in and out are server paths as the client library gives them.
#include "netware/Connections.h"
#include "netware/filescore/TrusteeScanner.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

#include <memory>

class ImageList;

enum TTrusteeDisplayMode { ttdSimple, ttdIndent };

class TListNode : public TTrusteeNode {
public:
    TListNode() = default;
    explicit TListNode(const TTrusteeNode& node) : TTrusteeNode(node), InitialRights(node.Rights) {}

    std::uint16_t InitialRights = 0; // when the row was made; 0 for a trustee added here
    TListNode* Parent = nullptr; // the folder or file row above, not owned
    int ImageIndex = -1; // 14 folder, 15 file, a trustee's object kind
};

class TNWTrusteeList;

class TTrusteeListModel : public QAbstractListModel {
public:
    explicit TTrusteeListModel(TNWTrusteeList& list) : list_(list) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void Reset() { beginResetModel(); endResetModel(); }
    void Inserted(int row) { beginInsertRows({}, row, row); endInsertRows(); }
    void BeginRemove(int row) { beginRemoveRows({}, row, row); }
    void EndRemove() { endRemoveRows(); }
    void Changed(int row) { Q_EMIT dataChanged(index(row), index(row)); }

private:
    TNWTrusteeList& list_;
};

class TTrusteeRowDelegate : public QStyledItemDelegate {
public:
    explicit TTrusteeRowDelegate(TNWTrusteeList& list) : QStyledItemDelegate(nullptr), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TNWTrusteeList& list_;
};

class TNWTrusteeList : public QListView {
    Q_OBJECT
public:
    explicit TNWTrusteeList(QWidget* parent = nullptr);
    ~TNWTrusteeList() override;

    // SERVER/VOL:DIR; starts a scan that first drops every row.
    void SetPath(const QString& path);
    int ScanOptions() const { return scanner_->Options(); }
    void SetScanOptions(int options) { scanner_->SetOptions(options); }
    void StopScan() { scanner_->StopScan(); }
    bool IsScanning() const { return scanner_->Active() && !scanner_->BreakRequested(); }
    void WaitScan() { scanner_->WaitScan(); }
    TTrusteeScanner& Scanner() { return *scanner_; }

    TTrusteeDisplayMode DisplayMode() const { return mode_; }
    void SetDisplayMode(TTrusteeDisplayMode mode);
    // The pictures of the rows by image index (not owned; none by default).
    const ImageList* Images() const { return images_; }
    void SetImages(const ImageList* images);
    void SetUpdateTime(int ms) { scanner_->SetUpdateTime(ms); }
    // The width of the name column (0) or of the rights column (1).
    void SetColumnWidth(int index, int width);
    int ColumnWidth(int index) const { return index == 0 ? nameWidth_ : rightsWidth_; }
    ConnRef ConnectionRef() const { return ref_; }
    QString TreeName() const { return treeName_; }

    void ClearItems();
    int Count() const { return int(rows_.size()); }
    TListNode* ItemNode(int row) const;
    // The folder or file a row is (or a trustee row is assigned on).
    QString ItemPath(int row) const;
    int FindPath(const QString& path) const;
    int FindTrustee(const QString& path, std::uint32_t objectId) const;

    // Writes the row's rights; an error is shown and false returned.
    bool SetRights(int row, std::uint16_t rights);
    // Raise the server's error.
    void AddTrustee(const QString& path, std::uint32_t objectId, bool log, std::uint16_t rights);
    void RemoveTrustee(const QString& path, std::uint32_t objectId, bool log, std::uint16_t rights);
    void DeleteSelected();
    // Flips the right of button (0..7) on every selected row.
    void ToggleSelected(int button);
    // A click on button of row.
    void ClickRight(int row, int button);
    void Undo();
    bool Modified() const { return modified_; }
    // The path of every folder and file row.
    void GetPaths(QStringList& paths) const;
    void DeselectAll();
    QList<int> SelectedRows() const;

    // Layout, for drawing and hit tests (viewport coordinates).
    QSize RightsButtonSize() const;
    // The buttons a row has: 8 for a trustee, 7 otherwise.
    int ButtonCount(int row) const;
    QRect ButtonRect(int row, int button) const;
    // -1 when the point is on no button of the row.
    int ButtonAt(int row, const QPoint& pos) const;
    // The row's text as shown.
    QString RowText(int row) const;
    // The directory class of a trustee ("User", "Group" ...), read once per
    // object and scan.
    QString ObjectClass(std::uint32_t objectId) const;
    // Where the row's picture goes; empty without pictures or when it does
    // not fit in the row.
    QRect IconRect(int row) const;
    // Where the row's text starts, from the row's left edge.
    int TextLeft(int row) const;

    std::function<void()> OnChanged;
    std::function<void(const QString& path)> OnUpdate;
    std::function<void()> OnTerminated;
    // Shows an error of SetRights; the default is a message box.
    std::function<void(const QString& message)> OnError;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TTrusteeRowDelegate;
    friend class TTrusteeListModel;
    struct Change {
        bool added = false;
        std::uint32_t objectId = 0;
        std::uint16_t rights = 0;
        QString path;
    };

    void ScanStarted();
    void AddScannedNode(const TTrusteeNode& node);
    TListNode* FindParent(int row, const TListNode& node) const;
    // The directory kind of a trustee, read once per object and scan.
    int ImageIndexOf(std::uint32_t objectId);
    void RemoveRow(int row);
    void UpdateExtent();
    void ShowError(const QString& message);

    std::shared_ptr<TTrusteeScanner> scanner_;
    TTrusteeListModel model_;
    TTrusteeRowDelegate delegate_;
    std::vector<std::unique_ptr<TListNode>> rows_;
    QList<Change> log_;
    QHash<std::uint32_t, int> kinds_;
    mutable QHash<std::uint32_t, QString> classes_;
    TTrusteeDisplayMode mode_ = ttdSimple;
    const ImageList* images_ = nullptr;
    int nameWidth_ = 250;
    int rightsWidth_ = 100;
    ConnRef ref_ = 0;
    QString treeName_;
    bool modified_ = false;
    int hotRow_ = -1;
    int hotButton_ = -1;
    int hotState_ = 0;
    bool mouseDown_ = false;
    int pressRow_ = -1;
};
