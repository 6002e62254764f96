#pragma once
// The Clear connections page: every connection with nobody logged in, the
// connections of a user name, or those of a network address. The wizard
// keeps the chosen mode and the one text as the task's pattern list.
#include "tasks/forms/TaskOptionsForm.h"

#include <QStringList>

class QComboBox;
class QRadioButton;
class TTaskClearConn;

class TfrmClearConn : public TTaskOptionsForm {
    Q_OBJECT
public:
    // The user picker (the directory object picker on the primary
    // connection); returns the chosen name, empty when cancelled.
    using UserPicker = std::function<QString(QWidget* parent)>;
    // The connection lines of the servers the workstation is
    // authenticated to; read on the address list's first drop-down.
    using ConnectionLines = std::function<QStringList()>;

    explicit TfrmClearConn(QWidget* parent = nullptr);

    bool IsValid() const override;
    void LoadFrom(const TTaskClearConn& task);
    void SaveTo(TTaskClearConn& task) const;
    // The addresses of the lines: the text after the last "- ", sorted,
    // each once, "No address available" left out.
    static QStringList AddressesOfLines(const QStringList& lines);
    // Fills the address list when it is still unread.
    void FillAddresses();
    // Runs the user picker; a chosen name replaces the text.
    void PickUser();

    QRadioButton* NotLoggedInButton() const { return notLoggedIn_; }
    QRadioButton* UserButton() const { return user_; }
    QRadioButton* AddressButton() const { return address_; }
    QComboBox* UserBox() const { return userBox_; }
    QComboBox* AddressBox() const { return addressBox_; }

    UserPicker PickUserName;
    ConnectionLines ReadConnectionLines;

private:
    void UpdateEdits();

    QRadioButton* notLoggedIn_;
    QRadioButton* user_;
    QRadioButton* address_;
    QComboBox* userBox_;
    QComboBox* addressBox_;
    bool addressesRead_ = false;
};
