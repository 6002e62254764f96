#pragma once
// Tree logins of the monitored servers' connections: one tree connection
// per eDirectory tree logs a server's connection in with the tree's stored
// credentials, never repeats credentials the tree locked out within 15
// minutes, and lets one login per tree run at a time.
#include "foundation/ReadWriteSync.h"
#include "foundation/XCriticalSection.h"
#include "netware/Connections.h"
#include "platform/Ticks.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class TDSTrees;

// Result codes of a tree login.
namespace treelogin {
constexpr int Ok = 0;
constexpr int NoCredentials = -1;
constexpr int LockedOut = -2; // credentials rejected with a lock-out code
constexpr int Failed = -3;
// How long credentials rejected with a lock-out code are not tried again.
constexpr platform::ticks::Tick LockOutMs = 900000;
} // namespace treelogin

class TDSTreeConnection {
public:
    TDSTreeConnection(TDSTrees& manager, QString tree);
    TDSTreeConnection(const TDSTreeConnection&) = delete;
    TDSTreeConnection& operator=(const TDSTreeConnection&) = delete;

    // Logs the server's connection in to the tree (see treelogin for the
    // codes); connection gets the connection it found. Never throws.
    bool Login(const QString& serverName, const QString& address, ConnRef& connection, QString& message, int& code);

    const QString& Tree() const { return tree_; }
    QString LastError() const { return lastError_; }
    QString RejectedUser() const { return rejectedUser_; }

private:
    bool LoginLocked(const QString& serverName, const QString& address, ConnRef& connection, QString& message,
                     int& code, bool mayRetry);
    bool LoginUnauthenticated(const QString& serverName, const QString& address, ConnRef& connection,
                              QString& message, int& code);
    void ConnectTree(QString& message);
    ConnRef FindTreeConnRef(const QString& serverName, const QString& address) const;
    QString NoPasswordMessage() const;

    TDSTrees& manager_;
    TXCriticalSection lock_{QStringLiteral("DSTreeLock")};
    platform::ticks::Tick lastTreeTest_ = 0;
    std::optional<platform::ticks::Tick> rejectionTime_;
    QString lastError_;
    QString rejectedUser_;
    // The last password tried, kept only as a keyed hash of this process.
    QByteArray lastPassword_;
    const QString tree_;
};

// The tree connections, keyed by tree name ignoring case.
class TDSTrees {
public:
    TDSTrees();
    virtual ~TDSTrees();
    TDSTrees(const TDSTrees&) = delete;
    TDSTrees& operator=(const TDSTrees&) = delete;

    // With an empty tree false and nothing else; otherwise the login of
    // the tree's connection (made on first use).
    bool Login(const QString& tree, const QString& serverName, const QString& address, ConnRef& connection,
               QString& message, int& code);

    // The tree's stored user (with its context) and password.
    virtual bool LookupCredentials(const QString& tree, QString& user, QString& password);

    // The index's lock; a caller may hold it for writing around Login.
    TReadWriteSync& IndexLock() { return indexLock_; }

    // Called with the tree connection when no password is stored for its
    // tree, respectively when a login was rejected; unset by default.
    std::function<void(TDSTreeConnection&)> OnNoPassword;
    std::function<void(TDSTreeConnection&)> OnRejected;

private:
    TReadWriteSync indexLock_{QStringLiteral("DSTrees.Lock")};
    std::map<QString, std::unique_ptr<TDSTreeConnection>> trees_; // upper-case tree name
};

class TDSTreeManager : public TDSTrees {
public:
    // The password database's login of the tree; the user becomes
    // user.context unless it already ends with the context.
    bool LookupCredentials(const QString& tree, QString& user, QString& password) override;
    bool HasCredentials(const QString& tree);
    // Found, and a login to the tree with them succeeds.
    bool CredentialsWork(const QString& tree);
};
