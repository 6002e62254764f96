#pragma once
// The monitor's login request: the login dialog of ui/NWPassDlg.h, with a
// hidden main window asked to show itself first.
#include "ui/NWPassDlg.h"

class TMonitorWindowEvents;

// A hidden owner is first asked to show itself through the events'
// ShowMainWindowRequested; then RunNWLoginDialog.
bool ShowNWLoginDialog(TMonitorWindowEvents& events, QWidget* owner, const QString& tree, QString& user,
                       QString& password, const TNWPassDlg::TreeLister& lister,
                       const TNWPassDlg::CredentialChecker& checker);
// The same for the bindery form of a server outside any tree.
bool ShowBinderyLoginDialog(TMonitorWindowEvents& events, QWidget* owner, const QString& serverName, QString& user,
                            QString& password, const TNWPassDlg::CredentialChecker& checker);
