#pragma once
// "Account information": the account a scheduled task runs as and the
// eDirectory login the task executor uses, stored per task.
//
// A user timer runs as its own user, so the run account is the current
// user's ("host\user"); no run password is asked, kept or passed.
#include "netware/Connections.h"

#include <QDialog>

#include <functional>

class IKLShell;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class TdlgAccountInfo : public QDialog {
    Q_OBJECT
public:
    // shell: whose pictures and options the user picker takes (may be null).
    explicit TdlgAccountInfo(IKLShell* shell, QWidget* parent = nullptr);

    // Loads the stored login of the task: its user and tree (never its
    // password). Empty: no login is stored on OK.
    void SetTaskId(const QString& taskId);
    // "domain\user" is split at the first backslash; a bare user gets the
    // host's name as its domain.
    void SetRunAccount(const QString& account);
    // The user alone for an empty domain or "LOCAL COMPUTER", else
    // "domain\user".
    QString GetRunAccount() const;
    bool Execute();

    // The checks in order, stopping at the first failure; the failed
    // fields' tool tips tell why. OK is enabled exactly when it passes.
    bool Validate();
    // Fills the domain and tree lists and the defaults (done on show).
    void FillLists();

    QLineEdit* RunUserEdit() const { return ntUser_; }
    QComboBox* DomainBox() const { return domains_; }
    QComboBox* TreeBox() const { return tree_; }
    QLineEdit* NWUserEdit() const { return nwUser_; }
    QToolButton* BrowseButton() const { return browse_; }
    QLineEdit* NWPasswordEdit() const { return nwPass_; }
    QLineEdit* NWConfirmEdit() const { return nwPassConf_; }
    QPushButton* OkButton() const;

    // The user picker of the browse button on the primary connection: true
    // with the chosen user's full name and its tree (the directory object
    // picker unless replaced).
    std::function<bool(ConnRef, QString& user, QString& tree)> UserPicker;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BrowseUser();
    void StoreLogin();

    QString taskId_;
    QLineEdit* ntUser_;
    QComboBox* domains_;
    QComboBox* tree_;
    QLineEdit* nwUser_;
    QToolButton* browse_;
    QLineEdit* nwPass_;
    QLineEdit* nwPassConf_;
    QDialogButtonBox* buttons_;
    bool filled_ = false;
};

// The trees of the workstation's connections, trailing '_' removed, each
// once.
QStringList ListConnectedTrees();
