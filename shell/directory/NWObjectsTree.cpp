/*
 * Shows directory objects as a tree that is read one level at a time, or a bindery server's users
 * and groups as a flat list. The model owns the nodes; the view fills it from scanner callbacks,
 * which hang each object below addParent_, so that pointer has to be set before a scan starts.
 * Expanding a node with a placeholder child reads its level, and a failed or cancelled read puts
 * the placeholder back. Node pointers handed out stay valid only until their level is removed or
 * the model is cleared.
 */
#include "shell/directory/NWObjectsTree.h"

#include "shell/directory/ObjectImages.h"
#include "foundation/EAbort.h"
#include "foundation/MessageLog.h"
#include "netware/NDSContext.h"
#include "netware/NDSNames.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerMgmtClient.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>

namespace {

constexpr int TreeNodeKind = 16;
const QString Placeholder = QStringLiteral("!");

// The kinds that DSContext takes as a context themselves, even when they have no children.
bool isContainerKind(int kind)
{
    return kind == 2 || kind == 3 || kind == 24;
}

// The busy cursor while a level is read.
struct BusyCursor {
    // Qt keeps override cursors on a stack, so nested instances, as when SetConnRef leads to
    // buildDirectoryTree, each undo just their own, also when an exception leaves the scope.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// --- TNWObjectsModel ---------------------------------------------------------

int TNWObjectsModel::Node::row() const
{
    if (!parent)
        return 0;
    // A node does not store its position, because inserts and removals among its siblings would
    // shift it; the cost is a linear search for each lookup.
    for (std::size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this)
            return static_cast<int>(i);
    return 0;
}

bool TNWObjectsModel::Node::hasPlaceholder() const
{
    for (const auto& c : children)
        if (c->kind == PlaceholderKind)
            return true;
    return false;
}

TNWObjectsModel::TNWObjectsModel(QObject* parent) : QAbstractItemModel(parent) {}

TNWObjectsModel::Node* TNWObjectsModel::nodeOf(const QModelIndex& index) const
{
    // An invalid index stands for the hidden root. The cast lets the const overrides share this
    // lookup while callers still get a node they can change.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : const_cast<Node*>(&root_);
}

QModelIndex TNWObjectsModel::indexOf(const Node* node) const
{
    // The counterpart of nodeOf: the root has to map to the invalid index, since Qt knows
    // top-level rows by an invalid parent.
    if (!node || node == &root_)
        return {};
    return createIndex(node->row(), 0, const_cast<Node*>(node));
}

QModelIndex TNWObjectsModel::index(int row, int column, const QModelIndex& parent) const
{
    Node* p = nodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(p->children.size()))
        return {};
    return createIndex(row, 0, p->children[static_cast<std::size_t>(row)].get());
}

QModelIndex TNWObjectsModel::parent(const QModelIndex& child) const
{
    Node* n = nodeOf(child);
    return n == &root_ ? QModelIndex() : indexOf(n->parent);
}

int TNWObjectsModel::rowCount(const QModelIndex& parent) const
{
    return static_cast<int>(nodeOf(parent)->children.size());
}

int TNWObjectsModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TNWObjectsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* n = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole: return n->text;
    // Placeholders have kind -1 and therefore get neither a picture nor a check box.
    case Qt::DecorationRole: return images_ && n->kind >= 0 ? QVariant(images_(n->kind)) : QVariant();
    case Qt::CheckStateRole:
        return checkable_ && n->kind >= 0 ? QVariant(n->checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case KindRole: return n->kind;
    case SubordinatesRole: return n->subordinates;
    default: return {};
    }
}

bool TNWObjectsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !checkable_)
        return false;
    // Checking a node leaves its parent and children as they are; each check stands for itself.
    nodeOf(index)->checked = value.toInt() == Qt::Checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TNWObjectsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (checkable_)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

TNWObjectsModel::Node* TNWObjectsModel::add(Node* parent, const QString& text, int kind, std::uint32_t subordinates)
{
    Node* p = parent ? parent : &root_;
    auto node = std::make_unique<Node>();
    node->text = text;
    node->kind = kind;
    node->subordinates = subordinates;
    node->parent = p;
    // Without an order, or for a placeholder, the node goes to the end. With an order by text and
    // the siblings A, C and "!", B gets row 1, while D passes A and C and gets row 2, just before
    // the placeholder.
    std::size_t row = p->children.size();
    if (childOrder_ && kind != PlaceholderKind)
        for (std::size_t i = 0; i < p->children.size(); ++i) {
            const Node& sibling = *p->children[i];
            if (sibling.kind == PlaceholderKind || childOrder_(*node, sibling)) {
                row = i;
                break;
            }
        }
    // Qt has to hear of the row before the vector changes, so the row is settled first. The raw
    // pointer is taken before the move and stays good when the vector grows, since only the owning
    // pointers are moved, not the nodes.
    beginInsertRows(indexOf(p), int(row), int(row));
    Node* raw = node.get();
    p->children.insert(p->children.begin() + std::ptrdiff_t(row), std::move(node));
    endInsertRows();
    return raw;
}

void TNWObjectsModel::removeChildren(Node* node)
{
    // Without this return an empty node would announce the removal of rows 0 to -1, which Qt does
    // not allow.
    if (node->children.empty())
        return;
    beginRemoveRows(indexOf(node), 0, static_cast<int>(node->children.size()) - 1);
    node->children.clear();
    endRemoveRows();
}

void TNWObjectsModel::clear()
{
    beginResetModel();
    // Destroys every node below the root, so node pointers kept elsewhere must be dropped along
    // with it, as TNWObjectsTree::Clear does with addParent_.
    root_.children.clear();
    endResetModel();
}

void TNWObjectsModel::setCheckable(bool on)
{
    // A reset makes the view ask for flags and check states anew, but it also loses the current
    // node and the expanded state.
    beginResetModel();
    checkable_ = on;
    endResetModel();
}

void TNWObjectsModel::forEach(const std::function<void(Node&)>& visit)
{
    // Visits a node before its children. The visitor may change a node's fields but must not add
    // or remove nodes, as the loops run over the live child vectors.
    std::function<void(Node&)> walk = [&](Node& n) {
        for (auto& c : n.children)
            if (c->kind != PlaceholderKind) {
                visit(*c);
                walk(*c);
            }
    };
    walk(root_);
}

// --- TNWObjectsTree ----------------------------------------------------------

TNWObjectsTree::TNWObjectsTree(QWidget* parent)
    : QTreeView(parent), model_(new TNWObjectsModel(this)), scanner_(TDSScanner::Make()), kinds_(DefaultKinds())
{
    // This has to come before the connection to selectionModel() below, because setModel gives the
    // view a new selection model.
    setModel(model_);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // readChildren resets addParent_ as soon as the scan call returns, so the object callbacks
    // have to arrive before that.
    scanner_->SetSynchronize(true);
    scanner_->SetOnObject([this](TDSScanner&, std::uint32_t, std::uint32_t subs, const QString& name,
                                 const QString& cls) { addObject(subs, name, cls); });
    scanner_->SetOnScanEnd([this](TDSScanner&) {
        if (OnScanEnd)
            OnScanEnd(*this);
    });
    // Covers expansion by the user and by code alike. A level that turns out to be empty is
    // collapsed again; its placeholder is gone by then, so the node also loses its expander.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        Node* n = model_->nodeOf(index);
        if (n->hasPlaceholder() && !ReadNode(n))
            collapse(index);
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!clearing_)
            fireChange();
    });
}

TNWObjectsTree::~TNWObjectsTree()
{
    qApp->removeEventFilter(this);
    // The callbacks capture this, and the scanner is held by a shared pointer that could outlive
    // the tree, so they are detached first.
    scanner_->SetOnObject({});
    scanner_->SetOnScanEnd({});
    closeHandle();
}

QSet<int> TNWObjectsTree::DefaultKinds()
{
    QSet<int> kinds;
    for (int k : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 16, 18, 19, 20, 22, 24, 25, 44, 45, 46, 47, 48, 49})
        kinds.insert(k);
    return kinds;
}

void TNWObjectsTree::SetImages(const ImageList* images)
{
    images_ = images;
    QList<QIcon> icons = objectimages::Icons(images);
    // The lambda keeps its own copy of the icon list. A kind beyond the end of the list gets an
    // empty icon.
    if (icons.isEmpty())
        model_->setImages({});
    else
        model_->setImages([icons](int kind) { return kind < icons.size() ? icons[kind] : QIcon(); });
    // Setting the pictures sends no model signal, so the repaint is asked for here.
    viewport()->update();
}

void TNWObjectsTree::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    // A pop-up menu of the tree's own takes the focus only for a moment.
    if (OnCancel && event->reason() != Qt::PopupFocusReason)
        OnCancel(*this);
}

void TNWObjectsTree::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    // The filter is installed on the whole application to see presses outside the tree. OnCancel
    // therefore has to be set before the tree is shown; setting it later takes effect at the next
    // show.
    if (OnCancel)
        qApp->installEventFilter(this);
}

void TNWObjectsTree::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QTreeView::hideEvent(event);
}

bool TNWObjectsTree::eventFilter(QObject* watched, QEvent* event)
{
    // The widget type is checked before the cast because the filter sees events of every kind of
    // object. The press itself is passed on, so the control that was clicked still receives it.
    if (event->type() == QEvent::MouseButtonPress && OnCancel && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        bool inside = widget == this || isAncestorOf(widget) ||
                      (popUpButt_ && (widget == popUpButt_ || popUpButt_->isAncestorOf(widget)));
        if (!inside)
            OnCancel(*this);
    }
    return QTreeView::eventFilter(watched, event);
}

void TNWObjectsTree::closeHandle()
{
    if (handle_)
        nwclient::CloseConn(handle_);
    handle_ = 0;
}

void TNWObjectsTree::SetConnRef(ConnRef ref)
{
    connRef_ = ref;
    treeName_ = GetConnRefTreeName(ref);
    // The old handle is closed before the reference is looked at, so none is left open when the
    // new reference is 0 or cannot be opened.
    closeHandle();
    if (ref == 0) {
        Clear();
        return;
    }
    BusyCursor busy;
    if (nwclient::OpenConnByReference(ref, 1, 0, handle_) != 0) {
        handle_ = 0;
        directoryMode_ = false;
        Clear();
        return;
    }
    directoryMode_ = IsNDSConnection(handle_);
    rebuild();
}

void TNWObjectsTree::SetTreeName(const QString& name)
{
    // Setting the same name again does not read the tree anew.
    if (name == treeName_)
        return;
    treeName_ = name;
    directoryMode_ = true;
    BusyCursor busy;
    buildDirectoryTree();
}

void TNWObjectsTree::SetShowAll(bool on)
{
    // Filtering happens while objects are added, so a changed setting needs a new read: through
    // the connection if there is a reference, otherwise by tree name.
    showAll_ = on;
    if (connRef_)
        SetConnRef(connRef_);
    else if (directoryMode_)
        buildDirectoryTree();
}

void TNWObjectsTree::rebuild()
{
    if (directoryMode_)
        buildDirectoryTree();
    else
        buildBinderyList();
}

void TNWObjectsTree::Clear()
{
    // Keeps selection changes during the reset from reaching OnChange; the owner gets one call at
    // the end, when the model is empty and addParent_ no longer points to a deleted node.
    clearing_ = true;
    model_->clear();
    addParent_ = nullptr;
    clearing_ = false;
    fireChange();
}

void TNWObjectsTree::fireChange()
{
    if (OnChange)
        OnChange(*this);
}

void TNWObjectsTree::buildBinderyList()
{
    setUpdatesEnabled(false);
    Clear();
    char server[51] = {};
    // The server name is not used further. The query decides whether the handle answers; if it
    // does not, the list stays empty.
    if (nwclient::GetConnInfo(handle_, nwclient::conninfo::ServerName, sizeof server, server) == 0) {
        struct Type {
            int kind;
            std::uint16_t type;
        };
        // Pairs the kind used for filter and picture with the bindery type to scan for. Kinds left
        // out by SetObjectKinds are not scanned at all.
        for (Type t : {Type{5, 0x0100}, Type{4, 0x0200}}) {
            if (!kinds_.contains(t.kind))
                continue;
            std::uint32_t id = 0xFFFFFFFFu;
            for (;;) {
                QString name;
                std::uint32_t before = id;
                // The scan carries its position in id. Ending on an unchanged id as well as on an
                // error keeps a scan that makes no progress from looping forever.
                if (nwclient::ScanBinderyObject(handle_, QStringLiteral("*"), t.type, id, name) != 0 || id == before)
                    break;
                model_->add(nullptr, name, t.kind, 0);
            }
        }
    }
    setUpdatesEnabled(true);
}

void TNWObjectsTree::buildDirectoryTree()
{
    BusyCursor busy;
    setUpdatesEnabled(false);
    Clear();
    Node* parent = nullptr;
    if (showTree_)
        parent = model_->add(nullptr, treeName_, TreeNodeKind, 1);
    // The fixed entries below go through addObject, which hangs them under addParent_, so it is
    // set before readChildren sets it again.
    addParent_ = parent;
    if (!showOnlyCx_) {
        if (showRootCx_) {
            addObject(0, QStringLiteral("[Root]"), {});
            addObject(0, QStringLiteral("[Public]"), {});
        }
        if (showSupervisor_)
            addObject(0, QStringLiteral("[Supervisor]"), QStringLiteral("User"));
    } else if (showRootCx_) {
        // In container mode "[Root]" is a real level: the containers read next become its
        // children, whereas otherwise it is only an entry beside them.
        parent = model_->add(parent, QStringLiteral("[Root]"), 1, 1);
    }
    readChildren(parent, QString());
    if (showTree_ && !model_->root()->children.empty())
        expand(model_->indexOf(model_->root()->children.front().get()));

    QString context = GetDefaultNDSContext();
    // The default context comes first, then the one kept for this tree. A failure to get the
    // latter counts as having no context and does not stop the build.
    if (context.isEmpty()) {
        try {
            context = GetNDSTreeContext(treeName_);
        } catch (const std::exception&) {
            context.clear();
        }
    }
    if (!context.isEmpty() && context.compare(QLatin1String("[Root]"), Qt::CaseInsensitive) != 0) {
        SelectPath(context);
        if (Node* n = SelectedNode())
            expand(model_->indexOf(n));
    }
    // Falls back to a row near the top: with five top rows the third is selected, with two the
    // second, and with one or none nothing.
    if (!SelectedNode()) {
        int top = model_->rowCount();
        if (top > 2)
            setCurrentIndex(model_->index(2, 0));
        else if (top > 1)
            setCurrentIndex(model_->index(1, 0));
    }
    setUpdatesEnabled(true);
    // OnChange may have run already, from Clear and from the selection above, so a handler has to
    // cope with several calls for one build.
    fireChange();
}

void TNWObjectsTree::readChildren(Node* node, const QString& path)
{
    addParent_ = node;
    // Lets the owner prepare for the expected number of objects, such as for a progress display.
    // The top level without a tree node has no count, so no call is made there.
    if (!showOnlyCx_ && node && OnLongScan)
        OnLongScan(*this, static_cast<int>(node->subordinates));
    bool failed = false;
    QString reason;
    try {
        if (showOnlyCx_)
            scanner_->ScanContainers(treeName_, path, false);
        else
            scanner_->ScanObjects(treeName_, path, showAll_ ? nullptr : &dsClasses_, false);
    } catch (const std::exception& e) {
        failed = true;
        reason = QString::fromUtf8(e.what());
    }
    // A failed or cancelled read keeps what it read; the placeholder comes
    // back so that the next expansion reads the level again. The log says
    // why a read failed.
    bool cancelled = !failed && scanner_->StopRequested();
    if ((failed || cancelled) && node && !node->hasPlaceholder())
        model_->add(node, Placeholder, TNWObjectsModel::PlaceholderKind, 0);
    // The scanner's own text is preferred to the exception's. A cancelled read counts as no error
    // and leaves the text empty.
    lastReadError_ = !failed ? QString() : !scanner_->ErrorText().isEmpty() ? scanner_->ErrorText() : reason;
    if (failed)
        LogMessage(tmsError, QStringLiteral("TNWObjectsTree"), lastReadError_);
    addParent_ = nullptr;
}

bool TNWObjectsTree::ReadNode(Node* node)
{
    // No placeholder means the level was read before or there is nothing to read, so callers such
    // as SelectPath can call this on any node without a second scan.
    if (!node->hasPlaceholder())
        return !node->children.empty();
    // What an earlier, failed read left is read again in full.
    model_->removeChildren(node);
    BusyCursor busy;
    readChildren(node, PathOf(node));
    return !node->children.empty();
}

void TNWObjectsTree::addObject(std::uint32_t subordinates, const QString& name, const QString& className)
{
    // Entries without a class, such as "[Public]", count as kind 1. Unless everything is shown,
    // kinds above 255 are dropped even before the owner's filter is asked.
    int kind = className.isEmpty() ? 1 : GetNDSClassKind(className);
    if (!showAll_ && (kind > 255 || !kinds_.contains(kind)))
        return;
    if (OnFilter) {
        // The filter gets the name with its context: "Jane" in "Sales.Acme" becomes
        // "Jane.Sales.Acme". Bracketed names and objects at the root keep their bare name.
        QString context = scanner_->Context();
        QString objName = name;
        if (!context.isEmpty() && context != QLatin1String("[Root]") && !name.startsWith(u'['))
            objName += u'.' + context;
        if (!OnFilter(objName, className, kind))
            return;
    }
    Node* node = model_->add(addParent_, name, kind, subordinates);
    // Runs before the placeholder is added, so a handler does not yet see the node as expandable.
    if (OnAddNode)
        OnAddNode(*this);
    if (subordinates != 0)
        model_->add(node, Placeholder, TNWObjectsModel::PlaceholderKind, 0);
}

QString TNWObjectsTree::PathOf(const Node* node) const
{
    if (!node || node == model_->root())
        return {};
    if (!directoryMode_)
        return node->text;
    bool top = node->parent == model_->root() || !node->parent;
    if (top && (node->kind == 1 || node->kind == TreeNodeKind))
        return {};
    // Builds the path from the node upwards: "Sales" below "Acme" below the tree's node gives
    // ".Sales", then ".Acme", then nothing, hence ".Sales.Acme".
    return u'.' + node->text + PathOf(node->parent);
}

TNWObjectsTree::Node* TNWObjectsTree::SelectedNode() const
{
    QModelIndex current = currentIndex();
    return current.isValid() ? model_->nodeOf(current) : nullptr;
}

TNWObjectsTree::Node* TNWObjectsTree::findChild(Node* parent, const QString& upperText) const
{
    // Only the node's text is converted here, so the caller has to pass the name in upper case
    // already.
    for (auto& c : parent->children)
        if (c->kind != TNWObjectsModel::PlaceholderKind && c->text.toUpper() == upperText)
            return c.get();
    return nullptr;
}

void TNWObjectsTree::SelectPath(const QString& path)
{
    QString wanted = path.toUpper();
    Node* root = model_->root();
    if (root->children.empty())
        return;
    auto select = [this](Node* n) {
        QModelIndex index = model_->indexOf(n);
        setCurrentIndex(index);
        scrollTo(index, QAbstractItemView::PositionAtTop);
    };
    if (!directoryMode_) {
        if (Node* n = findChild(root, wanted))
            select(n);
        return;
    }
    if (wanted.startsWith(u'.'))
        wanted = wanted.mid(1);
    // ".Sales.Acme" becomes SALES and ACME; takeLast below then yields ACME first, which is the
    // order from the top down.
    QStringList parts = wanted.split(u'.', Qt::SkipEmptyParts);
    // Components from the top down: the last component is the topmost.
    Node* level = root;
    while (level) {
        // The tree's own node and "[Root]" stand above the named levels.
        Node* tree = nullptr;
        for (auto& c : level->children)
            if (c->kind == TreeNodeKind || (c->kind == 1 && c->text == QLatin1String("[Root]") && showOnlyCx_))
                tree = c.get();
        // Steps into the tree's node or "[Root]" only if the topmost component is not found on
        // this level. Each turn goes one level deeper, so the loop ends at the first level without
        // such a node.
        if (tree && !findChild(level, parts.isEmpty() ? QString() : parts.last())) {
            ReadNode(tree);
            expand(model_->indexOf(tree));
            level = tree;
            continue;
        }
        break;
    }
    while (level && !parts.isEmpty()) {
        Node* match = findChild(level, parts.takeLast());
        // An unknown component ends the search with the selection unchanged, though the levels
        // above it stay read and expanded.
        if (!match)
            return;
        if (parts.isEmpty()) {
            select(match);
            return;
        }
        // The level has to be read before the next component can be looked up in it; expanding
        // alone would do nothing for a node that is already open.
        ReadNode(match);
        expand(model_->indexOf(match));
        level = match;
    }
}

QString TNWObjectsTree::DSContext() const
{
    Node* n = SelectedNode();
    if (!n)
        return {};
    // A placeholder counts as a child, so an unread node that can be expanded is its own context.
    // A user "Jane" without children in ".Sales.Acme" gives ".Sales.Acme" instead.
    if (isContainerKind(n->kind) || !n->children.empty() || showOnlyCx_)
        return PathOf(n);
    return PathOf(n->parent);
}

void TNWObjectsTree::SetDSContext(const QString& context)
{
    // DSContext starts with a dot, so "Sales.Acme" differs from ".Sales.Acme" here and merely
    // selects the same node again.
    if (context.compare(DSContext(), Qt::CaseInsensitive) != 0)
        SelectPath(context);
}

int TNWObjectsTree::SelCount() const
{
    if (!model_->checkable())
        return SelectedNode() ? 1 : 0;
    int count = 0;
    // Counts checked nodes in collapsed branches too, but not objects on levels that have not been
    // read.
    model_->forEach([&](Node& n) { count += n.checked ? 1 : 0; });
    return count;
}

QList<std::pair<QString, int>> TNWObjectsTree::GetSelectedPaths() const
{
    QList<std::pair<QString, int>> paths;
    if (model_->checkable()) {
        model_->forEach([&](Node& n) {
            if (n.checked)
                paths << std::pair{PathOf(&n), n.kind};
        });
    } else if (Node* n = SelectedNode()) {
        paths << std::pair{PathOf(n), n->kind};
    }
    return paths;
}

void TNWObjectsTree::CheckAll()
{
    // Reaches only nodes read so far; levels read later come in unchecked. The flags are set past
    // setData, so one layoutChanged refreshes the view instead of a signal for each node.
    model_->forEach([](Node& n) { n.checked = true; });
    Q_EMIT model_->layoutChanged();
}

void TNWObjectsTree::ClearChecks()
{
    model_->forEach([](Node& n) { n.checked = false; });
    Q_EMIT model_->layoutChanged();
}

void TNWObjectsTree::InvertChecks()
{
    model_->forEach([](Node& n) { n.checked = !n.checked; });
    Q_EMIT model_->layoutChanged();
}

void TNWObjectsTree::SelectAndCheck(const QString& path)
{
    QModelIndex previous = currentIndex();
    clearing_ = true;
    // Clears the current node first: if SelectPath does not find the path, nothing is selected and
    // the previously current node is not checked by mistake. With clearing_ set, OnChange stays
    // silent during this detour.
    setCurrentIndex({});
    SelectPath(path);
    if (Node* n = SelectedNode()) {
        n->checked = true;
        QModelIndex index = model_->indexOf(n);
        Q_EMIT model_->dataChanged(index, index, {Qt::CheckStateRole});
    }
    setCurrentIndex(previous);
    clearing_ = false;
}

int TNWObjectsTree::VisibleCount() const
{
    int count = 0;
    // Goes down only into expanded nodes. Two top nodes, one of them open with three children,
    // give 2 + 3 = 5; placeholders are not counted.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            QModelIndex child = model_->index(r, 0, parent);
            if (model_->data(child, TNWObjectsModel::KindRole).toInt() == TNWObjectsModel::PlaceholderKind)
                continue;
            ++count;
            if (isExpanded(child))
                walk(child);
        }
    };
    walk({});
    return count;
}

void TNWObjectsTree::StopScan()
{
    // When the scanner reports the stop, readChildren keeps the nodes read so far and restores the
    // placeholder, so the level can be read again.
    scanner_->BreakRun(true);
}
