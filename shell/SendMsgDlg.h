#pragma once
// "Send message" to users and groups of a server: the users logged in on
// it (image 0) and their groups, each once (image 1), sorted; the message
// goes, after "<own user name>: ", to every connection of the selected
// users and of the members of the selected groups.
#include <QDialog>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TSendMsgBox;

class TSendMsgDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSendMsgDlg(QWidget* parent = nullptr);

    // Lists the recipients (the console's directory context cleared
    // meanwhile and restored, also on failure), shows the dialog and sends
    // after "Send". box, when given, shares its history. The dialog's
    // result. Errors of the listing pass on.
    int Execute(std::uint32_t connRef, TSendMsgBox* box);

    // The steps of Execute, for callers that run the dialog themselves.
    void LoadRecipients(std::uint32_t connRef);
    // The sender's name, ": " and the message to the selected items; the
    // first failing code or 0. A message SendProblem refuses is not sent:
    // the reason is thrown.
    std::int32_t SendToSelected(std::uint32_t connRef);
    // Why the typed message cannot go out as the user of connRef (empty,
    // over 300 characters with the sender's name, characters the server's
    // code page lacks); "" when it can.
    QString SendProblem(std::uint32_t connRef) const;

    QComboBox* MsgText() const { return msgText_; }
    QTreeWidget* Connected() const { return connected_; }
    QLineEdit* SearchField() const { return searchField_; }
    QPushButton* SendButton() const { return send_; }
    // Selects the first item starting with the search text (ignoring case)
    // and clears the field; beeps and keeps it when none does.
    bool Find();

private:
    void UpdateSendButton();
    // "Send": a refused message keeps the dialog open, as typed.
    void Send();

    QComboBox* msgText_;
    QTreeWidget* connected_;
    QLineEdit* searchField_;
    QPushButton* send_;
    std::uint32_t connRef_ = 0; // of the recipients listed last
};
