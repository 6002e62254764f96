#pragma once
// The two windows that send broadcast messages. TSendMsgBox only asks for
// the text (its callers choose the recipients); TSendMsgDlg lists the
// users logged in on a server and their groups, lets the user pick
// recipients and sends. Both keep one history of the last ten messages
// under "Dialogs\SendMessageDlg".
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class TTovikComboBox;
class TxOvcComponentState;

class TSendMsgBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int HistoryLength = 10;
    static constexpr int MaxMessageLength = 300;

    explicit TSendMsgBox(QWidget* parent = nullptr);

    // Why the text cannot be sent (empty, longer than MaxMessageLength,
    // characters the server's code page lacks); "" when it can. A sender
    // ("ADMIN: ") goes before the text on the wire and counts to the length.
    static QString MessageProblem(const QString& text, const QString& sender = QString());

    QLabel* CommentText() const { return commentText_; }
    TTovikComboBox* MsgText() const { return msgText_; }
    QStringList History() const;
    void SetHistory(const QStringList& items);
    // Saves the history and the window's state now.
    void SaveState();

private:
    void Send();

    QLabel* commentText_;
    TTovikComboBox* msgText_;
    TxOvcComponentState* state_;
};

// Asks for a message for the recipients described by comment; the text
// after "Send" (put at the top of the history), "" after "Cancel".
QString ShowSendMessageBox(const QString& comment, QWidget* parent = nullptr);
