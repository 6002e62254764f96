/*
 * Collects a server's SSH login and address into one record. The login decides the result, while
 * the address, kept separately in the registry, is optional.
 */
#include "tasks/ServerSshAccess.h"

#include "platform/Registry.h"
#include "platform/credentials/ServerSshData.h"

bool ReadServerSshAccess(const QString& serverName, TServerSshAccess& access)
{
    // Drops values from an earlier call and puts the port back to 22 before the lookup.
    access = {};
    QString third;
    if (!credentials::GetServerSshLogin(serverName, access.User, access.Password, third, access.Port))
        return false;
    try {
        if (const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser,
                                                         credentials::ServerKeyPath(serverName)))
            access.Address = key->readString(QStringLiteral("Address"), QString());
    } catch (const std::exception&) {
        // An unreadable address leaves it empty; the login is still there.
    }
    return true;
}
