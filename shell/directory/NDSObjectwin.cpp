/*
 * Shows a server's directory as one tree, as a container tree beside an object list, or as a bare
 * list for a bindery server. SetConnRef picks the mode from the connection, applyDisplayMode sets
 * up the widgets, and treeChanged passes the selected container on to the list. Selected objects
 * live in two places: the visible rows, and selection_, which parks those of other containers;
 * saveViewSelection and giveSelectionBack move them across. A name to select after a scan waits in
 * pendingSelection_ until viewScanEnd. Long tree scans run on the GUI thread and let events in
 * through nodeAdded.
 */
#include "shell/directory/NDSObjectwin.h"

#include "shell/ConsoleOptions.h"
#include "shell/KLShell.h"
#include "shell/parts/ImagesModule.h"
#include "foundation/EAbort.h"
#include "netware/NDSContext.h"
#include "netware/client/NWClient.h"
#include "ui/ColorUtils.h"
#include "ui/ExLabel.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A scan must exceed this: 100 entries stay without a progress bar, 101 show one.
constexpr int LongScanThreshold = 100;
constexpr qint64 ProgressIntervalMs = 350;

// Brings an entry into the form the scanner gives names, less one leading dot: ".ADMIN" becomes
// "Admin" and "[ROOT]" becomes "[Root]".
QString normalisedExclusion(const QString& entry)
{
    QString text = entry.toLower();
    if (text.startsWith(u'.'))
        text = text.mid(1);
    qsizetype first = text.startsWith(u'[') ? 1 : 0;
    if (first < text.size())
        text[first] = text[first].toUpper();
    return text;
}

// Tells which kinds saveViewSelection leaves out of a tree selection while containers may not be
// selected.
bool isContainerKind(int kind)
{
    return kind == 2 || kind == 3 || kind == 24;
}

// What the user does with mouse and keys; held back during a long scan.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    // Paint, timer and other events pass, so the window keeps drawing during the scan.
    default: return false;
    }
}

} // namespace

// Builds the widgets, wires them together and ends with applyDisplayMode, which touches nearly all
// of them and so has to come last. The handlers capture this, so the tree and list must not call
// them once the window is gone; the destructor stops their scans for that reason.
TNDSObjectwin::TNDSObjectwin(IKLShell* shell, QWidget* parent) : TBox(parent)
{
    SetBevelOuter(bvNone);
    contextLabel_ = new TExLabel(this);
    contextLabel_->SetBorderKind(exl_Sunken);
    contextLabel_->SetLeftMargin(5);
    contextLabel_->SetRightmargin(5);
    // The name component under the mouse: blue, bold and underlined.
    contextLabel_->SetTrackColor(clBlue);
    contextLabel_->SetTrackBold(true);
    contextLabel_->SetTrackUnderline(true);
    contextLabel_->setCursor(Qt::PointingHandCursor);
    splitter_ = new QSplitter(this);
    tree_ = new TNWObjectsTree(splitter_);
    objectsPanel_ = new QWidget(splitter_);
    view_ = new TNWDSView(objectsPanel_);
    view_->SetObjectsTree(tree_);
    view_->SetIncludeContainers(false);
    viewStatus_ = new QLabel(objectsPanel_);
    auto* panelLayout = new QVBoxLayout(objectsPanel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(view_);
    panelLayout->addWidget(viewStatus_);

    auto* bottom = new QWidget(this);
    statusPanel_ = bottom;
    status_ = new QLabel(bottom);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), bottom);
    cancel_->hide();
    progress_ = new QProgressBar(bottom);
    progress_->hide();
    toolBar_ = new QWidget(bottom);
    btViewTree_ = new QToolButton(toolBar_);
    btViewTree_->setText(QStringLiteral("Tree"));
    btViewTree_->setToolTip(QStringLiteral("View NDS as single tree"));
    btViewDir_ = new QToolButton(toolBar_);
    btViewDir_->setText(QStringLiteral("Split"));
    btViewDir_->setToolTip(QStringLiteral("Explore NDS tree in split view"));
    // Auto-exclusive buttons under one parent act as a radio pair: checking one unchecks the
    // other, so modeClicked needs to look at btViewTree_ alone.
    for (QToolButton* b : {btViewTree_, btViewDir_})
        b->setCheckable(true), b->setAutoExclusive(true);
    btViewDir_->setChecked(true);
    auto* barLayout = new QHBoxLayout(toolBar_);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(btViewTree_);
    barLayout->addWidget(btViewDir_);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(2, 2, 2, 2);
    bottomLayout->addWidget(status_, 1);
    bottomLayout->addWidget(progress_);
    bottomLayout->addWidget(cancel_);
    bottomLayout->addWidget(toolBar_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contextLabel_);
    layout->addWidget(splitter_, 1);
    layout->addWidget(bottom);

    tree_->OnChange = [this](TNWObjectsTree&) { treeChanged(); };
    tree_->OnFilter = [this](const QString& name, const QString&, int) { return filter(name); };
    view_->OnFilter = [this](const QString& name, const QString&, int) { return filter(name); };
    view_->OnScanEnd = [this](TNWDSView&) { viewScanEnd(); };
    view_->OnUpdate = [this](TNWDSView&) { updateViewStatus(true); };
    tree_->OnLongScan = [this](TNWObjectsTree&, int max) { longScanStarted(max); };
    tree_->OnAddNode = [this](TNWObjectsTree&) { nodeAdded(); };
    tree_->OnScanEnd = [this](TNWObjectsTree&) { longScanEnded(); };
    // Only nodes below the top may collapse.
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        // Undoes the collapse of a top node by expanding it again. A node without children is left
        // alone, as there is nothing to show.
        if (!index.parent().isValid() && !tree_->Model()->nodeOf(index)->children.empty())
            tree_->expand(index);
    });
    // A check mark on a container passes to everything below it.
    connect(tree_->Model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& index, const QModelIndex&, const QList<int>& roles) {
                // propagateCheck emits dataChanged itself, so without propagating_ each child it
                // marks would start another pass. When containers can be selected, a mark counts
                // for its own node and is not passed down.
                if (propagating_ || mode_ != TDSDisplayMode::dsdmTree || selectContainers_ ||
                    !roles.contains(Qt::CheckStateRole))
                    return;
                propagating_ = true;
                propagateCheck(tree_->Model()->nodeOf(index));
                propagating_ = false;
                updateStatus();
            });
    // During a long scan this click arrives through processEvents in nodeAdded, so StopScan is
    // called from within the scan it stops.
    connect(cancel_, &QPushButton::clicked, this, [this] { tree_->StopScan(); });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateStatus();
        if (OnChange)
            OnChange(*this);
    });
    connect(view_, &QAbstractItemView::doubleClicked, this, [this] {
        if (OnDblClick)
            OnDblClick(*view_);
    });
    auto modeClicked = [this] {
        SetPrefDisplayMode(btViewTree_->isChecked() ? TDSDisplayMode::dsdmTree : TDSDisplayMode::dsdmDirectory);
    };
    connect(btViewTree_, &QToolButton::clicked, this, modeClicked);
    connect(btViewDir_, &QToolButton::clicked, this, modeClicked);
    connect(contextLabel_, &TExLabel::clicked, this, [this] {
        if (mode_ != TDSDisplayMode::dsdmBindery)
            tree_->SetDSContext(contextLabel_->Selected());
    });
    buildMenus();
    // The list's column settings live beside the console's other windows'.
    const QString storageKey =
        shell ? shell->Options().StorageKey() : QString::fromLatin1(TConsoleOptions::kStorageKey);
    view_->SetSettingsKey(storageKey + QStringLiteral("\\DSView"));
    if (const TImagesModule* images = shell ? shell->Images() : nullptr)
        SetObjectImages(&images->ObjectImages);
    resize(480, 320);
    applyDisplayMode(mode_);
}

TNDSObjectwin::~TNDSObjectwin()
{
    // Qt ignores the removal of a filter that is not installed, so this needs no test for a
    // running long scan.
    qApp->removeEventFilter(this);
    StopScans();
    closeHandle();
}

void TNDSObjectwin::buildMenus()
{
    treeMenu_ = new QMenu(this);
    treeSelectAll_ = treeMenu_->addAction(QStringLiteral("Select All"), this, &TNDSObjectwin::SelectAllCmd);
    // The tree's entry calls ClearSelection, which also empties selection_. The list's entry below
    // calls ClearSelectionCmd and clears just the visible rows, so objects parked for other
    // containers stay selected.
    QAction* clear = treeMenu_->addAction(QStringLiteral("Clear Selection"), this, &TNDSObjectwin::ClearSelection);
    clear->setToolTip(QStringLiteral("Clear all selected objects"));
    clear->setStatusTip(clear->toolTip());
    treeInvert_ = treeMenu_->addAction(QStringLiteral("Invert Selection"), this, &TNDSObjectwin::InvertSelectionCmd);
    treeMenu_->setToolTipsVisible(true);
    listMenu_ = new QMenu(this);
    listMenu_->addAction(QStringLiteral("Select All"), this, &TNDSObjectwin::SelectAllCmd);
    listMenu_->addAction(QStringLiteral("Clear Selection"), this, &TNDSObjectwin::ClearSelectionCmd);
    listMenu_->addAction(QStringLiteral("Invert Selection"), this, &TNDSObjectwin::InvertSelectionCmd);

    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { treeMenu_->exec(tree_->viewport()->mapToGlobal(pos)); });
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { listMenu_->exec(view_->viewport()->mapToGlobal(pos)); });
}

void TNDSObjectwin::SelectAllCmd()
{
    if (mode_ == TDSDisplayMode::dsdmTree)
        tree_->CheckAll();
    else
        view_->SelectAll();
    updateStatus();
}

void TNDSObjectwin::ClearSelectionCmd()
{
    if (mode_ == TDSDisplayMode::dsdmTree)
        tree_->ClearChecks();
    else
        view_->ClearSelection();
    updateStatus();
}

void TNDSObjectwin::InvertSelectionCmd()
{
    if (mode_ == TDSDisplayMode::dsdmTree)
        tree_->InvertChecks();
    else
        view_->InvertSelection();
    updateStatus();
}

bool TNDSObjectwin::ToolBarShown() const
{
    // isHidden reads the widget's own flag, so the answer is right even before the window itself
    // is shown, when isVisible would be false.
    return !toolBar_->isHidden() && !statusPanel_->isHidden();
}

bool TNDSObjectwin::StatusLineShown() const
{
    return !statusPanel_->isHidden();
}

void TNDSObjectwin::SetShowStatusLine(bool on)
{
    showStatusLine_ = on;
    // A long scan keeps the panel up because it holds the Cancel button; longScanEnded then
    // applies the stored wish.
    statusPanel_->setVisible(on || longScan_);
}

int TNDSObjectwin::SplitterPos() const
{
    return splitter_->sizes().value(0);
}

void TNDSObjectwin::SetSplitterPos(int pos)
{
    // The list must keep more than 50 pixels, otherwise the call is ignored. At a width of 480,
    // positions 0 to 429 are taken.
    if (pos < 0 || pos >= width() - 50)
        return;
    splitter_->setSizes({pos, std::max(0, splitter_->width() - splitter_->handleWidth() - pos)});
}

void TNDSObjectwin::resizeEvent(QResizeEvent* event)
{
    TBox::resizeEvent(event);
    // A new width resets the split to one third, 160 and 320 at 480 pixels, and drops a position
    // set before. A change of height alone leaves it.
    if (mode_ == TDSDisplayMode::dsdmDirectory && event->oldSize().width() != width())
        splitter_->setSizes({width() / 3, width() - width() / 3});
}

void TNDSObjectwin::SetClassFilter(const QStringList& classes)
{
    // The list holds the filter for all modes: applyDisplayMode reads it back from here when it
    // switches to the single tree.
    view_->SetDSClasses(classes);
    if (mode_ != TDSDisplayMode::dsdmTree)
        tree_->SetDSClasses(classes);
}

void TNDSObjectwin::SetObjectImages(const ImageList* images)
{
    tree_->SetImages(images);
    view_->SetImages(images);
}

void TNDSObjectwin::closeHandle()
{
    if (handle_)
        nwclient::CloseConn(handle_);
    handle_ = 0;
}

// With a directory connection the handle is the tree's. For a bindery it is opened on first use,
// kept in handle_ and closed by closeHandle, so callers must not close it. The result is 0 if
// there is no connection or opening fails; the next call then tries again.
ConnHandle TNDSObjectwin::GetConnHandle()
{
    if (mode_ != TDSDisplayMode::dsdmBindery)
        return tree_->Handle();
    if (handle_ == 0 && connRef_ != 0 && nwclient::OpenConnByReference(connRef_, 1, 0, handle_) != 0)
        handle_ = 0;
    return handle_;
}

// Turns the window into its progress state, which longScanEnded undoes. The threshold also keeps
// progressMax_ above zero, so nodeAdded can divide by it.
void TNDSObjectwin::longScanStarted(int maximum)
{
    if (mode_ != TDSDisplayMode::dsdmTree || maximum <= LongScanThreshold)
        return;
    longScan_ = true;
    progressMax_ = maximum;
    progressCount_ = 0;
    statusPanel_->show();
    cancel_->show();
    progress_->setValue(0);
    progress_->show();
    tree_->setEnabled(false);
    contextLabel_->setEnabled(false);
    toolBar_->hide();
    // The scan runs on this thread: the events that come in while it reads
    // are let through at each progress step, the user's only to "Cancel".
    qApp->installEventFilter(this);
    progressTimer_.start();
}

void TNDSObjectwin::nodeAdded()
{
    if (!longScan_)
        return;
    ++progressCount_;
    // Nodes are counted each time, but the display is refreshed at most once in 350 ms, since
    // repainting and handling events per node would slow the scan.
    if (progressTimer_.elapsed() < ProgressIntervalMs)
        return;
    // Percent of the expected number: 250 of 1000 nodes give 25.
    progress_->setValue(static_cast<int>(std::lround(100.0 * progressCount_ / progressMax_)));
    status_->setText(QStringLiteral("Reading: %1 from %2").arg(progressCount_).arg(progressMax_));
    repaint();
    progressTimer_.restart();
    // Keep this last: the events handled here may stop the scan and so change the state used
    // above.
    QCoreApplication::processEvents();
}

void TNDSObjectwin::longScanEnded()
{
    // The tree reports the end of short scans too, for which nothing was changed.
    if (!longScan_)
        return;
    longScan_ = false;
    qApp->removeEventFilter(this);
    tree_->setEnabled(true);
    contextLabel_->setEnabled(true);
    toolBar_->setVisible(showDisplayBar_ && mode_ != TDSDisplayMode::dsdmBindery);
    cancel_->hide();
    progress_->hide();
    statusPanel_->setVisible(showStatusLine_);
    updateStatus();
}

bool TNDSObjectwin::eventFilter(QObject* watched, QEvent* event)
{
    // Qt hands input to the window object before the widget. Swallowing it there would also cut
    // off the Cancel button, so only events to widgets are held back.
    if (longScan_ && isUserInput(event->type()) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // isAncestorOf is false for the button itself, hence the two tests.
        if (widget != cancel_ && !cancel_->isAncestorOf(widget))
            return true;
    }
    return TBox::eventFilter(watched, event);
}

void TNDSObjectwin::SetConnRef(ConnRef ref)
{
    // Setting the same connection again rebuilds the view but keeps the parked selection;
    // SetPrefDisplayMode relies on this.
    if (ref != connRef_)
        selection_.Clear();
    closeHandle();
    connRef_ = ref;
    view_->Clear();
    tree_->Clear();
    if (IsNDSConnectionRef(ref)) {
        // Comes before the tree gets its connection, so that the tree reads with the options of
        // the mode. The preferred mode is used here because mode_ may still say bindery from the
        // last server.
        applyDisplayMode(prefMode_);
        contextLabel_->SetTrackStyle(exl_TrackName);
        view_->SetConnRef(0);
        tree_->SetConnRef(ref);
    } else {
        tree_->SetConnRef(0);
        // prefMode_ stays untouched, so the next directory connection returns to the user's
        // choice.
        applyDisplayMode(TDSDisplayMode::dsdmBindery);
        contextLabel_->SetTrackStyle(exl_TrackNone);
        contextLabel_->setText(QStringLiteral("Bindery objects"));
        view_->SetConnRef(ref);
    }
}

// Makes a mode the current one and sets the tree's options and the visible parts to match. It does
// not connect or read by itself; SetConnRef does that around it.
void TNDSObjectwin::applyDisplayMode(TDSDisplayMode mode)
{
    mode_ = mode;
    toolBar_->setVisible(showDisplayBar_ && mode != TDSDisplayMode::dsdmBindery);
    // Entering the browser enters the list when it shows.
    setFocusProxy(mode == TDSDisplayMode::dsdmTree ? static_cast<QWidget*>(tree_) : view_);
    treeSelectAll_->setVisible(mode == TDSDisplayMode::dsdmTree && multiSelect_);
    treeInvert_->setVisible(mode == TDSDisplayMode::dsdmTree && multiSelect_);
    switch (mode) {
    case TDSDisplayMode::dsdmBindery:
        tree_->hide();
        objectsPanel_->show();
        break;
    case TDSDisplayMode::dsdmDirectory:
        // In the split view the tree shows containers alone and the objects appear in the list, so
        // the class filter is taken off the tree.
        tree_->SetShowOnlyCx(true);
        tree_->SetDSClasses({});
        tree_->SetShowRootCx(false);
        tree_->SetShowSupervisor(false);
        tree_->SetShowTree(specialObjects_);
        tree_->SetCheckSupport(false);
        tree_->show();
        objectsPanel_->show();
        splitter_->setSizes({width() / 3, width() - width() / 3});
        break;
    case TDSDisplayMode::dsdmTree: {
        QStringList classes = view_->DSClasses();
        // The container classes join the filter because objects can only be reached through their
        // containers: "User" becomes User, Country, Organization and Organizational Unit. An empty
        // filter stays empty, since adding classes would turn "everything" into "containers only".
        if (!classes.isEmpty())
            classes << QStringLiteral("Country") << QStringLiteral("Organization")
                    << QStringLiteral("Organizational Unit");
        tree_->SetDSClasses(classes);
        tree_->SetShowRootCx(specialObjects_);
        tree_->SetShowSupervisor(specialObjects_);
        tree_->SetShowTree(!specialObjects_);
        tree_->SetShowOnlyCx(false);
        tree_->SetCheckSupport(multiSelect_);
        tree_->show();
        view_->Clear();
        objectsPanel_->hide();
        break;
    }
    }
}

// Copies the node's check mark to everything below it. Callers set propagating_ first, because the
// signals sent here come back to the handler in the constructor.
void TNDSObjectwin::propagateCheck(TNWObjectsTree::Node* node)
{
    if (node->hasPlaceholder()) {
        // The children have not been read yet. Clearing a mark has nothing to do there, while
        // setting one reads them first, so checking a high container can read its whole branch.
        if (!node->checked)
            return;
        tree_->ReadNode(node);
    }
    for (auto& c : node->children) {
        if (c->kind == TNWObjectsModel::PlaceholderKind)
            continue;
        if (c->checked != node->checked) {
            c->checked = node->checked;
            QModelIndex index = tree_->Model()->indexOf(c.get());
            Q_EMIT tree_->Model()->dataChanged(index, index, {Qt::CheckStateRole});
        }
        // Goes down even when the child's mark already matched, as nodes below it may differ. A
        // placeholder counts as a child, so unread containers get here too.
        if (!c->children.empty())
            propagateCheck(c.get());
    }
}

void TNDSObjectwin::SetPrefDisplayMode(TDSDisplayMode mode)
{
    if (mode == TDSDisplayMode::dsdmBindery || mode == prefMode_)
        return;
    // A copy is needed: SetConnRef clears the tree, and treeChanged may overwrite context_ before
    // SelectPath uses it.
    QString context = context_;
    prefMode_ = mode;
    btViewTree_->setChecked(mode == TDSDisplayMode::dsdmTree);
    btViewDir_->setChecked(mode != TDSDisplayMode::dsdmTree);
    // A bindery has a single view, so the choice is just remembered for the next directory
    // connection.
    if (mode_ == TDSDisplayMode::dsdmBindery)
        return;
    SetConnRef(connRef_);
    tree_->SelectPath(context);
    if (mode == TDSDisplayMode::dsdmTree)
        if (TNWObjectsTree::Node* n = tree_->SelectedNode()) {
            // Opens the selected container in the single tree, where no list beside it shows its
            // objects.
            tree_->ReadNode(n);
            tree_->expand(tree_->Model()->indexOf(n));
        }
}

void TNDSObjectwin::SetMultiSelect(bool on)
{
    multiSelect_ = on;
    view_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    treeSelectAll_->setVisible(mode_ == TDSDisplayMode::dsdmTree && on);
    treeInvert_->setVisible(mode_ == TDSDisplayMode::dsdmTree && on);
}

void TNDSObjectwin::SetSelectContainers(bool on)
{
    selectContainers_ = on;
    view_->SetIncludeContainers(on);
}

void TNDSObjectwin::SetShowDisplayBar(bool on)
{
    showDisplayBar_ = on;
    toolBar_->setVisible(on && mode_ != TDSDisplayMode::dsdmBindery);
}

void TNDSObjectwin::SetExcludeObjects(const QStringList& list)
{
    exclude_.clear();
    for (const QString& entry : list)
        exclude_ << normalisedExclusion(entry);
    std::sort(exclude_.begin(), exclude_.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

bool TNDSObjectwin::filter(const QString& objName)
{
    // True keeps the entry. Whole names are compared without regard to case: "Admin" drops "ADMIN"
    // but not "Admin2".
    return exclude_.isEmpty() || !exclude_.contains(objName, Qt::CaseInsensitive);
}

// Gives the key under which selection_ keeps the list's objects. "Sales.acme" becomes
// ".Sales.acme", the form SetSelectedObjects cuts from a full name; a bindery, the root, "*" and
// an empty context share the empty key.
QString TNDSObjectwin::viewKey() const
{
    QString context = view_->DSContext();
    if (mode_ == TDSDisplayMode::dsdmBindery || context.isEmpty() ||
        context.compare(QLatin1String("[Root]"), Qt::CaseInsensitive) == 0 || context == QLatin1String("*"))
        return {};
    return context.startsWith(u'.') ? context : u'.' + context;
}

void TNDSObjectwin::treeChanged()
{
    context_ = tree_->DSContext();
    if (mode_ == TDSDisplayMode::dsdmDirectory && tree_->SelectedNode()) {
        // Must run before SetDSContext: the rows and the key still belong to the container being
        // left.
        if (multiContainer_)
            saveViewSelection();
        try {
            view_->SetDSContext(tree_->SelectedNode()->kind == 16 ? QStringLiteral("*") : context_);
        } catch (const EAbort&) {
            // The list's error box has told the user; the list stays empty.
        }
    }
    contextLabel_->setText(context_);
    updateStatus();
    if (OnChange)
        OnChange(*this);
}

void TNDSObjectwin::saveViewSelection()
{
    if (mode_ == TDSDisplayMode::dsdmTree) {
        // The check marks are the whole selection here, so the last copy is dropped first;
        // otherwise objects unchecked since would remain.
        selection_.ClrContainer(QString());
        for (const auto& [path, kind] : tree_->GetSelectedPaths()) {
            if (!selectContainers_ && isContainerKind(kind))
                continue;
            // The full path goes in as the name, without its leading dot and with no container.
            selection_.AddObj(path.startsWith(u'.') ? path.mid(1) : path, QString(), kind);
        }
        return;
    }
    QString key = viewKey();
    // Replaces what was parked for this container, so rows deselected since then do not come back.
    selection_.ClrContainer(key);
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    for (const QModelIndex& index : rows) {
        const TDSObjInfo& info = view_->List()->entries()[index.row()];
        selection_.AddObj(info.name, key, info.kind);
    }
}

// Moves the objects parked for the shown container back to the list's rows. Names the list no
// longer has are dropped along with the container's entry.
void TNDSObjectwin::giveSelectionBack()
{
    QString key = viewKey();
    if (selection_.HasContainer(key) && !selection_.GetContainerObjects(key).isEmpty()) {
        TSelectionList::Objects& objects = selection_.GetContainerObjects(key);
        QItemSelection chosen;
        // The names are looked up in upper case, so the stored keys must be upper case as well.
        for (int i = 0; i < view_->ItemCount(); ++i)
            if (objects.contains(view_->List()->entries()[i].name.toUpper()))
                chosen.select(view_->List()->index(i), view_->List()->index(i));
        view_->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // From here the rows hold these objects; leaving them parked would make SelectedCount
        // count them twice.
        selection_.ClrContainer(key);
    }
    updateStatus();
}

// Parks the visible selection, reads the complete list and hands the rows back, so the user's
// selection looks unchanged. In the tree the marks stay in place, and nothing needs to go back.
QList<std::pair<QString, int>> TNDSObjectwin::GetSelectedObjects()
{
    saveViewSelection();
    QList<std::pair<QString, int>> all = selection_.GetAllObjects();
    if (mode_ != TDSDisplayMode::dsdmTree)
        giveSelectionBack();
    return all;
}

void TNDSObjectwin::SetSelectedObjects(const QList<std::pair<QString, int>>& objects)
{
    // The objects are matched against the loaded entries, so the list has to be complete first.
    if (view_->IsScanning())
        view_->WaitScan(-1);
    selection_.Clear();
    for (const auto& [entry, kind] : objects) {
        // The first dot parts the object from its container, and the dot stays with the container:
        // "Bob.sales.acme" gives "Bob" and ".sales.acme". A name without a dot goes under the
        // empty key.
        qsizetype dot = entry.indexOf(u'.');
        if (dot < 0)
            selection_.AddObj(entry, QString(), kind);
        else
            selection_.AddObj(entry.left(dot), entry.mid(dot), kind);
    }
    giveSelectionBack();
}

void TNDSObjectwin::SelectAllObjects()
{
    if (view_->IsScanning())
        pendingSelection_ = QStringLiteral("*");
    else
        view_->SelectAll();
}

void TNDSObjectwin::ClearSelection()
{
    selection_.Clear();
    ClearSelectionCmd();
}

void TNDSObjectwin::StopScans()
{
    tree_->StopScan();
    view_->StopScan();
}

// Goes to a context and selects an object in it. In the single tree the object is a node of its
// own and is reached by its full name; otherwise the name waits for the list to be read. An empty
// context selects the first top node.
void TNDSObjectwin::BrowseContext(const QString& context, const QString& objectName)
{
    // Set before the context changes, because that can start the list's scan, whose end picks the
    // name up.
    if (mode_ != TDSDisplayMode::dsdmTree)
        pendingSelection_ = objectName;
    if (context.isEmpty()) {
        if (tree_->Model()->rowCount() > 0)
            tree_->setCurrentIndex(tree_->Model()->index(0, 0));
        return;
    }
    if (view_->IsScanning())
        view_->WaitScan(-1);
    if (mode_ == TDSDisplayMode::dsdmTree && !objectName.isEmpty())
        tree_->SetDSContext(objectName + u'.' + context);
    else
        tree_->SetDSContext(context);
    // If the scan has already ended, pendingSelection_ is empty by now. This covers a context
    // change that started no scan, where no scan end would use the name.
    if (mode_ != TDSDisplayMode::dsdmTree && !pendingSelection_.isEmpty() && !view_->IsScanning()) {
        view_->SelectByName(pendingSelection_);
        pendingSelection_.clear();
    }
}

int TNDSObjectwin::SelectedCount() const
{
    if (mode_ == TDSDisplayMode::dsdmTree)
        return tree_->SelCount();
    // Adds the visible rows and the parked objects: 2 rows here and 3 objects in other containers
    // give 5.
    return view_->SelectedCount() + selection_.ObjectsCount();
}

void TNDSObjectwin::updateStatus()
{
    status_->setText(QStringLiteral("%1 objects selected").arg(SelectedCount()));
}

void TNDSObjectwin::updateViewStatus(bool fromUpdate)
{
    // viewScanEnd passes false, which takes the blue off without asking whether the list still
    // counts as scanning.
    bool scanning = fromUpdate && view_->IsScanning();
    viewStatus_->setStyleSheet(scanning ? QStringLiteral("color: blue") : QString());
    viewStatus_->setText(QStringLiteral("  Objects: %1").arg(view_->ItemCount()));
}

void TNDSObjectwin::viewScanEnd()
{
    // Comes before the pending selection, because giveSelectionBack replaces the selected rows and
    // would undo it.
    if (multiContainer_)
        giveSelectionBack();
    updateViewStatus(false);
    if (mode_ != TDSDisplayMode::dsdmTree && !pendingSelection_.isEmpty()) {
        if (pendingSelection_ == QLatin1String("*"))
            view_->SelectAll();
        else
            view_->SelectByName(pendingSelection_);
    }
    // Cleared in all modes, so that a name not found is not tried again after a later scan.
    pendingSelection_.clear();
}
