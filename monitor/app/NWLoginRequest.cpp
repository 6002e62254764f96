/*
 * Puts a request to show the main window ahead of the two login dialogs, whose result is returned
 * unchanged.
 */
#include "monitor/app/NWPassDlg.h"

#include "monitor/app/MonitorWindowEvents.h"

bool ShowNWLoginDialog(TMonitorWindowEvents& events, QWidget* owner, const QString& tree, QString& user,
                       QString& password, const TNWPassDlg::TreeLister& lister,
                       const TNWPassDlg::CredentialChecker& checker)
{
    // Emitted before the dialog runs, so a directly connected receiver has acted by then; a null
    // owner sends no request.
    if (owner && !owner->isVisible())
        Q_EMIT events.ShowMainWindowRequested();
    return RunNWLoginDialog(owner, tree, user, password, lister, checker);
}

bool ShowBinderyLoginDialog(TMonitorWindowEvents& events, QWidget* owner, const QString& serverName, QString& user,
                            QString& password, const TNWPassDlg::CredentialChecker& checker)
{
    if (owner && !owner->isVisible())
        Q_EMIT events.ShowMainWindowRequested();
    return RunBinderyLoginDialog(owner, serverName, user, password, checker);
}
