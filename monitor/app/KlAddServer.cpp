/*
 * Asks for a server to add, by typing, from a drop-down list or through a picker that browses
 * directory trees. In the first dialog a hidden connection box is the common source: it is
 * refreshed on the first show and at each drop-down, and the entries, their pictures and ConnRef
 * are read from it. Browse runs the picker and only copies its result into the edit field. The
 * picker keeps its choice in selected_, which ShowTree clears and a click or the preset server
 * sets; its accept refuses while that is empty.
 */
#include "monitor/app/KlAddServer.h"

#include "shell/NWConnRefBox.h"
#include "shell/directory/NWObjectsTree.h"
#include "netware/Connections.h"
#include "netware/NDSContext.h"
#include "netware/NWErrors.h"
#include "netware/ServerOperations.h"
#include "ui/BusyCursor.h"
#include "ui/StyleRegistry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int ServerKind = 8;
constexpr int TreeTopKind = 16;

// Picture 1: an authenticated connection; 0: none.
QIcon ConnectionPicture(bool authenticated)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = authenticated ? QColor(40, 150, 60) : QColor(170, 170, 170);
    painter.setPen(color.darker(140));
    painter.setBrush(color);
    painter.drawRect(QRectF(3.5, 2.5, 9, 11));
    return QIcon(picture);
}

} // namespace

TKlAddServer::TKlAddServer(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("KlAddServer"));
    setWindowTitle(tr("Add Server"));
    auto* layout = new QGridLayout(this);
    name_ = new TServerNameBox(this);
    name_->setObjectName(QStringLiteral("cbxServerName"));
    name_->setEditable(true);
    // Otherwise Return in the edit field would add the typed text to the list.
    name_->setInsertPolicy(QComboBox::NoInsert);
    name_->setMinimumWidth(240);
    auto* label = new QLabel(tr("&Server Name:"), this);
    label->setBuddy(name_);
    auto* browse = new QPushButton(tr("Browse..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    connect(browse, &QPushButton::clicked, this, &TKlAddServer::Browse);
    auto* info = new QLabel(tr("Select server from list or enter server name or IP address."), this);
    ApplyStyle(QStringLiteral("InfoLabel"), info);
    // Never shown: it serves as the list of current connections with their references and
    // authentication state.
    connections_ = new TNWConnRefBox(this);
    connections_->setObjectName(QStringLiteral("cbxConnections"));
    connections_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TKlAddServer::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label, 0, 0);
    layout->addWidget(name_, 0, 1);
    layout->addWidget(browse, 0, 2);
    layout->addWidget(info, 1, 0, 1, 3);
    layout->addWidget(buttons, 2, 0, 1, 3);
    connect(name_, &TServerNameBox::aboutToShowPopup, this, &TKlAddServer::FillDropDown);
}

QComboBox* TKlAddServer::cbxServerName() const { return name_; }

void TKlAddServer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show fills the list; showing the dialog again keeps what the user has typed.
    if (activated_)
        return;
    activated_ = true;
    connections_->RefreshList();
    name_->clear();
    for (int i = 0; i < connections_->count(); ++i)
        AddEntry(connections_->itemText(i), connections_->IsAuthenticatedAt(i));
    name_->setCurrentIndex(name_->count() > 0 ? 0 : -1);
    if (name_->count() == 0)
        name_->setEditText(QString());
}

// Names differing only in letter case count as one server, and the first one added keeps its
// picture: after "FS1" a later "fs1" is ignored. Callers must therefore pass the right
// authentication state the first time.
void TKlAddServer::AddEntry(const QString& name, bool authenticated)
{
    for (int i = 0; i < name_->count(); ++i)
        if (name_->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return;
    name_->addItem(ConnectionPicture(authenticated), name);
    if (!authenticated)
        name_->setItemData(name_->count() - 1, QApplication::palette().color(QPalette::Dark), Qt::ForegroundRole);
}

// One server may appear in several connections, so the search goes on past an unauthenticated one
// until an authenticated one turns up.
bool TKlAddServer::IsAuthenticatedTo(const QString& server) const
{
    for (int i = 0; i < connections_->count(); ++i)
        if (connections_->itemText(i).compare(server, Qt::CaseInsensitive) == 0 && connections_->IsAuthenticatedAt(i))
            return true;
    return false;
}

void TKlAddServer::FillDropDown()
{
    // Clearing the box also empties its edit field, so the typed text is saved here and put back
    // at the end.
    const QString typed = name_->currentText();
    connections_->RefreshList();
    // Rebuilding the list would otherwise send change signals for texts the user never chose.
    const QSignalBlocker quiet(name_);
    name_->clear();
    if (connections_->count() > 0) {
        // The servers the workstation is connected to and the file servers
        // its first connection's bindery knows (the client library names
        // no default connection), each once.
        QStringList known;
        ListKnownServers(0, known);
        for (const QString& server : std::as_const(known))
            AddEntry(server, IsAuthenticatedTo(server));
    }
    // Adds the connections that the bindery list did not name; AddEntry drops the rest as
    // duplicates.
    for (int i = 0; i < connections_->count(); ++i)
        AddEntry(connections_->itemText(i), connections_->IsAuthenticatedAt(i));
    name_->setEditText(typed);
}

QString TKlAddServer::ServerName() const { return name_->currentText().trimmed(); }

// Gives 0 when the name matches no connection in the box, as for a server typed by hand that the
// workstation is not connected to. TreeName relies on that and then returns an empty string.
quint32 TKlAddServer::ConnRef() const
{
    const QString name = ServerName();
    for (int i = 0; i < connections_->count(); ++i)
        if (connections_->itemText(i) == name)
            return connections_->ConnRefAt(i);
    return 0;
}

QString TKlAddServer::TreeName() const
{
    const quint32 ref = ConnRef();
    return ref ? GetConnTreeName(ref) : QString();
}

// Checks only that a name is there; whether the server exists is not asked here.
void TKlAddServer::accept()
{
    if (ServerName().isEmpty()) {
        QMessageBox::critical(this, windowTitle(), tr("Please specify server name"));
        return;
    }
    QDialog::accept();
}

void TKlAddServer::Browse()
{
    TSelectServerForm picker(this);
    // A cancelled picker leaves the typed name as it was.
    if (picker.Execute())
        name_->setEditText(picker.ServerName());
}

// --- the picker

TSelectServerForm::TSelectServerForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SelectServerForm"));
    setWindowTitle(tr("Select Server"));
    resize(360, 420);
    auto* layout = new QVBoxLayout(this);
    trees_ = new QComboBox(this);
    trees_->setObjectName(QStringLiteral("cbxTree"));
    auto* label = new QLabel(tr("&NDS Tree:"), this);
    label->setBuddy(trees_);
    layout->addWidget(label);
    layout->addWidget(trees_);
    tree_ = new TNWObjectsTree(this);
    tree_->setObjectName(QStringLiteral("Tree"));
    tree_->SetObjectKinds({2, 3, ServerKind});
    // Servers after everything else; otherwise by name, in the user's
    // locale, letter case ignored.
    tree_->Model()->setChildOrder([](const TNWObjectsModel::Node& added, const TNWObjectsModel::Node& sibling) {
        // True puts the added node before its sibling. If only one of them is a server, the other
        // goes first: an added node of kind 2 beside a sibling of kind 8 gives true, the reverse
        // false. Names are compared only between nodes of the same group.
        const bool addedServer = added.kind == ServerKind, siblingServer = sibling.kind == ServerKind;
        if (addedServer != siblingServer)
            return siblingServer;
        return QString::localeAwareCompare(added.text.toCaseFolded(), sibling.text.toCaseFolded()) < 0;
    });
    // The top of a tree stays open.
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (index.data(TNWObjectsModel::KindRole).toInt() == TreeTopKind)
            tree_->expand(index);
    });
    // Mouse events of a scrolling view arrive at its viewport, so a filter on the tree itself
    // would not see them.
    tree_->viewport()->installEventFilter(this);
    layout->addWidget(tree_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSelectServerForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // textActivated comes only from a choice by the user, which is why showEvent calls ShowTree
    // itself.
    connect(trees_, &QComboBox::textActivated, this, &TSelectServerForm::ShowTree);
}

// Several connections can lead into one tree, so names are put in capitals and listed once,
// sorted; connections without a tree name are left out.
QStringList TSelectServerForm::LoggedInTrees()
{
    QList<TConnListObj> connections;
    GetConnectionList(connections, true);
    QSet<QString> seen;
    QStringList trees;
    for (const TConnListObj& connection : std::as_const(connections)) {
        const QString tree = GetConnTreeName(connection.info.connRef).toUpper();
        if (!tree.isEmpty() && !seen.contains(tree)) {
            seen.insert(tree);
            trees.append(tree);
        }
    }
    trees.sort();
    return trees;
}

void TSelectServerForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    BusyCursor busy;
    trees_->clear();
    trees_->addItems(LoggedInTrees());
    // findText compares letter case by default, so the preset is put in capitals like the list. An
    // unknown preset falls back to the first tree, and an empty list to no choice.
    const int preset = trees_->findText(PresetTree.toUpper());
    trees_->setCurrentIndex(preset >= 0 ? preset : (trees_->count() > 0 ? 0 : -1));
    if (trees_->currentIndex() >= 0)
        ShowTree(trees_->currentText());
}

void TSelectServerForm::ShowTree(const QString& tree)
{
    // A choice made in the tree shown before must not survive the change.
    selected_.clear();
    // The tree through an authenticated connection of it.
    QList<TConnListObj> connections;
    GetConnectionList(connections, true);
    for (const TConnListObj& connection : std::as_const(connections)) {
        if (GetConnTreeName(connection.info.connRef).compare(tree, Qt::CaseInsensitive) != 0)
            continue;
        // The tree reports a level it cannot read rather than raising.
        QString error;
        try {
            // A tree nobody answers for fails here with the directory's
            // error; the tree view would only stay empty.
            const NDSContextScope probe(tree, QStringLiteral("[Root]"));
            // Reached only when the probe above did not throw, so an unreachable tree does not get
            // this far.
            tree_->SetConnRef(connection.info.connRef);
            error = tree_->LastReadError();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty())
            QMessageBox::critical(this, windowTitle(), tr("Can't access tree %1. %2").arg(tree, error));
        // The first connection of the tree decides, even if it failed, so at most one message
        // appears.
        break;
    }
    // The preset server is looked for only in its own tree, since another tree may hold one of the
    // same name. selected_ is set along with the current row, because moving the row alone does
    // not change it.
    if (!PresetServer.isEmpty() && tree.compare(PresetTree, Qt::CaseInsensitive) == 0) {
        tree_->Model()->forEach([this](TNWObjectsModel::Node& node) {
            if (node.kind == ServerKind && node.text.compare(PresetServer, Qt::CaseInsensitive) == 0) {
                tree_->setCurrentIndex(tree_->Model()->indexOf(&node));
                selected_ = node.text.toUpper();
            }
        });
    }
}

// Asks the style where the text begins, then replaces the width, since the style's rectangle may
// reach beyond the name. The result is the measured text plus 4 pixels.
QRect TSelectServerForm::TextRect(const QModelIndex& index) const
{
    // After the picture, as wide as the text.
    QStyleOptionViewItem option;
    option.initFrom(tree_);
    // Must follow initFrom, which fills in the rectangle of the whole tree widget.
    option.rect = tree_->visualRect(index);
    option.text = index.data(Qt::DisplayRole).toString();
    option.icon = index.data(Qt::DecorationRole).value<QIcon>();
    option.features = QStyleOptionViewItem::HasDisplay;
    if (!option.icon.isNull())
        option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = tree_->iconSize().isValid() ? tree_->iconSize() : QSize(16, 16);
    option.font = tree_->font();
    option.fontMetrics = tree_->fontMetrics();
    QRect text = tree_->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, tree_);
    text.setWidth(tree_->fontMetrics().horizontalAdvance(option.text) + 4);
    return text;
}

// Only a press on the name of a server chooses it. One on its picture, to the right of the name,
// on another kind of object or on empty space clears the choice, so OK then asks for a server.
void TSelectServerForm::ClickAt(const QPoint& pos)
{
    const QModelIndex index = tree_->indexAt(pos);
    const bool onText = index.isValid() && index.data(TNWObjectsModel::KindRole).toInt() == ServerKind &&
                        TextRect(index).contains(pos);
    if (onText) {
        tree_->setCurrentIndex(index);
        selected_ = index.data(Qt::DisplayRole).toString().toUpper();
    } else {
        tree_->clearSelection();
        tree_->setCurrentIndex(QModelIndex());
        selected_.clear();
    }
}

bool TSelectServerForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = tree_->indexAt(mouse->position().toPoint());
        // A press on the branch arrow still opens and closes the level.
        if (index.isValid() && mouse->position().x() < tree_->visualRect(index).left())
            return false;
        ClickAt(mouse->position().toPoint());
        // Swallows the press, so the tree's own handling cannot select a row that ClickAt has just
        // refused.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Keeps the picker open until selected_ holds a server, so an accepted picker has a name to
// return.
void TSelectServerForm::accept()
{
    if (selected_.isEmpty()) {
        QMessageBox::critical(this, windowTitle(), tr("Please select server"));
        return;
    }
    QDialog::accept();
}
