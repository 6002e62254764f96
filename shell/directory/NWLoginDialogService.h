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
#include <memory>

class TNWLoginManager;

// Shows the dialog for a tree, a user with context and a preset password;
// true when the user confirmed a login (user and password then hold it).
using TNWLoginDialogRunner = std::function<bool(const QString& tree, QString& user, QString& password,
                                                const TNWPassDlg::TreeLister& lister,
                                                const TNWPassDlg::CredentialChecker& checker)>;

// Shows the bindery form for a server outside any tree; true when the user
// confirmed a login that the checker accepted.
using TBinderyLoginDialogRunner = std::function<bool(const QString& serverName, QString& user, QString& password,
                                                       const TNWPassDlg::CredentialChecker& checker)>;

// The manager asks through the dialogs and becomes the access layer's
// login service. Without a runner, RunNWLoginDialog (RunBinderyLoginDialog)
// without an owner. The bindery form's check logs the workstation's
// connection to the server in.
void InstallNWLoginDialog(const std::shared_ptr<TNWLoginManager>& manager, TNWLoginDialogRunner runner = {},
                          TBinderyLoginDialogRunner binderyRunner = {});
