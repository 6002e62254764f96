/*
 * Creates a distributed task or edits an existing one on four pages: name and kind, the kind's own
 * options, the servers, and the final options. NewTask and Edit each prepare the pages, run the
 * dialog and, after it is accepted, write the widgets into a task through StoreTask. Each offered
 * kind has a slot with its button and, once it has been selected, its options frame; kind_ tells
 * which slot is current. ShowPage is the one place that changes pages and sets the buttons, the
 * title and the hint to match. The server names are kept in the registry from one use to the next.
 */
#include "tasks/forms/EditCommandDlg.h"

#include "netware/Connections.h"
#include "netware/ServerOperations.h"
#include "platform/CodePages.h"
#include "platform/Registry.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskObject.h"
#include "tasks/TaskStream.h"
#include "tasks/forms/AddServerDlg.h"
#include "ui/FormViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {

// Indexed by page number, so the order must match the order in which the constructor adds the
// pages. The second entry is empty because UpdateHint shows the options frame's own caption there.
const char* const PageHints[] = {
    "Please enter name for your command and select task type. When done click next.", "",
    "Select servers to execute distributed command. When ready click next.",
    "Distributed command is ready to execute or save to file. Click finish to close wizard"};

} // namespace

QString TdlgEditCommand::KindTitle(int kind)
{
    const std::optional<TTaskKind> found = FindTaskKind(kind);
    return found ? found->Title : QString();
}

QString TdlgEditCommand::RemembersKey()
{
    return QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\QuickTasks");
}

TdlgEditCommand::TdlgEditCommand(TTaskBase& store, IKLShell* shell, QWidget* parent)
    : QDialog(parent), store_(store), shell_(shell)
{
    setWindowTitle(tr("Enter task properties"));
    resize(620, 480);
    auto* layout = new QVBoxLayout(this);
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("lblUserHint"));
    hint_->setWordWrap(true);
    // The longest page captions take two lines; the pages must not squeeze them.
    hint_->setMinimumHeight(2 * hint_->fontMetrics().lineSpacing() + 4);
    layout->addWidget(hint_);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pgcWizard"));
    layout->addWidget(pages_, 1);

    auto* namePage = new QWidget(pages_);
    auto* nameLayout = new QVBoxLayout(namePage);
    nameLayout->addWidget(new QLabel(tr("Enter Task Name:"), namePage));
    name_ = new QLineEdit(namePage);
    name_->setObjectName(QStringLiteral("edtName"));
    nameLayout->addWidget(name_);
    auto* kindGroup = new QGroupBox(tr(" Select Task Type "), namePage);
    auto* kindLayout = new QVBoxLayout(kindGroup);
    RegisterTaskKindPages();
    for (const TTaskKindPage& page : RegisteredTaskKindPages()) {
        std::optional<TTaskKind> kind = FindTaskKind(page.TypeId);
        // A registered page whose type id has no known kind gets neither a button nor a slot, so
        // it cannot be selected.
        if (!kind)
            continue;
        auto* button = new QRadioButton(page.Button, kindGroup);
        button->setToolTip(page.RunsOnLinux ? tr("Runs on NetWare; runs also on OES Linux") : tr("Runs on NetWare"));
        // The id is copied into the handler because page belongs to the loop and is gone when the
        // button is clicked. The signal is clicked rather than toggled, so the setChecked in
        // SetKind does not call the handler again.
        connect(button, &QRadioButton::clicked, this, [this, typeId = page.TypeId] {
            SetKind(typeId);
            next_->setEnabled(!name_->text().isEmpty());
        });
        kindLayout->addWidget(button);
        // The frame starts as null; ShowKindFrame makes it when the kind is first selected.
        slots_.push_back({std::move(*kind), page, button, nullptr});
    }
    nameLayout->addWidget(kindGroup);
    nameLayout->addStretch();
    pages_->addWidget(namePage);
    connect(name_, &QLineEdit::textChanged, this, [this] {
        // The name decides about Next only on its own page. Elsewhere that button belongs to the
        // page on show.
        if (CurrentPage() == NamePage)
            next_->setEnabled(!name_->text().isEmpty());
    });

    frameHost_ = new TFormViewer(pages_);
    frameHost_->setObjectName(QStringLiteral("frvCommand"));
    pages_->addWidget(frameHost_);

    auto* serversPage = new QWidget(pages_);
    auto* serversLayout = new QVBoxLayout(serversPage);
    auto* choice = new QHBoxLayout;
    connected_ = new QRadioButton(tr("All connected"), serversPage);
    selected_ = new QRadioButton(tr("Selected"), serversPage);
    active_ = new QRadioButton(tr("Active"), serversPage);
    active_->setVisible(false);
    // This sends no clicked signal, so ServerChoiceChanged does not run yet; ShowPage calls it
    // when the servers page opens.
    selected_->setChecked(true);
    for (QRadioButton* b : {connected_, selected_, active_}) {
        choice->addWidget(b);
        connect(b, &QRadioButton::clicked, this, &TdlgEditCommand::ServerChoiceChanged);
    }
    choice->addStretch();
    add_ = new QToolButton(serversPage);
    add_->setObjectName(QStringLiteral("btnAdd"));
    add_->setText(tr("Add server..."));
    connect(add_, &QToolButton::clicked, this, [this] {
        TAddServerDlg dialog(shell_, this);
        if (dialog.Execute() && !dialog.ServerName().isEmpty())
            AddServer(dialog.ServerName());
    });
    choice->addWidget(add_);
    serversLayout->addLayout(choice);
    servers_ = new QListWidget(serversPage);
    servers_->setObjectName(QStringLiteral("ServersView"));
    connect(servers_, &QListWidget::itemChanged, this, [this] { next_->setEnabled(true); });
    serversLayout->addWidget(servers_, 1);
    auto* distribute = new QGroupBox(tr(" Distribute to... "), serversPage);
    auto* distributeLayout = new QVBoxLayout(distribute);
    showServers_ = new QCheckBox(tr("Confirm server list before execution"), distribute);
    showServers_->setChecked(true);
    distributeLayout->addWidget(showServers_);
    serversLayout->addWidget(distribute);
    pages_->addWidget(serversPage);

    auto* donePage = new QWidget(pages_);
    auto* doneLayout = new QVBoxLayout(donePage);
    auto* options = new QGroupBox(tr(" Select option "), donePage);
    auto* optionsLayout = new QVBoxLayout(options);
    askBeforeRun_ = new QCheckBox(tr("Confirm task execution"), options);
    closeWindow_ = new QCheckBox(tr("Always close task window after terminate"), options);
    addToQuickTasks_ = new QCheckBox(tr("Save as quick task"), options);
    addToQuickTasks_->setChecked(true);
    schedule_ = new QCheckBox(tr("Schedule"), options);
    runNow_ = new QCheckBox(tr("Run now"), options);
    for (QCheckBox* box : {askBeforeRun_, closeWindow_, addToQuickTasks_, schedule_, runNow_})
        optionsLayout->addWidget(box);
    for (QCheckBox* box : {addToQuickTasks_, schedule_, runNow_})
        connect(box, &QCheckBox::clicked, this, [this] { FinalOptionsChanged(false); });
    doneLayout->addWidget(options);
    doneLayout->addStretch();
    pages_->addWidget(donePage);

    auto* buttons = new QHBoxLayout;
    goTo_ = new QComboBox(this);
    goTo_->setObjectName(QStringLiteral("cbxGoTo"));
    goTo_->addItems({tr("Task options"), tr("Servers"), tr("Finish")});
    goTo_->setVisible(false);
    // The list leaves out the name page, hence the shift by one: "Servers" has index 1 and opens
    // page 2. Only a user's choice sends activated, so the setCurrentIndex in ShowPage does not
    // lead back here.
    connect(goTo_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { ShowPage(index + 1); });
    buttons->addWidget(new QLabel(tr("Go to screen"), this));
    buttons->itemAt(0)->widget()->setVisible(false);
    buttons->addWidget(goTo_);
    buttons->addStretch();
    back_ = new QPushButton(tr("< Back"), this);
    back_->setObjectName(QStringLiteral("btnPrev"));
    next_ = new QPushButton(tr("Next >"), this);
    next_->setObjectName(QStringLiteral("btnNext"));
    next_->setDefault(true);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    save_ = new QPushButton(tr("Save"), this);
    save_->setObjectName(QStringLiteral("btnClose"));
    // Shown by PrepareEdit only, where the task can be accepted from any page without going on to
    // Finish.
    save_->setVisible(false);
    back_->setVisible(false);
    for (QPushButton* b : {back_, next_, cancel_, save_})
        buttons->addWidget(b);
    connect(back_, &QPushButton::clicked, this, &TdlgEditCommand::Back);
    connect(next_, &QPushButton::clicked, this, &TdlgEditCommand::Next);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);

    try {
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, RemembersKey()))
            remembered_ = key->readMultiString(QStringLiteral("TaskServersList"), {});
    } catch (const std::exception&) {
        // An unreadable list offers only the servers known now.
    }
    // Comes last because it builds the first kind's frame and puts it into frameHost_. With no
    // slots it does nothing, and no frame exists.
    SetKind(slots_.empty() ? 0 : slots_.front().kind.TypeId);
}

TdlgEditCommand::~TdlgEditCommand() = default;

QList<std::int32_t> TdlgEditCommand::KindIds() const
{
    QList<std::int32_t> ids;
    for (const TKindSlot& slot : slots_)
        ids << slot.kind.TypeId;
    return ids;
}

const TdlgEditCommand::TKindSlot* TdlgEditCommand::SlotOf(int kind) const
{
    for (const TKindSlot& slot : slots_)
        if (slot.kind.TypeId == kind)
            return &slot;
    return nullptr;
}

TdlgEditCommand::TKindSlot* TdlgEditCommand::SlotOf(int kind)
{
    // The search is written once, in the const overload. Casting the const away is allowed because
    // this overload is called on a non-const dialog.
    return const_cast<TKindSlot*>(std::as_const(*this).SlotOf(kind));
}

QRadioButton* TdlgEditCommand::KindButton(int kind) const
{
    const TKindSlot* slot = SlotOf(kind);
    return slot ? slot->button : nullptr;
}

// Null when the current kind has no slot or its frame has not been made yet, so callers test the
// result.
TTaskOptionsForm* TdlgEditCommand::KindFrame() const
{
    const TKindSlot* slot = SlotOf(kind_);
    return slot ? slot->frame : nullptr;
}

void TdlgEditCommand::SetKind(int kind)
{
    TKindSlot* slot = SlotOf(kind);
    // An unknown kind falls back to the first one offered. kind_ can therefore differ from the id
    // asked for, which StoreTask takes into account.
    if (!slot && !slots_.empty())
        slot = &slots_.front();
    if (!slot)
        return;
    kind_ = slot->kind.TypeId;
    slot->button->setChecked(true);
    ShowKindFrame();
}

// Makes the frame on the kind's first use and keeps it in the slot, so input on one kind's page is
// still there after trying another kind and coming back.
void TdlgEditCommand::ShowKindFrame()
{
    TKindSlot* slot = SlotOf(kind_);
    if (!slot)
        return;
    if (!slot->frame) {
        slot->frame = slot->page.MakeFrame(this);
        slot->frame->SetShell(shell_);
        slot->frame->OnValidChange = [this](TTaskOptionsForm* sender, bool valid) {
            // Frames of other kinds live on in their slots, and the current one may report while
            // another page is on show. Neither may change Next, so both the sender and the page
            // are checked.
            if (sender == KindFrame() && CurrentPage() == CommandPage)
                next_->setEnabled(valid);
        };
    }
    frameHost_->SetActive(slot->frame);
}

// Takes the lowest free number, ignoring case: with "Task 0" and "task 2" in the store the result
// is "Task 1". The loop ends because the store's list of names is finite.
QString TdlgEditCommand::GetDefaultName() const
{
    const QStringList names = store_.GetTaskNames();
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("Task %1").arg(n);
        if (!names.contains(name, Qt::CaseInsensitive))
            return name;
    }
}

// Ticks the server's row, whatever the case of its name, and adds a row if there is none. LoadTask
// relies on this to keep servers that are neither attached nor remembered.
void TdlgEditCommand::FindOrAddServer(const QString& name)
{
    for (int i = 0; i < servers_->count(); ++i)
        if (servers_->item(i)->text().toUpper() == name.toUpper()) {
            servers_->item(i)->setCheckState(Qt::Checked);
            return;
        }
    AddServer(name);
    // AddServer appends its row, so the last one is the new one. Sorting the list would break
    // this.
    servers_->item(servers_->count() - 1)->setCheckState(Qt::Checked);
}

void TdlgEditCommand::AddServer(const QString& name)
{
    auto* item = new QListWidgetItem(name, servers_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    const bool attached = attached_.contains(name, Qt::CaseInsensitive);
    // The item's user data is 0 for an attached server and 1 for another, whose name is also
    // greyed. attached_ must be filled before rows are added.
    item->setData(Qt::UserRole, attached ? 0 : 1);
    if (!attached)
        item->setForeground(palette().color(QPalette::Disabled, QPalette::WindowText));
    next_->setEnabled(true);
}

// Merges the remembered, attached and known servers, ignoring case, and adds a row for each. With
// FS1 and FS2 remembered and fs2 and FS3 attached, the rows are FS1, FS2 and FS3, with FS1 greyed.
// Rows are appended without clearing the list, so it should be empty at the call.
void TdlgEditCommand::FillServers()
{
    attached_.clear();
    QStringList known;
    try {
        QList<TConnListObj> connections;
        GetConnectionList(connections, true);
        for (const TConnListObj& c : connections) {
            const QString name = platform::codepages::fromOem(c.info.serverName);
            if (!name.isEmpty() && !attached_.contains(name, Qt::CaseInsensitive))
                attached_ << name;
        }
        // Known servers are asked for only when there is a connection; otherwise the remembered
        // names have to do.
        if (!connections.isEmpty())
            ListKnownServers(0, known);
    } catch (const std::exception&) {
        // Without a NetWare client the list holds the remembered servers.
    }
    for (const QString& name : attached_ + known)
        if (!remembered_.contains(name, Qt::CaseInsensitive))
            remembered_ << name;
    // Holds back itemChanged while the rows are set up. AddServer still enables Next itself, which
    // is why the Prepare methods call ShowPage last to set the button for the page.
    const QSignalBlocker block(servers_);
    for (const QString& name : remembered_)
        AddServer(name);
}

// Adds the rows' names to the remembered ones and writes them all to the registry. Ticks play no
// part, and no name is ever taken out here.
void TdlgEditCommand::RememberServers()
{
    for (int i = 0; i < servers_->count(); ++i)
        if (!remembered_.contains(servers_->item(i)->text(), Qt::CaseInsensitive))
            remembered_ << servers_->item(i)->text();
    try {
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, RemembersKey())
            .writeMultiString(QStringLiteral("TaskServersList"), remembered_);
    } catch (const std::exception&) {
        // The list is a convenience; the task does not depend on it.
    }
}

void TdlgEditCommand::hideEvent(QHideEvent* event)
{
    // Saving when the dialog hides covers Finish, Save and Cancel alike, so a server added before
    // Cancel is offered again next time.
    RememberServers();
    QDialog::hideEvent(event);
}

int TdlgEditCommand::CurrentPage() const
{
    return pages_->currentIndex();
}

// Stays on the current page at either end: back from page 0 gives 0, and forward from page 3 gives
// 3.
int TdlgEditCommand::NextPageIndex(bool forward) const
{
    const int next = CurrentPage() + (forward ? 1 : -1);
    return next >= 0 && next < pages_->count() ? next : CurrentPage();
}

void TdlgEditCommand::UpdateHint()
{
    hint_->setText(CurrentPage() == CommandPage ? (KindFrame() ? KindFrame()->Caption() : QString())
                                                : QString::fromLatin1(PageHints[CurrentPage()]));
}

void TdlgEditCommand::ShowPage(int page)
{
    // An edited task keeps its kind, so the page where name and kind are chosen is out of reach in
    // edit mode.
    if (editMode_ && page == NamePage)
        page = CommandPage;
    // Ensures that the frame of the selected kind is in the host before its page appears.
    if (CurrentPage() == NamePage && page != NamePage)
        ShowKindFrame();
    pages_->setCurrentIndex(page);
    // Each page starts with this caption and only the last one changes it. Next reads the caption
    // to decide whether to accept, so it must be set again on the way back from the last page.
    next_->setText(tr("Next >"));
    switch (page) {
    case NamePage:
        back_->setVisible(false);
        if (name_->text().isEmpty())
            name_->setText(GetDefaultName());
        setWindowTitle(tr("Distributed command"));
        next_->setEnabled(!name_->text().isEmpty());
        break;
    case CommandPage:
        back_->setVisible(!editMode_);
        setWindowTitle(QStringLiteral("%1 (%2)").arg(name_->text(), KindTitle(kind_)));
        if (KindFrame()) {
            KindFrame()->setFocus();
            next_->setEnabled(KindFrame()->IsValid());
        }
        break;
    case ServersPage:
        back_->setVisible(true);
        next_->setEnabled(true);
        // The radio buttons may have been set from code, which sends no clicked signal, so the
        // list's state is brought into line here.
        ServerChoiceChanged();
        break;
    case DonePage:
        back_->setVisible(true);
        next_->setText(tr("Finish"));
        FinalOptionsChanged(true);
        break;
    }
    if (page > NamePage)
        goTo_->setCurrentIndex(page - 1);
    UpdateHint();
}

void TdlgEditCommand::Next()
{
    // The caption serves as the state: it must be the same translated string that ShowPage sets on
    // the last page.
    if (next_->text() == tr("Finish")) {
        accept();
        return;
    }
    ShowPage(NextPageIndex(true));
}

void TdlgEditCommand::Back()
{
    ShowPage(NextPageIndex(false));
}

void TdlgEditCommand::ServerChoiceChanged()
{
    const bool chosen = selected_->isChecked();
    servers_->setEnabled(chosen);
    add_->setEnabled(chosen);
    // Filling is left until the list is needed and happens only while it is empty, so ticks
    // already made are not lost or doubled.
    if (chosen && servers_->count() == 0)
        FillServers();
    next_->setEnabled(true);
}

// Keeps the final options consistent. Scheduling needs a saved quick task, so ticking it ticks and
// locks that box; unticking it unlocks the box but leaves it ticked. With none of the three boxes
// ticked, Finish is disabled. fromPage is true when the page opens, the moment to apply the server
// choice: for all connected servers scheduling is cleared and disabled.
void TdlgEditCommand::FinalOptionsChanged(bool fromPage)
{
    if (fromPage) {
        schedule_->setEnabled(!connected_->isChecked());
        if (connected_->isChecked())
            schedule_->setChecked(false);
    }
    if (schedule_->isChecked())
        addToQuickTasks_->setChecked(true);
    addToQuickTasks_->setEnabled(!schedule_->isChecked());
    next_->setEnabled(runNow_->isChecked() || addToQuickTasks_->isChecked() || schedule_->isChecked());
}

void TdlgEditCommand::LoadTask(TTaskObject& task)
{
    name_->setText(task.Name());
    // A task of a kind not offered (a report) loads no kind fields and
    // keeps the first kind's page.
    SetKind(task.TaskTypeId());
    // The slot is looked up by the task's own id, not by kind_, which may be the fallback. When it
    // is found, SetKind has just made its frame, so the pointer can be followed.
    if (const TKindSlot* slot = SlotOf(task.TaskTypeId()))
        slot->page.Load(*slot->frame, task);
    connected_->setChecked(true);
    task.ActiveServerOnly = false;
    active_->setChecked(false);
    closeWindow_->setChecked(task.CloseWindowAfterRun);
    askBeforeRun_->setChecked(task.ConfirmRun);
    showServers_->setChecked(task.ConfirmServerList);
    // The buttons exclude each other, so this overrides the choice of all connected servers made
    // above. Both a stored server list and servers given at the start come up as "Selected".
    if (task.ServerSelection != TServerSelection::AllAttached)
        selected_->setChecked(true);
    // Must run before the ticking below, as it fills an empty list; filling it afterwards would
    // find rows there and skip the other servers.
    ServerChoiceChanged();
    for (const QString& server : task.Servers)
        FindOrAddServer(server);
}

// Writes the pages into the task. The boxes for quick task, schedule and immediate run are not
// part of it; they stay in the dialog's widgets.
void TdlgEditCommand::StoreTask(TTaskObject& task) const
{
    task.SetName(name_->text());
    // A task of another kind than the page shown (a report) keeps its fields.
    const TKindSlot* slot = SlotOf(kind_);
    if (slot && slot->frame && task.TaskTypeId() == kind_)
        slot->page.Store(*slot->frame, task);
    task.OneTime = false;
    task.CloseWindowAfterRun = closeWindow_->isChecked();
    task.ConfirmRun = askBeforeRun_->isChecked();
    task.ConfirmServerList = showServers_->isChecked();
    task.ActiveServerOnly = active_->isChecked();
    task.Servers.clear();
    if (connected_->isChecked()) {
        task.ServerSelection = TServerSelection::AllAttached;
        // With all connected servers the task keeps no names, so ticks left in the disabled list
        // are dropped.
        return;
    }
    for (int i = 0; i < servers_->count(); ++i)
        if (servers_->item(i)->checkState() == Qt::Checked)
            task.Servers << servers_->item(i)->text();
    // With "Selected" and no row ticked, the servers are to be given when the task starts.
    // LoadTask shows such a task as "Selected" without ticks again, so the choice survives
    // editing.
    task.ServerSelection = task.Servers.isEmpty() ? TServerSelection::GivenAtStart : TServerSelection::TaskList;
}

void TdlgEditCommand::PrepareNew(int kind)
{
    FillServers();
    SetKind(kind);
    ShowPage(NamePage);
}

void TdlgEditCommand::PrepareEdit(TTaskObject& task)
{
    // Set before ShowPage, which reads it to hide Back on the options page and to keep the name
    // page closed.
    editMode_ = true;
    save_->setVisible(true);
    goTo_->setVisible(true);
    FillServers();
    LoadTask(task);
    ShowPage(CommandPage);
}

// Builds a new task of the current kind from the pages. The result is null when there is no slot
// or no object could be created, so NewTask can return null even after Finish.
std::unique_ptr<TTaskObject> TdlgEditCommand::MakeTask() const
{
    const TKindSlot* slot = SlotOf(kind_);
    std::unique_ptr<TTaskObject> task = slot ? CreateTaskObject(slot->kind.Make) : nullptr;
    if (task)
        StoreTask(*task);
    return task;
}

std::unique_ptr<TTaskObject> TdlgEditCommand::NewTask(int kind)
{
    PrepareNew(kind);
    if (exec() != QDialog::Accepted)
        return nullptr;
    return MakeTask();
}

bool TdlgEditCommand::Edit(TTaskObject& task)
{
    PrepareEdit(task);
    if (exec() != QDialog::Accepted)
        return false;
    // The widgets outlive exec, so their values can still be read after the dialog has closed. A
    // cancelled edit returns before this step.
    StoreTask(task);
    return true;
}
