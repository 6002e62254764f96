/*
 * Asks for credentials one request at a time: lock_ is held for the whole request, while hookLock_
 * covers just the copying of a hook. ExSynchronize runs the dialog with local copies of the
 * values. Login is the entry from the access layer and leads into QueryCredentials, which also
 * logs in to the tree.
 */
#include "netware/LoginManager.h"

#include "foundation/ExThread.h"
#include "netware/TreeLogins.h"

void TNWLoginManager::SetDialogHook(TLoginDialogHook hook)
{
    // A lock of its own lets a hook be installed while a request holds lock_ and waits for its
    // dialog.
    std::lock_guard lock(hookLock_);
    hook_ = std::move(hook);
}

TLoginDialogHook TNWLoginManager::hook() const
{
    // Returns a copy, so a dialog runs without this lock and a request under way keeps its hook
    // even if another is installed.
    std::lock_guard lock(hookLock_);
    return hook_;
}

void TNWLoginManager::SetBinderyDialogHook(TBinderyDialogHook hook)
{
    std::lock_guard lock(hookLock_);
    binderyHook_ = std::move(hook);
}

TBinderyDialogHook TNWLoginManager::binderyHook() const
{
    std::lock_guard lock(hookLock_);
    return binderyHook_;
}

bool TNWLoginManager::QueryBinderyCredentials(const QString& serverName, QString& user, QString& password)
{
    TXLocker serve(lock_);
    TBinderyDialogHook dialog = binderyHook();
    if (!dialog)
        return false;
    // The caller's values change only after a confirmed dialog.
    QString requestUser = user, requestPassword = password;
    bool confirmed = false;
    const bool ran = ExSynchronize([&] { confirmed = dialog(serverName, requestUser, requestPassword); });
    if (!ran || !confirmed)
        return false;
    user = requestUser;
    password = requestPassword;
    return true;
}

bool TNWLoginManager::QueryCredentials(QString& tree, QString& user, QString& context, QString& password,
                                       const QString& serverName)
{
    TXLocker serve(lock_); // requests of several threads are served one after another
    TLoginDialogHook dialog = hook();
    if (!dialog)
        return false;
    QString requestTree = tree;
    QString requestUser = context.isEmpty() ? user : user + u'.' + context;
    QString requestPassword = password;
    bool confirmed = false;
    bool ran = ExSynchronize([&] { confirmed = dialog(requestTree, requestUser, requestPassword, serverName); });
    // Unlike the bindery request, the entries are handed back even after Cancel.
    tree = requestTree;
    SplitObjectContext(requestUser, user, context);
    password = requestPassword;
    // The login itself runs here, not on the main thread, so the interface
    // stays responsive while the tree answers.
    return ran && confirmed && LoginToTree(requestTree, requestUser, requestPassword);
}

bool TNWLoginManager::Login(const QString& userName, const QString& tree, const QString& serverName)
{
    QString t = tree, user, context, password;
    SplitObjectContext(userName, user, context);
    return QueryCredentials(t, user, context, password, serverName);
}

void InstallNWLoginService(std::shared_ptr<TNWLoginManager> manager)
{
    SetNWLoginService(std::move(manager));
}

void SplitObjectContext(const QString& text, QString& name, QString& context)
{
    qsizetype point = text.indexOf(u'.');
    if (point < 0) {
        name = text;
        context.clear();
        return;
    }
    // name is written before the context is read, so text must not be the same string as name.
    name = text.left(point);
    context = text.mid(point + 1);
}
