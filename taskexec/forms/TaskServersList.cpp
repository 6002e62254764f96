/*
 * Lets the user pick servers from a list that joins remembered, attached and scanned names. The
 * constructor restores the hidden TmpServersList from the user's settings and reads the attached
 * servers once; the first show merges the known names into that list and copies it to the visible
 * ServersView, and the destructor saves it again. Rows are made in FindOrAdd, so a server has one
 * row whatever its letter case. Selection and check marks are kept equal by two handlers that call
 * each other through Qt signals, and GetSelected reads the selection. Directory and network access
 * goes through the Sources functions.
 */
#include "taskexec/forms/TaskServersList.h"

#include "shell/directory/DSScanner.h"
#include "shell/parts/BuiltinImages.h"
#include "shell/parts/ImageList.h"
#include "netware/Connections.h"
#include "netware/ServerOperations.h"
#include "taskexec/TaskConnections.h"
#include "taskexec/forms/ChooseServerDialog.h"
#include "taskexec/forms/SelectContainerDialog.h"
#include "ui/BusyCursor.h"
#include "ui/ComponentState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// Item data that FindOrAdd writes when it makes a row and IsAttachedItem reads later.
constexpr int AttachedRole = Qt::UserRole + 1;

// Gives the first connection of the list, or 0 when the list is empty; the callers take 0 as "no
// connection" and do nothing more.
ConnRef PrimaryConnection()
{
    QList<TConnListObj> list;
    GetConnectionList(list, true);
    return list.isEmpty() ? 0 : list.first().info.connRef;
}

} // namespace

TTaskServersList::Sources TTaskServersList::DefaultSources()
{
    Sources s;
    s.Attached = [] { return TNWTaskConnections().AttachedServers(); };
    s.Known = [] {
        QStringList known;
        // Without a connection the scan is skipped and the result is empty; FillList still offers
        // the attached and the remembered names.
        if (ConnRef ref = PrimaryConnection())
            ListKnownServers(ref, known);
        return known;
    };
    // False has three causes here: no connection, a cancelled dialog, or an accepted dialog with
    // an empty name.
    s.ChooseServer = [](QWidget* owner, QString& server) {
        const ConnRef ref = PrimaryConnection();
        if (!ref)
            return false;
        TChooseServerDialog dialog(owner);
        dialog.SetConnection(ref);
        if (!dialog.Execute())
            return false;
        server = dialog.ServerName();
        return !server.isEmpty();
    };
    s.ChooseContainer = [](QWidget* owner, QString& tree, QString& container) {
        const ConnRef ref = PrimaryConnection();
        if (!ref)
            return false;
        TSelectContainerDialog dialog(owner);
        dialog.SetConnection(ref);
        if (!dialog.Execute())
            return false;
        tree = dialog.TreeName();
        container = dialog.Container();
        return true;
    };
    // done is called after ScanObjects returns and also after it throws a std::exception, so the
    // caller can finish its work with whatever was found up to then.
    s.ScanContainer = [](const QString& tree, const QString& container,
                         std::function<void(const QString&, const QString&)> found, std::function<void()> done) {
        auto scanner = TDSScanner::Make();
        scanner->SetOnObject([found](TDSScanner&, std::uint32_t, std::uint32_t, const QString& name,
                                     const QString& className) { found(name, className); });
        // These class names go to the scanner; the class reported for each object is compared once
        // more in AddContainerCmd.
        const QStringList classes{QStringLiteral("server"), QStringLiteral("ncp_server")};
        try {
            scanner->ScanObjects(tree, container, &classes, false);
        } catch (const std::exception&) {
            // A failing scan adds nothing; the scanner has said why.
        }
        done();
    };
    return s;
}

TTaskServersList::TTaskServersList(Sources sources, QWidget* owner) : QDialog(owner), sources_(std::move(sources))
{
    setObjectName(QStringLiteral("TaskServersList"));
    setWindowTitle(QStringLiteral("Select servers"));
    resize(320, 276);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    ServersView = new QListWidget(this);
    ServersView->setObjectName(QStringLiteral("ServersView"));
    // In this mode a click turns one row on or off and leaves the others as they are.
    ServersView->setSelectionMode(QAbstractItemView::MultiSelection);
    ServersView->setViewMode(QListView::ListMode);
    // Room for a server name beside the buttons' whole captions.
    ServersView->setMinimumWidth(160);
    row->addWidget(ServersView, 1);
    auto* tools = new QVBoxLayout;
    const auto tool = [&](const char* name, const QString& hint) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(hint);
        button->setText(hint);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tools->addWidget(button);
        return button;
    };
    btnAddServer = tool("btnAddServer", QStringLiteral("Add server"));
    btnAddContainer = tool("btnAddContainer", QStringLiteral("Select servers from container"));
    btnSelectConnected = tool("btnSelectConnected", QStringLiteral("Select connected servers"));
    btnUnselectAll = tool("btnUnselectAll", QStringLiteral("Unselect all"));
    btnSelectAll = tool("btnSelectAll", QStringLiteral("Select all"));
    tools->addStretch();
    row->addLayout(tools);
    layout->addLayout(row, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Never shown: it only holds the remembered names. Its object name is the first half of the
    // stored property "TmpServersList.Items" below, so the two must be changed together.
    TmpServersList = new QListWidget(this);
    TmpServersList->setObjectName(QStringLiteral("TmpServersList"));
    TmpServersList->hide();
    state_ = new TxOvcComponentState(this);
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Vantrel\\QuickTasks"));
    state_->SetSection(QStringLiteral("TaskServersList"));
    state_->SetStoredProperties({QStringLiteral("TmpServersList.Items")});
    // Restoring comes after the storage, section and property are set, and before FillList, which
    // adds to the restored names.
    state_->RestoreState();

    // Read once for the life of the dialog: icon, colour and "Select connected servers" all follow
    // this list, even if connections change later.
    attached_ = sources_.Attached ? sources_.Attached() : QStringList();
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSelectAll, &QToolButton::clicked, this, [this] {
        ServersView->selectAll();
        UpdateOk();
    });
    connect(btnUnselectAll, &QToolButton::clicked, this, [this] {
        ServersView->clearSelection();
        UpdateOk();
    });
    connect(btnSelectConnected, &QToolButton::clicked, this, &TTaskServersList::SelectConnectedCmd);
    connect(btnAddServer, &QToolButton::clicked, this, &TTaskServersList::AddServerCmd);
    connect(btnAddContainer, &QToolButton::clicked, this, &TTaskServersList::AddContainerCmd);
    // These two signals set each other off. The loop ends because each handler writes only when
    // selection and check mark differ.
    connect(ServersView, &QListWidget::itemSelectionChanged, this, &TTaskServersList::SelectionChanged);
    connect(ServersView, &QListWidget::itemChanged, this, &TTaskServersList::CheckChanged);
    UpdateOk();
}

// Saves after Cancel as well as OK. state_ and TmpServersList are children of the dialog, so they
// still exist here and are deleted later by the base class.
TTaskServersList::~TTaskServersList()
{
    state_->SaveState();
}

bool TTaskServersList::IsAttachedItem(const QListWidgetItem* item) const
{
    return item && item->data(AttachedRole).toBool();
}

namespace {

// Image 0 for a server the workstation is attached to, 1 for another (the
// task executor draws its own; it loads no picture strips).
QIcon ServerItemIcon(bool attached)
{
    // Built on the first call and shared by all later rows and dialogs.
    static const ImageList images = [] {
        ImageList list(QStringLiteral("TaskServerImages"), QSize(16, 16));
        builtinimages::FillGeneric(list, 2);
        return list;
    }();
    return images.icon(attached ? 0 : 1);
}

} // namespace

// Looks for the name without regard to case and adds a row only when there is none. The first
// spelling stays: after "FS1", asking for "fs1" returns the "FS1" row. The view owns the new item.
QListWidgetItem* TTaskServersList::FindOrAdd(const QString& name)
{
    for (int i = 0; i < ServersView->count(); ++i)
        if (ServersView->item(i)->text().toUpper() == name.toUpper())
            return ServersView->item(i);
    auto* item = new QListWidgetItem(name, ServersView);
    // The check box shows the selection; a click anywhere on the row, the
    // box included, turns both (the box is not checkable on its own, or a
    // click on it would turn the selection and then the box back).
    item->setCheckState(Qt::Unchecked);
    // The row is already in the view, so these setters fire itemChanged. CheckChanged then finds
    // the row both unselected and unchecked and does nothing.
    const bool attached = attached_.contains(name, Qt::CaseInsensitive);
    item->setData(AttachedRole, attached);
    item->setIcon(ServerItemIcon(attached));
    // Servers the workstation is not attached to look grey.
    item->setForeground(QApplication::palette().color(attached ? QPalette::WindowText : QPalette::Dark));
    return item;
}

// Adds to the selection without clearing it, and makes rows for names not listed yet. It may be
// called before the dialog is shown: FillList finds those rows again and leaves them selected.
void TTaskServersList::SetSelected(const QStringList& names)
{
    for (const QString& name : names)
        FindOrAdd(name)->setSelected(true);
    UpdateOk();
}

// The names come in list order, not in the order they were clicked.
QStringList TTaskServersList::GetSelected() const
{
    QStringList names;
    for (int i = 0; i < ServersView->count(); ++i)
        if (ServersView->item(i)->isSelected())
            names << ServersView->item(i)->text();
    return names;
}

// Qt::MatchFixedString ignores case by default, so "fs1" is not added beside "FS1".
void TTaskServersList::Remember(const QStringList& names)
{
    for (const QString& name : names) {
        if (TmpServersList->findItems(name, Qt::MatchFixedString).isEmpty())
            TmpServersList->addItem(name);
    }
}

// Runs once per dialog; filled_ keeps a second show from asking sources_.Known again.
void TTaskServersList::FillList()
{
    if (filled_)
        return;
    filled_ = true;
    Remember(attached_);
    if (sources_.Known)
        Remember(sources_.Known());
    for (int i = 0; i < TmpServersList->count(); ++i)
        FindOrAdd(TmpServersList->item(i)->text());
    UpdateOk();
}

// Filled before the base class handles the event, so the list is complete when the dialog appears.
void TTaskServersList::showEvent(QShowEvent* event)
{
    FillList();
    QDialog::showEvent(event);
}

bool TTaskServersList::Execute()
{
    return exec() == QDialog::Accepted;
}

// The signal does not say which rows changed, so every row is compared.
void TTaskServersList::SelectionChanged()
{
    for (int i = 0; i < ServersView->count(); ++i) {
        QListWidgetItem* item = ServersView->item(i);
        const Qt::CheckState state = item->isSelected() ? Qt::Checked : Qt::Unchecked;
        if (item->checkState() != state)
            item->setCheckState(state);
    }
    UpdateOk();
}

void TTaskServersList::CheckChanged(QListWidgetItem* item)
{
    const bool checked = item->checkState() == Qt::Checked;
    if (item->isSelected() != checked)
        item->setSelected(checked);
}

void TTaskServersList::UpdateOk()
{
    btnOK->setEnabled(!ServersView->selectedItems().isEmpty());
}

// Replaces the selection: with FS1 attached and an unattached APPS selected, FS1 ends up selected
// and APPS does not.
void TTaskServersList::SelectConnectedCmd()
{
    for (int i = 0; i < ServersView->count(); ++i)
        ServersView->item(i)->setSelected(IsAttachedItem(ServersView->item(i)));
    UpdateOk();
}

void TTaskServersList::AddServerCmd()
{
    QString server;
    if (!sources_.ChooseServer || !sources_.ChooseServer(this, server) || server.trimmed().isEmpty())
        return;
    // A listed server keeps its row and spelling; only a new one is added, in capitals.
    for (int i = 0; i < ServersView->count(); ++i)
        if (ServersView->item(i)->text().compare(server, Qt::CaseInsensitive) == 0) {
            ServersView->item(i)->setSelected(true);
            UpdateOk();
            return;
        }
    FindOrAdd(server.toUpper())->setSelected(true);
    UpdateOk();
}

void TTaskServersList::AddContainerCmd()
{
    QString tree, container;
    if (!sources_.ChooseContainer || !sources_.ChooseContainer(this, tree, container) || !sources_.ScanContainer)
        return;
    BusyCursor busy;
    // An object "fs1.sales" of the class "NCP Server" selects the row "FS1", which is added if
    // needed. A name with nothing before its first dot is skipped.
    sources_.ScanContainer(
        tree, container,
        [this](const QString& name, const QString& className) {
            if (className.compare(QLatin1String("NCP Server"), Qt::CaseInsensitive) != 0)
                return;
            // The object's own name, without its context.
            const QString server = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
            if (!server.isEmpty())
                FindOrAdd(server)->setSelected(true);
        },
        [this] { UpdateOk(); });
}
