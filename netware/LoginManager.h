#pragma once
// Asking the user for eDirectory credentials on behalf of any thread: one
// request at a time, the dialog on the main thread (through the hook the
// interface installs), the calling thread waiting. Without a hook (a
// headless run) every request answers false. The program that asks for
// logins makes one manager and hands it to whoever polls or logs in.
#include "foundation/XCriticalSection.h"
#include "netware/ServerConnect.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

// Shows the login dialog for a tree, a user with context and a preset
// password on the main thread; true when the user confirmed credentials
// (tree, user and password then hold them), false on Cancel or when the
// user declined to keep credentials that failed their check.
using TLoginDialogHook =
    std::function<bool(QString& tree, QString& user, QString& password, const QString& serverName)>;

// Shows the bindery login dialog of a server outside any tree on the main
// thread; true when the user confirmed a login that logged the
// workstation's connection to the server in (user and password then hold
// it), false on Cancel.
using TBinderyDialogHook = std::function<bool(const QString& serverName, QString& user, QString& password)>;

class TNWLoginManager : public INWLoginService {
public:
    // The interface installs its dialog here; empty: nobody is asked.
    void SetDialogHook(TLoginDialogHook hook);
    void SetBinderyDialogHook(TBinderyDialogHook hook);

    // Asks the user; true when confirmed credentials log in to the tree.
    // tree, user (split from its context), context and password come back
    // as entered.
    bool QueryCredentials(QString& tree, QString& user, QString& context, QString& password,
                          const QString& serverName);

    // Asks the user for a bindery login of the server, served in turn with
    // the tree requests; false without a bindery hook.
    bool QueryBinderyCredentials(const QString& serverName, QString& user, QString& password);

    // INWLoginService: asks for the login of the user's tree.
    bool Login(const QString& userName, const QString& tree, const QString& serverName) override;

private:
    TLoginDialogHook hook() const;
    TBinderyDialogHook binderyHook() const;

    TXCriticalSection lock_{QStringLiteral("NWLoginManager.Lock")};
    mutable std::mutex hookLock_;
    TLoginDialogHook hook_;
    TBinderyDialogHook binderyHook_;
};

// Makes the manager the access layer's login service, so connecting to a
// server that wants credentials asks the user.
void InstallNWLoginService(std::shared_ptr<TNWLoginManager> manager);

// Splits "name.context" at the first point; without a point the whole
// text is the name and the context is empty.
void SplitObjectContext(const QString& text, QString& name, QString& context);
