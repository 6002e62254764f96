#pragma once
// The process-wide reference to the store of tree logins (the password
// database): the monitor sets it when it opens the database and clears it
// at shutdown; the tree logins read it.
#include <QString>
#include <memory>

// One stored login per tree: user, the user's context, password.
class ITreeLoginStore {
public:
    virtual ~ITreeLoginStore() = default;
    // False when nothing is stored for the tree.
    virtual bool GetTreeLogin(const QString& tree, QString& user, QString& context, QString& password) = 0;
    virtual void SetTreeLogin(const QString& tree, const QString& user, const QString& context,
                              const QString& password) = 0;
};

std::shared_ptr<ITreeLoginStore> GetPasswordDatabase();
void SetPasswordDatabase(std::shared_ptr<ITreeLoginStore> store);

// The stored login of the tree; false when none is stored or no store is
// set.
bool LookupTreeCredentials(const QString& tree, QString& user, QString& context, QString& password);
// Stores the login of the tree; nothing when no store is set.
void StoreCredentials(const QString& tree, const QString& user, const QString& context, const QString& password);
