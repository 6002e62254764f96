/*
 * Connects the workstation to a tree, logs it in and out, and licenses connections; failures come
 * back as codes or false, except from ConnectToTree, which throws. LoginToTree and
 * CheckNameAndPassword both go through NdsLogin and free the context it hands them. LogoutOfTree
 * makes a fresh context from the tree name, so nothing has to be kept between login and logout.
 */
#include "netware/TreeLogins.h"

#include "netware/NWErrors.h"
#include "netware/client/DirectoryClient.h"

#include <QCoreApplication>

namespace {

// The library takes names without a leading dot as relative to the
// context's name context; a context made without one reads them as full.
QString fullUserName(const QString& user)
{
    return user.startsWith(u'.') ? user.mid(1) : user;
}

} // namespace

void ConnectToTree(const QString& tree)
{
    ConnHandle handle = 0;
    std::int32_t code = nwclient::OpenConnToTree(tree, handle);
    if (code == 0) {
        code = nwclient::LicenseConn(handle);
        nwclient::CloseConn(handle);
    }
    // Checked after the handle is closed, since a throw before that would leave it open. The code
    // is that of the opening or, if that worked, of the licensing.
    CheckNWError(QCoreApplication::translate("TreeLogins", "Can't connect to tree: %1").arg(tree), code);
}

std::int32_t NdsLogin(const QString& /*serverName*/, const QString& tree, const QString& user, DSContext& context,
                      int /*reserved*/, const QString& password)
{
    context = 0;
    DSContext made = 0;
    if (std::int32_t code = CreateNDSContext(made, tree, QString()))
        return code;
    // Handed out before the login is tried, so the caller has a context to free even when the
    // login fails.
    context = made;
    return nwclient::DSLogin(made, fullUserName(user), password);
}

bool LoginToTree(const QString& tree, const QString& user, const QString& password)
{
    DSContext context = 0;
    std::int32_t code = NdsLogin(QString(), tree, user, context, 0, password);
    if (context)
        nwclient::FreeContext(context);
    return code == 0;
}

std::int32_t LogoutOfTree(const QString& tree)
{
    DSContext context = 0;
    if (std::int32_t code = CreateNDSContext(context, tree, QString()))
        return code;
    std::int32_t code = nwclient::DSLogout(context);
    nwclient::FreeContext(context);
    return code;
}

bool CheckNameAndPassword(const QString& tree, const QString& user, const QString& password, QString& errorText)
{
    errorText.clear();
    try {
        // Connecting first gives a tree that cannot be reached its own error text, before the name
        // and password are tried.
        ConnectToTree(tree);
    } catch (const TNWException& e) {
        errorText = e.message();
        return false;
    }
    DSContext context = 0;
    std::int32_t code = NdsLogin(QString(), tree, user, context, 0, password);
    if (context)
        nwclient::FreeContext(context);
    if (code != 0)
        errorText = NWErrorText(code);
    return code == 0;
}

std::int32_t LicenseConnection(ConnRef ref)
{
    ConnHandle handle = 0;
    if (std::int32_t code = nwclient::OpenConnByReference(ref, 1, 0, handle))
        return code;
    std::int32_t code = nwclient::LicenseConn(handle);
    nwclient::CloseConn(handle);
    return code;
}
