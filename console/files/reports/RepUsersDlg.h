#pragma once
// "Include in report...": the users of the usage report, chosen in the
// directory browser (users only, several at once, containers not
// selectable) in the console's default name context; or, unseen, every
// user there.
#include "netware/Connections.h"

#include <QDialog>
#include <QStringList>

class IKLShell;
class TNDSObjectwin;
class TxOvcComponentState;

class TRepUsersDlg : public QDialog {
    Q_OBJECT
public:
    // shell: whose pictures and options the object browser takes (may be
    // null).
    explicit TRepUsersDlg(IKLShell* shell, QWidget* parent = nullptr);

    // Mode 1 shows the dialog (true for OK); any other mode stays unseen,
    // waits until the browser has read its list and answers true. With
    // selectAll every listed object is chosen. A true answer replaces
    // users with the chosen objects.
    bool Execute(ConnRef ref, QStringList& users, int mode, bool selectAll);
    TNDSObjectwin* Browser() const { return browser_; }

    // How long an unseen run waits for the browser's list.
    static constexpr int ReadTimeoutMs = 20000;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void WaitForList();

    TNDSObjectwin* browser_;
    TxOvcComponentState* state_;
};
