#pragma once
// "Enter Root Password": asks for root's password for one operation. The
// edit masks what is typed; "OK" is enabled only while it holds text. The
// dialog keeps nothing: its edit is emptied when it closes.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class TRootPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit TRootPasswordDialog(QWidget* owner);
    ~TRootPasswordDialog() override;

    QLineEdit* Edit() const { return edit_; }
    QPushButton* OkButton() const { return ok_; }
    // The typed text, taken out of the edit (which is emptied).
    QString TakePassword();

private:
    QLineEdit* edit_;
    QPushButton* ok_;
};

// Shows the dialog modally, centred on owner: true with the typed password
// on "OK"; false with an empty password on "Cancel".
bool AskRootPassword(QWidget* owner, QString& password);
