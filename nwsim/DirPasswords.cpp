/*
 * Makes, checks and serialises salted PBKDF2-SHA256 password hashes. Making and checking share one
 * derivation, and the salt and round count are kept beside the hash because a check must repeat
 * the derivation with exactly those values. The text form carries all three, so a hash read back
 * stays checkable even if the defaults for new ones change.
 */
#include "nwsim/DirPasswords.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace nwsim {

namespace {

constexpr int Rounds = 4096;
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
// A saved state with an absurd round count must not stall the simulator.
constexpr int MaxRounds = 1000000;

QByteArray derive(const QString& password, const QByteArray& salt, int rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds,
                                              HashBytes);
}

// Comparison in time independent of where the bytes differ.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

PasswordHash PasswordHash::of(const QString& password)
{
    PasswordHash p;
    p.salt.resize(SaltBytes);
    // fillRange counts 32-bit words, so 16 salt bytes are 4 words; SaltBytes has to stay a
    // multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(p.salt.data()), SaltBytes / 4);
    p.rounds = Rounds;
    p.hash = derive(password, p.salt, p.rounds);
    return p;
}

bool PasswordHash::matches(const QString& password) const
{
    // A default-constructed hash has 0 rounds and so matches no password, not even an empty one.
    return rounds > 0 && sameBytes(derive(password, salt, rounds), hash);
}

QString PasswordHash::toText() const
{
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(rounds)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

std::optional<PasswordHash> PasswordHash::fromText(const QString& text)
{
    QStringList parts = text.split(u'$');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return std::nullopt;
    bool ok = false;
    PasswordHash p;
    p.rounds = parts[1].toInt(&ok);
    p.salt = QByteArray::fromHex(parts[2].toLatin1());
    p.hash = QByteArray::fromHex(parts[3].toLatin1());
    // Salts from 8 bytes up are accepted, but the hash must have the exact length derive()
    // produces, or no comparison could succeed.
    if (!ok || p.rounds <= 0 || p.rounds > MaxRounds || p.salt.size() < 8 || p.hash.size() != HashBytes)
        return std::nullopt;
    return p;
}

} // namespace nwsim
