#pragma once
// The dialog that asks the user for an eDirectory login: a tree, a user
// name with its full context and a password; or, for a server outside any
// tree, for a bindery login of that server: a user name and a password.
//
// A preset password is never shown: the box shows ten asterisks while a
// user name or a preset exists, and OK without editing the box gives the
// preset back. OK is enabled only with a tree and a user name. The entered
// login is checked through the credential checker; when that fails the user
// is asked whether to keep it anyway; No ends the dialog as Cancel does.
//
// Use from the main thread:
//   TNWPassDlg dlg(owner);
//   dlg.SetTreeLister(...);  dlg.SetCredentialChecker(...);
//   QString user = "admin.corp", password = stored;
//   if (dlg.ExecuteFor("CORP", user, password)) ...   // tree fixed
//   QString tree;                                        // or chosen
//   if (dlg.Execute(tree, user, password)) ...
//   if (dlg.ExecuteForBindery("LEGACY", user, password)) ...
//
// In the bindery form OK needs only a user name, and a login that fails
// its check is refused with the server's reason: the dialog stays open
// for another try or Cancel.
#include "ui/TransparentForm.h"

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;

class TNWPassDlg : public TTransparentForm {
    Q_OBJECT
public:
    // The trees known to the workstation (sorted and made unique here).
    using TreeLister = std::function<QStringList()>;
    // Empty text when the login works; else the error's text.
    using CredentialChecker = std::function<QString(const QString& tree, const QString& user, const QString& password)>;

    explicit TNWPassDlg(QWidget* owner = nullptr);
    ~TNWPassDlg() override;

    void SetTreeLister(TreeLister lister) { treeLister_ = std::move(lister); }
    // Without a checker every login is kept.
    void SetCredentialChecker(CredentialChecker checker) { checker_ = std::move(checker); }

    // Shows the dialog with the workstation's trees (the given tree chosen
    // when it is one of them, else the first) and the presets; true on OK
    // with credentials kept: the trimmed tree and user and the password.
    bool Execute(QString& tree, QString& user, QString& password);
    // The same with the tree fixed: the tree box holds only it, disabled.
    bool ExecuteFor(const QString& tree, QString& user, QString& password);
    // The bindery form for the server; the checker is called with an empty
    // tree. True on OK with a login that passed the check.
    bool ExecuteForBindery(const QString& serverName, QString& user, QString& password);
    bool IsBinderyForm() const { return bindery_; }

    // The preset password: the box shows asterisks (see above), not edited.
    void SetPassword(const QString& password);
    // The box's text once edited, else the preset.
    QString GetPassword() const;

    // The controls, for the login manager's placement and for tests.
    QComboBox* edTree = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edPassword = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* lbServer = nullptr;   // the bindery form's server

    static QString MaskText() { return QStringLiteral("**********"); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillTrees();
    void UpdateOkButton();
    bool CheckCredentials();
    bool CheckBinderyCredentials();
    void ShowForm(bool bindery);
    bool Run(QString& tree, QString& user, QString& password);
    void Finish(bool confirmed);

    TreeLister treeLister_;
    CredentialChecker checker_;
    QString presetPassword_;
    bool passwordEdited_ = false;
    bool treesFilled_ = false;
    bool confirmed_ = false;
    bool bindery_ = false;
    QLabel* treeLabel_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QEventLoop* loop_ = nullptr;
};

// Shows the dialog for a login request of any thread (call it on the main
// thread, e.g. through ExSynchronize): owned by owner, stay-on-top and
// centred on the screen. user is the user with its context ("admin.corp").
// True when the user confirmed a login that the checker accepted (or that
// the user chose to keep); the caller then logs in with it. Cancel is
// false.
bool RunNWLoginDialog(QWidget* owner, const QString& tree, QString& user, QString& password,
                      const TNWPassDlg::TreeLister& lister, const TNWPassDlg::CredentialChecker& checker);
// The same for the bindery login of a server outside any tree.
bool RunBinderyLoginDialog(QWidget* owner, const QString& serverName, QString& user, QString& password,
                           const TNWPassDlg::CredentialChecker& checker);
