/*
 * Lets the user pick logged-in users and their groups on one server and sends them a message.
 * Execute runs the steps in order: it borrows the history of a TSendMsgBox if given one, lists the
 * recipients, shows the dialog, sends, and hands the history back. Callers that run the dialog
 * themselves must call LoadRecipients before showing it, since the "Send" button checks the text
 * against the connection remembered there. The tree rows carry the state between the steps: name,
 * kind and selection are read back from them when sending.
 */
#include "shell/SendMsgDlg.h"

#include "shell/SendMsgBox.h"
#include "foundation/Exception.h"
#include "foundation/FatalError.h"
#include "netware/ConnectionActions.h"
#include "netware/NDSNames.h"
#include "netware/ServerConnections.h"
#include "ui/BusyCursor.h"
#include "ui/TovikComboBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace {

// Restores the console's directory context however the listing ends.
class ContextCleared {
public:
    ContextCleared() : saved_(DefaultNDSContext()) { SetDefaultNDSContext(QString()); }
    ~ContextCleared() { SetDefaultNDSContext(saved_); }
    // A copy would write the saved context back a second time, at the end of its own life.
    ContextCleared(const ContextCleared&) = delete;
    ContextCleared& operator=(const ContextCleared&) = delete;

private:
    QString saved_;
};

} // namespace

TSendMsgDlg::TSendMsgDlg(QWidget* parent)
    : QDialog(parent), msgText_(new QComboBox(this)), connected_(new QTreeWidget(this)),
      searchField_(new QLineEdit(this)), send_(nullptr)
{
    setObjectName(QStringLiteral("SendMsgDlg"));
    setWindowTitle(tr("Send message"));
    setProperty("helpContext", 2200);
    setMinimumSize(370, 300);
    msgText_->setObjectName(QStringLiteral("MsgText"));
    msgText_->setEditable(true);
    connected_->setObjectName(QStringLiteral("Connected"));
    connected_->setToolTip(tr("Select message recipients"));
    connected_->setHeaderLabels({tr("Message recipients:")});
    connected_->setRootIsDecorated(false);
    connected_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connected_->setSelectionBehavior(QAbstractItemView::SelectRows);
    connected_->setSortingEnabled(true);
    connected_->sortByColumn(0, Qt::AscendingOrder);
    searchField_->setObjectName(QStringLiteral("SearchField"));
    auto* find = new QPushButton(tr("Find"), this);
    find->setObjectName(QStringLiteral("FindButton"));
    find->setAutoDefault(false);

    auto* buttons = new QDialogButtonBox(this);
    send_ = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    send_->setObjectName(QStringLiteral("SendButton"));
    send_->setDefault(true);
    // Disabled until UpdateSendButton finds both a text and a selection.
    send_->setEnabled(false);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Goes to Send instead of accept, so that a refused text leaves the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TSendMsgDlg::Send);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(find, &QPushButton::clicked, this, &TSendMsgDlg::Find);
    connect(msgText_, &QComboBox::editTextChanged, this, &TSendMsgDlg::UpdateSendButton);
    connect(connected_, &QTreeWidget::itemSelectionChanged, this, &TSendMsgDlg::UpdateSendButton);

    auto* search = new QHBoxLayout;
    search->addWidget(searchField_);
    search->addWidget(find);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Message:"), this));
    layout->addWidget(msgText_);
    layout->addWidget(connected_);
    layout->addLayout(search);
    layout->addWidget(buttons);
    msgText_->setFocus();
}

void TSendMsgDlg::UpdateSendButton()
{
    // Only a quick test for each change. A text of blanks enables the button and is refused later
    // by SendProblem.
    send_->setEnabled(!msgText_->currentText().isEmpty() && !connected_->selectedItems().isEmpty());
}

void TSendMsgDlg::LoadRecipients(std::uint32_t connRef)
{
    // Both objects undo their effect in their destructors, so an error thrown by the listing
    // leaves neither the cursor nor the context changed.
    BusyCursor busy;
    ContextCleared context;
    // Remembered for the Send slot, which has no argument to take it from.
    connRef_ = connRef;
    connected_->clear();
    TaggedStringList users;
    ScanLoggedInUsersByRef(connRef, users);
    const QIcon userIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
    std::set<QString> seen; // upper-cased group names
    QStringList groups;
    for (qsizetype i = 0; i < users.size(); ++i) {
        auto* item = new QTreeWidgetItem(connected_, {users.text(i)});
        item->setIcon(0, userIcon);
        // The mark tells users (0) from groups (1), and SendToSelected passes it on with each
        // row's name.
        item->setData(0, Qt::UserRole, 0);
        TaggedStringList memberOf;
        try {
            // The user's row is already in the tree, so a failure here costs only the groups known
            // through this user. An error from ScanLoggedInUsersByRef above ends the whole listing
            // instead.
            GetUserGroups(connRef, users.text(i), memberOf);
        } catch (...) {
            continue; // this user's groups stay out
        }
        for (qsizetype g = 0; g < memberOf.size(); ++g) {
            // Groups are told apart ignoring case: after "Admins", a second user's "ADMINS" adds
            // no row, and the first spelling is the one shown.
            if (seen.insert(memberOf.text(g).toUpper()).second)
                groups << memberOf.text(g);
        }
    }
    groups.sort(Qt::CaseInsensitive);
    for (const QString& group : groups) {
        auto* item = new QTreeWidgetItem(connected_, {group});
        item->setIcon(0, groupIcon);
        item->setData(0, Qt::UserRole, 1);
    }
}

int TSendMsgDlg::Execute(std::uint32_t connRef, TSendMsgBox* box)
{
    if (box) {
        msgText_->clear();
        msgText_->addItems(box->History());
        // The earlier messages are offered in the list only; the edit field starts blank.
        msgText_->setCurrentIndex(-1);
        msgText_->setEditText(QString());
    }
    LoadRecipients(connRef);
    const int result = exec();
    if (result == QDialog::Accepted) {
        // The dialog is closed by now, but its widgets still hold the text and the selection. If
        // this throws, the history below stays as it was.
        SendToSelected(connRef);
        if (box) {
            const QString text = msgText_->currentText();
            // Puts the sent text first and drops older entries that equal it ignoring case:
            // "Hello" sent with "Bye", "hello" in the list gives "Hello", "Bye". SetHistory then
            // cuts the list to its length.
            QStringList history{text};
            for (int i = 0; i < msgText_->count(); ++i) {
                if (msgText_->itemText(i).compare(text, Qt::CaseInsensitive) != 0)
                    history << msgText_->itemText(i);
            }
            box->SetHistory(history);
            box->SaveState();
        }
    }
    return result;
}

QString TSendMsgDlg::SendProblem(std::uint32_t connRef) const
{
    // The prefix must be built as in SendToSelected; otherwise the length checked would not be the
    // length sent.
    return TSendMsgBox::MessageProblem(msgText_->currentText(), GetConnUserName(connRef) + QStringLiteral(": "));
}

void TSendMsgDlg::Send()
{
    if (const QString problem = SendProblem(connRef_); !problem.isEmpty()) {
        ShowMessageBox(problem, windowTitle(), MessageBoxKind::Warning);
        return;
    }
    accept();
}

std::int32_t TSendMsgDlg::SendToSelected(std::uint32_t connRef)
{
    // Execute arrives here with a text that Send has passed, but callers may also come directly,
    // so the check is repeated before anything goes out.
    if (const QString problem = SendProblem(connRef); !problem.isEmpty())
        throw Exception(problem);
    QList<MessageTarget> items;
    for (int i = 0; i < connected_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = connected_->topLevelItem(i);
        // Rows that are not selected go along too, with their flag false.
        items << MessageTarget{item->text(0), item->data(0, Qt::UserRole).toInt(), item->isSelected()};
    }
    const QString text = GetConnUserName(connRef) + QStringLiteral(": ") + msgText_->currentText();
    return CollectSelectedTargets(connRef, text, items);
}

bool TSendMsgDlg::Find()
{
    const QString text = searchField_->text();
    // An empty search text skips the loop and ends in the beep; it would otherwise match the first
    // row, as every name starts with it.
    for (int i = 0; i < connected_->topLevelItemCount() && !text.isEmpty(); ++i) {
        QTreeWidgetItem* item = connected_->topLevelItem(i);
        if (item->text(0).startsWith(text, Qt::CaseInsensitive)) {
            // The hit replaces the whole selection, recipients picked by hand included. Each
            // search starts at the top in the order shown, so "ber" finds "Bert" before "Berta".
            connected_->clearSelection();
            item->setSelected(true);
            connected_->setCurrentItem(item);
            connected_->scrollToItem(item);
            searchField_->clear();
            return true;
        }
    }
    QApplication::beep();
    return false;
}
