/*
 * Logs connections in to directory trees with stored credentials and remembers refused ones.
 * TDSTrees::Login finds or makes the tree's entry under the index lock, then the entry works under
 * its own lock: it connects to the tree, finds the server's connection, reads its login state and
 * either accepts the login, logs out and starts again, or tries the credentials. TDSTreeManager
 * supplies these credentials through LookupCredentials. The hash of the last password serves both
 * to recognise a changed password and to hold back a refused one.
 */
#include "monitor/polling/DSTreeManager.h"

#include "foundation/credentials/KlPassDB.h"
#include "netware/ConnHandleScope.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"
#include "netware/TreeLogins.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

namespace ticks = platform::ticks;

// Lock-out codes: a rejection with one of them is not repeated for a while.
constexpr std::uint16_t FailedAuthentication = 0xFD63;
constexpr std::uint16_t ResolvePartial = 0x889A;
// Codes after which a login is tried once more while the connection lives.
constexpr std::uint16_t RequestNotServiceable = 0x8891;
constexpr std::uint16_t ResolveFailed = 0x8884;

// Codes can come as negative numbers, while the constants above hold only the low half: -669 is
// 0xFFFFFD63, so low16 gives 0xFD63, which equals FailedAuthentication.
std::uint16_t low16(std::int32_t code)
{
    return static_cast<std::uint16_t>(code & 0xFFFF);
}

QString stripDot(const QString& name)
{
    return name.startsWith(u'.') ? name.mid(1) : name;
}

// A keyed hash of a password: equal passwords give equal hashes within
// this process, and nothing kept in memory gives the password back.
QByteArray passwordHash(const QString& password)
{
    static const QByteArray key = [] {
        QByteArray k(32, Qt::Uninitialized);
        // fillRange counts in quint32 units, so 32 bytes are 8 of them; the static key is made
        // once, and hashes of two runs cannot be compared.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(k.data()), k.size() / 4);
        return k;
    }();
    return QMessageAuthenticationCode::hash(password.toUtf8(), key, QCryptographicHash::Sha256);
}

QString tr(const char* text)
{
    return QCoreApplication::translate("DSTreeManager", text);
}

QString errorName(std::int32_t code)
{
    QString name = NWErrorName(code);
    return name.isEmpty() ? QStringLiteral("0x%1").arg(low16(code), 4, 16, QLatin1Char('0')).toUpper() : name;
}

bool connectionAlive(ConnRef ref)
{
    ConnHandleScope handle(ref);
    return handle.isOpen() && nwclient::CheckConnection(handle.handle()) == 0;
}

} // namespace

TDSTreeConnection::TDSTreeConnection(TDSTrees& manager, QString tree) : manager_(manager), tree_(std::move(tree)) {}

bool TDSTreeConnection::Login(const QString& serverName, const QString& address, ConnRef& connection,
                              QString& message, int& code)
{
    // Held for the whole attempt, so the remembered user, hash and rejection time are changed by
    // one login at a time; the callbacks OnNoPassword and OnRejected run inside it as well.
    TXLocker lock(lock_);
    try {
        return LoginLocked(serverName, address, connection, message, code, true);
    } catch (const std::exception& e) {
        // The caller tells why the server was not logged in.
        message = QString::fromUtf8(e.what());
        code = treelogin::Failed;
        return false;
    }
}

void TDSTreeConnection::ConnectTree(QString& message)
{
    // A failure here does not end the login: the server may already have a connection, and the
    // lookup that follows decides.
    try {
        ::ConnectToTree(tree_);
    } catch (const TNWException& e) {
        message = e.message();
    } catch (const std::exception&) {
    }
    lastTreeTest_ = ticks::now();
}

ConnRef TDSTreeConnection::FindTreeConnRef(const QString& serverName, const QString& address) const
{
    ConnRef ref = address.isEmpty() ? 0 : FindConnRefByServer(address, false);
    if (ref == 0 && !serverName.isEmpty())
        ref = FindConnRefByServer(serverName, false);
    if (ref == 0 && !address.isEmpty())
        ref = FindConnRefByServer(address, false);
    return ref;
}

QString TDSTreeConnection::NoPasswordMessage() const
{
    return tr("No password specified for Tree %1").arg(tree_);
}

bool TDSTreeConnection::LoginLocked(const QString& serverName, const QString& address, ConnRef& connection,
                                    QString& message, int& code, bool mayRetry)
{
    message.clear();
    code = treelogin::Ok;
    ConnectTree(message);
    connection = FindTreeConnRef(serverName, address);
    if (connection == 0) {
        message = tr("No connection found");
        code = treelogin::Failed;
        return false;
    }
    ConnInfoRecord record{};
    if (ReadConnInfoRecord(connection, 2, record) != 0) {
        message = tr("Can't get connection information");
        code = treelogin::Failed;
        return false;
    }
    switch (record.authenticationState) {
    case 2: {
        QString user, password;
        if (!manager_.LookupCredentials(tree_, user, password)) {
            message = NoPasswordMessage();
            if (manager_.OnNoPassword)
                manager_.OnNoPassword(*this);
            code = treelogin::NoCredentials;
            return false;
        }
        // Users compare ignoring case, as the directory names them; the
        // password exactly, so a password changed only in case is tried.
        QString logged = stripDot(GetObjectFullNameByRef(connection, record.userId));
        bool sameUser = logged.compare(stripDot(user), Qt::CaseInsensitive) == 0;
        // No hash means that no password has been tried here yet, so an existing login of the
        // right user is accepted without knowing its password.
        bool samePassword = lastPassword_.isEmpty() || lastPassword_ == passwordHash(password);
        if (sameUser && samePassword) {
            code = treelogin::Ok;
            return true;
        }
        LogoutOfTree(tree_);
        message = tr("Logging out...");
        ConnInfoRecord after{};
        // A connection that the logout left unauthenticated goes through once more and lands in
        // LoginUnauthenticated. mayRetry is false on that pass, so the recursion is one level deep
        // at most.
        if (mayRetry && ReadConnInfoRecord(connection, 2, after) == 0 && after.authenticationState == 0)
            return LoginLocked(serverName, address, connection, message, code, false);
        code = treelogin::Failed;
        return false;
    }
    case 1:
        message = tr("Bindery connection not supported!");
        code = treelogin::Failed;
        return false;
    default:
        return LoginUnauthenticated(serverName, address, connection, message, code);
    }
}

bool TDSTreeConnection::LoginUnauthenticated(const QString& serverName, const QString& address,
                                             ConnRef& connection, QString& message, int& code)
{
    QString user, password;
    if (!manager_.LookupCredentials(tree_, user, password)) {
        rejectedUser_.clear();
        message = NoPasswordMessage();
        if (manager_.OnNoPassword)
            manager_.OnNoPassword(*this);
        code = treelogin::NoCredentials;
        return false;
    }
    user = stripDot(user);
    const QByteArray hash = passwordHash(password);
    // All of these must match to answer from memory: with a rejection at minute 0, the same user
    // and password at minute 10 get the old error without a login, while a changed password or
    // minute 16 brings a new attempt.
    if (rejectionTime_ && !ticks::hasElapsed(*rejectionTime_, treelogin::LockOutMs)
        && user.compare(rejectedUser_, Qt::CaseInsensitive) == 0 && hash == lastPassword_) {
        message = lastError_;
        code = treelogin::Failed;
        return false;
    }
    auto login = [&] {
        DSContext context = 0;
        std::int32_t c = NdsLogin(serverName, tree_, user, context, 0, password);
        if (context)
            nwclient::FreeContext(context);
        return c;
    };
    std::int32_t c = login();
    // These two codes with a live connection earn one more attempt after a new lookup; when the
    // lookup finds nothing, an earlier lock-out is lifted.
    if ((low16(c) == RequestNotServiceable || low16(c) == ResolveFailed) && connectionAlive(connection)) {
        connection = FindTreeConnRef(serverName, address);
        if (connection != 0)
            c = login();
        else
            rejectionTime_.reset();
    }
    if (c != 0) {
        message = tr("Invalid name or password (%1)").arg(errorName(c));
        lastError_ = message;
        code = treelogin::Failed;
        if (low16(c) == FailedAuthentication || low16(c) == ResolvePartial) {
            rejectionTime_ = ticks::now();
            code = treelogin::LockedOut;
        }
        // User and hash are stored for every rejection, but only a lock-out code starts the
        // waiting time that is tested against them.
        rejectedUser_ = user;
        lastPassword_ = hash;
        if (manager_.OnRejected)
            manager_.OnRejected(*this);
        return false;
    }
    LicenseConnection(connection);
    rejectionTime_.reset();
    rejectedUser_.clear();
    // LoginLocked later compares against this hash, so a password changed in the store makes it
    // log out and in again.
    lastPassword_ = hash;
    code = treelogin::Ok;
    return true;
}

TDSTrees::TDSTrees() = default;
TDSTrees::~TDSTrees() = default;

bool TDSTrees::Login(const QString& tree, const QString& serverName, const QString& address, ConnRef& connection,
                     QString& message, int& code)
{
    if (tree.isEmpty())
        return false;
    TDSTreeConnection* entry = nullptr;
    indexLock_.BeginWrite();
    try {
        // The upper-case key makes "Main" and "MAIN" share one entry, and with it one lock and one
        // lock-out.
        auto& slot = trees_[tree.toUpper()];
        if (!slot)
            slot = std::make_unique<TDSTreeConnection>(*this, tree);
        entry = slot.get(); // entries stay until the index goes
    } catch (...) {
        indexLock_.EndWrite();
        throw;
    }
    indexLock_.EndWrite();
    // Outside the write lock, so that a slow login to one tree does not hold up the lookup of
    // another; a caller that holds IndexLock itself keeps it through the login.
    return entry->Login(serverName, address, connection, message, code);
}

// Without an override there are no credentials, so logins that need them end with NoCredentials.
bool TDSTrees::LookupCredentials(const QString&, QString&, QString&)
{
    return false;
}

bool TDSTreeManager::LookupCredentials(const QString& tree, QString& user, QString& password)
{
    QString context;
    if (!LookupTreeCredentials(tree, user, context, password))
        return false;
    // User "admin" with context "sales.org" becomes "admin.sales.org", while "admin.SALES.org" is
    // left alone.
    if (!context.isEmpty() && !user.endsWith(context, Qt::CaseInsensitive))
        user += u'.' + context;
    return true;
}

bool TDSTreeManager::HasCredentials(const QString& tree)
{
    QString user, password;
    return LookupCredentials(tree, user, password);
}

bool TDSTreeManager::CredentialsWork(const QString& tree)
{
    QString user, password;
    return LookupCredentials(tree, user, password) && LoginToTree(tree, user, password);
}
