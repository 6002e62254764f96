/*
 * Asks the user for a message and returns its text, offering earlier messages from a stored
 * history. ShowSendMessageBox makes the dialog, fills in the recipient text and runs it; the
 * constructor has by then restored the history and placement. Send adds the new text to the
 * history and saves it before the dialog closes with acceptance.
 */
#include "console/shell/SendMsgBox.h"

#include "ui/ComponentState.h"
#include "ui/TovikComboBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TSendMsgBoxRunner& Runner()
{
    static TSendMsgBoxRunner runner;
    return runner;
}

} // namespace

// The runner takes the place of exec() for each later box and its result is used as the dialog's.
// An empty function brings exec() back.
void SetSendMsgBoxRunner(TSendMsgBoxRunner runner)
{
    Runner() = std::move(runner);
}

TSendMsgBox::TSendMsgBox(QWidget* parent)
    : QDialog(parent), commentText_(new QLabel(this)), msgText_(new TTovikComboBox(this)),
      state_(new TxOvcComponentState(this))
{
    setObjectName(QStringLiteral("SendMsgBox"));
    setWindowTitle(tr("Send message"));
    commentText_->setObjectName(QStringLiteral("CommentText"));
    commentText_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    commentText_->setWordWrap(true);
    msgText_->setObjectName(QStringLiteral("MsgText"));
    msgText_->setEditable(true);
    msgText_->SetHistoryLen(HistoryLength);
    msgText_->lineEdit()->setMaxLength(MaxMessageLength);
    msgText_->setMinimumWidth(360);

    auto* form = new QFormLayout;
    form->addRow(tr("To:"), commentText_);
    form->addRow(tr("Message:"), msgText_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* send = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    send->setObjectName(QStringLiteral("SendButton"));
    send->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    // The button is wired to Send rather than to accept, because Send must store the history first
    // and then calls accept itself.
    connect(send, &QPushButton::clicked, this, &TSendMsgBox::Send);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Section, storage place and property list have to be set before RestoreState, which reads by
    // them.
    state_->SetSection(QStringLiteral("Dialogs\\SendMessageDlg"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetStoredProperties({QStringLiteral("MsgText.Items")});
    state_->SetStoresPlacement(true);
    state_->RestoreState();
    // Restoring the items can leave one of them selected, so selection and text are cleared and
    // the box opens empty.
    msgText_->setCurrentIndex(-1);
    msgText_->setEditText(QString());
    msgText_->setFocus();
}

QStringList TSendMsgBox::History() const
{
    QStringList items;
    for (int i = 0; i < msgText_->count(); ++i)
        items << msgText_->itemText(i);
    return items;
}

void TSendMsgBox::SetHistory(const QStringList& items)
{
    // clear() also wipes the edit field, so the text being typed is saved here and put back at the
    // end. Items beyond HistoryLength are dropped.
    const QString text = msgText_->currentText();
    msgText_->clear();
    msgText_->addItems(items.mid(0, HistoryLength));
    msgText_->setCurrentIndex(-1);
    msgText_->setEditText(text);
}

void TSendMsgBox::SaveState()
{
    state_->SaveState();
}

void TSendMsgBox::Send()
{
    // An empty message stays out of the history, but the dialog is still accepted.
    if (!msgText_->currentText().isEmpty())
        msgText_->AddToHistory();
    SaveState();
    accept();
}

// An empty result means either that the dialog was cancelled or that nothing was entered; the
// caller cannot tell them apart.
QString ShowSendMessageBox(const QString& comment, QWidget* parent)
{
    TSendMsgBox box(parent);
    box.CommentText()->setText(comment);
    const int result = Runner() ? Runner()(box) : box.exec();
    return result == QDialog::Accepted ? box.MsgText()->currentText() : QString();
}
