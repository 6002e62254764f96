/*
 * Runs the disk manager page, where a folder tree drives a file list and a row of detail tabs. A
 * tree selection goes through TreeChanged to SetCurrentDir, which records history, moves the
 * change listener and loads the list, and then to TabActivated, which fills the tab in front. The
 * methods share currentDir_, the folder shown, listKey_, the folder the list was loaded for, and
 * popupTarget_, the folder a menu or drop acts on. Commands are actions found by name, so layout,
 * actions and menus must be built in that order.
 */
#include "console/files/diskman/DiskManPage.h"

#include "netware/filescore/DirectoryOps.h"
#include "netware/filescore/FileNotificator.h"
#include "console/files/diskman/DirPropsTab.h"
#include "console/files/diskman/DiskManDrag.h"
#include "console/files/diskman/DiskManPaths.h"
#include "console/files/diskman/FilePropsTab.h"
#include "console/files/diskman/LocalCopyOpener.h"
#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "console/pages/files/EditFileForm.h"
#include "console/pages/files/ViewFileForm.h"
#include "netware/setparams/SetReads.h"
#include "shell/ConsoleOptions.h"
#include "shell/KLConnection.h"
#include "shell/OptionGlobals.h"
#include "shell/PageDescriptors.h"
#include "shell/PageNumbers.h"
#include "netware/DirEntries.h"
#include "netware/NWErrors.h"
#include "netware/ServerFiles.h"
#include "netware/ServerOperations.h"
#include "netware/Volumes.h"
#include "ui/BusyCursor.h"
#include "platform/Registry.h"
#include "ui/ComponentState.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
constexpr int DetailsPaneHeight = 200;

// Waits while the event loop runs, as the page does after a load or mount.
void WaitProcessing(int ms)
{
    // The clock is checked between slices of at most about 20 ms, so a wait can overrun by one
    // slice or one slow handler. User input is handled too, so the selection or the server may be
    // a different one when this returns.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}
} // namespace

TDiskManForm::TDiskManForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection,
                           const TDiskManExtensions& extensions)
    : TBasePage(owner, std::move(shell), std::move(connection)), extensions_(extensions)
{
    setObjectName(QStringLiteral("DiskManForm"));
    hooks_ = TDiskManHooks::Dialogs(this, Shell().get(), Shell() ? Shell()->GetRegistryKey()
                                                  : QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    // Without a shell, or with one that lacks the extended interface, the answer is false and the
    // page treats the server as a NetWare one.
    hooks_.isLinuxServer = [this] {
        const IKLShellExt* ext = Shell() ? ShellExt(Shell().get()) : nullptr;
        return ext && ext->IsLinuxServer();
    };
    opener_ = new TLocalCopyOpener(this);
    // BuildActions puts buttons on the selectBar_ made by the layout, and BuildMenus looks its
    // entries up in actions_, so neither can move up. The component state follows because it
    // stores the checked state of mm_PropertiesPanel, which has to exist by then.
    BuildLayout();
    BuildActions();
    BuildMenus();
    state_ = new TxOvcComponentState(this);
    state_->SetStorage(platform::RegRoot::CurrentUser,
                       Shell() ? Shell()->GetRegistryKey() : QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetSection(QStringLiteral("Disk Manager"));
    state_->SetStoredProperties({QStringLiteral("mm_PropertiesPanel.Checked")});
    ApplyStyles();
}

TDiskManForm::~TDiskManForm()
{
    // The listener goes first, so no file notice reaches a page that is being taken down. The
    // state and the column layout are written next, while the action and the list still exist; Qt
    // deletes child objects later, in the base class destructor.
    FileNotificator().RemoveListener(this);
    state_->SaveState();
    SaveListLayout();
    if (renameEdit_)
        renameEdit_->deleteLater();
    // Both may float without a parent.
    delete viewer_;
    delete editor_;
}

// --- layout -------------------------------------------------------------------

void TDiskManForm::BuildLayout()
{
    headerPanel_ = new QWidget(this);
    headerPanel_->setObjectName(QStringLiteral("HeaderPanel"));
    pathLabel_ = new QLabel(headerPanel_);
    pathLabel_->setObjectName(QStringLiteral("FileManagerPanel"));
    (new QHBoxLayout(headerPanel_))->addWidget(pathLabel_);

    navPanel_ = new QWidget(this);
    SetPageControls(navPanel_, headerPanel_);
    navPanel_->setObjectName(QStringLiteral("NavPanel"));
    diskView_ = new TNWDisksView(navPanel_);
    diskView_->setObjectName(QStringLiteral("DiskView"));
    diskView_->setContextMenuPolicy(Qt::CustomContextMenu);
    diskView_->installEventFilter(this);
    auto* navLayout = new QVBoxLayout(navPanel_);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->addWidget(diskView_);

    auto* topPanel = new QWidget(this);
    topPanel->setObjectName(QStringLiteral("TopPanel"));
    filesInfo_ = new QLabel(topPanel);
    filesInfo_->setObjectName(QStringLiteral("FilesInfoPanel"));
    selectBar_ = new QToolBar(topPanel);
    selectBar_->setObjectName(QStringLiteral("FileViewSelectPanel"));
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(filesInfo_, 1);
    statusRow->addWidget(selectBar_);
    fileView_ = new TNWFileListView(topPanel);
    fileView_->setObjectName(QStringLiteral("FileView"));
    fileView_->setContextMenuPolicy(Qt::CustomContextMenu);
    fileView_->SetScanDirs(true);
    fileView_->SetShowExeIcons(OptionGlobals().showExeFileIcons);
    fileView_->installEventFilter(this);
    // Owned by the page through the parent argument, so no member keeps it. It filters the events
    // of both viewports and passes each accepted drop to DropOnTree.
    new TDiskManDrag(diskView_, fileView_,
                     [this](const QString& source, const QString& target, bool fromList, bool ctrlHeld) {
                         DropOnTree(source, target, fromList, ctrlHeld);
                     },
                     this);
    auto* topLayout = new QVBoxLayout(topPanel);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addLayout(statusRow);
    topLayout->addWidget(fileView_, 1);

    auto* bottomPanel = new QWidget(this);
    bottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    infoPages_ = new QTabWidget(bottomPanel);
    infoPages_->setObjectName(QStringLiteral("InfoPages"));
    (new QVBoxLayout(bottomPanel))->addWidget(infoPages_);
    dirTab_ = new TDirPropsTab(this, infoPages_);
    fileTab_ = new TFilePropsTab(this, fileView_, infoPages_);
    viewer_ = new TViewFileForm(this, nullptr);
    editor_ = new TEditFileForm(this, nullptr);
    // Adds one tab and files it in sheets_ under its name. Only a page made here gets that name as
    // its object name; a widget passed in as content must already carry it, because
    // SetActiveInfoTab and TreeChanged go from a widget to its sheet by object name.
    const auto sheet = [this](const QString& name, const QString& caption, QWidget* content) {
        QWidget* page = content;
        if (!page) {
            page = new QWidget(infoPages_);
            page->setObjectName(name);
            page->setLayout(new QVBoxLayout);
        }
        sheets_.insert(name, page);
        infoPages_->addTab(page, caption);
    };
    // The windows of later work dock into their tabs when registered;
    // until then those tabs stay hidden.
    const auto laterSheet = [this, sheet](const QString& name, const QString& caption, DiskTab tab) {
        sheet(name, caption, nullptr);
        // Either no factory is registered or the factory may return null; in both cases the sheet
        // stays empty. Adding the window to the sheet's layout makes it a direct child, which is
        // where TabWindowOf searches.
        if (const TDiskTabFactory* make = extensions_.FindTab(tab))
            if (QWidget* window = (*make)(*this))
                sheets_.value(name)->layout()->addWidget(window);
    };
    laterSheet(QStringLiteral("VolSheet"), QStringLiteral("Volume"), DiskTab::Volume);
    sheet(QStringLiteral("DirSheet"), QStringLiteral("Attributes"), dirTab_);
    sheet(QStringLiteral("FileSheet"), QStringLiteral("Attributes"), fileTab_);
    laterSheet(QStringLiteral("RightSheet"), QStringLiteral("Trustees"), DiskTab::Trustees);
    laterSheet(QStringLiteral("SalvageSheet"), QStringLiteral("Deleted"), DiskTab::Deleted);
    laterSheet(QStringLiteral("SearchSheet"), QStringLiteral("Search"), DiskTab::Search);
    sheet(QStringLiteral("ViewSheet"), QStringLiteral("View"), nullptr);
    // VolSheet is not in this loop, so it shows even with no window docked in it. TreeChanged
    // falls back on it when the directory tab is hidden.
    for (const auto& [name, tab] : {std::pair{"RightSheet", DiskTab::Trustees}, std::pair{"SalvageSheet", DiskTab::Deleted},
                                    std::pair{"SearchSheet", DiskTab::Search}})
        SetSheetVisible(QString::fromLatin1(name), extensions_.FindTab(tab) != nullptr);
    SetSheetVisible(QStringLiteral("FileSheet"), false);
    SetSheetVisible(QStringLiteral("ViewSheet"), false);

    infoSplitter_ = new QSplitter(Qt::Vertical, this);
    infoSplitter_->setObjectName(QStringLiteral("InfoSplitter"));
    infoSplitter_->addWidget(topPanel);
    infoSplitter_->addWidget(bottomPanel);
    // The upper part with the file list cannot be dragged shut; the lower part can, and
    // SetDetailsPane hides or shows it as a whole.
    infoSplitter_->setCollapsible(0, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The shell moves the header and the navigator away; without a shell
    // (tests) they stay on the page.
    layout->addWidget(headerPanel_);
    auto* body = new QSplitter(Qt::Horizontal, this);
    body->addWidget(navPanel_);
    body->addWidget(infoSplitter_);
    layout->addWidget(body, 1);

    connect(diskView_, &TNWDisksView::changed, this, [this] { TreeChanged(); });
    connect(diskView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = ContextMenuFor(false, QApplication::keyboardModifiers() & Qt::ControlModifier, false))
            menu->popup(diskView_->viewport()->mapToGlobal(at));
    });
    // A node that shows no children may still have some on the server, so it is probed, and
    // expanded only when the probe finds subdirectories. Nodes with known children are left to the
    // view's own double click handling.
    connect(diskView_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& node) {
        if (!diskView_->model()->hasChildren(node) && diskView_->ProbeSubdirectories(diskView_->NodePath(node)))
            diskView_->expand(node);
    });
    connect(fileView_, &TFileListView::itemChange, this, [this] { FileSelectionChanged(); });
    connect(fileView_, &TNWFileListView::terminateScanning, this, [this] { ListLoaded(); });
    connect(fileView_, &TNWFileListView::updateList, this, [this] { UpdateFilesInfo(); });
    connect(fileView_, &QAbstractItemView::doubleClicked, this, [this] { OpenSelected(); });
    connect(fileView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = ContextMenuFor(true, QApplication::keyboardModifiers() & Qt::ControlModifier, false))
            menu->popup(fileView_->viewport()->mapToGlobal(at));
    });
    // Connected after the tabs were added, so the change of current tab caused by the first addTab
    // does not reach TabActivated.
    connect(infoPages_, &QTabWidget::currentChanged, this, [this] { TabActivated(); });
    connect(opener_, &TLocalCopyOpener::writeBackFailed, this,
            [this](const QString& unc, const QString& reason) { hooks_.error(unc + u'\r' + reason); });
}

// Creates an action and files it in actions_ under its name, which is how menus, tool bars,
// UpdateCommands and ApplyServerKind find it. Names must be unique, since a second insert under
// the same name replaces the first. An empty run leaves the connection to the caller, as
// mm_PropertiesPanel and pm_FileQuickView do.
QAction* TDiskManForm::MakeAction(const QString& name, const QString& text, std::function<void()> run,
                                  const QKeySequence& key, const QString& hint)
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // The keys answer only while the focus is on a widget the action was added to or on one of
        // its children, so they stay free for the rest of the main window.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    if (!hint.isEmpty())
        action->setToolTip(hint);
    if (run)
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    actions_.insert(name, action);
    return action;
}

// Makes an action whose work is done by a registered handler, looked up at the moment of the
// trigger. With no handler the trigger does nothing, and UpdateCommands keeps the action disabled
// by reading the laterCommand property set below.
QAction* TDiskManForm::LaterAction(const QString& name, const QString& text, DiskCmd cmd, const QKeySequence& key,
                                   const QString& hint)
{
    QAction* action = MakeAction(
        name, text,
        [this, cmd] {
            if (const TDiskCmdHandler* handler = extensions_.FindCommand(cmd))
                (*handler)(*this);
        },
        key, hint);
    action->setProperty("laterCommand", int(cmd));
    return action;
}

void TDiskManForm::BuildActions()
{
    // View and navigation.
    QAction* pane = MakeAction(QStringLiteral("mm_PropertiesPanel"), QStringLiteral("Details Pane"), {},
                               QKeySequence(Qt::ALT | Qt::Key_F3));
    pane->setCheckable(true);
    // Checked before toggled is connected, so SetDetailsPane does not run while the page is still
    // being built. The first show applies the stored state.
    pane->setChecked(true);
    connect(pane, &QAction::toggled, this, [this](bool on) { SetDetailsPane(on); });
    MakeAction(QStringLiteral("ABack"), QStringLiteral("Back"), [this] { GoBack(); });
    MakeAction(QStringLiteral("AForward"), QStringLiteral("Forward"), [this] { GoForward(); }, {},
               QStringLiteral("Forward..."));
    MakeAction(QStringLiteral("sbt_UpDir"), QStringLiteral("Up"), [this] { GoUp(); });
    MakeAction(QStringLiteral("pm_Goto"), QStringLiteral("Change directory"), [this] { GoTo(); },
               QKeySequence(Qt::CTRL | Qt::Key_G), QStringLiteral("Change directory"));
    // Volume.
    MakeAction(QStringLiteral("mnu_VolMount"), QStringLiteral("Mount"), [this] { Mount(); });
    MakeAction(QStringLiteral("mnu_VolDismount"), QStringLiteral("Dismount"), [this] { Dismount(); });
    MakeAction(QStringLiteral("mm_VolInfo"), QStringLiteral("Info"), [this] {
        SetDetailsPane(true);
        SetActiveInfoTab(Sheet(QStringLiteral("VolSheet")));
    });
    QAction* dosfat = MakeAction(QStringLiteral("mm_Dosfat_c"), QStringLiteral("DOSFAT_C:"), [this] { ToggleDosFat(); },
                                 {}, QStringLiteral("Show servers' local disk C: as volume"));
    dosfat->setCheckable(true);
    // Directory.
    MakeAction(QStringLiteral("mnu_DirCreate"), QStringLiteral("Create"), [this] { CreateDirectory(); }, {},
               QStringLiteral("Create new directory"));
    MakeAction(QStringLiteral("PM_DirRename"), QStringLiteral("Rename"), [this] { StartDirRename(); },
               QKeySequence(Qt::Key_F6), QStringLiteral("Change name of directory"));
    MakeAction(QStringLiteral("pm_DirAttributes"), QStringLiteral("Directory Attributes"), [this] {
        if (!CheckCurrentDir(true))
            return;
        SetDetailsPane(true);
        SetActiveInfoTab(dirTab_);
        // SetActiveInfoTab has already asked the tab to load, but the one-second throttle may have
        // answered that call. The forced load reads the entry again in any case.
        dirTab_->Load(currentDir_, true);
    }, QKeySequence(Qt::CTRL | Qt::Key_A));
    MakeAction(QStringLiteral("sbt_SetAttrInSubDirs"), QStringLiteral("Apply Attributes in Subdirectories"),
               [this] { ApplyAttributesInSubdirs(); });
    MakeAction(QStringLiteral("pm_DirRefresh"), QStringLiteral("Refresh"), [this] { RefreshTree(); },
               QKeySequence(Qt::Key_F5), QStringLiteral("Refresh directory tree"));
    // Directory properties (the tab's change commands).
    MakeAction(QStringLiteral("mm_DirCreationDate"), QStringLiteral("Creation date"),
               [this] { dirTab_->ChangeDate(TDirPropsTab::DateKind::Creation, DirTarget(), Action("mm_DirCreationDate")); });
    MakeAction(QStringLiteral("mm_LastArchivedDate"), QStringLiteral("Last archived date"),
               [this] { dirTab_->ChangeDate(TDirPropsTab::DateKind::Archived, DirTarget(), Action("mm_LastArchivedDate")); });
    MakeAction(QStringLiteral("mm_DirOwner"), QStringLiteral("Directory owner"), [this] { dirTab_->ChangeOwner(DirTarget()); });
    MakeAction(QStringLiteral("mm_MaxSpace"), QStringLiteral("Maximum space"), [this] { dirTab_->ChangeMaxSpace(DirTarget()); });
    // The same four in the tree's pop-up menu, under its own names.
    MakeAction(QStringLiteral("pm_DirCreationDate"), QStringLiteral("Creation date"),
               [this] { dirTab_->ChangeDate(TDirPropsTab::DateKind::Creation, DirTarget(), Action("pm_DirCreationDate")); });
    MakeAction(QStringLiteral("pm_DirArchivedDate"), QStringLiteral("Archived date"),
               [this] { dirTab_->ChangeDate(TDirPropsTab::DateKind::Archived, DirTarget(), Action("pm_DirArchivedDate")); });
    MakeAction(QStringLiteral("pm_DirOwner"), QStringLiteral("Owner"), [this] { dirTab_->ChangeOwner(DirTarget()); });
    MakeAction(QStringLiteral("pm_DirMaxSize"), QStringLiteral("Maximum size"), [this] { dirTab_->ChangeMaxSpace(DirTarget()); });
    // Files.
    MakeAction(QStringLiteral("AViewFile"), QStringLiteral("View"), [this] { ViewSelected(); },
               QKeySequence(Qt::Key_F3));
    MakeAction(QStringLiteral("AEdit"), QStringLiteral("Edit"), [this] { EditSelected(); }, QKeySequence(Qt::Key_F4),
               QStringLiteral("Edit file"));
    QAction* quick = MakeAction(QStringLiteral("pm_FileQuickView"), QStringLiteral("Quick View"), {});
    quick->setCheckable(true);
    // Connected to triggered and not to toggled: setChecked inside SetQuickView does not emit
    // triggered, so the method does not call itself.
    connect(quick, &QAction::triggered, this, [this](bool on) { SetQuickView(on); });
    MakeAction(QStringLiteral("pm_Attributes"), QStringLiteral("File Attributes"), [this] {
        SetDetailsPane(true);
        SwitchAttributesTab(true);
    }, QKeySequence(Qt::CTRL | Qt::Key_A));
    MakeAction(QStringLiteral("mnu_FileSelect"), QStringLiteral("Select"), [this] { SelectFiles(true); }, {},
               QStringLiteral("Select file(s)"));
    MakeAction(QStringLiteral("mnu_ClrSelection"), QStringLiteral("Unselect"), [this] { SelectFiles(false); }, {},
               QStringLiteral("Unselect file(s)"));
    MakeAction(QStringLiteral("mnu_InvertSelection"), QStringLiteral("Invert selection"), [this] { InvertSelection(); },
               {}, QStringLiteral("Invert selection"));
    MakeAction(QStringLiteral("pm_FileRefresh"), QStringLiteral("Refresh"), [this] { RefreshFiles(); }, {},
               QStringLiteral("Refresh directory contents"));
    MakeAction(QStringLiteral("mm_FileCreationDate"), QStringLiteral("Creation date"),
               [this] { fileTab_->ChangeDate(TFilePropsTab::DateKind::Creation, Action("mm_FileCreationDate")); });
    MakeAction(QStringLiteral("mm_FileAccessDate"), QStringLiteral("Last access date"),
               [this] { fileTab_->ChangeDate(TFilePropsTab::DateKind::Accessed, Action("mm_FileAccessDate")); });
    MakeAction(QStringLiteral("mm_FileArchivedDate"), QStringLiteral("Last archived date"),
               [this] { fileTab_->ChangeDate(TFilePropsTab::DateKind::Archived, Action("mm_FileArchivedDate")); });
    // "File owner" changes the owner (not the modifier).
    MakeAction(QStringLiteral("mm_FileOwner"), QStringLiteral("File owner"),
               [this] { fileTab_->ChangePerson(TFilePropsTab::Person::Owner); });
    for (QAction* a : {Action("mnu_FileSelect"), Action("mnu_ClrSelection"), Action("mnu_InvertSelection")})
        selectBar_->addAction(a);
    // Tool buttons show the icon text while menus show the full text. The three signs match the
    // keypad keys that eventFilter handles for the same commands.
    Action("mnu_FileSelect")->setIconText(QStringLiteral("+"));
    Action("mnu_ClrSelection")->setIconText(QStringLiteral("-"));
    Action("mnu_InvertSelection")->setIconText(QStringLiteral("*"));

    // Commands of later work: disabled until their handlers are registered.
    LaterAction(QStringLiteral("pm_DirCopy"), QStringLiteral("Copy"), DiskCmd::DirCopy, QKeySequence(Qt::CTRL | Qt::Key_C),
                QStringLiteral("Copy whole directory structure and contents"));
    LaterAction(QStringLiteral("pm_DirMove"), QStringLiteral("Move"), DiskCmd::DirMove, QKeySequence(Qt::CTRL | Qt::Key_M),
                QStringLiteral("Move directory structure and contents"));
    LaterAction(QStringLiteral("mnu_DirDelete"), QStringLiteral("Delete"), DiskCmd::DirDelete, {},
                QStringLiteral("Delete directory structure and contents"));
    LaterAction(QStringLiteral("aPurge"), QStringLiteral("Purge"), DiskCmd::Purge, {},
                QStringLiteral("Purge all files in directory"));
    LaterAction(QStringLiteral("pm_SetFileAtt"), QStringLiteral("Set Files Properties"), DiskCmd::SetFilesProperties);
    LaterAction(QStringLiteral("mm_Statistics"), QStringLiteral("Statistics"), DiskCmd::Statistics, {},
                QStringLiteral("Show directory space usage statistics"));
    LaterAction(QStringLiteral("tbn_DiskRestrictions"), QStringLiteral("Disk Restrictions"), DiskCmd::Restrictions, {},
                QStringLiteral("Manage Disk Restrictions"));
    LaterAction(QStringLiteral("pm_AddDirTrustee"), QStringLiteral("Add Trustee Rights"), DiskCmd::AddDirTrustee,
                QKeySequence(Qt::CTRL | Qt::Key_Insert));
    LaterAction(QStringLiteral("aBackupTrustees"), QStringLiteral("Backup"), DiskCmd::TrusteeBackup, {},
                QStringLiteral("Backup Trustee Rights"));
    LaterAction(QStringLiteral("aRestoreTrustees"), QStringLiteral("Restore"), DiskCmd::TrusteeRestore, {},
                QStringLiteral("Restore Trustee Rights"));
    LaterAction(QStringLiteral("ACopyFile"), QStringLiteral("Copy"), DiskCmd::FileCopy, QKeySequence(Qt::CTRL | Qt::Key_C));
    LaterAction(QStringLiteral("AMoveFile"), QStringLiteral("Move"), DiskCmd::FileMove, QKeySequence(Qt::CTRL | Qt::Key_M));
    LaterAction(QStringLiteral("ARenameFile"), QStringLiteral("Rename"), DiskCmd::FileRename, QKeySequence(Qt::Key_F6));
    LaterAction(QStringLiteral("pm_DelFile"), QStringLiteral("Delete"), DiskCmd::FileDelete, {},
                QStringLiteral("Delete selected files"));
    LaterAction(QStringLiteral("pm_AddFileTrustee"), QStringLiteral("Add trustee right"), DiskCmd::AddFileTrustee,
                QKeySequence(Qt::CTRL | Qt::Key_Insert), QStringLiteral("Add trustee to file"));
    LaterAction(QStringLiteral("mm_Purge"), QStringLiteral("Purge"), DiskCmd::ErasedPurge);
    LaterAction(QStringLiteral("mm_Salvage"), QStringLiteral("Salvage"), DiskCmd::ErasedSalvage);
    LaterAction(QStringLiteral("mm_PurgeAll"), QStringLiteral("Purge All"), DiskCmd::ErasedPurgeAll);
    LaterAction(QStringLiteral("mm_SalvageAll"), QStringLiteral("Salvage All"), DiskCmd::ErasedSalvageAll);
    LaterAction(QStringLiteral("mnu_Search"), QStringLiteral("Search"), DiskCmd::Search,
                QKeySequence(Qt::CTRL | Qt::Key_S));
    LaterAction(QStringLiteral("mm_Restrictions"), QStringLiteral("Restrictions"), DiskCmd::Restrictions);
    // A shortcut with widget context is tied to the widgets that hold its action. Adding the
    // actions to the page lets the tree, the list and the tabs answer to the keys as children of
    // it.
    for (QAction* a : std::as_const(actions_))
        addAction(a);
}

void TDiskManForm::BuildMenus()
{
    // Builds a menu from names, where a null entry is a separator. Each name is tried as a menu
    // first and then as an action, and an unknown name is skipped without notice. Submenus
    // therefore have to be built before the menus that list them: mnu_DirProperties before
    // mnu_Directory, and that before mnu_Actions.
    const auto menu = [this](const QString& name, const QString& title, QMenu* parent,
                             const QList<const char*>& items) {
        auto* m = parent ? parent->addMenu(title) : new QMenu(title, this);
        m->setObjectName(name);
        for (const char* item : items) {
            if (!item)
                m->addSeparator();
            else if (QMenu* sub = menus_.value(QString::fromLatin1(item)))
                m->addMenu(sub);
            else if (QAction* a = Action(QString::fromLatin1(item)))
                m->addAction(a);
        }
        menus_.insert(name, m);
        return m;
    };
    menu(QStringLiteral("mnu_View"), QStringLiteral("View"), nullptr, {"mm_PropertiesPanel"});
    menu(QStringLiteral("mnu_Volume"), QStringLiteral("Volume"), nullptr,
         {"mnu_VolMount", "mnu_VolDismount", nullptr, "mm_Restrictions", "mm_VolInfo", nullptr, "mm_Dosfat_c"});
    menu(QStringLiteral("mnu_DirProperties"), QStringLiteral("Properties"), nullptr,
         {"mm_DirCreationDate", "mm_LastArchivedDate", "mm_DirOwner", "mm_MaxSpace", "pm_DirAttributes"});
    menu(QStringLiteral("pm_DirProperties"), QStringLiteral("Properties"), nullptr,
         {"pm_DirCreationDate", "pm_DirArchivedDate", "pm_DirOwner", "pm_DirMaxSize"});
    menu(QStringLiteral("mnu_DirTrustees"), QStringLiteral("Trustee Rights"), nullptr,
         {"pm_AddDirTrustee", nullptr, "aBackupTrustees", "aRestoreTrustees"});
    menu(QStringLiteral("mnu_Directory"), QStringLiteral("Directory"), nullptr,
         {"pm_DirCopy", "pm_DirMove", "PM_DirRename", "mnu_DirCreate", "mnu_DirDelete", "mnu_DirProperties", nullptr,
          "aPurge", "mnu_DirTrustees", "sbt_SetAttrInSubDirs", "pm_SetFileAtt", nullptr, "mm_Statistics",
          "pm_DirAttributes"});
    menu(QStringLiteral("mnu_FileProperties"), QStringLiteral("Properties"), nullptr,
         {"mm_FileCreationDate", "mm_FileAccessDate", "mm_FileArchivedDate", "mm_FileOwner", "pm_Attributes"});
    menu(QStringLiteral("mnu_File"), QStringLiteral("File"), nullptr,
         {"ACopyFile", "AMoveFile", "ARenameFile", "pm_DelFile", "AViewFile", "AEdit", "mnu_FileProperties", nullptr,
          "pm_AddFileTrustee"});
    menu(QStringLiteral("mnu_Erased"), QStringLiteral("Erased"), nullptr,
         {"mm_Purge", "mm_Salvage", nullptr, "mm_PurgeAll", "mm_SalvageAll"});
    menu(QStringLiteral("mnu_Actions"), QStringLiteral("Actions"), nullptr,
         {"mnu_Volume", nullptr, "mnu_Directory", "mnu_File", "mnu_Erased", nullptr, "pm_Goto", "mnu_Search"});
    menu(QStringLiteral("DirPopUp"), QString(), nullptr,
         {"pm_DirCopy", "pm_DirMove", "PM_DirRename", "mnu_DirCreate", "mnu_DirDelete", nullptr, "pm_Goto",
          "pm_DirRefresh", nullptr, "aPurge", "pm_SetFileAtt", nullptr, "pm_DirAttributes", "mnu_DirTrustees",
          "pm_DirProperties"});
    menu(QStringLiteral("FilePopup"), QString(), nullptr,
         {"ACopyFile", "AMoveFile", "ARenameFile", "pm_DelFile", nullptr, "AViewFile", "AEdit", nullptr,
          "pm_Attributes", "pm_AddFileTrustee", nullptr, "mnu_FileSelect", "mnu_ClrSelection",
          "mnu_InvertSelection", nullptr, "pm_FileRefresh"});
    // "Explorer..." opens the desktop's menu at the same place.
    for (const auto& [name, forList] : {std::pair{"DirPopUp", false}, std::pair{"FilePopup", true}}) {
        QMenu* m = menus_.value(QString::fromLatin1(name));
        auto* explorer = new QAction(QStringLiteral("Explorer..."), m);
        explorer->setObjectName(QStringLiteral("Explorer"));
        // Inserted ahead of the first entry, so "Explorer..." heads both pop-up menus; as the
        // default action it is drawn in bold.
        m->insertAction(m->actions().value(0), explorer);
        m->setDefaultAction(explorer);
        // A lambda cannot capture a structured binding before C++20, so the value goes into a
        // plain variable.
        const bool list = forList;
        // The last argument tells ContextMenuFor that the request came from this item. The result
        // may be null, when nothing is selected any more, and then no second menu opens.
        connect(explorer, &QAction::triggered, this, [this, list] {
            if (QMenu* other = ContextMenuFor(list, false, true))
                other->popup(QCursor::pos());
        });
    }
    // Commands of the tree's menu act on the pop-up target while it is open
    // (and while the command it started runs).
    connect(menus_.value(QStringLiteral("DirPopUp")), &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, [this] { popupTarget_.clear(); }); });
    // The page's menus reach the main window through its main bar.
    QToolBar* mainBar = PageBar(kBarName);
    mainBar->addAction(menus_.value(QStringLiteral("mnu_Actions"))->menuAction());
    mainBar->addAction(Action(QStringLiteral("mm_PropertiesPanel")));
    // The merged tool bar.
    QToolBar* bar = PageBar(kMergeBarName);
    for (const char* name : {"mm_Statistics", "tbn_DiskRestrictions", "pm_Goto"})
        bar->addAction(Action(QString::fromLatin1(name)));
    bar->addSeparator();
    for (const char* name : {"ABack", "AForward", "sbt_UpDir"})
        bar->addAction(Action(QString::fromLatin1(name)));
}

// The list's columns (widths, order, sort) under "Disk Manager\File List".
QString TDiskManForm::ListLayoutKey() const
{
    // The fallback is the same key the constructor uses without a shell, so the page's state and
    // the list's columns stay under one root.
    return (Shell() ? Shell()->GetRegistryKey() : QStringLiteral("Software\\Tovik\\Kalmora\\7.0")) +
           QStringLiteral("\\Disk Manager\\File List");
}

// Writes the header's state as one binary value. The destructor calls this, and an exception
// leaving a destructor would end the program, so the catch must stay.
void TDiskManForm::SaveListLayout()
{
    try {
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, ListLayoutKey())
            .writeBinary(QStringLiteral("Header"), fileView_->horizontalHeader()->saveState());
    } catch (const std::exception&) {
        // A registry that cannot be written keeps the last layout.
    }
}

void TDiskManForm::RestoreListLayout()
{
    try {
        // A missing key skips the restore, and a missing value yields empty data, which
        // restoreState refuses without changing the header. A first start therefore keeps the
        // built-in columns.
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, ListLayoutKey()))
            fileView_->horizontalHeader()->restoreState(key->readBinary(QStringLiteral("Header"), {}));
    } catch (const std::exception&) {
        // An unreadable layout leaves the built-in one.
    }
}

// --- following the server -----------------------------------------------------

void TDiskManForm::ReloadData()
{
    UpdateServer();
}

namespace {

// The docked window of a tab sheet that answers the page, if any.
IDiskTabWindow* TabWindowOf(QWidget* sheet)
{
    // The interface is a plain class outside Qt's object system, so direct children are tested
    // with dynamic_cast and the first match is returned. A null sheet or one without such a window
    // gives null, which the callers test for.
    if (sheet)
        for (QWidget* child : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* window = dynamic_cast<IDiskTabWindow*>(child))
                return window;
    return nullptr;
}

// Tells every docked window that answers the page.
void TellTabWindows(const QHash<QString, QWidget*>& sheets, void (IDiskTabWindow::*notice)())
{
    // The notice is a pointer to a member function, so one loop serves both ServerChanged and
    // PageStopped.
    for (QWidget* sheet : sheets)
        if (IDiskTabWindow* window = TabWindowOf(sheet))
            (window->*notice)();
}

} // namespace

// Winds down the work for the old server before the tree gets a new connection. The current path
// is kept in restorePath_ so UpdateServer can select it again if the new server has it. The tree
// is told to stop before it is waited for.
void TDiskManForm::CloseHandling()
{
    if (!currentDir_.isEmpty())
        restorePath_ = currentDir_;
    fileView_->SetDirectory(QString());
    fileView_->StopLoading(true);
    listKey_.clear();
    diskView_->StopUpdate();
    diskView_->WaitForUpdate();
}

// Brings the page in line with the shell's current connection. The tree is rebuilt when the
// connection differs or when it has no rows, so a caller that wants a reload on the same server
// clears the tree first, as Mount and Dismount do. What was remembered for the old server, the
// throttles, listKey_ and the volume features, is dropped at the top in either case.
void TDiskManForm::UpdateServer()
{
    dirTab_->Forget();
    fileTab_->Forget();
    listKey_.clear();
    features_.clear();
    const ConnRef ref = ConnRef(ConnRefValue());
    if (diskView_->TreeModel()->rowCount() == 0 || diskView_->GetConnRef() != ref) {
        // A tree whose connection is still 0 has had no server, so there is nothing to close and
        // no window to notify.
        if (diskView_->GetConnRef() != ref && diskView_->GetConnRef() != 0) {
            CloseHandling();
            TellTabWindows(sheets_, &IDiskTabWindow::ServerChanged);
        }
        // Search results belong to the server they were found on, so the volume tab comes to the
        // front before the tree is replaced.
        if (SheetActive(QStringLiteral("SearchSheet")))
            SetActiveInfoTab(Sheet(QStringLiteral("VolSheet")));
        diskView_->clearSelection();
        if (diskView_->GetConnRef() != ref)
            diskView_->SetConnection(ref == 0 ? ConnRef(-1) : ref);
        else
            diskView_->RefreshTree(false);
        // The code below reads the selected node, so the tree has to finish loading first.
        diskView_->WaitForUpdate();
    }
    ApplyServerKind();
    if (netWare_)
        UpdateDosFatButton();
    // The new tree can stand on the same path as the old one. The flag gets that path past the
    // equality test in SetCurrentDir, and the cleared listKey_ makes LoadFileList read it again.
    forcedRefresh_ = true;
    TreeChanged();
    forcedRefresh_ = false;
    if (!restorePath_.isEmpty()) {
        const QString path = restorePath_;
        // Cleared before the selection is made, so a path that the new server lacks is tried once
        // and not again on later calls.
        restorePath_.clear();
        if (path.compare(currentDir_, Qt::CaseInsensitive) != 0)
            diskView_->SelectPath(path);
    }
    UpdateCommands();
}

// Shows or hides the items that differ between server kinds. Each name from LinuxHiddenItems is
// looked up as a tab, then an action, then a menu and last as any child widget, so one list covers
// all four. An unset hook counts as NetWare.
void TDiskManForm::ApplyServerKind()
{
    netWare_ = !(hooks_.isLinuxServer && hooks_.isLinuxServer());
    for (const QString& name : LinuxHiddenItems()) {
        if (sheets_.contains(name)) {
            // SalvageSheet is the one name in the list that is also a tab, which is why its own
            // factory is tested here. On NetWare the tab still stays hidden until a window is
            // registered for it.
            SetSheetVisible(name, netWare_ && extensions_.FindTab(DiskTab::Deleted));
        } else if (QAction* a = Action(name)) {
            a->setVisible(netWare_);
        } else if (QMenu* m = PageMenu(name)) {
            m->menuAction()->setVisible(netWare_);
        } else if (QWidget* w = findChild<QWidget*>(name)) {
            w->setVisible(netWare_);
        }
    }
    if (QAction* a = Action(QStringLiteral("mm_LastArchivedDate")))
        a->setVisible(netWare_);
}

// Does nothing once Stop has set disabled_. A connection that changed unnoticed is caught first.
// The periodic call then stays light, while any other call forgets the cached entries and reads
// the tree again.
void TDiskManForm::Refresh(bool periodic)
{
    if (disabled_)
        return;
    if (ConnRef(ConnRefValue()) != diskView_->GetConnRef())
        UpdateServer();
    if (periodic) {
        TreeChanged(true);
        // An empty tree gets a full refresh, one level deep since the inner call is not periodic.
        // The directory is then reset, so that selecting the first node counts as a change even
        // when its path is the old one.
        if (diskView_->TreeModel()->rowCount() == 0) {
            Refresh(false);
            diskView_->WaitForUpdate();
            SetCurrentDir(QString());
            if (diskView_->TreeModel()->rowCount() > 0)
                diskView_->setCurrentIndex(diskView_->TreeModel()->index(0, 0));
        }
    } else {
        dirTab_->Forget();
        fileTab_->Forget();
        listKey_.clear();
        // Raised only around RefreshTree: a changed signal sent from inside it then passes the
        // same-path test in SetCurrentDir. It must be down again afterwards, or later calls with
        // an unchanged path would repeat all the work.
        forcedRefresh_ = true;
        diskView_->RefreshTree(false);
        forcedRefresh_ = false;
        TreeChanged();
    }
    infoPages_->setVisible(diskView_->TreeModel()->rowCount() > 0);
}

bool TDiskManForm::CanPrint()
{
    // Printing needs both a selected node and a registered handler; Print itself checks only for
    // the handler.
    return diskView_->SelectedNode().isValid() && extensions_.FindCommand(DiskCmd::Print);
}

bool TDiskManForm::CanExport()
{
    return SheetActive(QStringLiteral("SearchSheet")) || SheetActive(QStringLiteral("SalvageSheet"));
}

void TDiskManForm::OptionsChanged()
{
    fileView_->SetShowExeIcons(OptionGlobals().showExeFileIcons);
    // A hidden page is not refreshed here, since showEvent runs UpdateServer when it appears
    // again.
    if (isVisible())
        Refresh(false);
}

void TDiskManForm::Print(QObject*)
{
    if (const TDiskCmdHandler* handler = extensions_.FindCommand(DiskCmd::Print))
        (*handler)(*this);
}

void TDiskManForm::Export(QObject*, bool sendTo)
{
    if (!CanExport())
        return;
    // The window in front does the export itself. A tab without an IDiskTabWindow in it ignores
    // the command.
    if (IDiskTabWindow* window = TabWindowOf(infoPages_->currentWidget()))
        window->ExportList(sendTo);
}

void TDiskManForm::Stop()
{
    // Set first, so a refresh arriving while the threads are being ended returns at once. Nothing
    // on the page sets it back, so a stopped page stays stopped.
    disabled_ = true;
    setEnabled(false);
    diskView_->StopUpdate();
    fileView_->FreeThreads();
    TellTabWindows(sheets_, &IDiskTabWindow::PageStopped);
}

void TDiskManForm::ApplyStyles()
{
    ApplyPagesStyle(infoPages_);
}

void TDiskManForm::showEvent(QShowEvent* event)
{
    TBasePage::showEvent(event);
    if (Shell())
        Shell()->MergeBar(QString::fromLatin1(kMergeBarName), this);
    // Stored settings are restored once, on the first show. SetDetailsPane is called even if the
    // button's state did not change, because the toggled signal is absent then and the pane would
    // not follow the button.
    if (!firstShowDone_) {
        firstShowDone_ = true;
        state_->RestoreState();
        RestoreListLayout();
        // The stored button decides: up keeps the pane closed.
        SetDetailsPane(Action(QStringLiteral("mm_PropertiesPanel"))->isChecked());
    }
    UpdateCommands();
    UpdateServer();
}

// Releases what the page holds while it is out of sight. The empty path makes SetCurrentDir remove
// the file listener, and the cleared listKey_ makes the next show load the list again, even for
// the same directory.
void TDiskManForm::hideEvent(QHideEvent* event)
{
    TBasePage::hideEvent(event);
    if (Shell())
        Shell()->UnmergeBar(QString::fromLatin1(kMergeBarName), this);
    viewer_->CloseFile();
    SetCurrentDir(QString());
    fileView_->StopLoading(true);
    fileView_->ClearList();
    listKey_.clear();
}

// --- tree and list --------------------------------------------------------------

void TDiskManForm::TreeChanged(bool periodic)
{
    // Carries the tree's selection over to the page: the current directory, the tabs that may show
    // and the content of the front one. With no valid node the last state stays. inTreeChange_
    // stops the recursion that would follow when a selection or refresh made in here raises
    // changed again.
    const QModelIndex node = diskView_->SelectedNode();
    if (!node.isValid() || inTreeChange_)
        return;
    inTreeChange_ = true;
    const auto done = qScopeGuard([this] { inTreeChange_ = false; });
    if (periodic) {
        // Only the volume tab follows the periodic refresh.
        return;
    }
    SetCurrentDir(diskView_->NodePath(node));
    // The file tab still shows a file of the old directory, so the directory tab takes its place
    // before sheets are shown or hidden.
    if (SheetActive(QStringLiteral("FileSheet")))
        SetActiveInfoTab(dirTab_);
    const bool hasSelection = !fileView_->SelectedIndexes().isEmpty();
    SetSheetVisible(QStringLiteral("ViewSheet"), hasSelection);
    SetSheetVisible(QStringLiteral("FileSheet"), hasSelection);
    if (!hasSelection)
        viewer_->CloseFile();
    const ConnRef ref = PropsConnRef();
    // A result of -65536 is taken as failure to read the rights. The directory may then be closed
    // to the user or gone; if it is gone, CheckDirectoryExists has already refreshed the page and
    // nothing more is done here.
    const bool readable = GetEffectiveRightsByRef(ref, currentDir_) != -65536;
    if (!readable && !CheckDirectoryExists(currentDir_, false))
        return;
    // The directory tab stands for all four sheets that need a readable directory, so they are
    // switched together when its visibility and the readable state disagree. A sheet for a
    // registered window also needs its factory, and SalvageSheet a NetWare server.
    if (readable != SheetVisible(QStringLiteral("DirSheet"))) {
        SetSheetVisible(QStringLiteral("DirSheet"), readable);
        SetSheetVisible(QStringLiteral("RightSheet"), readable && extensions_.FindTab(DiskTab::Trustees));
        SetSheetVisible(QStringLiteral("SearchSheet"), readable && extensions_.FindTab(DiskTab::Search));
        SetSheetVisible(QStringLiteral("SalvageSheet"),
                        readable && netWare_ && extensions_.FindTab(DiskTab::Deleted));
    }
    // When the front tab is still allowed it keeps its place and is just loaded for the new
    // directory. Otherwise the directory tab comes forward, or the volume tab when the directory
    // cannot be read.
    if (infoPages_->currentWidget() && SheetVisible(infoPages_->currentWidget()->objectName()))
        TabActivated();
    else
        SetActiveInfoTab(SheetVisible(QStringLiteral("DirSheet")) ? static_cast<QWidget*>(dirTab_)
                                                                  : Sheet(QStringLiteral("VolSheet")));
    UpdateCommands();
}

// The one place where currentDir_ changes. An equal path returns at once unless forcedRefresh_ is
// up; a forced call with an equal path reloads the list but adds no history, keeps the listener
// and sends no signal.
void TDiskManForm::SetCurrentDir(const QString& path)
{
    if (path == currentDir_ && !forcedRefresh_)
        return;
    const bool differs = path != currentDir_;
    currentDir_ = path;
    // Paths are compared without case, so going from "SYS:PUBLIC" to "sys:public" adds no entry.
    // historyMove_ is up during Back and Forward and tells the history that this is not a new
    // step.
    if (differs && !path.isEmpty() &&
        history_.GetLast().compare(path, Qt::CaseInsensitive) != 0)
        history_.Add(path, !historyMove_);
    UpdateHistoryCommands();
    pathLabel_->setText(path);
    dirTab_->Header()->setText(path);
    if (differs) {
        // The page listens to one directory at a time, so the old registration goes before the new
        // one is added. An empty path, as on hiding, leaves it unregistered.
        FileNotificator().RemoveListener(this);
        if (!path.isEmpty())
            FileNotificator().AddListener(path, this);
    }
    if (!path.isEmpty())
        LoadFileList();
    if (differs)
        Q_EMIT CurrentItemChanged();
}

void TDiskManForm::UpdateHistoryCommands()
{
    Action(QStringLiteral("ABack"))->setEnabled(!history_.IsAtFirst());
    Action(QStringLiteral("AForward"))->setEnabled(!history_.IsAtLast());
    Action(QStringLiteral("sbt_UpDir"))->setEnabled(diskman::CanGoUp(currentDir_));
}

// Loads the list for currentDir_ unless listKey_ says it is already there. To force a reading of
// the same directory, clear listKey_ first. A new connection does that here, because an equal path
// on another server is a different directory.
void TDiskManForm::LoadFileList()
{
    const ConnRef ref = PropsConnRef();
    if (fileView_->GetConnRef() != ref) {
        fileView_->SetConnRef(ref);
        listKey_.clear();
    }
    if (currentDir_ == listKey_)
        return;
    listKey_ = currentDir_;
    fileView_->SetDirectory(currentDir_);
    fileView_->SetIconsOnDemand(true);
    // The selection commands stay off while the list fills; ListLoaded turns them on again when
    // the scan ends.
    selectBar_->hide();
    for (const char* name : {"mnu_FileSelect", "mnu_ClrSelection", "mnu_InvertSelection"})
        Action(QString::fromLatin1(name))->setEnabled(false);
    UpdateFilesInfo();
}

void TDiskManForm::UpdateFilesInfo()
{
    const QLocale locale;
    // Sizes are shown in whole kilobytes in the user's number format: 300000 bytes / 1024 = 292.97
    // appears as 293.
    const auto kb = [&locale](double bytes) { return locale.toString(bytes / 1024.0, 'f', 0); };
    QString text;
    if (fileView_->IsLoading()) {
        filesInfo_->setStyleSheet(QStringLiteral("color: #C00000"));
        text = QStringLiteral(" Reading... (%1)").arg(fileView_->ItemCount());
    } else {
        filesInfo_->setStyleSheet(QString());
    }
    if (fileView_->ItemCount() > 0) {
        if (!fileView_->IsLoading())
            text = QStringLiteral(" Total files: %1  (%2 KB)").arg(fileView_->ItemCount()).arg(kb(fileView_->TotalSize()));
        const int selected = int(fileView_->SelectedIndexes().size());
        // A single selected file adds no text. During a scan the selected size is given as 0,
        // since the count can be shown but the sum is not asked for yet.
        if (selected > 1)
            text += QStringLiteral("   Selected: %1  (%2 KB)")
                        .arg(selected)
                        .arg(kb(fileView_->IsLoading() ? 0.0 : double(fileView_->SelSize())));
    } else if (!fileView_->IsLoading()) {
        text = QStringLiteral(" No files");
    }
    filesInfo_->setText(text);
}

// Runs at the end of a scan, and from SelectFiles after a mask has changed the selection. It turns
// the selection commands on and makes the file tab's visibility follow the selection.
void TDiskManForm::ListLoaded()
{
    UpdateFilesInfo();
    selectBar_->show();
    for (const char* name : {"mnu_FileSelect", "mnu_ClrSelection", "mnu_InvertSelection"})
        Action(QString::fromLatin1(name))->setEnabled(true);
    const bool selected = !fileView_->SelectedIndexes().isEmpty();
    const bool was = SheetVisible(QStringLiteral("FileSheet"));
    // The switch comes before the tab is hidden, so the page chooses the successor itself instead
    // of leaving it to the hiding code.
    if (!selected && was && SheetActive(QStringLiteral("FileSheet")))
        SetActiveInfoTab(dirTab_);
    SetSheetVisible(QStringLiteral("FileSheet"), selected);
    // The front tab is loaded again only when the file tab appeared or vanished, which spares a
    // reading after each plain reload.
    if (was != selected)
        TabActivated();
    UpdateCommands();
}

QStringList TDiskManForm::SelectedFileNames() const
{
    QStringList names;
    QList<int> rows = fileView_->SelectedIndexes();
    // The view gives no promise here about the order of selected rows, so they are sorted and the
    // names come out from top to bottom of the list.
    std::sort(rows.begin(), rows.end());
    for (int i : rows)
        names << fileView_->GetItemName(i);
    return names;
}

// Follows a selection change in the list with commands, tabs and status text. A selected
// subdirectory updates the commands and the text but leaves the tabs as they are.
void TDiskManForm::FileSelectionChanged()
{
    if (!isVisible())
        return;
    UpdateCommands();
    const QList<int> rows = fileView_->SelectedIndexes();
    if (rows.isEmpty()) {
        if (SheetVisible(QStringLiteral("FileSheet"))) {
            if (SheetActive(QStringLiteral("FileSheet")))
                SetActiveInfoTab(dirTab_);
            // FileSheet goes first: if the view tab is in front, hiding it then finds no visible
            // file tab and falls back to the directory tab.
            SetSheetVisible(QStringLiteral("FileSheet"), false);
            SetSheetVisible(QStringLiteral("ViewSheet"), false);
        }
        UpdateFilesInfo();
        return;
    }
    if (!diskView_->SelectedNode().isValid())
        return;
    const filelist::TFileObject* file = fileView_->GetSelectedFile();
    if (file && !file->IsDirectory) {
        SetSheetVisible(QStringLiteral("FileSheet"), true);
        SetSheetVisible(QStringLiteral("ViewSheet"), true);
        // From the directory or volume tab the selection moves to the file tab, which loads as it
        // comes forward. Any other tab, such as the view or search one, stays in front and the
        // file tab is loaded behind it.
        if (SheetActive(QStringLiteral("DirSheet")) || SheetActive(QStringLiteral("VolSheet")))
            SetActiveInfoTab(fileTab_);
        else
            fileTab_->Load();
        // The viewer follows the selection only for a single file, so extending a selection does
        // not open one file after another.
        if (rows.size() == 1 && SheetActive(QStringLiteral("ViewSheet")))
            viewer_->OpenFile(UncOf(diskman::JoinPath(currentDir_, file->Name)));
    }
    UpdateFilesInfo();
}

// --- tabs -------------------------------------------------------------------------

void TDiskManForm::SetSheetVisible(const QString& name, bool visible)
{
    QWidget* sheet = Sheet(name);
    const int at = sheet ? infoPages_->indexOf(sheet) : -1;
    // An unknown sheet or an unchanged state ends here, so callers can state what they want on
    // each update without checking first.
    if (at < 0 || infoPages_->isTabVisible(at) == visible)
        return;
    if (!visible && infoPages_->currentIndex() == at) {
        // Hiding the active tab: the file tab when it shows, else the
        // directory one.
        QWidget* next = name != QLatin1String("FileSheet") && SheetVisible(QStringLiteral("FileSheet"))
                            ? static_cast<QWidget*>(fileTab_)
                            : static_cast<QWidget*>(dirTab_);
        // When the directory tab itself is hidden and no file tab shows, the successor would be
        // the tab just hidden; then no choice is made here and the tab widget's own one stands.
        infoPages_->setTabVisible(at, false);
        if (next != sheet)
            infoPages_->setCurrentWidget(next);
        return;
    }
    infoPages_->setTabVisible(at, visible);
}

bool TDiskManForm::SheetVisible(const QString& name) const
{
    QWidget* sheet = Sheet(name);
    const int at = sheet ? infoPages_->indexOf(sheet) : -1;
    return at >= 0 && infoPages_->isTabVisible(at);
}

bool TDiskManForm::SheetActive(const QString& name) const
{
    // A name with no sheet gives a null that matches an empty tab widget, so this is meant for
    // names that BuildLayout has added.
    return infoPages_->currentWidget() == Sheet(name);
}

// Shows the tab if it was hidden and brings it to the front. The tab widget sends no
// currentChanged when the tab is already there, so TabActivated is called directly in that case
// and the content is loaded either way.
void TDiskManForm::SetActiveInfoTab(QWidget* tab)
{
    if (!tab)
        return;
    SetSheetVisible(tab->objectName(), true);
    if (infoPages_->currentWidget() == tab)
        TabActivated();
    else
        infoPages_->setCurrentWidget(tab);
}

// Loads the tab in front, so tabs out of sight cost no server calls. The throttles of the
// directory and file tabs absorb repeated calls. An invisible page loads nothing, as showEvent
// comes through here later by way of TreeChanged.
void TDiskManForm::TabActivated()
{
    QWidget* tab = infoPages_->currentWidget();
    if (!tab || !isVisible())
        return;
    if (tab == dirTab_) {
        dirTab_->Load(currentDir_);
    } else if (tab == fileTab_) {
        fileTab_->Load();
    } else if (tab == Sheet(QStringLiteral("ViewSheet"))) {
        const filelist::TFileObject* file = fileView_->GetSelectedFile();
        if (file && !file->IsDirectory) {
            // The viewer can also float by itself, so it is docked into the sheet the first time
            // the tab needs it and again after Quick View has undocked it.
            if (viewer_->parentWidget() != tab) {
                viewer_->setParent(tab);
                tab->layout()->addWidget(viewer_);
            }
            viewer_->show();
            viewer_->OpenFile(UncOf(diskman::JoinPath(currentDir_, file->Name)));
        }
    }
}

void TDiskManForm::SwitchAttributesTab(bool isFile)
{
    // The wanted tab is shown and activated before the other one is hidden. In the other order,
    // hiding the active tab would make SetSheetVisible pick a successor and load it for nothing.
    if (isFile) {
        SetSheetVisible(QStringLiteral("FileSheet"), true);
        SetActiveInfoTab(fileTab_);
        SetSheetVisible(QStringLiteral("DirSheet"), false);
        fileTab_->Load();
    } else {
        SetSheetVisible(QStringLiteral("DirSheet"), true);
        SetActiveInfoTab(dirTab_);
        SetSheetVisible(QStringLiteral("FileSheet"), false);
        dirTab_->Load(currentDir_);
    }
}

void TDiskManForm::SetDetailsPane(bool open)
{
    QAction* button = Action(QStringLiteral("mm_PropertiesPanel"));
    // The button holds the state and the pane follows it. A call that differs from the button
    // changes the button only, and the toggled signal brings the second call, which finds both
    // equal and moves the pane.
    if (button->isChecked() != open) {
        button->setChecked(open); // comes back here through toggled
        return;
    }
    QWidget* bottom = infoSplitter_->widget(1);
    bottom->setVisible(open);
    if (open) {
        // The pane gets 200 pixels: a height of 700 is split into 500 and 200. Below 400 the total
        // is taken as 400, giving equal parts, which the splitter scales down to the room it has.
        const int total = std::max(infoSplitter_->height(), DetailsPaneHeight * 2);
        infoSplitter_->setSizes({total - DetailsPaneHeight, DetailsPaneHeight});
    }
}

bool TDiskManForm::DetailsPaneOpen() const
{
    // isHidden reports whether the pane itself was closed. isVisible would also be false while the
    // whole page is out of sight.
    return !infoSplitter_->widget(1)->isHidden();
}

// --- IDiskManForm --------------------------------------------------------------

TCommandInputs TDiskManForm::CommandInputs() const
{
    TCommandInputs in;
    in.hasNode = diskView_->SelectedNode().isValid();
    in.selectedFiles = int(fileView_->SelectedIndexes().size());
    // GetConnection is not callable on a const object, hence the cast. Without a connection the
    // version test counts as false, which disables mount and dismount.
    const auto conn = const_cast<TDiskManForm*>(this)->GetConnection();
    in.atLeast42 = conn && conn->IsAtLeast42();
    // The erased counts come from the window in the Deleted tab. With none docked they stay 0 and
    // the erased commands are off.
    if (const IDiskTabWindow* deleted = TabWindowOf(Sheet(QStringLiteral("SalvageSheet"))))
        deleted->FillCommandInputs(in);
    return in;
}

// Applies the flags of EvaluateCommands to the actions and menus. Call it after anything that
// alters the selected node, the file selection or the connection, since nothing else brings the
// enabled states up to date.
void TDiskManForm::UpdateCommands()
{
    const TCommandStates s = EvaluateCommands(CommandInputs());
    const auto set = [this](const char* name, bool on) {
        if (QAction* a = Action(QString::fromLatin1(name))) {
            // An action made by LaterAction needs its flag and a registered handler; the others
            // have no such property and follow the flag alone. With one file selected but no
            // handler for FileCopy, ACopyFile stays disabled.
            const QVariant later = a->property("laterCommand");
            a->setEnabled(on && (!later.isValid() || extensions_.FindCommand(DiskCmd(later.toInt()))));
        }
    };
    set("mnu_VolMount", s.mount);
    set("mnu_VolDismount", s.dismount);
    set("mnu_DirCreate", s.dirCreate);
    set("PM_DirRename", s.dirRename);
    set("mnu_DirDelete", s.dirDelete);
    set("pm_DirCopy", s.actions);
    set("pm_DirMove", s.actions);
    set("aBackupTrustees", s.trusteeBackup);
    set("aRestoreTrustees", s.trusteeRestore);
    set("ARenameFile", s.fileRename);
    set("pm_DelFile", s.fileDelete);
    set("ACopyFile", s.fileCopy);
    set("AMoveFile", s.fileMove);
    set("pm_Attributes", s.fileAttributes);
    set("AViewFile", s.view);
    set("pm_FileQuickView", s.quickView);
    set("AEdit", s.edit);
    set("pm_AddFileTrustee", s.addFileTrustee);
    set("mm_Purge", s.erasedPurge);
    set("mm_Salvage", s.erasedSalvage);
    set("mm_PurgeAll", s.erased);
    set("mm_SalvageAll", s.erased);
    for (const char* name : {"aPurge", "pm_SetFileAtt", "mm_Statistics", "tbn_DiskRestrictions", "mm_Restrictions",
                             "pm_AddDirTrustee", "mnu_Search"})
        set(name, s.actions);
    // Whole menus are switched as well: mnu_File needs a node and at least one selected file,
    // mnu_Actions just a node.
    menus_.value(QStringLiteral("mnu_File"))->setEnabled(s.fileMenu);
    menus_.value(QStringLiteral("mnu_Actions"))->setEnabled(s.actions);
}

bool TDiskManForm::GetQuickView() const
{
    return Action(QStringLiteral("pm_FileQuickView"))->isChecked();
}

void TDiskManForm::SetQuickView(bool on)
{
    QAction* quick = Action(QStringLiteral("pm_FileQuickView"));
    if (quick->isChecked() != on)
        quick->setChecked(on);
    // Switching off takes the viewer out of the tab and gives it back the geometry saved when
    // Quick View was switched on.
    if (!on) {
        viewer_->hide();
        viewer_->UnDock();
        viewer_->setGeometry(viewerBounds_);
        return;
    }
    // The geometry is saved only while the viewer is not on screen, so the size it has inside the
    // tab does not overwrite that of the floating window.
    if (!viewer_->isVisible()) {
        viewerBounds_ = viewer_->geometry();
        viewer_->resize(1, 1);
    }
    SetActiveInfoTab(Sheet(QStringLiteral("ViewSheet")));
}

QWidget* TDiskManForm::GetInfoPages()
{
    return infoPages_;
}

void TDiskManForm::ShowLastInfoPage()
{
    SetDetailsPane(true);
    infoPages_->setCurrentIndex(infoPages_->count() - 1);
}

void TDiskManForm::ManageVolRestrictions()
{
    if (const TDiskCmdHandler* handler = extensions_.FindCommand(DiskCmd::Restrictions))
        (*handler)(*this);
}

void TDiskManForm::RefreshSelection()
{
    TreeChanged();
}

// Shows a given file, as a step by step walk: select the folder, let the event loop bring the list
// under way, wait for the list to finish, and only then select by name. Selecting earlier would
// search a list that is not filled yet.
void TDiskManForm::GoToFile(const QString& dir, const QString& fileName)
{
    BusyCursor busy;
    diskView_->SelectPath(dir);
    WaitProcessing(500);
    fileView_->WaitForList();
    fileView_->SelectByMask(fileName, true);
    const int at = fileView_->FindFileIndex(fileName);
    // A negative index means the name is not in the list; the folder is then shown without
    // scrolling to anything.
    if (at >= 0)
        fileView_->scrollTo(fileView_->model()->index(at, 0));
    fileView_->setFocus();
    SetActiveInfoTab(fileTab_);
}

void TDiskManForm::ViewFile(const QString& path)
{
    viewer_->OpenFile(path);
}

void TDiskManForm::EditFile(const QString& path)
{
    editor_->OpenFile(path);
}

bool TDiskManForm::CheckCurrentDir(bool warn)
{
    return CheckDirectoryExists(currentDir_, warn);
}

// Returns true if the path is there, and otherwise moves the page off it: the parent is selected,
// its branch is read again and the whole page is refreshed. Callers must stop on false, because
// currentDir_ and the tree may have changed by then.
bool TDiskManForm::CheckDirectoryExists(const QString& path, bool warn)
{
    if (path.isEmpty())
        return false;
    const ConnRef ref = PropsConnRef();
    // Either test is enough: a directory that cannot be accessed but still exists is not reported
    // as missing.
    if (IsPathAccessible(ref, path) || PathExists(ref, path))
        return true;
    // A nested check (the refresh below runs the selection handling again)
    // reports nothing more.
    if (checkingMissing_)
        return false;
    checkingMissing_ = true;
    const auto done = qScopeGuard([this] { checkingMissing_ = false; });
    if (warn && isVisible())
        hooks_.warn(QStringLiteral("Directory no longer exists\r%1").arg(path));
    QModelIndex node = diskView_->FindNodeByPath(path);
    if (node.isValid()) {
        const QModelIndex parent = node.parent();
        // The selection moves to the parent before the branch is refreshed, so the vanished node
        // is not the selected one while its row is removed.
        diskView_->clearSelection();
        if (parent.isValid())
            diskView_->setCurrentIndex(parent);
        diskView_->RefreshNode(parent);
        diskView_->WaitForUpdate();
    }
    Refresh(false);
    return false;
}

bool TDiskManForm::CheckFileExists(const QString& path, bool warn)
{
    if (path.isEmpty())
        return false;
    if (PathExists(PropsConnRef(), path))
        return true;
    if (warn)
        hooks_.warn(QStringLiteral("File no longer exist:\r%1").arg(path));
    // As with directories, a missing file refreshes the page, so the caller must not go on with
    // the old selection after false.
    Refresh(false);
    return false;
}

void TDiskManForm::GetTreePath(QString& path)
{
    path = diskView_->GetSelectedPath();
}

void TDiskManForm::FileChanged(FileChangeKind change, const QString& path, const TNWEntryInfo*, const QString&)
{
    // Only the removal of the file shown in the file tab matters here. Paths are compared without
    // case, as elsewhere on the page.
    if (change == FileChangeKind::Removed && path.compare(selectedFile_, Qt::CaseInsensitive) == 0)
        SetSelectedFile(QString());
}

// The header text is set on each call, but the signal goes out only for a different path, so
// listeners are not told twice about the same file.
void TDiskManForm::SetSelectedFile(const QString& path)
{
    const bool differs = path != selectedFile_;
    selectedFile_ = path;
    fileTab_->Header()->setText(path);
    if (differs)
        Q_EMIT CurrentItemChanged();
}

// --- properties host -------------------------------------------------------------

TVolumeFeatures TDiskManForm::VolumeFeatures(const QString& volume)
{
    // Features are read once per volume and kept under the upper-case name until UpdateServer
    // clears them. "sys:" and "SYS:" therefore share one entry, while "SYS" without the colon has
    // its own.
    const QString key = volume.toUpper();
    auto it = features_.constFind(key);
    if (it != features_.constEnd())
        return *it;
    TVolumeFeatures features;
    TVolInfo info;
    QString name = volume;
    if (name.endsWith(u':'))
        name.chop(1);
    if (!name.isEmpty() && GetVolumeInfoByRef(PropsConnRef(), name, info) && info.ExtendedInfo) {
        // Each flag is one bit: a StatusFlags value of 0x3 gives suballocation and compression but
        // no migration.
        features.suballocation = info.StatusFlags & 0x1;
        features.compression = info.StatusFlags & 0x2;
        features.migration = info.StatusFlags & 0x4;
    }
    // A failed query is stored too, as the default features, so a volume that does not answer is
    // not asked again for each file.
    features_.insert(key, features);
    return features;
}

void TDiskManForm::DirAttributesWritten(const QString& path, std::uint32_t)
{
    // Only the selected node is repainted, and no data is read again. A directory changed through
    // another path shows its new state at the next refresh.
    if (diskView_->GetSelectedPath().compare(path, Qt::CaseInsensitive) == 0)
        diskView_->viewport()->update();
}

void TDiskManForm::RefreshAfterFailure()
{
    // After a failed write the tree and the page are read again, so what is shown comes from the
    // server and not from the attempted change.
    diskView_->RefreshTree(true);
    Refresh(false);
}

// --- commands -------------------------------------------------------------------

QString TDiskManForm::DirTarget() const
{
    // Directory commands act on this path. It is the folder remembered by an open pop-up menu or a
    // running drop, and the selected one when popupTarget_ is empty.
    return popupTarget_.isEmpty() ? diskView_->GetSelectedPath() : popupTarget_;
}

QString TDiskManForm::ResolvePath(const QString& typed) const
{
    return diskman::ResolvePath(typed, currentDir_);
}

QString TDiskManForm::UncOf(const QString& serverPath)
{
    return ServerPathToUnc(ServerName(), serverPath);
}

bool TDiskManForm::LongNames(const QString& path)
{
    return IsNameSpaceLoadedByRef(PropsConnRef(), ExtractVolumeName(path), 4);
}

void TDiskManForm::ShowError(const std::exception& e)
{
    // The project's own exceptions carry their text as a QString. For others the narrow text of
    // what() is read as UTF-8.
    if (const auto* x = dynamic_cast<const Exception*>(&e))
        hooks_.error(x->message());
    else
        hooks_.error(QString::fromUtf8(e.what()));
}

void TDiskManForm::Mount()
{
    const QString volume = hooks_.pickMountVolume();
    if (volume.isEmpty())
        return;
    try {
        // Declared inside the try block, so it is destroyed before the catch block runs and the
        // error box does not appear under the busy cursor.
        BusyCursor busy;
        MountVolume(PropsConnRef(), volume);
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    // The server is still the same, so UpdateServer would keep the tree as it is. Emptying the
    // tree first makes its row test succeed, and the volumes are read again.
    diskView_->ClearTree();
    UpdateServer();
}

void TDiskManForm::Dismount()
{
    const QString volume = diskman::VolumeOf(diskView_->GetSelectedPath());
    if (volume.isEmpty())
        return;
    if (!hooks_.confirm(QStringLiteral("Are you sure you want to dismount volume \"%1\"?").arg(volume)))
        return;
    try {
        BusyCursor busy;
        QString name = volume;
        // The volume taken from the path ends in a colon, which the question shows and the call
        // does without: "SYS:" becomes "SYS".
        name.chop(1);
        DismountVolume(PropsConnRef(), name);
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    diskView_->ClearTree();
    UpdateServer();
}

// Sets the button from the server's state. It needs version 5.0 or later, and it is checked when
// the volume DOSFAT_C answers. setChecked does not emit triggered, so ToggleDosFat is not started
// from here.
void TDiskManForm::UpdateDosFatButton()
{
    QAction* button = Action(QStringLiteral("mm_Dosfat_c"));
    const ConnRef ref = PropsConnRef();
    const bool enabled = ref != 0 && IsServerVersionAtLeast(ref, 5, 0);
    button->setEnabled(enabled);
    TVolInfo info;
    button->setChecked(enabled && GetVolumeInfoByRef(ref, QStringLiteral("DOSFAT_C"), info));
}

void TDiskManForm::ToggleDosFat()
{
    // A click has already flipped the check mark. Reading the state again makes isChecked below
    // mean that the volume is mounted now, and not what the click asked for. It also leaves the
    // right mark in place if the user says no.
    UpdateDosFatButton();
    QAction* button = Action(QStringLiteral("mm_Dosfat_c"));
    if (!button->isEnabled())
        return;
    const ConnRef ref = PropsConnRef();
    if (button->isChecked()) {
        if (!hooks_.confirm(QStringLiteral("Are you sure you want to dismount volume \"DOSFAT_C:\"?")))
            return;
        try {
            BusyCursor busy;
            DismountVolume(ref, QStringLiteral("DOSFAT_C"));
        } catch (const std::exception& e) {
            ShowError(e);
            return;
        }
        WaitProcessing(1000);
    } else {
        // The parameter matters only if the server has it and its value is not "0". Saying no
        // leaves the parameter and the volume alone; saying yes sets it to "0" before the module
        // is loaded or the volume mounted.
        if (std::optional<TSetCmd> param = FindSetParameter(ref, QStringLiteral("Auto Restart After Abend"), true);
            param && param->ValueText.trimmed() != QLatin1String("0")) {
            const QString question = QStringLiteral(
                "The \"Auto Restart After Abend\" settable parameter has a value of %1.\r"
                "When the server abends, it writes detailed information into the ABEND.LOG file\r"
                "located on the DOS bootable drive.  This write will bypass the internal DOSFAT\r"
                "LSS cache buffers, and there is a chance that it may cause corruption on the\r"
                "DOS drive's FAT tables.\r\rDo you want Kalmora to change the parameter and continue?")
                                         .arg(param->ValueText.trimmed());
            if (!hooks_.confirm(question))
                return;
            param->SetValueText(QStringLiteral("0"));
            ApplySetParameter(*param, ref);
        }
        BusyCursor busy;
        try {
            // With the module already in memory the volume just has to be mounted. Otherwise the
            // module is loaded and given four seconds, with the event loop running, before the
            // state is read below.
            if (IsNLMLoaded(ref, QStringLiteral("DOSFAT.NSS"))) {
                MountVolume(ref, QStringLiteral("DOSFAT_C"));
            } else {
                LoadNLM(ref, QStringLiteral("DOSFAT.NSS"));
                WaitProcessing(4000);
            }
        } catch (const std::exception& e) {
            ShowError(e);
        }
    }
    TVolInfo info;
    // The mark follows what the server reports after the attempt, so an error shown above ends
    // with the button still matching the real state.
    button->setChecked(GetVolumeInfoByRef(ref, QStringLiteral("DOSFAT_C"), info));
    diskView_->ClearTree();
    UpdateServer();
    diskView_->setFocus();
}

// Creates a directory under a name chosen by CreateNewDirectory and opens the rename box on it.
// The result is that first name, before any renaming, or an empty string when nothing was created.
// An open rename box blocks the command, since only one can exist.
QString TDiskManForm::CreateDirectory()
{
    const QModelIndex node = diskView_->SelectedNode();
    if (renameEdit_ || !node.isValid() || !CheckCurrentDir(true))
        return {};
    QString name;
    try {
        name = CreateNewDirectory(PropsConnRef(), currentDir_);
    } catch (const TNWException& e) {
        hooks_.error(QStringLiteral("Error creating new directory\r%1").arg(e.message()));
        return {};
    }
    if (name.isEmpty())
        return {};
    const QString path = diskman::JoinPath(currentDir_, name);
    // The new node exists in the tree only after its parent has been read again, so the refresh
    // must be finished before SelectPath can find it.
    diskView_->RefreshNode(node);
    diskView_->WaitForUpdate();
    diskView_->expand(node);
    diskView_->SelectPath(path);
    StartDirRename();
    return name;
}

void TDiskManForm::StartDirRename()
{
    const QModelIndex node = diskView_->SelectedNode();
    // Volumes are not renamed.
    if (!node.isValid() || !node.parent().isValid() || !CheckCurrentDir(true))
        return;
    // deleteLater and not delete, because this can run while the old box is still handling one of
    // its own events.
    if (renameEdit_)
        renameEdit_->deleteLater();
    auto* edit = new QLineEdit(diskView_->viewport());
    edit->setObjectName(QStringLiteral("DirRenameEdit"));
    edit->setText(diskView_->TreeModel()->Text(node));
    edit->selectAll();
    edit->setGeometry(diskView_->visualRect(node));
    edit->show();
    edit->setFocus();
    renameEdit_ = edit;
    // QLineEdit can send editingFinished twice, once for Return and once when the focus leaves.
    // The first call clears renameEdit_, so the second, possibly caused by an error box opened
    // during the rename, fails the comparison and does nothing.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (renameEdit_ != edit)
            return;
        renameEdit_ = nullptr;
        const QString typed = edit->text();
        edit->deleteLater();
        RenameDirectory(typed);
    });
}

// Renames the selected directory to the typed name after FinalName has adjusted it to the volume's
// name rules. An unchanged name counts as success without a server call. The volume nodes, which
// have no parent, are refused.
bool TDiskManForm::RenameDirectory(const QString& typed)
{
    const QModelIndex node = diskView_->SelectedNode();
    if (!node.isValid() || !node.parent().isValid())
        return false;
    const QString oldPath = diskView_->NodePath(node);
    const QString oldName = diskView_->TreeModel()->Text(node);
    const QString name = diskman::FinalName(typed, oldName, LongNames(oldPath));
    if (name == oldName)
        return true;
    bool renamed = false;
    try {
        // The leading colons are needed, since the member of the same name hides the free
        // function.
        renamed = ::RenameDirectory(PropsConnRef(), oldPath, name);
    } catch (const TNWException&) {
        renamed = false;
    }
    if (!renamed) {
        hooks_.error(QStringLiteral("Unable to rename directory"));
        return false;
    }
    // The parent's path is taken as text before the refresh, because a refresh can invalidate the
    // node's index. The renamed directory is then found again by that path and its new name.
    const QString parentPath = diskView_->NodePath(node.parent());
    diskView_->RefreshNode(node.parent());
    diskView_->WaitForUpdate();
    diskView_->SelectPath(diskman::JoinPath(parentPath, name));
    TabActivated();
    return true;
}

bool TDiskManForm::RenameFile(const QString& oldName, const QString& typed)
{
    // Taken from the list and not from currentDir_, so the path matches the place the name was
    // read from.
    const QString dir = fileView_->Directory();
    const QString name = diskman::FinalName(typed, oldName, LongNames(dir));
    if (name == oldName)
        return true;
    const QString oldPath = diskman::JoinPath(dir, oldName);
    try {
        if (!::RenameFile(PropsConnRef(), oldPath, diskman::JoinPath(dir, name))) {
            hooks_.error(QStringLiteral("Unable to rename file"));
            return false;
        }
    } catch (const TNWException& e) {
        hooks_.error(e.message());
        return false;
    }
    // The list is not touched here. Listeners on the directory hear of the change, with the full
    // old path and the bare new name.
    FileNotificator().NotifyChange(FileChangeKind::Renamed, oldPath, nullptr, name);
    return true;
}

void TDiskManForm::SelectFiles(bool select)
{
    fileView_->setFocus();
    const QString mask = hooks_.pickMask(select ? QStringLiteral("Select files") : QStringLiteral("Unselect files"));
    if (mask.isEmpty())
        return;
    {
        // The inner block ends the busy cursor before ListLoaded updates the tabs, the commands
        // and the status line for the new selection.
        BusyCursor busy;
        fileView_->SelectByMask(mask, select);
    }
    ListLoaded();
}

void TDiskManForm::InvertSelection()
{
    fileView_->InvertSelection();
    fileView_->setFocus();
    UpdateFilesInfo();
}

void TDiskManForm::RefreshFiles()
{
    // This goes around LoadFileList, which would return early for an unchanged path. The list is
    // taken off the directory and put back on it, and listKey_ is set by hand to agree.
    fileView_->SetDirectory(QString());
    fileView_->SetDirectory(currentDir_);
    listKey_ = currentDir_;
}

void TDiskManForm::RefreshTree()
{
    diskView_->RefreshTree(false);
}

// Common end of the moves by path: Back, Forward, Up, the change directory box and opening a
// folder in the list. historyMove_ must be up before SelectPath, because the tree's signal can
// reach the history from inside that call. A path that is not found changes nothing.
void TDiskManForm::SelectInTree(const QString& path, bool historyMove)
{
    historyMove_ = historyMove;
    const auto done = qScopeGuard([this] { historyMove_ = false; });
    if (!diskView_->SelectPath(path))
        return;
    TreeChanged();
}

void TDiskManForm::GoTo()
{
    const QString typed =
        hooks_.pickGotoDir(PropsConnRef(), currentDir_.isEmpty() ? QString() : currentDir_ + u'\\', currentDir_);
    // A cancelled box gives an empty text, and the current directory is selected again. A typed
    // relative path is resolved against the current directory.
    SelectInTree(typed.isEmpty() ? currentDir_ : ResolvePath(typed), false);
}

void TDiskManForm::GoBack(int steps)
{
    const QStringList back = history_.GetBackList();
    // Steps count from 1, so one step takes entry 0. A number outside the list does nothing, which
    // also covers an empty history.
    if (steps >= 1 && steps <= back.size())
        SelectInTree(back[steps - 1], true);
}

void TDiskManForm::GoForward(int steps)
{
    const QStringList forward = history_.GetForwardList();
    if (steps >= 1 && steps <= forward.size())
        SelectInTree(forward[steps - 1], true);
}

void TDiskManForm::GoUp()
{
    // Up is a plain move to "..", entered in the history like any other, so Back returns to the
    // folder that was left.
    if (diskman::CanGoUp(currentDir_))
        SelectInTree(ResolvePath(QStringLiteral("..")), false);
}

void TDiskManForm::OpenLocally(const QString& path)
{
    BusyCursor busy;
    // The program gets a UNC path through the copy opener. A later failure to write the copy back
    // arrives through the signal connected in BuildLayout.
    if (!opener_->Open(UncOf(path), QStringLiteral("xdg-open")))
        hooks_.error(opener_->LastError());
}

// Gives the full path when exactly one entry is selected and still exists. No selection, several
// entries or a missing file give an empty string, and the callers stop on it.
QString TDiskManForm::OneSelectedFile()
{
    const QStringList names = SelectedFileNames();
    if (names.size() != 1)
        return {};
    const QString path = diskman::JoinPath(fileView_->Directory(), names.first());
    return CheckFileExists(path, true) ? path : QString();
}

bool TDiskManForm::OpenWithProgram(const QString& path, bool external, const QString& program)
{
    // The result says whether the file was handed to an external program, not whether that worked.
    // A failed start has shown its message and still returns true, so the built-in window does not
    // open on top of it.
    if (!external)
        return false;
    if (!opener_->Open(UncOf(path), program))
        hooks_.error(opener_->LastError());
    return true;
}

void TDiskManForm::ViewSelected()
{
    SetDetailsPane(true);
    const QString path = OneSelectedFile();
    const TOptionValues& options = Options().Values();
    if (path.isEmpty() || OpenWithProgram(path, options.useExternalViewer, options.externalViewerFile))
        return;
    SetActiveInfoTab(Sheet(QStringLiteral("ViewSheet")));
}

void TDiskManForm::EditSelected()
{
    const QString path = OneSelectedFile();
    const TOptionValues& options = Options().Values();
    if (path.isEmpty() || OpenWithProgram(path, options.useExternalEditor, options.externalEditorFile))
        return;
    // A floating editor may lie behind the main window, so it is raised; a docked one needs no
    // raising.
    if (editor_->isVisible() && !editor_->Docked())
        editor_->raise();
    editor_->OpenFile(UncOf(path));
    editor_->show();
}

// Copies the attributes of the current directory to the tree below it. They come from the
// directory tab's record, so the tab is loaded first to make sure that the record belongs to
// currentDir_ and not to a folder shown earlier.
void TDiskManForm::ApplyAttributesInSubdirs()
{
    if (!CheckCurrentDir(true))
        return;
    if (!hooks_.confirm(QStringLiteral("Do you want to set same directory attributes\rfor all subdirectories?")))
        return;
    fileView_->setFocus();
    dirTab_->Load(currentDir_);
    const std::uint32_t attributes = dirTab_->Record().attributes;
    // The question asked on a walk error is shared state outside the page, so the old one is kept
    // and put back by the guard on any way out. Left in place, the lambda would hold a pointer to
    // this page after its end.
    const WalkErrorQuestion previous = SetWalkErrorQuestion([this](const QString& message) {
        return hooks_.errorOrAbort(message) ? WalkAnswer::Ok : WalkAnswer::Abort;
    });
    const auto restore = qScopeGuard([&previous] { SetWalkErrorQuestion(previous); });
    BusyCursor busy;
    SetDirAttributesTree(PropsConnRef(), currentDir_, attributes, true);
}

// Decides by kind what a double click does. A directory is selected in the tree; on servers from
// 4.10 up, module and command files are run on the server; everything else opens in a local
// program.
void TDiskManForm::OpenSelected()
{
    const filelist::TFileObject* file = fileView_->GetSelectedFile();
    if (!file)
        return;
    const QString path = diskman::JoinPath(fileView_->Directory(), file->Name);
    if (file->IsDirectory) {
        SelectInTree(path, false);
        return;
    }
    const ConnRef ref = PropsConnRef();
    if (IsServerVersionAtLeast(ref, 4, 10)) {
        // The upper-case copy makes the test independent of case: "clib.nlm" gives "NLM" and goes
        // to the load dialog. On an older server the same file takes the local path at the end.
        const QString extension = ExtractExtension(file->Name).toUpper();
        if (extension == QLatin1String("NLM") || extension == QLatin1String("LAN")) {
            if (Shell())
                Shell()->ShowLoadDialogFor(path);
            return;
        }
        if (extension == QLatin1String("NCF")) {
            if (!hooks_.confirm(QStringLiteral("Do you want to load module %1 on server %2?").arg(file->Name, ServerName())))
                return;
            if (ExecuteNCFFile(ref, path) != 0)
                hooks_.error(QStringLiteral("Can't load module %1").arg(file->Name));
            return;
        }
    }
    OpenLocally(path);
}

// Builds a fresh menu for each request, which deletes itself when it closes, so a caller must not
// keep the pointer. For the list it offers Open, and the page's own commands in a submenu unless
// the user came from those commands by "Explorer...".
QMenu* TDiskManForm::BuildDesktopMenu(bool forList, bool fromExplorerItem)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(forList ? QStringLiteral("DesktopFileMenu") : QStringLiteral("DesktopDirMenu"));
    if (forList) {
        const QStringList names = SelectedFileNames();
        const filelist::TFileObject* file = fileView_->GetSelectedFile();
        QAction* open = menu->addAction(QStringLiteral("Open"));
        open->setObjectName(QStringLiteral("DesktopOpen"));
        open->setEnabled(names.size() == 1 && file && !file->IsDirectory);
        const QString path = file ? diskman::JoinPath(fileView_->Directory(), file->Name) : QString();
        // The path is fixed when the menu is built, so a selection that changes while it is open
        // does not redirect the command.
        connect(open, &QAction::triggered, this, [this, path] { OpenLocally(path); });
        if (!fromExplorerItem) {
            QMenu* sub = menu->addMenu(QStringLiteral("Kalmora"));
            sub->setObjectName(QStringLiteral("KalmoraMenu"));
            // The element type is written out because a braced list that mixes string literals
            // with nullptr has no common type to deduce.
            for (const char* name : std::initializer_list<const char*>{"ACopyFile", "AMoveFile", "ARenameFile", "pm_DelFile", nullptr, "AViewFile",
                                     "AEdit", "pm_FileQuickView", "pm_FileRefresh"}) {
                if (name)
                    sub->addAction(Action(QString::fromLatin1(name)));
                else
                    sub->addSeparator();
            }
        }
        return menu;
    }
    popupTarget_ = diskView_->GetSelectedPath();
    QMenu* sub = menu->addMenu(QStringLiteral("Kalmora"));
    sub->setObjectName(QStringLiteral("KalmoraMenu"));
    for (const char* name : std::initializer_list<const char*>{"pm_DirCopy", "pm_DirMove", "PM_DirRename", "mnu_DirCreate", "mnu_DirDelete", nullptr,
                             "aPurge", "pm_SetFileAtt"}) {
        if (name)
            sub->addAction(Action(QString::fromLatin1(name)));
        else
            sub->addSeparator();
    }
    // A menu hides before the chosen action is triggered. The zero timer puts the clearing after
    // that, so the command still finds the target through DirTarget.
    connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { popupTarget_.clear(); }); });
    return menu;
}

// Picks the pop-up menu for the tree or the list, or null when the list has no selection or the
// page no directory. The choice follows the stored option and whether Ctrl or "Explorer..." asked
// for the other kind. Commands are updated first, so the entries open in their right state.
QMenu* TDiskManForm::ContextMenuFor(bool forList, bool ctrlHeld, bool fromExplorerItem)
{
    if (forList ? fileView_->SelectedIndexes().isEmpty() : currentDir_.isEmpty())
        return nullptr;
    UpdateCommands();
    const bool desktopDefault = Options().Values().explorerMenus;
    if (diskman::UseDesktopMenu(desktopDefault, ctrlHeld || fromExplorerItem))
        return BuildDesktopMenu(forList, fromExplorerItem);
    if (!forList)
        popupTarget_ = diskView_->GetSelectedPath();
    return menus_.value(forList ? QStringLiteral("FilePopup") : QStringLiteral("DirPopUp"));
}

// Turns a drop into one of four registered commands: a moved file selection runs FileMove, a
// copied folder DirCopy. A drag from the list carries no source, so the current directory stands
// for it when ChooseDrop decides.
void TDiskManForm::DropOnTree(const QString& source, const QString& target, bool fromList, bool ctrlHeld)
{
    const QString from = fromList ? currentDir_ : source;
    const diskman::DropAction action = diskman::ChooseDrop(from, target, ctrlHeld);
    if (action == diskman::DropAction::None)
        return;
    const bool move = action == diskman::DropAction::Move;
    const DiskCmd cmd = fromList ? (move ? DiskCmd::FileMove : DiskCmd::FileCopy)
                                 : (move ? DiskCmd::DirMove : DiskCmd::DirCopy);
    // The handler is given only the page, so the drop target reaches it as the pop-up target for
    // the length of this call.
    popupTarget_ = target;
    if (const TDiskCmdHandler* handler = extensions_.FindCommand(cmd))
        (*handler)(*this);
    popupTarget_.clear();
}

// Gives the list and the tree keys of their own, ahead of the views. Returning true ends the
// handling of a key; a key not taken goes on to the base class.
bool TDiskManForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return TBasePage::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Only the keypad's plus, minus and asterisk select files; on the main keyboard these stay
    // ordinary characters for the list. While the list is loading they are passed on too.
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    if (watched == fileView_ && !fileView_->IsLoading() && keypad) {
        if (key->key() == Qt::Key_Plus) {
            SelectFiles(true);
            return true;
        }
        if (key->key() == Qt::Key_Minus) {
            SelectFiles(false);
            return true;
        }
        if (key->key() == Qt::Key_Asterisk) {
            InvertSelection();
            return true;
        }
    }
    if (watched == fileView_ && key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
        if (Action(QStringLiteral("pm_DelFile"))->isEnabled())
            Action(QStringLiteral("pm_DelFile"))->trigger();
        // Delete is swallowed even when the command is disabled, so the view does not act on it by
        // itself. The tree's Insert and Delete below do the same.
        return true;
    }
    // The keypad flag is masked out before the test, so keypad Enter works like Return, while
    // Ctrl, Shift or Alt leave the key to others.
    if (watched == diskView_ && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const QModelIndex node = diskView_->SelectedNode();
        switch (key->key()) {
        case Qt::Key_Insert:
            if (Action(QStringLiteral("mnu_DirCreate"))->isEnabled())
                CreateDirectory();
            return true;
        case Qt::Key_Delete:
            if (Action(QStringLiteral("mnu_DirDelete"))->isEnabled())
                Action(QStringLiteral("mnu_DirDelete"))->trigger();
            return true;
        case Qt::Key_Asterisk:
            if (!keypad || !node.isValid())
                break;
            // Fast expansion is off only during the recursive opening and is put back right after
            // it.
            diskView_->SetFastExpand(false);
            diskView_->expandRecursively(node);
            diskView_->SetFastExpand(true);
            return true;
        case Qt::Key_Escape: {
            if (!node.isValid())
                return true;
            // The node's own branch when it is open, else its parent's.
            QModelIndex closing = diskView_->isExpanded(node) && diskView_->model()->hasChildren(node) ? node
                                                                                                   : node.parent();
            // A top-level node that is closed has no parent to fold, so Escape then changes no
            // branch and just brings the page up to date.
            if (closing.isValid()) {
                diskView_->collapse(closing);
                diskView_->setCurrentIndex(closing);
            }
            TreeChanged();
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (node.isValid() && diskView_->model()->hasChildren(node)) {
                // Opening the branch may start a read from the server, so the wait comes before
                // the first child is taken. A placeholder row in that position is no directory and
                // is not selected.
                diskView_->expand(node);
                diskView_->WaitForUpdate();
                const QModelIndex first = diskView_->model()->index(0, 0, node);
                if (first.isValid() && diskView_->model()->data(first).toString() != TUpdateableTreeModel::PlaceholderText)
                    diskView_->setCurrentIndex(first);
            }
            return true;
        default:
            break;
        }
    }
    return TBasePage::eventFilter(watched, event);
}

// Enters the page in the list of pages that the shell can open, for both server kinds.
void RegisterDiskManPage(TPageDescriptors& pages, const TDiskManExtensions& extensions)
{
    TPageDescriptor d;
    d.pageNo = pageno::DiskManager;
    d.caption = QStringLiteral("Disk Manager");
    d.serverKinds = kAnyServer;
    d.navigation.position = 6;
    d.navigation.groupName = QStringLiteral("dxNavBarGroupDiskMan");
    d.navigation.actionName = QStringLiteral("actDiskManager");
    d.navigation.actionCaption = QStringLiteral("Disk Manager");
    d.navigation.shortcut = QKeySequence(Qt::CTRL | Qt::Key_5);
    // The factory keeps a reference to the extensions, so they must live as long as the registered
    // descriptor. It receives the connection before the shell, while the form's constructor takes
    // them the other way round.
    d.factory = [&extensions](QWidget* owner, std::shared_ptr<IKLConnection> connection, std::shared_ptr<IKLShell> shell) {
        return new TDiskManForm(owner, std::move(shell), std::move(connection), extensions);
    };
    pages.Register(std::move(d));
}
