/*
 * Shows the open files of a server as a tree, with size and locks of the chosen file below, and
 * lets the user close files, clear connections or message them. Controls hand their changes to
 * Reload or Refresh, which pass the settings to the list model and start its load; OnLoadEnded
 * takes over when it finishes. Selecting a node sets the file label, and UpdateFileInfo starts a
 * job whose result is applied only while the label still names that file. restored_ holds loads
 * back until the first show has restored the settings, and Stop ends the background work.
 */
#include "console/pages/connections/OpenFilesPage.h"

#include "console/pages/connections/ConnDialogs.h"
#include "console/pages/connections/NWConnList.h"
#include "console/pages/connections/OpenFilesMaskDlg.h"
#include "console/pages/connections/PortalCloseFile.h"
#include "console/widgets/RadioGroup.h"
#include "shell/ConsoleOptions.h"
#include "shell/KLConnection.h"
#include "shell/KLShell.h"
#include "shell/PageDescriptors.h"
#include "shell/PageNumbers.h"
#include "shell/SendMsgBox.h"
#include "shell/parts/ListViewLines.h"
#include "foundation/FatalError.h"
#include "foundation/JobServer.h"
#include "foundation/KlMonitor.h"
#include "netware/ConnectionActions.h"
#include "netware/DirEntries.h"
#include "netware/FileLocks.h"
#include "netware/OpenFiles.h"
#include "netware/ServerOperations.h"
#include "netware/ServerPaths.h"
#include "platform/Ticks.h"
#include "ui/BusyCursor.h"
#include "ui/ComponentState.h"
#include "ui/ExportTreeNT.h"
#include "ui/SendExportData.h"
#include "ui/TovikComboBox.h"
#include "ui/WidgetActions.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace openfiles;

namespace {

const QString PortalModule = QStringLiteral("PORTAL.NLM");

} // namespace

// An entry is one line of the filter box, with several masks parted by commas. These lines serve
// until RestoreSettings finds a stored list, which replaces them.
const QStringList TOpenFilesForm::DefaultFilters{NoFilterText,
                                                 QStringLiteral("*.DBF"),
                                                 QStringLiteral("*.XML"),
                                                 QStringLiteral("*.LOG"),
                                                 QStringLiteral("*.EXE,*.COM,*.JAR"),
                                                 QStringLiteral("*.DLL,*.OCX,*.VBX"),
                                                 QStringLiteral("*.DOC,*.TXT,*.WPD,*.XLS"),
                                                 QStringLiteral("*.HTML,*.HTM")};

// Decides in order: a server below 5.0 gets Clear, then the stored wish to clear wins, and
// otherwise the file is closed. ask is set in every case and can be true only together with Close,
// so a clearing decided here is not preceded by the choice dialog.
TUnlockMode UnlockModeFor(bool atLeast50, const TOptionValues& options, bool& ask)
{
    ask = false;
    if (!atLeast50 || options.clearConnLockingFile)
        return TUnlockMode::Clear;
    ask = options.askForCloseFileOp;
    return TUnlockMode::Close;
}

// A block is 4096 bytes here, so 3 gives "12,288". A negative count marks an unknown size and
// shows as "0".
QString SpaceUsedText(qint64 blocks)
{
    if (blocks < 0)
        return QStringLiteral("0");
    return QLocale(QLocale::English).toString(blocks * 4096);
}

TOpenFilesForm::TOpenFilesForm(QWidget* owner, std::shared_ptr<IKLShell> shell,
                               std::shared_ptr<IKLConnection> connection)
    : TBasePage(owner, std::move(shell), std::move(connection))
{
    setObjectName(QStringLiteral("OpenFilesForm"));
    // The page reaches its question and error boxes, the choice dialog and the logon data through
    // these callables, so each can be replaced without touching the code that uses it.
    Confirm = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), text) == QMessageBox::Yes;
    };
    ShowError = [](const QString& text) { ShowMessageBox(text, QStringLiteral("Error"), MessageBoxKind::Error); };
    ChooseOperation = [this](const QString& question, bool forConnection) {
        TSelectClosingFileOperationDlg dlg(question, forConnection, this);
        return dlg.Choice(dlg.exec() == QDialog::Accepted);
    };
    // Returns false and leaves the three strings alone when there is no monitor, which
    // UnlockSelected reports as an unknown logon.
    PortalLogon = [this](QString& user, QString& password, QString& url) {
        IKLShellExt* ext = ShellExt(Shell().get());
        std::shared_ptr<IKlMonitor> monitor = ext ? ext->GetMonitor() : nullptr;
        if (!monitor)
            return false;
        user = monitor->GetLogonUserName();
        password = monitor->GetLogonPassword();
        url = monitor->GetPortalURL();
        return true;
    };
    jobs_ = TJobSrv::Create(QStringLiteral("Opened Files Page"));
    jobs_->SetMaxWorkThreads(1);
    // The order counts: BuildControls gives the list to the tree as its model, BuildActions uses
    // the controls and the tree, and formState_ refers to the controls by name.
    list_ = new TNWConnList(this);
    BuildControls();
    BuildActions();
    formState_ = new TxOvcComponentState(this);
    formState_->SetSection(QStringLiteral("Opened\\"));
    formState_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    // The part before the dot is an object name set in BuildControls; renaming the object or the
    // property would lose the stored value.
    formState_->SetStoredProperties({QStringLiteral("BottomPanel.Tag"), QStringLiteral("BottomSplitter.Tag"),
                                     QStringLiteral("rbGroupBy.ItemIndex"), QStringLiteral("cbIncludeServerFiles.Checked"),
                                     QStringLiteral("SavedFilterList.Items"), QStringLiteral("cbFilterCombo.Text")});
    connect(list_, &TUpdateableTreeModel::loadEnded, this, &TOpenFilesForm::OnLoadEnded);
    connect(list_, &TUpdateableTreeModel::collapseRequested, tree_, &QTreeView::collapse);
}

TOpenFilesForm::~TOpenFilesForm()
{
    // Work in progress holds a pointer to this page, so it is ended before anything else is torn
    // down.
    Stop();
    SaveSettings();
}

void TOpenFilesForm::BuildControls()
{
    header_ = new QLabel(QStringLiteral(" Open files "), this);
    header_->setObjectName(QStringLiteral("hdr_ActiveFiles"));

    groupBy_ = new TRadioGroup(QStringLiteral(" Group By "), {QStringLiteral("None"), QStringLiteral("Directory Path")}, this);
    groupBy_->setObjectName(QStringLiteral("rbGroupBy"));
    groupBy_->SetItemIndex(0);
    filterCombo_ = new TTovikComboBox(this);
    filterCombo_->setObjectName(QStringLiteral("cbFilterCombo"));
    filterCombo_->setEditable(true);
    filterCombo_->addItems(DefaultFilters);
    filterCombo_->setCurrentText(NoFilterText);
    // Stays hidden: it carries the lines of the filter box to and from the stored settings, in
    // SaveSettings and RestoreSettings.
    savedFilters_ = new QListWidget(this);
    savedFilters_->setObjectName(QStringLiteral("SavedFilterList"));
    savedFilters_->hide();
    auto* maskButton = new QToolButton(this);
    maskButton->setObjectName(QStringLiteral("btnFilterMasks"));
    maskButton->setText(QStringLiteral("..."));
    connect(maskButton, &QToolButton::clicked, this, &TOpenFilesForm::EditFilters);
    filterLabel_ = new QLabel(QStringLiteral("*.*"), this);
    filterLabel_->setObjectName(QStringLiteral("flt_OpenFilesLabel"));
    filterLabel_->setToolTip(QStringLiteral("File searching mask"));
    includeServer_ = new QCheckBox(QStringLiteral("Show files opened by server"), this);
    includeServer_->setObjectName(QStringLiteral("cbIncludeServerFiles"));
    includeServer_->setToolTip(QStringLiteral("Include files opened by server"));
    auto* options = new QHBoxLayout;
    options->addWidget(groupBy_);
    options->addWidget(new QLabel(QStringLiteral("Filter:"), this));
    options->addWidget(filterCombo_, 1);
    options->addWidget(maskButton);
    options->addWidget(filterLabel_);
    options->addWidget(includeServer_);

    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("ConnList"));
    tree_->setModel(list_);
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // One file and one directory open at a time unless the option
        // allows more.
        if (!Options().Values().allowMultipleNodes) {
            // Siblings are closed, not parents or nodes elsewhere. A collapse comes back through
            // the collapsed signal, which tells the list.
            for (const QModelIndex& other : list_->AllNodes())
                if (other != index && other.parent() == index.parent() && tree_->isExpanded(other))
                    tree_->collapse(other);
        }
        list_->SetExpanded(index, true);
    });
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) { list_->SetExpanded(index, false); });
    // The selection model comes with the model, so this connection has to follow setModel.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { SelectNode(current); });

    bottomPanel_ = new QWidget(this);
    bottomPanel_->setObjectName(QStringLiteral("BottomPanel"));
    // Height of the pane until a stored one replaces it; SaveSettings and RestoreSettings keep it
    // in this property.
    bottomPanel_->setProperty("Tag", 160);
    lbFile_ = new QLabel(bottomPanel_);
    lbFile_->setObjectName(QStringLiteral("lbFile"));
    lbDesc_ = new QLabel(QStringLiteral("Space used:"), bottomPanel_);
    lbDesc_->setObjectName(QStringLiteral("lbDesc"));
    lbSize_ = new QLabel(bottomPanel_);
    lbSize_->setObjectName(QStringLiteral("lb_Size"));
    locksView_ = new QTreeWidget(bottomPanel_);
    locksView_->setObjectName(QStringLiteral("LocksView"));
    locksView_->setRootIsDecorated(false);
    locksView_->setHeaderLabels({QStringLiteral("Lock type"), QStringLiteral("Connection"), QStringLiteral("Task"),
                                 QStringLiteral("Shareable count"), QStringLiteral("Record start"),
                                 QStringLiteral("Record end"), QStringLiteral("Logged count")});
    auto* info = new QHBoxLayout;
    info->addWidget(lbFile_, 1);
    info->addWidget(lbDesc_);
    info->addWidget(lbSize_);
    auto* bottom = new QVBoxLayout(bottomPanel_);
    bottom->setContentsMargins(2, 2, 2, 2);
    bottom->addLayout(info);
    bottom->addWidget(locksView_, 1);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("BottomSplitter"));
    splitter_->addWidget(tree_);
    splitter_->addWidget(bottomPanel_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 1);
    splitter_->setProperty("Tag", 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header_);
    layout->addLayout(options);
    layout->addWidget(splitter_, 1);

    navPanel_ = new QWidget(this);
    SetPageControls(navPanel_, header_);
    navPanel_->setObjectName(QStringLiteral("NavPanel"));
    navPanel_->hide();

    exporter_ = new TExportTreeNT(this);
    exporter_->OptionsKey = ExportOptionsKey(Shell().get());
    exporter_->TreeNT = tree_;
    exporter_->ExportFormat = efHTML;
    exporter_->HTMLOptions.CSSFile = QStringLiteral("html.css");
    exporter_->VisibleOnly = true;
    exporter_->ExpandBeforeExport = false;

    // The radio group and the menu actions mirror each other without a loop: the action's
    // triggered signal sets the index, which checks the action, and setChecked does not emit
    // triggered.
    connect(groupBy_, &TRadioGroup::itemIndexChanged, this, [this](int index) {
        if (QAction* a = Action(index == 1 ? "mm_GroupByPath" : "mm_GroupByNone"))
            a->setChecked(true);
        // RestoreSettings changes these controls too; without the check a restored value could
        // start a load of its own.
        if (restored_)
            Reload(true);
    });
    connect(includeServer_, &QCheckBox::toggled, this, [this](bool on) {
        if (QAction* a = Action("mnu_ShowServerFiles"))
            a->setChecked(on);
        if (restored_)
            Reload(true);
    });
    connect(filterCombo_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        filterLabel_->setText(OpenFilesMask(text));
        if (restored_)
            Refresh(false);
    });
}

void TOpenFilesForm::BuildActions()
{
    // The name is the key by which Action finds the action again, so the names below have to match
    // the ones used elsewhere in the class.
    auto add = [this](const char* name, const QString& text, auto slot, const QKeySequence& key = {}) {
        QAction* action = AddWidgetAction(this, name, text, key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QAction* unlock = add("AClearConns", QStringLiteral("Unlock File"), [this] { UnlockSelected(); });
    unlock->setToolTip(QStringLiteral("Clear connections or close the files..."));
    add("ASendMsg", QStringLiteral("Send message"), [this] { SendMessageToSelected(); });
    add("mnu_Find", QStringLiteral("Find"), [this] {
        if (!isVisible())
            return;
        TFindDlg dlg(this);
        dlg.TextToFind()->setCurrentText(searchText_);
        if (dlg.exec() == QDialog::Accepted)
            FindText(dlg.TextToFind()->currentText());
    }, QKeySequence(Qt::CTRL | Qt::Key_F));
    add("mnu_FindNext", QStringLiteral("Find Next"), [this] { FindNext(); }, QKeySequence(Qt::Key_F3));
    QAction* details = add("mm_ShowPhysicalLocks", QStringLiteral("Details Pane"),
                           [this](bool on) { ShowDetailsPane(on); }, QKeySequence(Qt::CTRL | Qt::Key_F3));
    details->setToolTip(QStringLiteral("Show physical file locks"));
    details->setCheckable(true);
    details->setChecked(true);
    QAction* server = add("mnu_ShowServerFiles", QStringLiteral("Show Files Opened by Server"),
                          [this](bool on) { includeServer_->setChecked(on); });
    server->setCheckable(true);
    QAction* none = add("mm_GroupByNone", QStringLiteral("None"), [this] { groupBy_->SetItemIndex(0); });
    QAction* path = add("mm_GroupByPath", QStringLiteral("Directory Path"), [this] { groupBy_->SetItemIndex(1); });
    auto* group = new QActionGroup(this);
    for (QAction* a : {none, path}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    none->setChecked(true);
    add("pm_SendTo", QStringLiteral("Send To..."), [this] { Export(this, true); });
    add("Exporttofile1", QStringLiteral("Export"), [this] { Export(this, false); });

    auto* popup = new QMenu(this);
    for (const char* name : {"AClearConns", "ASendMsg", "mnu_Find", "mnu_FindNext", "pm_SendTo", "Exporttofile1"})
        popup->addAction(Action(name));
    // Selection and rights can have changed since the last update, so the entries are enabled anew
    // as the menu opens.
    connect(popup, &QMenu::aboutToShow, this, &TOpenFilesForm::UpdateActions);
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(tree_->viewport()->mapToGlobal(at)); });

    QToolBar* bar = PageBar(kMergeBarName);
    for (const char* name : {"AClearConns", "ASendMsg", "mnu_Find", "mm_ShowPhysicalLocks"})
        bar->addAction(Action(name));
}

// Gives null for a name that no direct child has. Many callers use the result unchecked, so an
// action renamed in BuildActions has to be renamed there as well.
QAction* TOpenFilesForm::Action(const char* name) const
{
    return findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

// --- settings ------------------------------------------------------------------

void TOpenFilesForm::RestoreSettings()
{
    if (restored_)
        return;
    // Emptied so that lines found afterwards come from the storage. Without stored lines the
    // default filters stay in the box.
    savedFilters_->clear();
    formState_->RestoreState();
    if (savedFilters_->count() > 0) {
        // clear() also empties the edit line, so the restored text is put back after the items.
        const QString text = filterCombo_->currentText();
        filterCombo_->clear();
        for (int i = 0; i < savedFilters_->count(); ++i)
            filterCombo_->addItem(savedFilters_->item(i)->text());
        filterCombo_->setCurrentText(text);
    }
    filterLabel_->setText(OpenFilesMask(filterCombo_->currentText()));
    if (groupBy_->ItemIndex() < 0)
        groupBy_->SetItemIndex(0);
    Action(groupBy_->ItemIndex() == 1 ? "mm_GroupByPath" : "mm_GroupByNone")->setChecked(true);
    const bool open = splitter_->property("Tag").toInt() != 0;
    Action("mm_ShowPhysicalLocks")->setChecked(open);
    ShowDetailsPane(open);
    const int height = bottomPanel_->property("Tag").toInt();
    // With a splitter 600 high and a stored height of 160 the tree gets 440. It is asked for at
    // least 100, even when the stored height exceeds the splitter's.
    if (open && height > 0)
        splitter_->setSizes({std::max(100, splitter_->height() - height), height});
    // Set last, since the handlers of the controls take it as the leave to load.
    restored_ = true;
}

void TOpenFilesForm::SaveSettings()
{
    // A page that was not shown still holds its initial values, and saving would put them over the
    // stored ones.
    if (!restored_)
        return;
    savedFilters_->clear();
    for (int i = 0; i < filterCombo_->count(); ++i)
        savedFilters_->addItem(filterCombo_->itemText(i));
    // A hidden pane has no useful height, so the last one kept stays.
    if (bottomPanel_->isVisible())
        bottomPanel_->setProperty("Tag", bottomPanel_->height());
    formState_->SaveState();
}

void TOpenFilesForm::ShowDetailsPane(bool on)
{
    bottomPanel_->setVisible(on);
    splitter_->setProperty("Tag", on ? 1 : 0);
    // Locks are fetched only while the pane is visible, so opening it asks for the details again.
    if (on)
        UpdateFileInfo();
}

void TOpenFilesForm::EditFilters()
{
    QStringList masks;
    for (int i = 0; i < filterCombo_->count(); ++i)
        masks << filterCombo_->itemText(i);
    TOpenFilesMaskDlg dlg(this);
    int index = -1;
    if (!dlg.Execute(masks, index))
        return;
    const QString current = filterCombo_->currentText();
    {
        // Clearing and refilling would fire currentTextChanged along the way and start a refresh
        // with an empty text.
        const QSignalBlocker block(filterCombo_);
        filterCombo_->clear();
        filterCombo_->addItems(masks);
        filterCombo_->setCurrentText(current);
    }
    // Done with signals on again, so a different choice updates the label and reloads through
    // currentTextChanged. With -1 the old text stays, even if its line was deleted.
    if (index >= 0)
        filterCombo_->setCurrentIndex(index);
}

void TOpenFilesForm::showEvent(QShowEvent* event)
{
    TBasePage::showEvent(event);
    // Stop leaves the page disabled, and Refresh does nothing on a disabled page.
    setEnabled(true);
    // Read before RestoreSettings sets restored_. The first show starts a load; later ones show
    // the tree as it is.
    const bool first = !restored_;
    RestoreSettings();
    MergeToolbar(this);
    searchText_.clear();
    ApplyFileInfo({}, -1, {});
    if (first)
        Refresh(false);
    UpdateActions();
}

void TOpenFilesForm::hideEvent(QHideEvent* event)
{
    UnmergeToolbar(this);
    TBasePage::hideEvent(event);
}

// --- loads -----------------------------------------------------------------------

void TOpenFilesForm::ReloadData()
{
    if (isVisible() && restored_)
        Reload(true);
}

void TOpenFilesForm::Reload(bool rebuild)
{
    BusyCursor busy;
    auto connection = GetConnection();
    list_->SetFileFilter(OpenFilesMask(filterCombo_->currentText()));
    list_->SetIncludeServerFiles(includeServer_->isChecked());
    list_->SetGroupByDir(groupBy_->ItemIndex() == 1);
    list_->SetNlmUsage(connection && connection->HasConsoleRights() ? nutDefault : nutDisabled);
    const ConnRef ref = ConnRefValue();
    // Compared before SetConnRef overwrites the old value. Another server forces the tree to be
    // emptied even on a plain refresh, so files of two servers do not mix.
    const bool otherServer = ref != list_->GetConnRef();
    list_->SetConnRef(ref);
    if (rebuild || otherServer) {
        // The running load is stopped before the tree is cleared, so that it does not go on
        // filling the emptied tree.
        list_->StopLoad();
        list_->Clear();
    }
    if (ref == 0) {
        list_->Clear();
    } else if (rebuild || otherServer || !list_->IsLoading()) {
        // On a plain refresh, a load already running for the same server is left to finish. The
        // gate's answer is not used here; OnLoadEnded measures the duration from its LastStart.
        gate_.Decide(true, false, platform::ticks::now(), duration_);
        list_->Load();
    }
    UpdateActions();
    if (Shell())
        Shell()->SendEvent2();
    header_->setText(QStringLiteral("     Reading..."));
}

void TOpenFilesForm::Refresh(bool periodic)
{
    // restored_ is false until the first show, refreshing_ drops a call that comes in while Reload
    // runs, and a stopped page is disabled.
    if (!isEnabled() || refreshing_ || !restored_)
        return;
    refreshing_ = true;
    // A refresh asked for directly forgets how long the last load took; a periodic one hands that
    // time to the gate, which decides whether to go ahead.
    if (!periodic)
        duration_ = 0;
    if (gate_.Decide(!periodic, list_->IsLoading(), platform::ticks::now(), duration_)) {
        Reload(false);
        UpdateFileInfo();
    }
    refreshing_ = false;
}

void TOpenFilesForm::OnLoadEnded()
{
    duration_ = platform::ticks::elapsedSince(gate_.LastStart());
    header_->setText(QStringLiteral(" Opened files (%1)").arg(list_->OpenFileCount()));
    // Done just when nothing is current, so a refresh leaves the user's node alone. Setting the
    // index leads to SelectNode, which asks for the details.
    if (!tree_->currentIndex().isValid() && list_->rowCount() > 0)
        tree_->setCurrentIndex(list_->index(0, 0));
    UpdateActions();
    Q_EMIT loadEnded();
}

// --- selection and details ---------------------------------------------------------

void TOpenFilesForm::SelectNode(const QModelIndex& index)
{
    UpdateActions();
    if (!index.isValid()) {
        lbFile_->clear();
        locksView_->clear();
        locksView_->hide();
    } else {
        // A connection line stands below its file, so the file comes from the parent.
        lbFile_->setText(list_->Kind(index) == File ? list_->FilePath(index) : list_->FilePath(index.parent()));
        locksView_->show();
    }
    UpdateFileInfo();
}

void TOpenFilesForm::UpdateFileInfo()
{
    // The label is the record of the chosen file: SelectNode writes it, and ApplyFileInfo compares
    // results against it.
    const QString file = lbFile_->text();
    if (file.isEmpty()) {
        lbSize_->clear();
        lbDesc_->hide();
        return;
    }
    lbDesc_->show();
    if (infoJob_ && infoJob_->GetProcessing())
        infoJob_->Cancel(true);
    // What the job needs from the widgets is copied here, before it starts; the job itself touches
    // no widget and hands its result back through the ticket.
    const TPageTicket ticket = Ticket();
    const auto ref = static_cast<ConnRef>(ConnRefValue());
    const bool withLocks = bottomPanel_->isVisible();
    infoJob_ = TJob::Create(QStringLiteral("UpdateFileEntryInfo"));
    infoJob_->SetOnExecute([ticket, ref, file, withLocks, this](TJob&) {
        qint64 blocks = -1;
        QStringList locks;
        try {
            TNWEntryInfo info{};
            const QString dir = ExtractParentPath(file);
            // For "SYS:PUBLIC\NLIST.EXE" with the parent "SYS:PUBLIC" the rest is "\NLIST.EXE", so
            // the leading backslash has to go.
            QString name = file.mid(dir.size());
            if (name.startsWith(QLatin1Char('\\')))
                name.remove(0, 1);
            // Rounds up to whole blocks: 5000 bytes give 2, which shows as 8,192. When nothing is
            // found, blocks stays -1 and shows as "0".
            if (FindEntryInfoByRef(ref, dir, name, info))
                blocks = (qint64(info.spaceAllocated) + 4095) / 4096; // the record counts bytes
            TaggedStringList lines;
            if (withLocks && ListFilePhysicalLocks(ref, file, lines))
                locks = lines.texts();
        } catch (const std::exception&) {
            // A file gone meanwhile shows no size and no locks.
        }
        ticket.Post([this, file, blocks, locks] { ApplyFileInfo(file, blocks, locks); });
    });
    infoJob_->Start(jobs_);
}

void TOpenFilesForm::ApplyFileInfo(const QString& file, qint64 blocks, const QStringList& locks)
{
    // The user may have gone to another file while the job ran; its late result is dropped. An
    // empty name, as passed by showEvent, clears the size and the locks instead.
    if (file != lbFile_->text() || file.isEmpty()) {
        if (file.isEmpty()) {
            lbSize_->clear();
            lbDesc_->setVisible(false);
            locksView_->clear();
        }
        return;
    }
    lbSize_->setText(SpaceUsedText(blocks));
    lbDesc_->setVisible(!lbSize_->text().isEmpty());
    if (locks.isEmpty()) {
        locksView_->clear();
        return;
    }
    QList<ListViewLine> items;
    for (const QString& line : locks)
        items << ListViewLine{line, {}};
    UpdateListViewItems(locksView_, items, -1);
}

bool TOpenFilesForm::DetailsBusy() const
{
    return infoJob_ && infoJob_->GetProcessing();
}

// --- actions -----------------------------------------------------------------------

void TOpenFilesForm::UpdateActions()
{
    const QModelIndex node = tree_->currentIndex();
    const int kind = list_->Kind(node);
    // A directory node allows neither action; unlocking also needs console rights, sending a
    // message does not.
    const bool fileOrConn = node.isValid() && (kind == File || kind == Connection);
    auto connection = GetConnection();
    const bool rights = connection && connection->HasConsoleRights();
    Action("ASendMsg")->setEnabled(fileOrConn);
    Action("AClearConns")->setEnabled(fileOrConn && rights);
    Action("mnu_FindNext")->setEnabled(!searchText_.isEmpty());
}

void TOpenFilesForm::UnlockSelected()
{
    // The action's enabled state is the test for node kind and rights, so it is brought up to date
    // first.
    UpdateActions();
    const QModelIndex node = tree_->currentIndex();
    if (!Action("AClearConns")->isEnabled() || !node.isValid())
        return;
    // What is needed from the node is copied before the dialogs open: they run an event loop, in
    // which a refresh can change the tree and make the index stale.
    const ConnRef ref = ConnRefValue();
    const bool connNode = list_->Kind(node) == Connection;
    const QString file = list_->FilePath(node);
    const QString nodeText = list_->Text(node);
    QList<int> connections;
    if (connNode) {
        // Nothing goes to the server for a line whose number cannot be read.
        const int number = ConnectionNumberOf(nodeText);
        if (number < 0) {
            ShowError(QStringLiteral("Unable to read the connection number of \"%1\"").arg(nodeText.trimmed()));
            return;
        }
        connections << number;
    }
    TConsoleOptions& stored = Options();
    TOptionValues& options = stored.Values();
    bool ask = false;
    TUnlockMode mode = UnlockModeFor(IsServerVersionAtLeast(ref, 5, 0), options, ask);
    if (mode == TUnlockMode::Close && ask) {
        const TCloseOperationChoice choice =
            ChooseOperation(QStringLiteral("Choose operation to unlock file %1").arg(file), connNode);
        if (!choice.ok)
            return;
        mode = choice.clearing ? TUnlockMode::Clear : TUnlockMode::Close;
        // The two options are stored as opposites and asking is turned off, so UnlockModeFor gives
        // the same mode next time without the dialog.
        if (choice.dontAskAgain) {
            options.clearConnLockingFile = choice.clearing;
            options.closeFileForConns = !choice.clearing;
            options.askForCloseFileOp = false;
            stored.SaveSettings();
        }
    }
    QString question;
    if (mode == TUnlockMode::Clear)
        question = connNode ? QStringLiteral("Do you want to clear connection:\r") + nodeText
                            : QStringLiteral("Do you want to clear all connections locking file:\r") + file;
    else
        question = connNode ? QStringLiteral("Do you want to close file \"%1\" for connection:\r%2?").arg(file, nodeText.trimmed())
                            : QStringLiteral("Do you want to close file \"%1\" for all connections locking it?").arg(file);
    if (!Confirm(question))
        return;
    // Closing goes through the server's portal, so the module must be loaded first. A result of 0
    // from LoadNLM is not enough: the second IsNLMLoaded checks that the module is there.
    if (mode == TUnlockMode::Close && !IsNLMLoaded(ref, PortalModule)) {
        if (!Confirm(QStringLiteral("In order to close selected file NLM execution Novell PORTAL.NLM must bee loaded.\r"
                                    "Do you want to load PORTAL.NLM?")))
            return;
        if (LoadNLM(ref, PortalModule) != 0 || !IsNLMLoaded(ref, PortalModule)) {
            ShowError(QStringLiteral("Unable to load module\r%1").arg(PortalModule));
            return;
        }
    }
    {
        BusyCursor busy;
        if (mode == TUnlockMode::Clear) {
            ClearTargetConnections(ref, connNode ? nodeText : file, connNode ? targetmode::ConnectionLine : targetmode::File);
        } else {
            TPortalCloseRequest request;
            QString reason = QStringLiteral("The server's portal logon is not known");
            bool closed = false;
            // reason keeps its first text when the logon cannot be had; otherwise PortalCloseFile
            // gets it to fill in.
            if (PortalLogon && PortalLogon(request.user, request.password, request.portalURL)) {
                request.connections = connections;
                request.filePath = file;
                request.timeoutSeconds = PortalTimeoutSeconds;
                request.server = ServerName();
                closed = PortalCloseFile(std::move(request), &reason);
            }
            request.password.fill(QChar(0));
            if (!closed)
                ShowError(QStringLiteral("Unable to close file \"%1\"\r%2").arg(file, reason));
        }
    }
    // Runs after a failed close too, so a refresh is asked for in either case.
    Refresh(false);
}

void TOpenFilesForm::SendMessageToSelected()
{
    const QModelIndex node = tree_->currentIndex();
    const int kind = list_->Kind(node);
    if (!node.isValid() || (kind != File && kind != Connection))
        return;
    // A file node of the grouped tree holds a bare name: the full path is
    // what the server resolves.
    const QString target = kind == File ? list_->FilePath(node) : list_->Text(node);
    const QString prompt = kind == File ? QStringLiteral("All connections locking file:\r%1").arg(target)
                                        : QStringLiteral("Connection:\r") + target;
    const QString text = ShowSendMessageBox(prompt, this);
    if (text.isEmpty())
        return;
    SendBroadcastMessage(ConnRefValue(), target, text, kind == File ? targetmode::File : targetmode::ConnectionLine);
}

void TOpenFilesForm::FindText(const QString& text)
{
    searchText_ = text.toUpper();
    // Without a current node FindNext starts at the first one.
    tree_->setCurrentIndex({});
    FindNext();
    UpdateActions();
}

void TOpenFilesForm::FindNext()
{
    if (searchText_.isEmpty())
        return;
    const QModelIndex current = tree_->currentIndex();
    if (list_->GroupByDir() && !current.isValid()) {
        // In a grouped tree the directory of the first matching file is expanded before AllNodes
        // is read, so lines that this adds are searched as well. The full path is compared here,
        // the node text below.
        for (const QString& path : list_->AllFiles())
            if (path.toUpper().contains(searchText_)) {
                const QModelIndex dir = list_->FindRootNode(OpenFileDirectory(path));
                if (dir.isValid())
                    tree_->expand(dir);
                break;
            }
    }
    const QList<QModelIndex> nodes = list_->AllNodes();
    // With 5 nodes and the last one current, start is 5, and 5 % 5 goes on at node 0; the current
    // node is tried last. A node missing from the list gives -1 + 1, the first node. An empty list
    // skips the loop and with it the division by zero.
    qsizetype start = current.isValid() ? nodes.indexOf(current) + 1 : 0;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const QModelIndex node = nodes[(start + i) % nodes.size()];
        if (list_->Text(node).toUpper().contains(searchText_)) {
            tree_->setCurrentIndex(node);
            tree_->scrollTo(node);
            return;
        }
    }
}

// --- page operations ---------------------------------------------------------------

void TOpenFilesForm::Export(QObject*, bool sendTo)
{
    exporter_->HTMLOptions.Header = header_->text();
    exporter_->HTMLOptions.Footer =
        QStringLiteral("Exported from %1 at %2")
            .arg(ServerName(), QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    ExportOrSend(*exporter_, sendTo);
}

bool TOpenFilesForm::ExecuteCommand(int commandId)
{
    // True means that the command belongs to this page, even when the action is disabled and
    // nothing is sent.
    if (commandId != 1101)
        return false;
    UpdateActions();
    if (Action("ASendMsg")->isEnabled())
        SendMessageToSelected();
    return true;
}

void TOpenFilesForm::Stop()
{
    // The order counts. A disabled page ignores Refresh, so that way no new load starts while the
    // old work ends. The load is told to stop and then waited for, and the generation changes
    // last.
    setEnabled(false);
    if (infoJob_) {
        infoJob_->Cancel(true);
        infoJob_.reset();
    }
    list_->StopLoad();
    list_->WaitWhileLoading();
    NewGeneration();
}

void TOpenFilesForm::ApplyStyles()
{
    // A child widget does not fill itself with its palette's Window colour unless this is on.
    bottomPanel_->setAutoFillBackground(true);
    QPalette details = bottomPanel_->palette();
    details.setColor(QPalette::Window, palette().color(QPalette::Button).lighter(108));
    bottomPanel_->setPalette(details);
}

void RegisterOpenFilesPage(TPageDescriptors& pages)
{
    TPageDescriptor d;
    d.pageNo = pageno::OpenedFiles;
    d.caption = QStringLiteral("Opened Files");
    d.serverKinds = ServerKinds(ServerKind::NetWare);
    d.navigation.position = 3;
    d.navigation.groupName = QStringLiteral("dxNavBarGroupOpened");
    d.navigation.actionName = QStringLiteral("actOpenedFiles");
    d.navigation.actionCaption = QStringLiteral("Opened Files");
    d.navigation.shortcut = QKeySequence(Qt::CTRL | Qt::Key_3);
    // The factory takes the connection before the shell, the constructor the other way round.
    d.factory = [](QWidget* owner, std::shared_ptr<IKLConnection> connection,
                   std::shared_ptr<IKLShell> shell) -> TBasePage* {
        return new TOpenFilesForm(owner, std::move(shell), std::move(connection));
    };
    pages.Register(std::move(d));
}
