/*
 * Keeps a server's SSH login as one sealed registry value and reads it back. Writing goes from the
 * fields to a separated text, then to a box, then to the server's key; reading runs the same path
 * backwards through ReadPlainSshData. The connection address comes from plain string values of the
 * same key. A server name becomes part of the key path, so blank names and names with a backslash
 * are turned away: readers give nothing, the writer throws.
 */
#include "foundation/credentials/ServerSshData.h"

#include "foundation/credentials/CredentialKey.h"
#include "foundation/credentials/SecretBox.h"

#include "foundation/MessageLog.h"
#include "platform/Registry.h"

namespace credentials {

namespace {

const QString ValueName = QStringLiteral("SSHData");
constexpr char FieldEnd = '\0';
constexpr char Separator = '\1';

// A backslash would add a level to the path: "A\B" would lead to the key B below the server A.
void CheckServerName(const QString& server)
{
    if (server.trimmed().isEmpty() || server.contains(QLatin1Char('\\')))
        throw ECredentialError(QStringLiteral("\"%1\" is no server name.").arg(server));
}

// The decoder splits at \1 and cuts one closing \0, so either byte inside a text would shift or
// shorten the fields. In UTF-8 these byte values occur only as the characters themselves, so a
// search of the bytes is exact.
QByteArray Field(const QString& text, const char* what)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.contains(FieldEnd) || bytes.contains(Separator))
        throw ECredentialError(QStringLiteral("The SSH %1 holds a control character that cannot be stored.")
                                   .arg(QLatin1StringView(what)));
    return bytes + FieldEnd + Separator;
}

} // namespace

// User "root" with an empty password, an empty third text and port 22 becomes root \0 \1 \0 \1 \0
// \1 22 \1.
QByteArray EncodeServerSshData(const TServerSshData& data)
{
    return Field(data.User, "user name") + Field(data.Password, "password") + Field(data.Third, "setting")
           + QByteArray::number(data.Port) + Separator;
}

TServerSshData DecodeServerSshData(const QByteArray& plain)
{
    // A run of separators makes no empty field; every text field keeps its
    // place through its own end byte.
    QList<QByteArray> fields;
    // The "root" example splits into "root\0", "\0", "\0", "22" and "". The last part is dropped,
    // while a lone "\0" is not empty and becomes an empty field in its right place.
    for (const QByteArray& part : plain.split(Separator)) {
        if (!part.isEmpty())
            fields.append(part.endsWith(FieldEnd) ? part.chopped(1) : part);
    }
    TServerSshData data;
    // value() gives an empty array past the end, so a text with too few fields decodes to empty
    // texts and port 22.
    data.User = QString::fromUtf8(fields.value(0));
    data.Password = QString::fromUtf8(fields.value(1));
    data.Third = QString::fromUtf8(fields.value(2));
    bool ok = false;
    const int port = fields.value(3).trimmed().toInt(&ok);
    data.Port = ok && port > 0 && port <= 65535 ? port : 22;
    return data;
}

QString ServerKeyPath(const QString& server)
{
    return QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Servers\\") + server;
}

namespace {

// The opened plain text of the server's login.
std::optional<QByteArray> ReadPlainSshData(const QString& server)
{
    if (server.trimmed().isEmpty() || server.contains(QLatin1Char('\\')))
        return std::nullopt;
    const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, ServerKeyPath(server));
    if (!key || !key->valueExists(ValueName))
        return std::nullopt;
    QString why;
    // An ECredentialError for an unfit key file passes through to the caller; only a box that does
    // not open is logged and read as no login.
    const auto plain = OpenSecret(key->readBinary(ValueName), &why);
    if (!plain) {
        LogMessage(tmsWarning, QStringLiteral("Server SSH Login"),
                   QStringLiteral("The SSH login of %1 cannot be read: %2.").arg(server, why));
        return std::nullopt;
    }
    return plain;
}

} // namespace

std::optional<TServerSshData> ReadServerSshData(const QString& server)
{
    const auto plain = ReadPlainSshData(server);
    if (!plain)
        return std::nullopt;
    return DecodeServerSshData(*plain);
}

void WriteServerSshData(const QString& server, const TServerSshData& data)
{
    CheckServerName(server);
    auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, ServerKeyPath(server));
    // Checked before sealing, so a server without settings never causes a key file to be made.
    if (!key)
        throw ECredentialError(QStringLiteral("The server %1 has no settings to keep its SSH login in.").arg(server));
    // Encoding and sealing finish before the write starts, so when either throws, the stored login
    // stays as it was.
    key->writeBinary(ValueName, SealSecret(EncodeServerSshData(data)));
}

bool GetServerSshLogin(const QString& server, QString& user, QString& password, QString& third, int& port)
{
    user.clear();
    password.clear();
    third.clear();
    const auto plain = ReadPlainSshData(server);
    // Without this test, a text with no separator would decode as a user name with port 22.
    if (!plain || !plain->contains(Separator))
        return false;
    const TServerSshData data = DecodeServerSshData(*plain);
    // Decoding has already cut the field's own end byte; this takes off one more NUL where the
    // stored text carried it.
    user = StripTrailingNul(data.User);
    password = StripTrailingNul(data.Password);
    third = StripTrailingNul(data.Third);
    port = data.Port;
    return true;
}

namespace {

// A string value of the server's key; "" without the key or the value.
QString ReadServerString(const QString& server, const QString& name)
{
    if (server.trimmed().isEmpty() || server.contains(QLatin1Char('\\')))
        return {};
    const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, ServerKeyPath(server));
    if (!key || !key->valueExists(name))
        return {};
    return key->readString(name);
}

} // namespace

QString ReadServerAddress(const QString& server) { return ReadServerString(server, QStringLiteral("Address")); }

bool IsSshAddressText(const QString& text)
{
    if (text.size() > 255)
        return false;
    // isLetterOrNumber accepts letters of every script, hence the limit to codes below 128.
    // "fe80::1" passes, "fe80::1%eth0" fails at the '%'.
    for (const QChar c : text)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
            c != QLatin1Char(':') && c != QLatin1Char('_'))
            return false;
    // A leading '-' would read as an option of a command line.
    return !text.startsWith(QLatin1Char('-'));
}

QString ReadServerSshAddress(const QString& server)
{
    const QString address = ReadServerString(server, QStringLiteral("SSHAddress"));
    // An unfit text reads as unset, which makes GetServerSshAccess fall back to "Address".
    return IsSshAddressText(address) ? address : QString();
}

QString StripTrailingNul(const QString& text)
{
    return text.endsWith(QChar(0)) ? text.chopped(1) : text;
}

bool GetServerSshAccess(const QString& server, QString& address, QString& user, QString& password, QString& third,
                        int& port)
{
    // Emptied before the login is read, so on false the address and the three texts are empty and
    // only port keeps its value.
    address.clear();
    if (!GetServerSshLogin(server, user, password, third, port))
        return false;
    address = ReadServerSshAddress(server);
    if (address.isEmpty())
        address = ReadServerAddress(server);
    return true;
}

void StoreServerSshLogin(const QString& server, const QString& user, const QString& password, const QString& third,
                         int port)
{
    WriteServerSshData(server, TServerSshData{user, password, third, port});
}

} // namespace credentials
