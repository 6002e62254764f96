#pragma once
// Sealing secrets under the user's credential key: a version byte (1), a
// random nonce and the authenticated box of the secret
// (crypto_secretbox_easy), so a changed or truncated box never opens.
#include <QByteArray>
#include <QString>

#include <optional>

namespace credentials {

// Seals the bytes, making the key on first use. Throws ECredentialError
// when the key file is unfit.
QByteArray SealSecret(const QByteArray& plain);
// The bytes sealed in box; nullopt when it does not open (no key file yet,
// another key, a changed, truncated or foreign box), with the reason in
// *why. Throws ECredentialError when the key file is unfit.
std::optional<QByteArray> OpenSecret(const QByteArray& box, QString* why = nullptr);

} // namespace credentials
