#pragma once
// The user's credential key: 32 random bytes in a file of the settings
// folder (<configFolder>/credentials.key), readable and writable by the
// user alone (mode 0600), made on first use.
//
// Every sealed secret of the suite (the password database, the servers' SSH
// logins) opens only with this key, so a key file that is not what it should
// be (another size, another owner, open to other users, not a plain file) is
// a clear error and is never replaced: a new key would lose every stored
// secret. Two programs that make the key at the same moment agree on one:
// the file appears complete and only once (link, never rename over).
#include "foundation/Exception.h"

#include <QString>

#include <array>
#include <optional>

namespace credentials {

class ECredentialError : public Exception {
public:
    using Exception::Exception;
};

constexpr int KeySize = 32;
using TCredentialKey = std::array<unsigned char, KeySize>;

// <configFolder>/credentials.key.
QString KeyFilePath();
// The key; nullopt when there is no key file yet. Throws ECredentialError
// when the file is there but unfit or unreadable.
std::optional<TCredentialKey> ReadCredentialKey();
// The key, made when there is none. Throws ECredentialError as above, or
// when the file cannot be made.
TCredentialKey ObtainCredentialKey();

} // namespace credentials
