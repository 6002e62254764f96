/*
 * Asks for one message text, offering earlier ones as a history, and judges whether a text can be
 * sent; the sending is left to the caller. The constructor restores the stored history, Send
 * checks the text, stores it and closes the box, and ShowSendMessageBox wraps the whole exchange
 * in one call. MessageProblem needs no box, so TSendMsgDlg applies the same rules with a sender's
 * name added.
 */
#include "shell/SendMsgBox.h"

#include "foundation/FatalError.h"
#include "platform/CodePages.h"
#include "ui/ComponentState.h"
#include "ui/TovikComboBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSendMsgBox::TSendMsgBox(QWidget* parent)
    : QDialog(parent), commentText_(new QLabel(this)), msgText_(new TTovikComboBox(this)),
      state_(new TxOvcComponentState(this))
{
    setObjectName(QStringLiteral("SendMsgBox"));
    setWindowTitle(tr("Send message"));
    setProperty("helpContext", 2300);
    commentText_->setObjectName(QStringLiteral("CommentText"));
    commentText_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    commentText_->setWordWrap(true);
    msgText_->setObjectName(QStringLiteral("MsgText"));
    msgText_->setEditable(true);
    msgText_->SetHistoryLen(HistoryLength);
    msgText_->setMinimumWidth(360);

    auto* form = new QFormLayout;
    form->addRow(tr("To:"), commentText_);
    form->addRow(tr("Message:"), msgText_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* send = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    send->setObjectName(QStringLiteral("SendButton"));
    send->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    // The accept role alone does not close the box, as the button box's accepted signal is not
    // connected. Only Send does, once the text has passed.
    connect(send, &QPushButton::clicked, this, &TSendMsgBox::Send);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    state_->SetSection(QStringLiteral("Dialogs\\SendMessageDlg"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetStoredProperties({QStringLiteral("MsgText.Items")});
    state_->SetStoresPlacement(true);
    // Comes after the section, the storage and the property list, which say where to read and
    // what.
    state_->RestoreState();
    // Clears what the restored list may have put into the edit field: the box opens blank, with
    // the history only in the list.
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
    // Refilling the list can change the edit field, so the typed text is kept aside and put back.
    // Of more than HistoryLength items the first ones stay, so callers pass the newest first.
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

QString TSendMsgBox::MessageProblem(const QString& text, const QString& sender)
{
    // The sender "ADMIN: " takes 7 of the 300 characters and leaves 293. The length test below
    // counts the text as typed, outer spaces included; only the test for blank text trims.
    const int room = MaxMessageLength - int(sender.size());
    if (text.trimmed().isEmpty())
        return tr("Type the message to send: 1 to %1 characters.").arg(room);
    if (text.size() > room) {
        if (sender.isEmpty())
            return tr("The message has %1 characters; at most %2 can be sent.").arg(text.size()).arg(MaxMessageLength);
        return tr("The message has %1 characters; after \"%2\" at most %3 can be sent.")
            .arg(text.size())
            .arg(sender)
            .arg(room);
    }
    // The server gets the text in its code page (850): what it lacks would
    // arrive as "?".
    QString lacking;
    // Goes by code points, so that a surrogate pair is tested as one character. A character passes
    // if it comes back unchanged from the code page, and each one that fails is listed once.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (platform::codepages::fromOem(platform::codepages::toOem(one)) != one && !lacking.contains(one))
            lacking += one;
    }
    if (!lacking.isEmpty())
        return tr("The server's code page (850) cannot carry these characters: %1\rRemove or replace them.").arg(lacking);
    return {};
}

void TSendMsgBox::Send()
{
    // A refused text keeps the box open, as typed.
    if (const QString problem = MessageProblem(msgText_->currentText()); !problem.isEmpty()) {
        ShowMessageBox(problem, windowTitle(), MessageBoxKind::Warning);
        return;
    }
    // The text must be in the list before SaveState, which stores the list's items.
    msgText_->AddToHistory();
    SaveState();
    accept();
}

QString ShowSendMessageBox(const QString& comment, QWidget* parent)
{
    TSendMsgBox box(parent);
    box.CommentText()->setText(comment);
    const int result = box.exec();
    // The closed box still holds its text here. An empty result can only mean that nothing was
    // sent, because Send refuses blank text.
    return result == QDialog::Accepted ? box.MsgText()->currentText() : QString();
}
