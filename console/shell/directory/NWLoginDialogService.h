#pragma once
// Connecting to a server that wants credentials asks the user: the login
// manager becomes the access layer's login service and shows the login
// dialog on the main thread, with the workstation's trees to choose from
// and the entered login checked against the directory. The monitor and
// the task executor install it at start; a run that must never wait for a
// click (a silent task run) does not.
#include "ui/NWPassDlg.h"

#include <QString>

#include <functional>

// Shows the dialog for a tree, a user with context and a preset password;
// true when the user confirmed a login (user and password then hold it).
using TNWLoginDialogRunner = std::function<bool(const QString& tree, QString& user, QString& password,
                                                const TNWPassDlg::TreeLister& lister,
                                                const TNWPassDlg::CredentialChecker& checker)>;

// Without a runner, RunNWLoginDialog without an owner.
void InstallNWLoginDialog(TNWLoginDialogRunner runner = {});
