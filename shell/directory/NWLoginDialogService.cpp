/*
 * Connects a login manager to two dialogs, one for directory trees and one for bindery servers. A
 * hook passes its dialog to the main thread through MainThreadDispatcher, and the dialog checks an
 * entered login through the checker it is given. User name and password travel back through the
 * hook's reference parameters, the confirmation through its return value.
 */
#include "shell/directory/NWLoginDialogService.h"

#include "foundation/MainThreadDispatcher.h"
#include "netware/BinderyLogins.h"
#include "netware/LoginManager.h"
#include "netware/ServerOperations.h"
#include "netware/TreeLogins.h"

void InstallNWLoginDialog(const std::shared_ptr<TNWLoginManager>& manager, TNWLoginDialogRunner runner,
                          TBinderyLoginDialogRunner binderyRunner)
{
    if (!binderyRunner)
        binderyRunner = [](const QString& server, QString& user, QString& password,
                           const TNWPassDlg::CredentialChecker& checker) {
            return RunBinderyLoginDialog(nullptr, server, user, password, checker);
        };
    manager->SetBinderyDialogHook(
        [binderyRunner](const QString& server, QString& user, QString& password) {
            bool confirmed = false;
            // The lambda writes to locals and parameters of this hook by reference, so Call has to
            // return only after the dialog has closed.
            MainThreadDispatcher::Call([&] {
                confirmed = binderyRunner(server, user, password, [server](const QString&, const QString& u, const QString& p) {
                    QString error;
                    // The checker answers with an empty string for an accepted login and with the
                    // error text for a refused one.
                    return CheckBinderyLogin(server, u, p, error) ? QString() : error;
                });
            });
            return confirmed;
        });
    if (!runner)
        runner = [](const QString& tree, QString& user, QString& password, const TNWPassDlg::TreeLister& lister,
                    const TNWPassDlg::CredentialChecker& checker) {
            return RunNWLoginDialog(nullptr, tree, user, password, lister, checker);
        };
    InstallNWLoginService(manager);
    // The hook's fourth argument is ignored; the tree name goes to the runner.
    manager->SetDialogHook(
        [runner](QString& tree, QString& user, QString& password, const QString&) {
            bool confirmed = false;
            MainThreadDispatcher::Call([&] {
                confirmed = runner(
                    tree, user, password,
                    [] {
                        // The trees are listed when the dialog asks for them, not when the hook is
                        // installed.
                        QStringList trees;
                        ListKnownTrees(0, trees);
                        return trees;
                    },
                    [](const QString& t, const QString& u, const QString& p) {
                        QString error;
                        return CheckNameAndPassword(t, u, p, error) ? QString() : error;
                    });
            });
            return confirmed;
        });
}
