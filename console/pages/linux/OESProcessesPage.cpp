/*
 * Shows the current server's processes with details of the focused one, and can kill it. Two
 * monitor lists are mirrored: the processes for the main grid, and the open files, which the files
 * and sockets tabs share by changing the filter. A focus change only empties the details and notes
 * the new process in the ShownTag property; a timer tick then fetches what the current tab needs.
 * Process info comes by an asynchronous call, one at a time, and its answer is dropped if the
 * focus has moved on. The timer runs only between showEvent and hideEvent.
 */
#include "console/pages/linux/OESProcessesPage.h"

#include "console/pages/linux/LinuxFilters.h"
#include "console/pages/linux/LinuxListLink.h"
#include "console/pages/linux/LinuxTextModel.h"
#include "console/pages/linux/LinuxTexts.h"
#include "console/pages/linux/RootPasswordDialog.h"
#include "shell/PageNumbers.h"
#include "console/widgets/RadioGroup.h"
#include "foundation/CustomClient.h"
#include "foundation/ObjDataSet.h"
#include "foundation/Packet.h"
#include "foundation/PacketVars.h"
#include "foundation/ProtocolFrames.h"
#include "foundation/RemoteClient.h"
#include "foundation/TimerEvents.h"
#include "ui/BusyCursor.h"
#include "ui/ComponentState.h"
#include "ui/GridView.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const char* const ShownTag = "Tag"; // the details' process, as the page control's tag

// The monitor's memory values count kilobytes, so the units are 1024 and 1: 512 reads "512.0 K",
// 2048 reads "2.0 M" and 0 reads "0".
QString SizeOfKilobytes(const QVariant& value) { return FormatSizeText(1024, 1, value.toLongLong()); }

void AddFields(TObjDataSet& dataSet, const std::initializer_list<std::pair<const char*, const char*>>& fields)
{
    // Fields become columns in the order given, so each list below has to agree with the column
    // constants used for its grid.
    for (const auto& [name, caption] : fields) {
        TObjField field;
        field.name = QLatin1String(name);
        field.caption = QLatin1String(caption);
        dataSet.AddField(field);
    }
}

} // namespace

TOESProcessesPage::TOESProcessesPage(QWidget* owner, std::shared_ptr<IKLShell> shell,
                                     std::shared_ptr<IKLConnection> connection)
    : TLinuxListPage(owner, std::move(shell), std::move(connection), QStringLiteral("OESProcesses"))
{
    setObjectName(QStringLiteral("OESProcessesPage"));
    setWindowTitle(QStringLiteral("Processes"));
    // The default asks with a dialog; a caller may put another function in its place before a
    // kill.
    AskPassword = [this](QString& password) { return AskRootPassword(this, password); };

    processData_ = new TObjDataSet(this);
    AddFields(*processData_, {{"ProcessID", "PID"}, {"Executable", "Executable"}, {"CPUUtilization", "CPU Usage"},
                              {"CPUTime", "CPU Time"}, {"memUtilization", "Memory Usage"},
                              {"ResidentMemSize", "Memory"}, {"VirtualMemSize", "Virtual Memory"},
                              {"ThreadCount", "Threads"}, {"PageFaultCount", "Page Faults"},
                              {"State", "Process State"}, {"User", "User Name"}, {"Group", "Group"},
                              {"Terminal", "Attached Terminal"}});
    filesData_ = new TObjDataSet(this);
    AddFields(*filesData_, {{"FileID", "FileID"}, {"ProcessID", "PID"}, {"User", "User Name"},
                            {"FileName", "File Name"}, {"FileType", "Type"}, {"FileDescriptor", "Descriptor"},
                            {"FileSize", "Size"}, {"ConnectionState", "State"}, {"Protocol", "Protocol"}});
    // The links must exist before BuildControls, whose signal handlers use them.
    processes_ = std::make_unique<TLinuxListLink>(*processData_);
    files_ = std::make_unique<TLinuxListLink>(*filesData_);
    State()->SetStoredProperties({QStringLiteral("rgGroupBy.ItemIndex"), QStringLiteral("cbShowDetails.Checked")});
    BuildControls();

    // Made once; runs only while the page shows.
    if (const auto timer = GlobalTimer()) {
        // The timer outlives the page, so the callback holds a guarded pointer that turns null
        // when the page is gone.
        QPointer<TOESProcessesPage> self(this);
        timer_ = timer->AddEvent(500, QStringLiteral("Process Info Update"), true, [self](TxTimer&) {
            if (self)
                self->UpdateProcessInfo();
        });
    }
}

TOESProcessesPage::~TOESProcessesPage()
{
    // The timer goes first, so no tick can start a new request or touch the grids while they are
    // taken apart.
    if (timer_) {
        timer_->Remove();
        timer_.reset();
    }
    infoRequest_.reset();
    // The grids let go of their models before the lists are unbound, so they don't follow the rows
    // as they go.
    grid_->SetSourceModel(nullptr);
    filesGrid_->SetSourceModel(nullptr);
    socketsGrid_->SetSourceModel(nullptr);
    processes_->Unbind();
    files_->Unbind();
    SaveSettings();
}

void TOESProcessesPage::BuildControls()
{
    groupBy_ = BuildPanels(QStringLiteral(" OES Processes"),
                           {QStringLiteral("None"), QStringLiteral("Executable"), QStringLiteral("User Name")});
    // Set before the connection below, because GroupChanged needs grid_, which is made later.
    groupBy_->SetItemIndex(0);
    showDetails_ = new QCheckBox(QStringLiteral("Detailed"), NavPanel());
    showDetails_->setObjectName(QStringLiteral("cbShowDetails"));
    showDetails_->setToolTip(QStringLiteral("View detailed information"));
    owned_ = new QCheckBox(QStringLiteral("Owned by me"), NavPanel());
    owned_->setObjectName(QStringLiteral("cbHideNonUserProcesses"));
    NavLayout()->addWidget(showDetails_);
    NavLayout()->addWidget(owned_);
    NavLayout()->addStretch();
    connect(groupBy_, &TRadioGroup::itemIndexChanged, this, &TOESProcessesPage::GroupChanged);
    connect(showDetails_, &QCheckBox::toggled, this, &TOESProcessesPage::DetailedChanged);
    connect(owned_, &QCheckBox::toggled, this, &TOESProcessesPage::OwnedChanged);

    processText_ = new TLinuxTextModel(processData_, this);
    processText_->SetFormat(cCpuTime, [](const QVariant& v) { return FormatDurationText(v.toDouble()); });
    processText_->SetFormat(cMemory, SizeOfKilobytes);
    processText_->SetFormat(cVirtual, SizeOfKilobytes);
    for (int column : {int(cPid), int(cCpu), int(cCpuTime), int(cMemUse), int(cMemory), int(cVirtual),
                       int(cThreads), int(cPageFaults)})
        processText_->SetAlignment(column, Qt::AlignRight);
    grid_ = new TGridView(this);
    grid_->setObjectName(QStringLiteral("OESProcessesGrid"));
    grid_->SetSourceModel(processText_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->header()->setMinimumSectionSize(30);
    // At least 55 pixels for the CPU column, more if it is already wider.
    grid_->setColumnWidth(cCpu, qMax(55, grid_->columnWidth(cCpu)));
    grid_->SetFooterVisible(false);
    // "Page Faults" before "Threads".
    grid_->header()->moveSection(grid_->header()->visualIndex(cPageFaults), grid_->header()->visualIndex(cThreads));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // FocusChanged uses kill_ and the details widgets made further down, so the process rows must
    // not change before this method ends.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FocusChanged(); });
    // A reset clears the current row without a currentChanged signal, so the focus is checked here
    // separately.
    connect(processText_, &QAbstractItemModel::modelReset, this, [this] { FocusChanged(); });
    connect(processText_, &QAbstractItemModel::rowsRemoved, this, [this] { FocusChanged(); });
    // Groups show open.
    connect(grid_->GroupModel(), &QAbstractItemModel::layoutChanged, grid_, &QTreeView::expandAll);
    connect(grid_->GroupModel(), &QAbstractItemModel::modelReset, grid_, &QTreeView::expandAll);

    kill_ = new QAction(QStringLiteral("Kill Process"), this);
    kill_->setObjectName(QStringLiteral("acnKillProcess"));
    kill_->setToolTip(QStringLiteral("Terminate selected process"));
    // Off until UpdateKillAction finds a focused process on a bound list.
    kill_->setEnabled(false);
    connect(kill_, &QAction::triggered, this, &TOESProcessesPage::KillProcess);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        // The menu only borrows the action; it belongs to the page and outlives the menu.
        menu.addAction(kill_);
        // Brought up to date just before the menu opens, so the entry matches the row focused at
        // that moment.
        UpdateKillAction();
        menu.exec(grid_->viewport()->mapToGlobal(at));
    });
    PageBar(kMergeBarName)->addAction(kill_);

    details_ = new QTabWidget(this);
    details_->setObjectName(QStringLiteral("ProcessInfoPages"));
    // 0 stands for no process shown.
    details_->setProperty(ShownTag, 0);
    info_ = new QTableWidget(4, 1, details_);
    info_->setObjectName(QStringLiteral("ProcessInfoGrid"));
    // The labels follow the order of the four strings in the GetProcessInfo reply, which are
    // filled in by row number.
    info_->setVerticalHeaderLabels({QStringLiteral("Executable Path"), QStringLiteral("Working Directory"),
                                    QStringLiteral("Root Directory"), QStringLiteral("Command Line")});
    info_->horizontalHeader()->hide();
    info_->horizontalHeader()->setStretchLastSection(true);
    info_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    info_->setWordWrap(true);
    // SetInfoRows writes to these items without checking them, so each row needs one from the
    // start.
    for (int row = 0; row < 4; ++row)
        info_->setItem(row, 0, new QTableWidgetItem);
    // Up to five lines per cell.
    info_->verticalHeader()->setMaximumSectionSize(info_->fontMetrics().lineSpacing() * 5 + 6);
    // Both text models lie over the same filesData_, which holds one kind of entry for one process
    // at a time. The two grids start without a model and get one in ShowProcessFiles.
    filesText_ = new TLinuxTextModel(filesData_, this);
    filesText_->SetFormat(fSize, [](const QVariant& v) {
        return v.toLongLong() < 0 ? QString() : FormatSizeText(1048576, 1024, v.toLongLong());
    });
    filesText_->SetFormat(fDescriptor, [](const QVariant& v) { return FileDescriptorText(v.toLongLong()); });
    filesText_->SetAlignment(fSize, Qt::AlignRight);
    socketsText_ = new TLinuxTextModel(filesData_, this);
    // The name field holds the connection for a socket, so only this face gets another caption.
    socketsText_->SetCaption(fName, QStringLiteral("Connection Name"));
    socketsText_->SetFormat(fProtocol, [](const QVariant& v) { return ProtocolText(v.toLongLong()); });
    socketsText_->SetFormat(fConnState, [](const QVariant& v) { return ConnectionStateText(v.toLongLong()); });
    socketsText_->SetFormat(fDescriptor, [](const QVariant& v) { return FileDescriptorText(v.toLongLong()); });
    filesGrid_ = new TGridView(details_);
    filesGrid_->setObjectName(QStringLiteral("OpenedFilesGrid"));
    socketsGrid_ = new TGridView(details_);
    socketsGrid_->setObjectName(QStringLiteral("OpenedSocketsGrid"));
    for (TGridView* view : {filesGrid_, socketsGrid_}) {
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->SetFooterVisible(false);
    }
    details_->addTab(info_, QStringLiteral("Process Info"));
    details_->addTab(filesGrid_, QStringLiteral("Opened Files"));
    details_->addTab(socketsGrid_, QStringLiteral("Opened Sockets"));
    // Connected after the tabs are added, since adding the first one already changes the current
    // tab.
    connect(details_, &QTabWidget::currentChanged, this, &TOESProcessesPage::DetailsPageChanged);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("DetailsSplitter"));
    split->addWidget(grid_);
    split->addWidget(details_);
    split->setSizes({420, 180});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    // The box starts unchecked and gives no signal for it, so the detail columns are hidden here.
    DetailedChanged(false);
}

void TOESProcessesPage::ApplyStyles() { ApplyPagesStyle(details_); }

// ---- the lists

void TOESProcessesPage::BindLists(const std::shared_ptr<IRemoteClient>& link, qint32 serverId)
{
    // Both names carry the same server id: for server 7 they are "OpenedFiles.7" and "Process.7".
    files_->Bind(link, QStringLiteral("OpenedFiles.%1").arg(serverId));
    processes_->Bind(link, QStringLiteral("Process.%1").arg(serverId));
}

void TOESProcessesPage::UnbindLists()
{
    // Dropped first, because the new server may have a process with the same number; comparing
    // PIDs alone would then let the old server's answer through.
    infoRequest_.reset();
    infoRequestPid_ = 0;
    // The details are emptied and the tag set to 0, so the next focused process counts as new
    // whatever its number.
    DetachDetails();
    details_->setProperty(ShownTag, 0);
    processes_->Unbind();
    files_->Unbind();
    // With the list unbound this turns the kill action off.
    UpdateKillAction();
}

QString TOESProcessesPage::AskUserName()
{
    // The name is stored before the caption is updated, since the caption uses the stored one;
    // OwnedChanged and its filter need it too.
    const QString name = processes_->GetUserName();
    SetUserName(name);
    UpdateOwnedCaption(owned_);
    return name;
}

// A newly bound list has no filter yet, so the state of the box is applied again.
void TOESProcessesPage::ApplyFilters() { OwnedChanged(owned_->isChecked()); }

void TOESProcessesPage::ReloadData()
{
    // Follows a change of server first, so the reload reaches the right list.
    FollowCurrentServer();
    processes_->Reload();
}

void TOESProcessesPage::Refresh(bool)
{
    ReloadData();
    const int page = details_->currentIndex();
    // The file list is reloaded only when its tab is open for a process; the info tab is renewed
    // by the timer.
    if (ShownProcessId() > 0 && (page == dFiles || page == dSockets))
        files_->Reload();
    UpdateKillAction();
}

void TOESProcessesPage::showEvent(QShowEvent* event)
{
    TLinuxListPage::showEvent(event);
    // Forgets the process shown before the page was hidden, so FocusChanged takes the focused one
    // as new and its details are fetched again.
    details_->setProperty(ShownTag, 0);
    MergeToolbar(this);
    FollowCurrentServer();
    // With no link there is no list to bind, so the name is asked here to give the "Owned by" box
    // its caption all the same.
    if (!processes_->Bound() && processes_->Client() == nullptr)
        AskUserName();
    // Both data sets are open before the settings are restored and the timer starts;
    // UpdateKillAction also needs the process set to be active.
    processData_->Open();
    filesData_->Open();
    RestoreSettingsOnce();
    if (timer_)
        timer_->SetEnabled(true);
    Refresh(false);
}

void TOESProcessesPage::hideEvent(QHideEvent* event)
{
    // Stops new requests while the page is hidden. A request still under way is kept, and the
    // first tick after the next showing deals with it.
    if (timer_)
        timer_->SetEnabled(false);
    UnmergeToolbar(this);
    TLinuxListPage::hideEvent(event);
}

// ---- navigation panel

void TOESProcessesPage::GroupChanged(int index)
{
    // The numbers follow the order of the choices in BuildControls; any other index removes the
    // grouping.
    if (index == 1)
        grid_->SetGroupColumns({cExecutable});
    else if (index == 2)
        grid_->SetGroupColumns({cUser});
    else
        grid_->SetGroupColumns({});
}

void TOESProcessesPage::DetailedChanged(bool on)
{
    // These columns belong to the detailed view; the rest keep whatever visibility they have.
    for (int column : {int(cMemUse), int(cVirtual), int(cPageFaults), int(cState), int(cGroup), int(cTerminal)})
        grid_->SetColumnVisible(column, on);
}

void TOESProcessesPage::OwnedChanged(bool on)
{
    // Nothing to filter yet. ApplyFilters repeats this call once the lists are bound.
    if (!processes_->Bound())
        return;
    QString filter;
    if (on) {
        filter = ProcessUserFilter(UserName());
        // No filter could be made from the account's name. The box is cleared without a signal,
        // which would run this method again, and the list goes on unfiltered as if the box were
        // off.
        if (filter.isEmpty()) {
            const QSignalBlocker quiet(owned_);
            owned_->setChecked(false);
            ShowError(UnquotableUserText(UserName()));
        }
    }
    // The filter is set before the reload, so the rows that come in already follow it.
    processes_->SetFilter(filter);
    processData_->RefreshData();
    ReloadData();
}

// ---- details of the focused process

QVariant TOESProcessesPage::FocusedValue(int column) const
{
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid())
        return {};
    // A view row with no source row behind it, such as a group heading, gives an empty value,
    // which FocusedProcessId reads as 0.
    const QModelIndex row = grid_->SourceIndexOf(current);
    // The edit role gives the raw value, not the formatted text, and the sibling makes the focused
    // column irrelevant.
    return row.isValid() ? row.siblingAtColumn(column).data(Qt::EditRole) : QVariant();
}

qint32 TOESProcessesPage::FocusedProcessId() const { return FocusedValue(cPid).toInt(); }

qint32 TOESProcessesPage::ShownProcessId() const { return details_->property(ShownTag).toInt(); }

bool TOESProcessesPage::FocusProcess(qint32 processId)
{
    // Searches the source rows, as the grid may have them sorted or grouped differently.
    for (int row = 0; row < processText_->rowCount(); ++row) {
        const QModelIndex index = processText_->index(row, cPid);
        if (index.data(Qt::EditRole).toInt() == processId) {
            const QModelIndex view = grid_->ViewIndexOf(index);
            // The process is in the list but has no row in the view, so the focus stays where it
            // is.
            if (!view.isValid())
                return false;
            grid_->setCurrentIndex(view);
            return true;
        }
    }
    return false;
}

void TOESProcessesPage::FocusChanged()
{
    // Nothing is fetched here. The old details disappear at once and the next tick loads the new
    // ones, so running quickly through the rows does not cost a call for each.
    const qint32 focused = FocusedProcessId();
    if (focused != ShownProcessId()) {
        DetachDetails();
        details_->setProperty(ShownTag, focused);
    }
    UpdateKillAction();
}

void TOESProcessesPage::DetachDetails()
{
    // Both grids are detached because they share the file list, which may still hold the previous
    // process's entries.
    filesGrid_->SetSourceModel(nullptr);
    socketsGrid_->SetSourceModel(nullptr);
    SetInfoRows({});
}

void TOESProcessesPage::SetInfoRows(const QStringList& values)
{
    // Rows beyond the given values are cleared, so an empty list blanks the whole table.
    for (int row = 0; row < 4; ++row)
        info_->item(row, 0)->setText(row < values.size() ? values[row] : QString());
    info_->resizeRowsToContents();
}

void TOESProcessesPage::DetailsPageChanged(int index)
{
    // The tab left behind lets go of the shared file list before its filter changes; otherwise the
    // files grid would show sockets, or the reverse.
    if (index != dFiles)
        filesGrid_->SetSourceModel(nullptr);
    if (index != dSockets)
        socketsGrid_->SetSourceModel(nullptr);
    // The files and sockets tabs load at once; the info tab waits for the next tick.
    if (ShownProcessId() > 0 && (index == dFiles || index == dSockets))
        ShowProcessFiles(index == dSockets);
}

void TOESProcessesPage::ShowProcessFiles(bool sockets)
{
    const qint32 pid = ShownProcessId();
    // The filter picks both the process and the kind, and has to be set before the reload.
    files_->SetFilter(sockets ? ProcessSocketsFilter(pid) : ProcessFilesFilter(pid));
    files_->Reload();
    TGridView* view = sockets ? socketsGrid_ : filesGrid_;
    TLinuxTextModel* text = sockets ? socketsText_ : filesText_;
    // The columns are laid out only when the model is newly attached. Later ticks for the same
    // process just reload the rows and leave the user's column changes alone.
    if (view->SourceModel() != text) {
        view->SetSourceModel(text);
        for (int column = 0; column < FileColumnCount; ++column)
            view->SetColumnVisible(column, false);
        const QList<int> shown = sockets ? QList<int>{fProtocol, fName, fConnState, fType, fDescriptor}
                                         : QList<int>{fName, fSize, fDescriptor};
        // Puts the columns in the order of the list, from the left: for files fName goes to place
        // 0, fSize to 1 and fDescriptor to 2. Those already placed stay put, since each next one
        // comes from further right.
        for (int i = 0; i < shown.size(); ++i) {
            view->SetColumnVisible(shown[i], true);
            view->header()->moveSection(view->header()->visualIndex(shown[i]), i);
        }
    }
}

void TOESProcessesPage::UpdateProcessInfo()
{
    // Catches a focus change that gave no signal, before the process number is read.
    FocusChanged();
    const qint32 pid = ShownProcessId();
    // Only one request is under way at a time. One tick sends it, a later one takes the answer and
    // the next may ask again, so with 500 ms ticks the info is renewed once a second at most.
    if (infoRequest_) {
        TakeProcessInfo();
        return;
    }
    // Nothing to fetch without a focused process or while the page can't be seen.
    if (pid < 1 || FocusedProcessId() != pid || !isVisible())
        return;
    const BusyCursor busy;
    switch (details_->currentIndex()) {
    case dInfo: {
        TPacketVars args;
        args.SetValue(QStringLiteral("ID"), TPacketVariant(pid));
        infoRequest_ = processes_->CallAsync(QStringLiteral("GetProcessInfo"), args);
        // Remembered with the request, because the focus may move before the answer arrives.
        infoRequestPid_ = pid;
        // The call could not be started, so old values are not left standing.
        if (!infoRequest_)
            SetInfoRows({});
        break;
    }
    case dFiles:
        ShowProcessFiles(false);
        break;
    case dSockets:
        ShowProcessFiles(true);
        break;
    default:
        break;
    }
}

void TOESProcessesPage::TakeProcessInfo()
{
    // The caller has checked that a request exists. An unfinished one stays in place for the next
    // tick.
    if (!infoRequest_->IsDone())
        return;
    // Taken out of the member first, so every way out below leaves room for a new request.
    const auto request = std::move(infoRequest_);
    const qint32 pid = infoRequestPid_;
    infoRequestPid_ = 0;
    // An answer for a process the user has left is not shown.
    if (pid != ShownProcessId() || pid != FocusedProcessId())
        return;
    QStringList values;
    const IPacket reply = request->GetResultPacket();
    if (request->GetResult() == 0 && reply) {
        try {
            reply->Rewind();
            // The reply starts with a flag, and the four strings are read only when it is true.
            if (reply->ReadBoolean())
                for (int i = 0; i < 4; ++i)
                    values << reply->ReadString();
        } catch (const std::exception&) {
            // A reply that ends early throws. The strings read so far are dropped, so the table
            // shows all four values or none.
            values.clear();
        }
    }
    SetInfoRows(values.size() == 4 ? values : QStringList());
}

// ---- Kill

void TOESProcessesPage::UpdateKillAction()
{
    // All three are needed: an open data set, a bound list to send the call through, and a real
    // process rather than a heading or an empty grid.
    kill_->setEnabled(processData_->Active() && processes_->Bound() && FocusedProcessId() > 0);
}

bool TOESProcessesPage::OnLocalLink() const
{
    // The monitor's local link is the one to the loopback address itself:
    // plain, and its peer checked by the monitor.
    auto* client = dynamic_cast<TBaseRemoteClient*>(processes_->Client().get());
    // Compares the host as text, so another spelling of the local machine counts as not local. No
    // client, or one of another class, gives false.
    return client && client->Session().Host() == QLatin1String(LocalHostText);
}

void TOESProcessesPage::KillProcess()
{
    // Runs from the question through the password to the call; each refusal on the way ends it
    // before anything is sent.
    if (!Confirm(QStringLiteral("Do you want to kill selected process?")))
        return;
    const QString user = processes_->GetUserName();
    const qint32 pid = FocusedProcessId();
    if (pid < 1)
        return;
    const QString owner = FocusedValue(cUser).toString();
    QString password;
    // Root may kill any process and an account its own; other cases need the root password.
    // Connected as wwwrun, a process of root asks for it and one of wwwrun does not.
    if (user != QLatin1String("root") && owner != user) {
        // Cancelling the question gives up the kill.
        if (!AskPassword(password))
            return;
    }
    // A typed password is not sent over any link but the local one. Without a password the call
    // may go to a remote monitor.
    if (!password.isEmpty() && !OnLocalLink()) {
        // Overwritten before the message, which may stay open until the user answers it.
        password.fill(QLatin1Char('\0'));
        ShowError(QStringLiteral("Couldn't kill process\nThe root password goes to the local monitor only."));
        return;
    }
    TPacketVars args;
    args.SetValue(QStringLiteral("ID"), TPacketVariant(pid));
    // Sent in every case, and left empty when no password was needed.
    args.SetValue(QStringLiteral("RootPasswd"), TPacketVariant(password));
    TPacket reply;
    const qint32 result = processes_->Call(QStringLiteral("Kill"), args, reply);
    // The password was for this call only.
    args.SetValue(QStringLiteral("RootPasswd"), TPacketVariant(QString()));
    password.fill(QLatin1Char('\0'));
    password.clear();
    QString message;
    // Success has two levels: the result tells whether the call was carried out, and the string in
    // the reply whether the kill worked.
    bool answered = result == 0;
    if (answered) {
        try {
            message = reply.ReadString();
        } catch (const std::exception&) {
            // A reply without a readable string counts as no answer, not as a successful kill.
            answered = false;
        }
    }
    if (!answered) {
        // The result number is reported only when there is no text from the monitor.
        if (message.isEmpty())
            message = QStringLiteral("The monitor did not carry out the call (%1).").arg(result);
        ShowError(QStringLiteral("Couldn't kill process\n") + message);
        return;
    }
    // An empty message means the process is gone, and the reload brings the grid up to date.
    // Otherwise the text is the monitor's reason.
    if (message.isEmpty()) {
        ShowInfo(QStringLiteral("Process terminated."));
        ReloadData();
    } else {
        ShowError(QStringLiteral("Couldn't kill process\n") + message);
    }
}

void RegisterOESProcessesPage(TPageDescriptors& pages)
{
    TPageNavigation navigation;
    navigation.position = 4;
    navigation.groupName = QStringLiteral("dxNavBarGroupOESProcesses");
    navigation.actionName = QStringLiteral("actOESProcesses");
    navigation.actionCaption = QStringLiteral("Processes");
    navigation.shortcut = QKeySequence(Qt::CTRL | Qt::Key_4);
    // The entry starts out hidden in the navigator, unlike that of the open files page, which
    // leaves this setting alone.
    navigation.visibleAtStart = false;
    RegisterLinuxPage<TOESProcessesPage>(pages, pageno::LinuxProcesses, QStringLiteral("Processes"), std::move(navigation));
}
