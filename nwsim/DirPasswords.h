#pragma once
// Passwords of directory users. The scenario gives them as text; the
// simulator keeps only a salted, stretched hash, which is all the saved
// state holds.
#include <QByteArray>
#include <QString>
#include <optional>

namespace nwsim {

struct PasswordHash {
    QByteArray salt;
    QByteArray hash;
    int rounds = 0;

    // A new random salt for each password.
    static PasswordHash of(const QString& password);
    // Exact comparison: case counts.
    bool matches(const QString& password) const;

    // "pbkdf2-sha256$rounds$salt hex$hash hex", the saved form.
    QString toText() const;
    static std::optional<PasswordHash> fromText(const QString& text);
};

} // namespace nwsim
