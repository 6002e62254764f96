/*
 * Runs a server's configuration page, where the node selected in a navigation tree decides what
 * the view panel shows. NavigationTreeChange either lists a branch's children or gives a leaf's
 * path to ShowSubPage, which derives a group from it and creates or reuses a sub-page;
 * RefreshSubPage then hands that page its data. A change of server rebuilds the tree, at once if
 * the page is visible and otherwise at its next show. The flags treeGuard_, periodicRefresh_,
 * busy_ and destroying_ keep these steps from setting each other off at the wrong time.
 */
#include "console/pages/config/ServerInfoForm.h"

#include "console/pages/config/DevForm.h"
#include "console/pages/config/SrvInfoForm.h"

#include "shell/KLConnection.h"
#include "shell/KLShell.h"
#include "shell/PageDescriptors.h"
#include "shell/PageNumbers.h"
#include "shell/parts/ImagesModule.h"
#include "netware/AgentRequests.h"
#include "netware/Connections.h"
#include "netware/ServerOperations.h"
#include "ui/BarMerging.h"
#include "ui/BusyCursor.h"
#include "ui/ComponentState.h"
#include "ui/FormViewer.h"
#include "platform/Registry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// EntryRole and NodeRole have the same value without a clash: the first is used on tree items, the
// second on the items of the icon list.
constexpr int EntryRole = Qt::UserRole;
// The picture number also marks placeholders: a node with -1 here stands for children not yet
// looked up.
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int NodeRole = Qt::UserRole;

// Sets a flag for the length of a scope and clears it whatever happens.
class FlagScope {
public:
    explicit FlagScope(bool& flag, bool value = true) : flag_(flag) { flag_ = value; }
    // Sets false and not the former value, so two scopes on the same flag must not be nested: the
    // inner one would end the outer one's protection.
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

// The shell's picture of a tree node; none without a shell or pictures.
QIcon MiscIcon(const IKLShell* shell, int image)
{
    const TImagesModule* images = shell ? shell->Images() : nullptr;
    return images && image >= 0 ? images->MiscImages.icon(image) : QIcon();
}

// The statistics leaves served by the known-objects sub-page, by kind.
int KnownObjectsKind(const QString& caption)
{
    // The captions must match those RebuildTree gives the nodes. The result 0 means any other
    // caption, and ShowSubPage then picks the statistics sub-page instead.
    if (caption == QLatin1String("Known Servers"))
        return 1;
    if (caption == QLatin1String("Known Networks"))
        return 2;
    if (caption == QLatin1String("Protocols"))
        return 3;
    if (caption == QLatin1String("LAN/WAN Drivers"))
        return 4;
    return 0;
}

} // namespace

TServerInfoForm::TServerInfoForm(QWidget* owner, std::shared_ptr<IKLShell> shell,
                                 std::shared_ptr<IKLConnection> connection, const TConfigSubPages& subPages)
    : TBasePage(owner, std::move(shell), std::move(connection)), subPages_(subPages)
{
    setObjectName(QStringLiteral("ServerInfoForm"));
    header_ = new QLabel(this);
    header_->setObjectName(QStringLiteral("PageHeader"));
    header_->hide(); // the main window shows it in its header area

    tree_ = new QTreeWidget(this);
    SetPageControls(tree_, header_);
    tree_->setObjectName(QStringLiteral("NavigationTree"));
    tree_->setProperty("helpContext", 20000);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->hide(); // shown in the main window's navigation pane
    // Lets eventFilter handle Enter and Escape before the tree does.
    tree_->installEventFilter(this);

    viewPanel_ = new TFormViewer(this);
    viewPanel_->setObjectName(QStringLiteral("ViewPanel"));
    subNodes_ = new QListWidget(viewPanel_);
    subNodes_->setObjectName(QStringLiteral("SubNodes"));
    subNodes_->setViewMode(QListView::IconMode);
    subNodes_->setMouseTracking(true);
    subNodes_->hide();

    // The bar sub-pages merge into: a hidden host window holding "Bar".
    barHost_ = new QMainWindow(this);
    barHost_->setObjectName(QStringLiteral("BarManager"));
    barHost_->hide();
    auto* bar = new QToolBar(barHost_);
    bar->setObjectName(QString::fromLatin1(kBarName));
    barHost_->addToolBar(bar);
    PageBar(kBarName);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewPanel_);

    // The navigation tree's width, restored at the first show.
    formState_ = new TxOvcComponentState(this);
    formState_->SetSection(QStringLiteral("Configuration"));
    formState_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    // RestoreSettings reads this same name back by hand, so both must change together.
    formState_->SetStoredProperties({QStringLiteral("NavigationTree.Width")});

    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { NavigationTreeChange(current); });
    // Only the tree's current node is changed here; the view then follows through
    // currentItemChanged, which keeps tree and view in step.
    connect(subNodes_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        auto* node = reinterpret_cast<QTreeWidgetItem*>(item->data(NodeRole).value<quintptr>());
        if (node && node->treeWidget() == tree_)
            tree_->setCurrentItem(node);
    });
    // One click opens an entry too. If the click also activates it, the second call finds the node
    // already current and changes nothing.
    connect(subNodes_, &QListWidget::itemClicked, subNodes_, &QListWidget::itemActivated);
}

TServerInfoForm::~TServerInfoForm()
{
    // Set before anything is torn down: it makes NavigationTreeChange return at once and
    // SetSubPage leave the tool bars alone.
    destroying_ = true;
    tree_->blockSignals(true);
    tree_->clear();
    // Deletes the sub-page here, while the page's own members still exist, and not later with the
    // other child widgets.
    SetSubPage(nullptr);
}

int TServerInfoForm::CurrentConnRef()
{
    std::shared_ptr<IKLConnection> c = GetConnection();
    // 0 stands for no connection; RebuildTree tests for it before it asks the server anything.
    return c ? c->GetConnRef() : 0;
}

void TServerInfoForm::SyncPageBar()
{
    // The main window shows the page's own "Bar"; it carries what the
    // sub-page merged into the host's.
    QToolBar* pageBar = PageBar(kBarName);
    QToolBar* hostBar = barHost_->findChild<QToolBar*>(QString::fromLatin1(kBarName));
    if (pageBar == hostBar || !hostBar)
        return;
    // The two bars share the same actions and hold no copies, so the page's bar has to be emptied
    // and refilled after every merge and unmerge.
    pageBar->clear();
    pageBar->addActions(hostBar->actions());
}

void TServerInfoForm::MergeToolbar(QObject* subPage)
{
    MergeComponentBar(barHost_, subPage, QString::fromLatin1(kBarName), false, QString::fromLatin1(kMergeBarName));
    SyncPageBar();
    TBasePage::MergeToolbar(subPage);
}

void TServerInfoForm::UnmergeToolbar(QObject* subPage)
{
    // Goes through the steps of MergeToolbar backwards. SetSubPage calls this before it deletes a
    // sub-page, so both bars have let go of its actions by then.
    TBasePage::UnmergeToolbar(subPage);
    UnmergeComponentBar(barHost_, subPage, QString::fromLatin1(kBarName), QString::fromLatin1(kMergeBarName));
    SyncPageBar();
}

void TServerInfoForm::ReloadData()
{
    // Counts as a manual refresh, so files, logs and parameters are read again too, which a
    // periodic one leaves alone.
    Refresh(false);
}

QTreeWidgetItem* TServerInfoForm::SelectedNode() const
{
    return tree_->currentItem();
}

void TServerInfoForm::RefreshSubPageTree()
{
    if (isVisible()) {
        RebuildTree();
        return;
    }
    // Rebuilt at the next show: the page would otherwise keep showing the
    // tree of the server it had before.
    refreshOnShow_ = true;
    // Both flags are needed: refreshOnShow_ makes showEvent act at all, and this one makes it
    // rebuild the tree instead of just reopening the selected node.
    treeStale_ = true;
}

// Without a parent the node goes to the top level. The picture number is stored besides the icon,
// because HasPlaceholder and ChildNamed go by it; -1 gives an empty icon.
QTreeWidgetItem* TServerInfoForm::AddNode(QTreeWidgetItem* parent, const QString& caption, int image, bool bold)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    node->setText(0, caption);
    node->setData(0, ImageRole, image);
    node->setIcon(0, MiscIcon(Shell().get(), image));
    if (bold) {
        QFont f = node->font(0);
        f.setBold(true);
        node->setFont(0, f);
    }
    return node;
}

bool TServerInfoForm::HasPlaceholder(const QTreeWidgetItem* node)
{
    // Looking at the first child is enough, as a placeholder is added as the only child of its
    // branch and removed before the real ones are filled in.
    return node && node->childCount() > 0 && node->child(0)->data(0, ImageRole).toInt() == -1;
}

// Rebuilds the tree for the current server: it notes the selected path, closes the sub-page, adds
// the nodes that the server's version and the user's rights allow, and selects the noted path
// again.
void TServerInfoForm::RebuildTree()
{
    treeStale_ = false;
    QString remembered;
    {
        // While this is set, the selection changes caused by clearing and filling do not reach
        // NavigationTreeChange. The scope ends before the node is selected again, since that
        // change has to get through.
        FlagScope guard(treeGuard_);
        // Taken before the tree is cleared, because NodePath walks the live items.
        remembered = NodePath(SelectedNode());
        ShowSubPage(QString());
        tree_->clear();

        std::shared_ptr<IKLConnection> conn = GetConnection();
        // Version and rights are checked separately: a 4.2 server without console rights still
        // gets Network, but neither Memory nor Packet Burst. Without a connection both are false.
        const bool at42 = conn && conn->IsAtLeast42();
        const bool console = conn && conn->HasConsoleRights();
        const int ref = CurrentConnRef();

        QTreeWidgetItem* info = AddNode(nullptr, QStringLiteral("Information"), 1, true);
        AddNode(info, QStringLiteral("General"), 4);
        AddNode(info, QStringLiteral("Devices"), 4);
        AddNode(info, QStringLiteral("Totals"), 4);
        if (at42)
            AddNode(info, QStringLiteral("Abends"), 4);
        if (at42 && console) {
            QTreeWidgetItem* memory = AddNode(info, QStringLiteral("Memory"), 3);
            AddNode(memory, QStringLiteral("Cache"), 4);
            AddNode(memory, QStringLiteral("Garbage Collection"), 4);
        }
        if (at42) {
            QTreeWidgetItem* network = AddNode(info, QStringLiteral("Network"), 3);
            AddNode(network, QStringLiteral("LAN/WAN Drivers"), 4);
            AddNode(network, QStringLiteral("Protocols"), 4);
            AddNode(network, QStringLiteral("IPX & SPX"), 4);
            if (console) {
                AddNode(network, QStringLiteral("LSL - ECB's"), 4);
                AddNode(network, QStringLiteral("Packet Burst"), 4);
            }
            AddNode(network, QStringLiteral("Known Networks"), 4);
            AddNode(network, QStringLiteral("Known Servers"), 4);
        }
        if (at42 && console) {
            QTreeWidgetItem* other = AddNode(info, QStringLiteral("Other..."), 3);
            AddNode(other, QStringLiteral("File Server Info"), 4);
            AddNode(other, QStringLiteral("NCP Extensions"), 4);
        }
        info->setExpanded(true);

        QTreeWidgetItem* tools = AddNode(nullptr, QStringLiteral("Tovik Tools"), 0, true);
        AddNode(tools, QStringLiteral("Keyboard Scripts"), 8);
        AddNode(tools, QStringLiteral("Scheduled Commands"), 8);
        tools->setExpanded(true);

        QTreeWidgetItem* config = AddNode(nullptr, QStringLiteral("Configuration"), 2, true);
        if (console) {
            QTreeWidgetItem* params = AddNode(config, QStringLiteral("Parameters"), 3);
            AddNode(params, QStringLiteral("All"), 4);
            QStringList categories;
            // The source of the categories is optional; without it, Parameters holds just "All".
            if (setCategories_)
                categories = setCategories_(ref);
            for (const QString& c : categories)
                AddNode(params, c, 4);
        }
        QTreeWidgetItem* files = AddNode(config, QStringLiteral("Files"), 3);
        // A placeholder, so that the branch can be opened although the server is asked for its
        // files only when the branch is first visited.
        AddNode(files, QStringLiteral("Other..."), -1);
        // The reference is tested first, so neither question goes out without a connection.
        if (ref != 0 && IsModuleLoaded(static_cast<ConnRef>(ref), QStringLiteral("KLAGENT")) &&
            IsServerVersionAtLeast(static_cast<ConnRef>(ref), 4, 10))
            AddNode(config, QStringLiteral("Search Path"), 4);
        config->setExpanded(true);

        QTreeWidgetItem* logs = AddNode(nullptr, QStringLiteral("System Logs"), 2, true);
        AddNode(logs, QString(), -1);
        // NavigationTreeChange ignores every change while this is set, so it must be off before
        // the selection that follows.
        periodicRefresh_ = false;
    }
    if (!remembered.isEmpty())
        SelectNodeByPath(remembered);
    else if (QTreeWidgetItem* general = tree_->topLevelItem(0)->child(0))
        tree_->setCurrentItem(general);
}

// Joins the captions from the top down, for example "Information\Network\Protocols"; no node gives
// an empty string. ShowSubPage, FindNode and SelectNodeByPath split the path at the same
// character.
QString TServerInfoForm::NodePath(const QTreeWidgetItem* node)
{
    QStringList parts;
    for (; node; node = node->parent())
        parts.prepend(node->text(0));
    return parts.join(QLatin1Char('\\'));
}

// The name must already be in upper case, as only the node's caption is converted here. Without a
// parent the top level is searched, and the first match wins.
QTreeWidgetItem* TServerInfoForm::ChildNamed(QTreeWidgetItem* parent, const QString& upperName) const
{
    // Placeholders (image -1) are never a match.
    const int count = parent ? parent->childCount() : tree_->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* node = parent ? parent->child(i) : tree_->topLevelItem(i);
        if (node->text(0).toUpper() == upperName && node->data(0, ImageRole).toInt() != -1)
            return node;
    }
    return nullptr;
}

// Finds only nodes that exist by now: a file in a branch not yet visited is not found, whereas
// SelectNodeByPath fills such branches on its way. An empty path splits into one empty part, which
// matches no top node.
QTreeWidgetItem* TServerInfoForm::FindNode(const QString& path) const
{
    QTreeWidgetItem* found = nullptr;
    const QStringList parts = path.toUpper().split(QLatin1Char('\\'));
    for (const QString& part : parts) {
        QTreeWidgetItem* next = ChildNamed(found, part);
        if (!next)
            return nullptr;
        found = next;
    }
    return found;
}

bool TServerInfoForm::SelectNodeByPath(const QString& path)
{
    QTreeWidgetItem* found = nullptr;
    const QStringList parts = path.toUpper().split(QLatin1Char('\\'));
    for (const QString& part : parts) {
        QTreeWidgetItem* next = ChildNamed(found, part);
        if (!next)
            return false;
        found = next;
        // For a path such as "Configuration\Files" plus a file, the branch must be filled before
        // the next part is looked up. Only the placeholder below the node is deleted, so the
        // pointer stays valid.
        if (HasPlaceholder(found)) {
            // Fill the branch so that its files can be matched.
            NavigationTreeChange(found);
        }
    }
    if (found)
        tree_->setCurrentItem(found);
    return found != nullptr;
}

void TServerInfoForm::NavigationTreeChange(QTreeWidgetItem* node)
{
    // Changes are dropped while the page is being destroyed, while the tree is being changed by
    // code, and during a periodic refresh.
    if (destroying_ || treeGuard_ || periodicRefresh_ || !node || node->treeWidget() != tree_)
        return;
    FlagScope guard(treeGuard_);
    if (node->childCount() > 0) {
        if (HasPlaceholder(node)) {
            // takeChild hands the item over to the caller, so it has to be deleted here. It goes
            // even without console rights, and the branch is then simply empty.
            delete node->takeChild(0);
            std::shared_ptr<IKLConnection> conn = GetConnection();
            if (conn && conn->HasConsoleRights()) {
                BusyCursor busy;
                if (node->text(0) == QLatin1String("Files"))
                    FillFiles(node);
                else if (node->text(0) == QLatin1String("System Logs"))
                    FillLogs(node);
            }
            // Nothing was found, and the view stays as it is. Having no children now, the node
            // counts as a leaf at its next visit, which is why ShowSubPage has cases for the
            // captions "Files" and "System Logs" themselves.
            if (node->childCount() == 0)
                return;
        }
        // Filled before ShowSubPage is called, since with an empty path that method brings up the
        // list only if it has entries.
        subNodes_->clear();
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* child = node->child(i);
            auto* item = new QListWidgetItem(child->icon(0), child->text(0), subNodes_);
            item->setData(NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(child)));
        }
        ShowSubPage(QString());
        // Has to come after ShowSubPage, which sets the header to an empty caption for an empty
        // path.
        SetHeader(node->text(0));
        return;
    }
    ShowSubPage(NodePath(node));
}

// Puts the known files that exist directly under the branch and the others the server reports
// under "Other...", divided into CFG and NCF.
void TServerInfoForm::FillFiles(QTreeWidgetItem* files)
{
    const int ref = CurrentConnRef();
    configFiles_.Clear();
    for (const QString& entry : KnownConfigFiles())
        if (KnownServerFileExists(static_cast<ConnRef>(ref), entry)) {
            QTreeWidgetItem* n = AddNode(files, EntryLabel(entry), 6);
            // The full entry is kept beside the label, because RefreshSubPage needs it to find the
            // file on the server.
            n->setData(0, EntryRole, entry);
        }
    QTreeWidgetItem* other = AddNode(files, QStringLiteral("Other..."), 3);
    CollectServerConfigFiles(static_cast<ConnRef>(ref), configFiles_, true);
    QTreeWidgetItem* cfg = AddNode(other, QStringLiteral("CFG"), 3);
    QTreeWidgetItem* ncf = AddNode(other, QStringLiteral("NCF"), 3);
    for (const TConfigFileEntry& e : configFiles_.Entries()) {
        // Known files were dealt with by the first loop and would otherwise be listed twice.
        if (e.known)
            continue;
        // At least one character must stand before the extension: a text that begins with ".NCF"
        // has index 0 and goes to CFG.
        bool isNcf = e.text.indexOf(QLatin1String(".NCF")) >= 1;
        QTreeWidgetItem* n = AddNode(isNcf ? ncf : cfg, EntryLabel(e.text), isNcf ? 7 : 6);
        n->setData(0, EntryRole, e.text);
    }
    // The order matters: deleting an item takes it out of its parent, so "Other..." is seen to be
    // empty only after CFG and NCF have gone.
    for (QTreeWidgetItem* n : {cfg, ncf, other})
        if (n->childCount() == 0)
            delete n;
}

void TServerInfoForm::FillLogs(QTreeWidgetItem* logs)
{
    const int ref = CurrentConnRef();
    logFiles_.Clear();
    for (const QString& entry : KnownLogFiles())
        if (ServerFileExists(static_cast<ConnRef>(ref), EntryPath(entry))) {
            QTreeWidgetItem* n = AddNode(logs, EntryLabel(entry), 5);
            n->setData(0, EntryRole, entry);
        }
    QTreeWidgetItem* other = AddNode(logs, QStringLiteral("Other..."), 3);
    CollectServerLogFiles(static_cast<ConnRef>(ref), logFiles_);
    // A collected log is listed only if its file is really there, as some entries may name files
    // that do not exist.
    for (const TConfigFileEntry& e : logFiles_.Entries())
        if (!e.known && ServerFileExists(static_cast<ConnRef>(ref), EntryPath(e.text))) {
            QTreeWidgetItem* n = AddNode(other, EntryLabel(e.text), 5);
            n->setData(0, EntryRole, e.text);
        }
    if (other->childCount() == 0)
        delete other;
}

void TServerInfoForm::SetHeader(const QString& caption)
{
    headerText_ = headerFormat_.arg(caption);
    header_->setText(headerText_);
}

void TServerInfoForm::ShowSubNodes(bool show)
{
    if (show) {
        viewPanel_->SetActive(subNodes_);
    } else {
        subNodes_->hide();
        // The viewer is emptied only if the list is what it shows; a sub-page on display is left
        // in place.
        if (viewPanel_->Active() == subNodes_)
            viewPanel_->SetActive(nullptr);
    }
}

// With reuse, a sub-page of the same kind stays and only gets new data. Without it a new one is
// created each time. Creation may yield null, which leaves the view empty, so callers that use the
// result test it.
TConfigSubPage* TServerInfoForm::SubPageOfKind(const QString& kind, bool reuse)
{
    if (reuse && subPage_ && subPage_->Kind() == kind)
        return subPage_;
    TConfigSubPage* form = subPages_.Create(kind, this, Shell(), GetConnection());
    SetSubPage(form);
    return form;
}

void TServerInfoForm::SetSubPage(TConfigSubPage* form)
{
    // Without this test, setting the page already shown would delete it and then go on using it.
    if (form == subPage_)
        return;
    TConfigSubPage* old = subPage_;
    // The viewer is switched first, so it no longer shows the old sub-page when that is deleted.
    // The old one's bar is unmerged while the object still exists, and the new one's is merged
    // last.
    viewPanel_->SetActive(form);
    if (old) {
        if (!destroying_)
            UnmergeToolbar(old);
        delete old;
    }
    subPage_ = form;
    if (form) {
        subNodes_->hide();
        // The entries point to tree nodes, so they are not kept once a sub-page takes over.
        subNodes_->clear();
        MergeToolbar(form);
    }
}

void TServerInfoForm::ShowSubPage(const QString& path)
{
    FlagScope busyFlag(busy_);
    BusyCursor busy;
    QString group, caption;
    if (!path.isEmpty()) {
        // "Information\Network\Protocols" gives Network, which then becomes Statistics, with the
        // caption Protocols; "System Logs" stays as it is. For "Configuration" alone the second
        // field is missing, and the group is empty.
        const QStringList fields = path.split(QLatin1Char('\\'));
        group = fields.value(0);
        if (group == QLatin1String("Information") || group == QLatin1String("Configuration"))
            group = fields.value(1);
        if (group == QLatin1String("Network") || group == QLatin1String("Memory") || group == QLatin1String("Other..."))
            group = QStringLiteral("Statistics");
        caption = fields.last();
    }
    SetHeader(caption);
    // Must be set before any sub-page is shown: NodeToShow and RefreshSubPage read it, and so do
    // CanPrint and CanExport.
    group_ = group;

    if (group == QLatin1String("Statistics")) {
        if (KnownObjectsKind(caption) != 0) {
            SubPageOfKind(subpage::KnownObjects, true);
        } else if (TConfigSubPage* f = SubPageOfKind(subpage::Statistics, true)) {
            f->Show(NodeToShow(path, caption));
        }
    } else if (group == QLatin1String("Files")) {
        if (caption != QLatin1String("Files")) {
            SubPageOfKind(subpage::FileEdit, true);
        } else {
            SetSubPage(nullptr);
            ShowSubNodes(false);
        }
    } else if (group == QLatin1String("System Logs")) {
        if (caption != QLatin1String("System Logs")) {
            SubPageOfKind(subpage::LogViewer, true);
        } else {
            SetSubPage(nullptr);
            ShowSubNodes(true);
        }
    } else if (group == QLatin1String("Parameters")) {
        SubPageOfKind(subpage::Parameters, true);
    } else if (group == QLatin1String("Search Path")) {
        SubPageOfKind(subpage::SearchPath, false);
    } else if (group == QLatin1String("General")) {
        SubPageOfKind(subpage::General, true);
    } else if (group == QLatin1String("Totals")) {
        if (TConfigSubPage* f = SubPageOfKind(subpage::Statistics, true))
            f->Show(NodeToShow(path, caption));
    } else if (group == QLatin1String("Devices")) {
        // The device tree is read only when the sub-page is newly created. RefreshSubPage leaves
        // this group out, so neither a refresh nor a second visit asks the server for all the
        // objects again.
        if (!subPage_ || subPage_->Kind() != subpage::Devices)
            if (TConfigSubPage* f = SubPageOfKind(subpage::Devices, false))
                f->Show(NodeToShow(path, caption));
    } else if (group == QLatin1String("Tovik Tools")) {
        if (caption == QLatin1String("Scheduled Commands")) {
            if (TConfigSubPage* f = SubPageOfKind(subpage::Scheduler, false))
                f->Show(NodeToShow(path, caption));
        } else if (caption == QLatin1String("Keyboard Scripts")) {
            SubPageOfKind(subpage::Scripts, false);
        }
    } else if (group == QLatin1String("Abends")) {
        SubPageOfKind(subpage::LogViewer, true);
    } else if (group.isEmpty()) {
        SetSubPage(nullptr);
        // RebuildTree also comes here with an empty path; if the list has no entries then, it is
        // not brought up.
        if (!path.isEmpty() || subNodes_->count() > 0)
            ShowSubNodes(true);
    }
    // Works on the tree's current node, which has already changed when the signal arrives.
    if (!group.isEmpty())
        RefreshSubPage(caption);
    // Comes last, because CanPrint depends on the group and sub-page chosen above.
    if (Shell())
        Shell()->UpdatePrintAction();
}

TConfigNode TServerInfoForm::NodeToShow(const QString& path, const QString& caption)
{
    TConfigNode node;
    node.path = path;
    node.group = group_;
    node.caption = caption;
    node.connRef = CurrentConnRef();
    node.periodic = periodicRefresh_;
    return node;
}

void TServerInfoForm::RefreshSubPage(const QString& caption)
{
    if (caption.isEmpty() || !subPage_)
        return;
    const bool manual = !periodicRefresh_;
    QTreeWidgetItem* node = SelectedNode();
    const QString entry = node ? node->data(0, EntryRole).toString() : QString();
    TConfigNode shown = NodeToShow(node ? NodePath(node) : QString(), caption);
    const auto ref = static_cast<ConnRef>(shown.connRef);
    // What each group reloads, and whether a periodic refresh does.
    bool show = true;
    // These pages are loaded only by a manual refresh; the periodic one leaves them as they are.
    if (group_ == QLatin1String("Search Path") || group_ == QLatin1String("Parameters")) {
        show = manual;
    } else if (group_ == QLatin1String("Files")) {
        show = manual && node;
        if (show) {
            const QString known = GetKnownFilePath(ref, entry);
            const qsizetype dot = known.lastIndexOf(QLatin1Char('.'));
            // The extension is what follows the last dot, in any case of letters, so
            // "autoexec.ncf" counts. A path without a dot is no NCF file.
            shown.ncfFile = dot >= 0 && known.mid(dot).toUpper() == QLatin1String(".NCF");
            // Running the file is offered only for an NCF file, and only to a user with management
            // rights.
            shown.mayExecute = shown.ncfFile && Shell() && Shell()->HasManagementRights();
            shown.serverPath = ResolveKnownServerFile(ref, entry, shown.onDosPartition);
        }
    } else if (group_ == QLatin1String("System Logs")) {
        show = manual && node;
        if (show)
            shown.serverPath = GetKnownFilePath(ref, entry);
    } else if (group_ == QLatin1String("Abends")) {
        show = manual;
        if (show)
            shown.serverPath = GetKnownFilePath(ref, QStringLiteral("SYS:SYSTEM\\ABEND.LOG"));
    } else if (group_ == QLatin1String("Statistics")) {
        // The page stays due for periodic refreshes too. The number tells the known-objects page
        // which list to load and is 0 for the plain statistics.
        shown.knownObjects = KnownObjectsKind(caption);
    } else {
        // General, Totals and the tools follow both kinds of refresh; any other group, such as
        // Devices, is not reloaded here.
        show = group_ == QLatin1String("General") || group_ == QLatin1String("Totals") ||
               group_ == QLatin1String("Tovik Tools");
    }
    if (show)
        subPage_->Show(shown);
}

void TServerInfoForm::Refresh(bool periodic)
{
    // A periodic refresh is dropped while a sub-page is being brought up, but a manual one is not.
    // A disabled page ignores both.
    if (!isEnabled() || (periodic && busy_))
        return;
    const int ref = CurrentConnRef();
    // This is where a change of server is noticed: the reference differs from the last one seen,
    // and the tree is rebuilt or marked for it.
    if (ref != lastConnRef_) {
        lastConnRef_ = ref;
        RefreshSubPageTree();
    }
    // Set only after the possible rebuild, because the selection made there would be ignored while
    // this flag is on.
    FlagScope periodicFlag(periodicRefresh_, periodic);
    if (QTreeWidgetItem* node = SelectedNode())
        RefreshSubPage(node->text(0));
}

bool TServerInfoForm::CanPrint()
{
    if (!subPage_)
        return false;
    if (group_ == QLatin1String("Files") || group_ == QLatin1String("Parameters"))
        return true;
    if (group_ == QLatin1String("System Logs") || group_ == QLatin1String("Abends") ||
        group_ == QLatin1String("Tovik Tools"))
        return subPage_->CanPrint();
    // The known-objects page belongs to the same group but cannot be printed. It can be exported,
    // though only once it has data.
    if (group_ == QLatin1String("Statistics"))
        return subPage_->Kind() == subpage::Statistics;
    return false;
}

bool TServerInfoForm::CanExport()
{
    if (!subPage_)
        return false;
    if (group_ == QLatin1String("System Logs") || group_ == QLatin1String("Abends"))
        return subPage_->CanExport();
    if (group_ == QLatin1String("Statistics"))
        return subPage_->Kind() == subpage::Statistics || subPage_->HasData();
    return group_ == QLatin1String("Totals") || group_ == QLatin1String("Devices") ||
           group_ == QLatin1String("Parameters");
}

void TServerInfoForm::Print(QObject*)
{
    if (CanPrint())
        subPage_->Print();
}

void TServerInfoForm::Export(QObject*, bool sendTo)
{
    if (CanExport())
        subPage_->Export(sendTo);
}

bool TServerInfoForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QTreeWidgetItem* node = SelectedNode();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && node) {
            // Enter opens a branch and moves to its first child. On a leaf it does nothing, but
            // the key is still used up.
            if (node->childCount() > 0) {
                node->setExpanded(true);
                tree_->setCurrentItem(node->child(0));
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape && node) {
            // Escape closes the branch the node lies in; a top node has none, and the key is just
            // swallowed.
            if (QTreeWidgetItem* parent = node->parent())
                parent->setExpanded(false);
            return true;
        }
    }
    return TBasePage::eventFilter(watched, event);
}

void TServerInfoForm::RestoreSettings()
{
    if (stateRestored_)
        return;
    // Also allows SaveSettings to write. Saving before the first restore would replace the stored
    // width with the default one.
    stateRestored_ = true;
    formState_->RestoreState();
    // A widget's width cannot be set as a property: it is read back here.
    if (const auto key = platform::RegistryKey::open(formState_->StorageRoot(), formState_->SectionPath())) {
        bool ok = false;
        const int width = key->readString(QStringLiteral("NavigationTree.Width")).toInt(&ok);
        if (ok && width > 0)
            tree_->resize(width, tree_->height());
    }
}

void TServerInfoForm::SaveSettings()
{
    if (stateRestored_)
        formState_->SaveState();
}

void TServerInfoForm::showEvent(QShowEvent* event)
{
    TBasePage::showEvent(event);
    // Must come before the refresh below, which does nothing on a disabled page.
    setEnabled(true);
    RestoreSettings();
    if (!refreshOnShow_)
        return;
    refreshOnShow_ = false;
    if (treeStale_) {
        // Noted here so that the Refresh at the end sees no change of server and does not build
        // the tree a second time.
        lastConnRef_ = CurrentConnRef();
        RebuildTree();
    } else if (QTreeWidgetItem* node = SelectedNode()) {
        // Called directly, since the current node is the same as before and the tree sends no
        // signal for it.
        NavigationTreeChange(node);
        node->setExpanded(true);
    } else if (tree_->topLevelItemCount() > 0) {
        tree_->setCurrentItem(tree_->topLevelItem(0));
    }
    Refresh(false);
}

void TServerInfoForm::hideEvent(QHideEvent* event)
{
    TBasePage::hideEvent(event);
    SaveSettings();
    // Each hiding makes the next show load the selected node again, as its data may be out of date
    // by then.
    refreshOnShow_ = true;
}

void RegisterConfigurationPage(TConsoleContext& context)
{
    context.SubPages().Register(subpage::General, [](QWidget* owner, std::shared_ptr<IKLShell> shell,
                                                          std::shared_ptr<IKLConnection> connection) {
        return new TSrvInfoForm(owner, std::move(shell), std::move(connection));
    });
    context.SubPages().Register(subpage::Devices, [](QWidget* owner, std::shared_ptr<IKLShell> shell,
                                                          std::shared_ptr<IKLConnection> connection) {
        return new TDevForm(owner, std::move(shell), std::move(connection));
    });
    TPageDescriptor d;
    d.pageNo = pageno::Configuration;
    d.caption = QStringLiteral("Configuration");
    d.serverKinds = ServerKinds(ServerKind::NetWare);
    d.navigation.position = 0;
    d.navigation.groupName = QStringLiteral("dxNavBarGroupConfig");
    d.navigation.actionName = QStringLiteral("actConfiguration");
    d.navigation.actionCaption = QStringLiteral("Configuration");
    d.navigation.shortcut = QKeySequence(Qt::CTRL | Qt::Key_1);
    // The context is captured by reference and used whenever a page is made, so it has to outlive
    // the registered factory.
    d.factory = [&context](QWidget* owner, std::shared_ptr<IKLConnection> connection, std::shared_ptr<IKLShell> shell) {
        auto* page = new TServerInfoForm(owner, std::move(shell), std::move(connection), context.SubPages());
        page->SetSetCategories(context.SetCategories());
        // The new page is not visible yet, so this only marks its tree for building at the first
        // show. The source of the categories is set before that, because the build uses it.
        page->RefreshSubPageTree();
        return page;
    };
    context.Pages().Register(std::move(d));
}
