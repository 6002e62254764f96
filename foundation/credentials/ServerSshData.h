#pragma once
// A server's SSH login, sealed in the registry value "SSHData" of the
// server's key HKEY_CURRENT_USER "Software\Tovik\Kalmora\7.0\Servers\<name>",
// shared by the console, the monitor and the task executor.
//
// The sealed text (UTF-8): user \0 \1 password \0 \1 third \0 \1 port \1;
// every text ends with \0 so an empty one keeps its place.
#include <QByteArray>
#include <QString>

#include <optional>

namespace credentials {

struct TServerSshData {
    QString User;
    QString Password;
    QString Third;   // the monitor writes it empty
    int Port = 22;

    bool operator==(const TServerSshData&) const = default;
};

// The plain layout and back. Encoding a text holding \0 or \1 is an
// ECredentialError; decoding reads a port that is no number (or none of 1..65535) as 22.
QByteArray EncodeServerSshData(const TServerSshData& data);
TServerSshData DecodeServerSshData(const QByteArray& plain);

// "Software\Tovik\Kalmora\7.0\Servers\" + server.
QString ServerKeyPath(const QString& server);

// Nothing without the server's key, the value or a box that opens (that
// one logged as a Warning). Throws ECredentialError for an unfit key file.
std::optional<TServerSshData> ReadServerSshData(const QString& server);
// Seals and writes the value; the server's key must exist already
// (ECredentialError otherwise, as for a bad server name or key file).
void WriteServerSshData(const QString& server, const TServerSshData& data);

// The login split into its fields (the texts emptied first); false when
// there is none or its text holds no separator at all (nothing to split:
// the fields would all be guesses). port keeps its value on false.
bool GetServerSshLogin(const QString& server, QString& user, QString& password, QString& third, int& port);
// The "Address" string of the server's key; "" without the key or value.
QString ReadServerAddress(const QString& server);
// A host name or address SSH may be pointed at: empty (the server's own)
// or up to 255 ASCII letters, digits, '.', '-', ':' and '_', not starting
// with '-' (nothing a command line could take for more).
bool IsSshAddressText(const QString& text);
// The "SSHAddress" string of the server's key: where SSH reaches the
// server when the user set it; "" without one (or an unfit one).
QString ReadServerSshAddress(const QString& server);
// text without its last character when that is NUL.
QString StripTrailingNul(const QString& text);
// The login and the address together (the SSH address when one is set,
// else "Address"); the result is the login's. A key with a login and no
// address gives true and an empty address.
bool GetServerSshAccess(const QString& server, QString& address, QString& user, QString& password, QString& third,
                        int& port);
void StoreServerSshLogin(const QString& server, const QString& user, const QString& password, const QString& third,
                         int port);

} // namespace credentials
