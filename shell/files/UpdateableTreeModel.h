#pragma once
// TUpdateableTreeModel: a tree whose children a background "Update Thread"
// reads from the server and the main thread merges into the nodes there.
//
// A load of a node (the top level, or one node) copies what the worker
// needs on the main thread -- the source with its settings, the texts of
// the node, the keys of what is expanded below it -- and restarts the
// thread. The worker opens a connection handle of its own, reads the
// node's children and those of every expanded node below, and hands each
// list over as plain rows through a guarded post; the model merges them
// by key, so expanded and selected nodes stay. The worker never touches a
// node. A load asked while one runs breaks it (the scans see the break
// flag) and starts when it has ended; only the last one asked is kept.
//
// Nodes of an expandable level carry a placeholder child until they are
// read; expanding such a node reads it in the background, and an
// expansion that finds nothing takes the placeholder away and asks the
// view to collapse the node.
#include "shell/files/TreeSource.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class TRestartableThread;

class TUpdateableTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int PlaceholderKind = -1;
    static inline const QString PlaceholderText = QStringLiteral("!");
    enum Roles { KindRole = Qt::UserRole + 1, KeyRole, NodeDataRole };

    explicit TUpdateableTreeModel(const QString& threadName = QStringLiteral("Update Thread"), QObject* parent = nullptr);
    ~TUpdateableTreeModel() override;

    // --- the model
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;

    // --- the nodes (main thread)
    QString Text(const QModelIndex& index) const;
    int Kind(const QModelIndex& index) const;
    QVariant NodeData(const QModelIndex& index) const;
    // The number of ancestors: 0 for a top-level node.
    int Level(const QModelIndex& index) const;
    // The texts from the top down to the node.
    QStringList Path(const QModelIndex& index) const;
    QModelIndex FindChild(const QModelIndex& parent, int kind, const QString& key) const;
    bool HasPlaceholder(const QModelIndex& index) const;
    // Every node in tree order (parents before their children).
    QList<QModelIndex> AllNodes() const;

    // The connection the worker opens its handles on.
    void SetConnRef(ConnRef ref) { connRef_ = ref; }
    ConnRef GetConnRef() const { return connRef_; }

    // Reads the node's children (invalid: the top level) in the background.
    void Load(const QModelIndex& node = {});
    // Breaks the running load and forgets one asked for after it.
    void StopLoad();
    bool IsLoading() const { return busy_; }
    // Main thread: returns when no load runs (results merged meanwhile).
    void WaitWhileLoading();
    // Empties the tree; results of a load that runs go into the new tree.
    void Clear();

    // The view reports what it expands and collapses. Expanding a node
    // that holds its placeholder reads it; one with children reads them
    // again.
    void SetExpanded(const QModelIndex& index, bool expanded);
    bool IsExpanded(const QModelIndex& index) const;

    // Merges wanted children into the node's (main thread): kept nodes by
    // kind and key, in the wanted order, the rest removed; the node's
    // placeholder goes. New nodes of a level that can have children get a
    // placeholder. Also what the worker's results do.
    void MergeChildren(const QModelIndex& parent, const QList<TTreeRow>& rows);

Q_SIGNALS:
    // After every load, on the main thread.
    void loadEnded();
    // An expansion found no children: the view collapses the node.
    void collapseRequested(const QModelIndex& index);

protected:
    // Main thread, for each load: the source with its own settings.
    virtual std::shared_ptr<ITreeSource> MakeSource() = 0;
    // Whether a new node of that level and kind gets a placeholder.
    virtual bool CanHaveChildren(int level, int kind) const = 0;
    // Whether the row's node has children at the source, where the source
    // probed it: then a new node gets its placeholder by that answer, and a
    // kept node that is not expanded gains or loses its placeholder. The
    // default (no answer) leaves it to CanHaveChildren.
    virtual std::optional<bool> ChildMark(int level, const TTreeRow& row) const;
    // Main thread, after the children of the node at path were merged.
    virtual void ChildrenLoaded(const QStringList& path, const QVariant& extra);

private:
    struct Node;
    struct Run;
    struct Shared;
    struct KeyPath;

    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(Node* node) const;
    Node* FindByKeys(const QList<std::pair<int, QString>>& keys) const;
    void StartRun(const QList<std::pair<int, QString>>& keys);
    void ApplyChildren(std::uint64_t run, const QList<std::pair<int, QString>>& keys, const QStringList& path,
                       const TTreeChildren& children);
    void RunEnded(std::uint64_t run);
    void SyncPlaceholder(Node* node, int pos, bool wanted);
    static void Work(Shared& shared);

    std::unique_ptr<Node> root_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<TRestartableThread> thread_;
    ConnRef connRef_ = 0;
    bool busy_ = false;
    std::uint64_t run_ = 0;
    std::uint64_t dropped_ = 0; // results of runs up to this one are not merged
    std::optional<QList<std::pair<int, QString>>> pending_;
    // The flag of the run lined up or in progress. Runs are stopped by it,
    // never by breaking the thread, so that every run reports its end.
    std::shared_ptr<std::atomic<bool>> cancel_;
};
