/*
 * Keeps one shared login store for the process behind a mutex. Lookups and stores take their own
 * reference first, then call the store outside the lock.
 */
#include "monitor/core/TreeCredentials.h"

#include <mutex>

namespace {

std::mutex referenceLock;
std::shared_ptr<ITreeLoginStore> reference;

} // namespace

std::shared_ptr<ITreeLoginStore> GetPasswordDatabase()
{
    std::lock_guard lock(referenceLock);
    return reference;
}

void SetPasswordDatabase(std::shared_ptr<ITreeLoginStore> store)
{
    std::lock_guard lock(referenceLock);
    reference = std::move(store);
}

bool LookupTreeCredentials(const QString& tree, QString& user, QString& context, QString& password)
{
    // This copy keeps the store alive through the call, even if SetPasswordDatabase replaces or
    // clears the reference meanwhile.
    std::shared_ptr<ITreeLoginStore> store = GetPasswordDatabase();
    return store && store->GetTreeLogin(tree, user, context, password);
}

void StoreCredentials(const QString& tree, const QString& user, const QString& context, const QString& password)
{
    if (std::shared_ptr<ITreeLoginStore> store = GetPasswordDatabase())
        store->SetTreeLogin(tree, user, context, password);
}
