/*
 * Keeps a tree of nodes for a Qt view and refreshes it from lists read on a worker thread.
 * StartRun packs one load into a Run, puts it in the slot of Shared and restarts the thread; Work
 * takes it out, reads and posts each list back to ApplyChildren, then posts RunEnded. Nodes,
 * busy_, run_, dropped_ and pending_ belong to the main thread, so only the slot needs a lock and
 * only the cancel flag is atomic. Nodes are named across threads and over time by their chain of
 * kind and key, since a pointer or row may be gone when a list arrives.
 */
#include "shell/files/UpdateableTreeModel.h"

#include "foundation/Diagnostics.h"
#include "foundation/EAbort.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/RestartableThread.h"

#include <algorithm>
#include <mutex>

using KeyList = QList<std::pair<int, QString>>;

// An index carries the address of its own node, so an index is usable only while that node lives.
// The parent owns its children; erasing a node frees its whole subtree.
struct TUpdateableTreeModel::Node {
    QString text;
    int kind = 0;
    QString key;
    QVariant data;
    bool expanded = false;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // Row numbers of the children are renumbered on demand after a change.
    mutable bool rowsDirty = false;
    // Valid only while the parent's rowsDirty is false. Code that inserts or moves children, or
    // removes some and keeps others, must set that flag before Row() is asked again.
    mutable int rowInParent = 0;

    int Row() const
    {
        if (!parent)
            return 0;
        // One pass renumbers all siblings, so many changes in a row cost a single renumbering at
        // the next question, not one for each change.
        if (parent->rowsDirty) {
            for (size_t i = 0; i < parent->children.size(); ++i)
                parent->children[i]->rowInParent = int(i);
            parent->rowsDirty = false;
        }
        return rowInParent;
    }
    bool IsPlaceholder() const { return kind == PlaceholderKind; }
};

// What is expanded below a node, by key: the worker reads these again.
struct TUpdateableTreeModel::KeyPath {
    // Left unset in the topmost entry of a run: CollectExpanded fills only the entries below it,
    // and the worker reads only its children.
    int kind = 0;
    QString key;
    std::vector<KeyPath> children;
};

// One load as the worker takes it: copied on the main thread.
struct TUpdateableTreeModel::Run {
    std::uint64_t id = 0;
    ConnRef ref = 0;
    std::shared_ptr<ITreeSource> source;
    KeyList keys;
    QStringList path;
    KeyPath expanded; // the node itself and what is expanded below it
    PostGuard guard;
    TUpdateableTreeModel* model = nullptr; // only touched in posts, on the main thread
    // Set by the main thread when a newer load or a stop supersedes this one.
    std::shared_ptr<std::atomic<bool>> cancel;
};

// The one-place handover between the threads. It lives apart from the model so that the thread's
// callback can hold it weakly and needs no pointer to the model.
struct TUpdateableTreeModel::Shared {
    std::mutex lock;
    std::unique_ptr<Run> next;
};

namespace {

// The parameters are auto because Node and KeyPath are private to the class and cannot be named
// here. A collapsed child ends the descent, so expanded nodes hidden below it are not read again.
void CollectExpanded(const auto& node, auto& into)
{
    for (const auto& child : node.children) {
        if (!child->expanded || child->IsPlaceholder())
            continue;
        // The reference stays good during the recursion, which appends to entry.children and not
        // to the list that holds entry.
        auto& entry = into.children.emplace_back();
        entry.kind = child->kind;
        entry.key = child->key;
        CollectExpanded(*child, entry);
    }
}

} // namespace

TUpdateableTreeModel::TUpdateableTreeModel(const QString& threadName, QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<Node>()), shared_(std::make_shared<Shared>())
{
    // The root counts as expanded and SetExpanded refuses to change it, so IsExpanded answers true
    // for an invalid index.
    root_->expanded = true;
    thread_ = TExThread::Create<TRestartableThread>(threadName);
    thread_->SetRetryOnError(false);
    // A weak pointer: the callback does not keep the slot alive, and does nothing once the model
    // has released it.
    std::weak_ptr<Shared> shared = shared_;
    thread_->SetOnRun([shared](TRestartableThread&) {
        if (auto s = shared.lock())
            Work(*s);
    });
}

TUpdateableTreeModel::~TUpdateableTreeModel()
{
    // Posts of a run still going are dropped; then the thread ends.
    if (cancel_)
        *cancel_ = true;
    PostGuard(this).Drop();
    thread_->Stop();
    thread_.reset();
}

// --- the worker ----------------------------------------------------------------

void TUpdateableTreeModel::Work(Shared& shared)
{
    std::unique_ptr<Run> run;
    {
        // Held only while the run is taken out. The reading happens without the lock, so StartRun
        // on the main thread does not wait for a scan.
        std::lock_guard guard(shared.lock);
        run = std::move(shared.next);
    }
    // Taking the run leaves the slot null, so a pass of the thread with nothing lined up ends here
    // and posts no end.
    if (!run)
        return;
    // The run's own flag, not the thread's: a thread broken as a run
    // begins skips the run altogether, and its end would never be told.
    const std::atomic<bool>* breakFlag = run->cancel.get();
    TUpdateableTreeModel* model = run->model;
    const std::uint64_t id = run->id;
    // The end is reported whatever happens, after every list of the run.
    struct EndPost {
        const Run& run;
        ~EndPost()
        {
            // Copied to locals because the post runs later, when the Run may already be destroyed.
            TUpdateableTreeModel* model = run.model;
            const std::uint64_t id = run.id;
            MainThreadDispatcher::Post(run.guard, [model, id] { model->RunEnded(id); });
        }
    } end{*run};
    try {
        ConnHandleScope scope(run->ref);
        if (!scope.isOpen())
            return;
        // A std::function because the lambda calls itself for the expanded nodes below.
        std::function<void(const KeyList&, const QStringList&, const KeyPath&)> read =
            [&](const KeyList& keys, const QStringList& path, const KeyPath& expanded) {
                if (*breakFlag)
                    return;
                TTreeChildren children = run->source->Children(scope.handle(), path, breakFlag);
                if (*breakFlag)
                    return; // a scan that stopped early lists too little to merge
                // The list is captured by value, as the worker goes on using its own. It is posted
                // before the lists of the nodes below, whose keys can be found only once this
                // level is merged.
                MainThreadDispatcher::Post(run->guard, [model, id, keys, path, children] {
                    model->ApplyChildren(id, keys, path, children);
                });
                for (const TTreeRow& row : children.rows) {
                    const QString key = row.Key();
                    for (const KeyPath& below : expanded.children)
                        if (below.kind == row.kind && below.key == key) {
                            // The path below is built from the text just read, not from the node's
                            // old text, so a node whose text changed under the same key is read
                            // under its present one.
                            read(KeyList(keys) << std::pair{row.kind, key}, QStringList(path) << row.text, below);
                            break;
                        }
                }
            };
        read(run->keys, run->path, run->expanded);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ReportBackgroundError(BackgroundErrorSource::ThreadRun, e);
    }
}

// --- loads -----------------------------------------------------------------------

void TUpdateableTreeModel::Load(const QModelIndex& node)
{
    // Keys run from the top down; an invalid index gives an empty list, which means the top level.
    // Keys are kept instead of the index because a lined-up load may start after merges have
    // removed or moved the node.
    KeyList keys;
    for (Node* n = NodeOf(node); n && n != root_.get(); n = n->parent)
        keys.prepend({n->kind, n->key});
    if (busy_) {
        // Replaces a request already waiting. Cancelling stops further reading, but lists this run
        // has already posted are still merged, unlike after StopLoad or Clear.
        pending_ = keys;
        *cancel_ = true;
        return;
    }
    StartRun(keys);
}

void TUpdateableTreeModel::StartRun(const KeyList& keys)
{
    // The node may have vanished while the request waited. No run is started then, yet loadEnded
    // is still emitted so that listeners are not left waiting.
    Node* node = FindByKeys(keys);
    if (!node) {
        Q_EMIT loadEnded();
        return;
    }
    auto run = std::make_unique<Run>();
    // Ids start at 1 and only grow, so dropped_ at 0 rejects nothing.
    run->id = ++run_;
    // Copied here, so a SetConnRef during a load takes effect from the next run.
    run->ref = connRef_;
    run->source = MakeSource();
    run->keys = keys;
    run->path = Path(IndexOf(node));
    CollectExpanded(*node, run->expanded);
    run->guard = PostGuard(this);
    run->model = this;
    // A fresh flag for each run: resetting a shared one could revive a run that was just
    // cancelled.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    run->cancel = cancel_;
    {
        // The run must be in the slot before the thread is restarted, or Work could find it empty
        // and return without reporting an end.
        std::lock_guard guard(shared_->lock);
        shared_->next = std::move(run);
    }
    busy_ = true;
    if (!thread_->Restart()) {
        busy_ = false;
        Q_EMIT loadEnded();
    }
}

void TUpdateableTreeModel::StopLoad()
{
    pending_.reset();
    // Lists of this run may already be waiting as posts; the flag cannot recall them, so
    // ApplyChildren turns them away by id. After a stop during run 3, lists with id 3 are refused
    // (3 <= 3) and run 4 merges again.
    dropped_ = run_;
    if (busy_)
        *cancel_ = true;
}

void TUpdateableTreeModel::WaitWhileLoading()
{
    // busy_ is normally cleared by RunEnded, which arrives as a post on this same thread, so the
    // wait depends on posts being handled meanwhile. A lined-up load is started inside RunEnded,
    // so the wait covers that one too.
    WaitForCondition([this] { return !busy_; }, -1);
}

void TUpdateableTreeModel::ApplyChildren(std::uint64_t run, const KeyList& keys, const QStringList& path,
                                         const TTreeChildren& children)
{
    if (run != run_ || run <= dropped_)
        return;
    // Looked up anew for each list, because an earlier merge may have removed the node.
    Node* node = FindByKeys(keys);
    // A node collapsed meanwhile keeps what it had until it is read again.
    if (!node || (node != root_.get() && !node->expanded))
        return;
    const QModelIndex index = IndexOf(node);
    MergeChildren(index, children.rows);
    ChildrenLoaded(path, children.extra);
    if (node != root_.get() && node->children.empty()) {
        // Cleared before the signal, so when the view reports the collapse SetExpanded sees no
        // change and returns.
        node->expanded = false;
        Q_EMIT collapseRequested(index);
    }
}

void TUpdateableTreeModel::RunEnded(std::uint64_t run)
{
    if (run != run_)
        return;
    // Cleared before StartRun, which may return without starting anything. When a lined-up load
    // follows, loadEnded is not emitted for the run that made way, only when the follower ends.
    busy_ = false;
    if (pending_) {
        const KeyList keys = *pending_;
        pending_.reset();
        StartRun(keys);
        return;
    }
    Q_EMIT loadEnded();
}

void TUpdateableTreeModel::ChildrenLoaded(const QStringList&, const QVariant&) {}

std::optional<bool> TUpdateableTreeModel::ChildMark(int, const TTreeRow&) const
{
    return std::nullopt;
}

// Does nothing when the node already has real children: a wanted placeholder goes only into an
// empty node, and an unwanted one is removed only when it is the sole child.
void TUpdateableTreeModel::SyncPlaceholder(Node* node, int pos, bool wanted)
{
    const QModelIndex index = createIndex(pos, 0, node);
    const bool onlyPlaceholder = node->children.size() == 1 && node->children.front()->IsPlaceholder();
    if (wanted && node->children.empty()) {
        auto placeholder = std::make_unique<Node>();
        placeholder->text = PlaceholderText;
        placeholder->kind = PlaceholderKind;
        placeholder->parent = node;
        beginInsertRows(index, 0, 0);
        node->children.push_back(std::move(placeholder));
        node->rowsDirty = true;
        endInsertRows();
    } else if (!wanted && onlyPlaceholder) {
        beginRemoveRows(index, 0, 0);
        node->children.clear();
        endRemoveRows();
    }
}

void TUpdateableTreeModel::Clear()
{
    // The running load is not cancelled, its lists are just refused. A request in pending_
    // survives and gets a higher id, so its lists are merged into the emptied tree.
    dropped_ = run_; // what a running load read belongs to the old tree
    beginResetModel();
    root_->children.clear();
    endResetModel();
}

// --- expansion and merging -------------------------------------------------------

void TUpdateableTreeModel::SetExpanded(const QModelIndex& index, bool expanded)
{
    Node* node = NodeOf(index);
    if (!node || node == root_.get() || node->IsPlaceholder() || node->expanded == expanded)
        return;
    // Set before Load, since ApplyChildren refuses lists for a node that is not expanded. A node
    // without even a placeholder only changes its flag and is not read.
    node->expanded = expanded;
    if (expanded && !node->children.empty())
        Load(index);
}

bool TUpdateableTreeModel::IsExpanded(const QModelIndex& index) const
{
    Node* node = NodeOf(index);
    return node && node->expanded;
}

// Rows before pos are settled; each wanted row is found behind them and moved up, or inserted at
// pos. With children A, B, C and wanted C, A: C moves from 2 to 0 giving C, A, B; A already stands
// at 1; pos ends at 2 and B is removed. Kept nodes keep their address, expansion and subtree.
void TUpdateableTreeModel::MergeChildren(const QModelIndex& parentIndex, const QList<TTreeRow>& rows)
{
    Node* parent = NodeOf(parentIndex);
    if (!parent)
        return;
    const int level = parent == root_.get() ? 0 : Level(parentIndex) + 1;
    int pos = 0;
    for (const TTreeRow& row : rows) {
        const QString key = row.Key();
        auto& kids = parent->children;
        // The search starts at pos, so a repeated kind and key among the rows cannot claim the
        // node an earlier row has settled. Placeholders never match and so drift to the tail.
        auto match = std::find_if(kids.begin() + pos, kids.end(), [&](const std::unique_ptr<Node>& n) {
            return !n->IsPlaceholder() && n->kind == row.kind && n->key == key;
        });
        if (match != kids.end()) {
            const int at = int(match - kids.begin());
            if (at != pos) {
                beginMoveRows(parentIndex, at, at, parentIndex, pos);
                std::rotate(kids.begin() + pos, match, match + 1);
                parent->rowsDirty = true;
                endMoveRows();
            }
            Node* node = kids[pos].get();
            if (node->text != row.text || node->data != row.data) {
                node->text = row.text;
                node->data = row.data;
                const QModelIndex changed = createIndex(pos, 0, node);
                Q_EMIT dataChanged(changed, changed);
            }
            // An expanded node shows children of its own, which are left to the merge of its own
            // list.
            if (!node->expanded)
                if (std::optional<bool> mark = ChildMark(level, row))
                    SyncPlaceholder(node, pos, *mark);
        } else {
            auto node = std::make_unique<Node>();
            node->text = row.text;
            node->kind = row.kind;
            node->key = key;
            node->data = row.data;
            node->parent = parent;
            // An answer from the source wins; CanHaveChildren decides only where there is none.
            if (ChildMark(level, row).value_or(CanHaveChildren(level, row.kind))) {
                auto placeholder = std::make_unique<Node>();
                placeholder->text = PlaceholderText;
                placeholder->kind = PlaceholderKind;
                placeholder->parent = node.get();
                // Attached before the node enters the tree, so the one insert announced below
                // covers both.
                node->children.push_back(std::move(placeholder));
            }
            beginInsertRows(parentIndex, pos, pos);
            kids.insert(kids.begin() + pos, std::move(node));
            parent->rowsDirty = true;
            endInsertRows();
        }
        ++pos;
    }
    // What no row claimed has collected behind pos, the old placeholder included.
    if (pos < int(parent->children.size())) {
        beginRemoveRows(parentIndex, pos, int(parent->children.size()) - 1);
        parent->children.erase(parent->children.begin() + pos, parent->children.end());
        parent->rowsDirty = true;
        endRemoveRows();
    }
}

// --- nodes -----------------------------------------------------------------------

TUpdateableTreeModel::Node* TUpdateableTreeModel::NodeOf(const QModelIndex& index) const
{
    // An invalid index means the root here. Methods for which it must mean no node, such as data
    // and Text, test isValid first.
    if (!index.isValid())
        return root_.get();
    if (index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex TUpdateableTreeModel::IndexOf(Node* node) const
{
    if (!node || node == root_.get())
        return {};
    return createIndex(node->Row(), 0, node);
}

TUpdateableTreeModel::Node* TUpdateableTreeModel::FindByKeys(const KeyList& keys) const
{
    Node* node = root_.get();
    for (const auto& [kind, key] : keys) {
        auto it = std::find_if(node->children.begin(), node->children.end(), [&](const std::unique_ptr<Node>& n) {
            return !n->IsPlaceholder() && n->kind == kind && n->key == key;
        });
        if (it == node->children.end())
            return nullptr;
        node = it->get();
    }
    return node;
}

QModelIndex TUpdateableTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    Node* p = NodeOf(parent);
    if (!p || column != 0 || row < 0 || row >= int(p->children.size()))
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex TUpdateableTreeModel::parent(const QModelIndex& child) const
{
    Node* node = child.isValid() ? NodeOf(child) : nullptr;
    if (!node || !node->parent)
        return {};
    // For a top-level node the parent is the root, which IndexOf turns into the invalid index Qt
    // expects.
    return IndexOf(node->parent);
}

int TUpdateableTreeModel::rowCount(const QModelIndex& parent) const
{
    Node* p = NodeOf(parent);
    return p ? int(p->children.size()) : 0;
}

int TUpdateableTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TUpdateableTreeModel::hasChildren(const QModelIndex& parent) const
{
    // The placeholder counts as a row, so an unread node reports children and the view can offer
    // to expand it.
    return rowCount(parent) > 0;
}

QVariant TUpdateableTreeModel::data(const QModelIndex& index, int role) const
{
    Node* node = index.isValid() ? NodeOf(index) : nullptr;
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole: return node->text;
    case KindRole: return node->kind;
    case KeyRole: return node->key;
    case NodeDataRole: return node->data;
    default: return {};
    }
}

QString TUpdateableTreeModel::Text(const QModelIndex& index) const
{
    Node* node = index.isValid() ? NodeOf(index) : nullptr;
    return node ? node->text : QString();
}

int TUpdateableTreeModel::Kind(const QModelIndex& index) const
{
    Node* node = index.isValid() ? NodeOf(index) : nullptr;
    return node ? node->kind : PlaceholderKind;
}

QVariant TUpdateableTreeModel::NodeData(const QModelIndex& index) const
{
    Node* node = index.isValid() ? NodeOf(index) : nullptr;
    return node ? node->data : QVariant();
}

int TUpdateableTreeModel::Level(const QModelIndex& index) const
{
    // Starts at -1 so that the node itself is not counted: the root gives -1, a top-level node 0,
    // its child 1.
    int level = -1;
    for (Node* n = NodeOf(index); n && n != root_.get(); n = n->parent)
        ++level;
    return level;
}

QStringList TUpdateableTreeModel::Path(const QModelIndex& index) const
{
    QStringList path;
    for (Node* n = NodeOf(index); n && n != root_.get(); n = n->parent)
        path.prepend(n->text);
    return path;
}

QModelIndex TUpdateableTreeModel::FindChild(const QModelIndex& parent, int kind, const QString& key) const
{
    Node* p = NodeOf(parent);
    if (!p)
        return {};
    for (const auto& n : p->children)
        if (!n->IsPlaceholder() && n->kind == kind && n->key == key)
            return IndexOf(n.get());
    return {};
}

bool TUpdateableTreeModel::HasPlaceholder(const QModelIndex& index) const
{
    Node* node = NodeOf(index);
    // Looking at the first child is enough, as outside a merge a placeholder stands alone.
    return node && !node->children.empty() && node->children.front()->IsPlaceholder();
}

QList<QModelIndex> TUpdateableTreeModel::AllNodes() const
{
    QList<QModelIndex> nodes;
    std::function<void(Node*)> walk = [&](Node* n) {
        for (const auto& child : n->children) {
            if (child->IsPlaceholder())
                continue;
            nodes << IndexOf(child.get());
            walk(child.get());
        }
    };
    walk(root_.get());
    return nodes;
}
