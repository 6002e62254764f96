#pragma once
// The tree of a server's directory objects, read level by level as the user
// expands it (each level through a scan on the caller's thread), or the flat
// list of a bindery server's users and groups.
//
// A node's text is the object's name as the scanner normalises it, its kind
// the class kind (GetNDSClassKind, also the image index). A node that can be
// expanded but has not been read holds one placeholder child "!" of kind -1.
// Paths: ".Ou.O" for a container OU below O; the top nodes of kind 1
// ("[Root]") and 16 (the tree) have the empty path; in bindery mode a node's
// path is its text.
#include "shell/directory/DSScanner.h"

#include <QPointer>

#include <QAbstractItemModel>
#include <QIcon>
#include <QSet>
#include <QStringList>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

// The nodes of the objects tree.
class TNWObjectsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int SubordinatesRole = Qt::UserRole + 2;
    static constexpr int PlaceholderKind = -1;

    struct Node {
        QString text;
        int kind = 0;
        std::uint32_t subordinates = 0;
        bool checked = false;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        int row() const;
        bool hasPlaceholder() const;
    };

    explicit TNWObjectsModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Node* root() { return &root_; }
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    Node* add(Node* parent, const QString& text, int kind, std::uint32_t subordinates);
    // Where added children go: before the first sibling they come before
    // (none set: in the order they are added). Placeholders stay last.
    using ChildOrder = std::function<bool(const Node& added, const Node& sibling)>;
    void setChildOrder(ChildOrder order) { childOrder_ = std::move(order); }
    void removeChildren(Node* node);
    void clear();
    void setCheckable(bool on);
    bool checkable() const { return checkable_; }
    void setImages(std::function<QIcon(int kind)> images) { images_ = std::move(images); }
    // Every node, depth first (placeholders excluded).
    void forEach(const std::function<void(Node&)>& visit);

private:
    Node root_;
    ChildOrder childOrder_;
    bool checkable_ = false;
    std::function<QIcon(int)> images_;
};

class ImageList;

class TNWObjectsTree : public QTreeView {
    Q_OBJECT
public:
    using FilterProc = std::function<bool(const QString& objName, const QString& objClass, int objIdx)>;
    using Node = TNWObjectsModel::Node;

    explicit TNWObjectsTree(QWidget* parent = nullptr);
    ~TNWObjectsTree() override;

    static QSet<int> DefaultKinds();

    void SetConnRef(ConnRef ref);
    ConnRef GetConnRef() const { return connRef_; }
    // The licensed connection handle opened for the reference (0 without).
    ConnHandle Handle() const { return handle_; }
    void SetTreeName(const QString& name);
    QString TreeName() const { return treeName_; }
    bool IsDirectoryMode() const { return directoryMode_; }
    void SetObjectKinds(const QSet<int>& kinds) { kinds_ = kinds; }
    void SetShowOnlyCx(bool on) { showOnlyCx_ = on; }
    void SetShowAll(bool on);
    bool ShowAll() const { return showAll_; }
    void SetShowRootCx(bool on) { showRootCx_ = on; }
    void SetShowTree(bool on) { showTree_ = on; }
    void SetShowSupervisor(bool on) { showSupervisor_ = on; }
    void SetDSClasses(const QStringList& classes) { dsClasses_ = classes; }
    QStringList DSClasses() const { return dsClasses_; }
    // Check boxes on every node.
    void SetCheckSupport(bool on) { model_->setCheckable(on); }
    bool CheckSupport() const { return model_->checkable(); }
    // The pictures by object kind (none until the owner hands its program's
    // object images); a node's selected picture is its picture.
    void SetImages(const ImageList* images);
    const ImageList* Images() const { return images_; }
    // The control that opens the tree when it serves as a drop-down: a
    // press on it does not cancel the drop-down (see OnCancel).
    void SetPopUpButt(QWidget* button) { popUpButt_ = button; }

    void SelectPath(const QString& path);
    QString DSContext() const;
    void SetDSContext(const QString& context);
    int SelCount() const;
    // Path and kind of every checked node, or of the selected one.
    QList<std::pair<QString, int>> GetSelectedPaths() const;
    void CheckAll();
    void ClearChecks();
    void InvertChecks();
    void SelectAndCheck(const QString& path);
    int VisibleCount() const;
    void StopScan();
    void Clear();

    // Reads a node's placeholder level; false when it has nothing to show.
    bool ReadNode(Node* node);
    // Why the last level read failed (the tree's top included); empty
    // after a read that worked.
    QString LastReadError() const { return lastReadError_; }
    QString PathOf(const Node* node) const;
    Node* SelectedNode() const;
    TNWObjectsModel* Model() const { return model_; }

    FilterProc OnFilter;
    std::function<void(TNWObjectsTree&)> OnAddNode;
    std::function<void(TNWObjectsTree&, int maxSubordinates)> OnLongScan;
    std::function<void(TNWObjectsTree&)> OnScanEnd;
    std::function<void(TNWObjectsTree&)> OnChange;
    // The drop-down is to close: the tree lost the focus, or a mouse button
    // went down on a control other than the tree and PopUpButt.
    std::function<void(TNWObjectsTree&)> OnCancel;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void buildBinderyList();
    void buildDirectoryTree();
    void readChildren(Node* node, const QString& path);
    void addObject(std::uint32_t subordinates, const QString& name, const QString& className);
    void closeHandle();
    void fireChange();
    Node* findChild(Node* parent, const QString& upperText) const;

    TNWObjectsModel* model_;
    std::shared_ptr<TDSScanner> scanner_;
    ConnRef connRef_ = 0;
    ConnHandle handle_ = 0;
    QString treeName_;
    QString lastReadError_;
    bool directoryMode_ = false;
    QSet<int> kinds_;
    bool showOnlyCx_ = false;
    bool showAll_ = false;
    bool showRootCx_ = false;
    bool showTree_ = false;
    bool showSupervisor_ = false;
    QStringList dsClasses_;
    Node* addParent_ = nullptr;
    bool clearing_ = false;
    const ImageList* images_ = nullptr;
    QPointer<QWidget> popUpButt_;
};
