/*
 * Turns bytes into a sealed box and back with libsodium, on one layout: version byte, nonce, then
 * the MAC with the ciphertext. Sealing obtains the credential key, while opening only reads an
 * existing one and checks length and version before it touches the key file. In both directions
 * the working copy of the key is wiped on every way out.
 */
#include "foundation/credentials/SecretBox.h"

#include "foundation/credentials/CredentialKey.h"

#include <sodium.h>

namespace credentials {

namespace {

constexpr unsigned char BoxVersion = 1;
// 25 bytes with the 24-byte nonce, so the box of an empty secret, with its 16-byte MAC, is 41
// bytes long.
constexpr qsizetype HeaderSize = 1 + crypto_secretbox_NONCEBYTES;

// Wipes the key's copy when it goes.
struct WipedKey {
    TCredentialKey key;
    ~WipedKey() { sodium_memzero(key.data(), key.size()); }
};

// sodium_init gives 1 when the library is already running, so only a negative result is a failure
// and repeated calls do no harm.
void InitSodium()
{
    if (sodium_init() < 0)
        throw ECredentialError(QStringLiteral("The cipher library cannot start."));
}

} // namespace

QByteArray SealSecret(const QByteArray& plain)
{
    InitSodium();
    const WipedKey key{ObtainCredentialKey()};
    QByteArray box(HeaderSize + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(box.data());
    out[0] = BoxVersion;
    randombytes_buf(out + 1, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + HeaderSize, reinterpret_cast<const unsigned char*>(plain.constData()),
                          quint64(plain.size()), out + 1, key.key.data());
    return box;
}

std::optional<QByteArray> OpenSecret(const QByteArray& box, QString* why)
{
    auto refuse = [why](const QString& reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    InitSodium();
    // Must come first: a shorter box would make in[0] or the size of plain below invalid.
    if (box.size() < HeaderSize + qsizetype(crypto_secretbox_MACBYTES))
        return refuse(QStringLiteral("the sealed value is too short (%1 bytes)").arg(box.size()));
    const auto* in = reinterpret_cast<const unsigned char*>(box.constData());
    if (in[0] != BoxVersion)
        return refuse(QStringLiteral("the sealed value has the unknown version %1").arg(in[0]));
    std::optional<TCredentialKey> stored = ReadCredentialKey();
    if (!stored)
        return refuse(QStringLiteral("there is no credential key file (%1)").arg(KeyFilePath()));
    const WipedKey key{*stored};
    // The optional holds a second copy of the key, which WipedKey does not cover.
    sodium_memzero(stored->data(), stored->size());
    QByteArray plain(box.size() - HeaderSize - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), in + HeaderSize,
                                   quint64(box.size() - HeaderSize), in + 1, key.key.data())
        != 0)
        return refuse(QStringLiteral("the sealed value does not open with the credential key (changed, or sealed "
                                     "under another key)"));
    return plain;
}

} // namespace credentials
