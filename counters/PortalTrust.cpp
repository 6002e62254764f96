/*
 * Keeps the user's trust in each server in the registry and decides whether a failed portal
 * request may be made again. PortalTrustFor reads what a request must hold to. After a certificate
 * failure PortalCertificateFailed fetches the certificate, notes it as untrusted and may ask the
 * user; on a yes, Accept pins the key so that the next PortalTrustFor returns it.
 * PortalRequestPassed removes the untrusted note. The registry is opened anew at each call, while
 * the prompt and the questions already asked are shared between threads under promptLock.
 */
#include "counters/PortalTrust.h"

#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <curl/curl.h>

#include <mutex>

namespace {

using platform::RegistryKey;
using platform::RegRoot;

const QString TrustKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Portal Trust");

// The name goes into the path as it is, so callers must have passed it through IsStorableName: a
// backslash would lead to a different key.
QString ServerKey(const QString& server) { return TrustKey + QStringLiteral("\\Servers\\") + server; }
QString UntrustedKey(const QString& server) { return ServerKey(server) + QStringLiteral("\\Untrusted"); }

// UTC times are written with a trailing Z and so read back as UTC. An invalid time becomes an
// empty text and reads back as invalid.
void WriteCertificate(RegistryKey& key, const TPortalCertificate& c)
{
    key.writeString(QStringLiteral("Public Key"), c.publicKeyPin);
    key.writeString(QStringLiteral("Subject"), c.subject);
    key.writeString(QStringLiteral("Issuer"), c.issuer);
    key.writeString(QStringLiteral("Valid From"), c.validFrom.toString(Qt::ISODate));
    key.writeString(QStringLiteral("Valid To"), c.validTo.toString(Qt::ISODate));
    key.writeString(QStringLiteral("Fingerprint"), c.fingerprint);
}

bool ReadCertificate(const RegistryKey& key, TPortalCertificate& c)
{
    c = {};
    // A key that holds only the plain-login setting has no such value; the empty default then
    // fails the test below and reads as no certificate.
    c.publicKeyPin = key.readString(QStringLiteral("Public Key"), QString());
    // Only a pin as curl takes it: anything else in the store is no trust.
    if (!c.publicKeyPin.startsWith(QLatin1String("sha256//")) || c.publicKeyPin.contains(QLatin1Char(';'))) {
        // curl takes several pins separated by semicolons, so such a value could admit more than
        // one key.
        c = {};
        return false;
    }
    c.subject = key.readString(QStringLiteral("Subject"), QString());
    c.issuer = key.readString(QStringLiteral("Issuer"), QString());
    c.validFrom = QDateTime::fromString(key.readString(QStringLiteral("Valid From"), QString()), Qt::ISODate);
    c.validTo = QDateTime::fromString(key.readString(QStringLiteral("Valid To"), QString()), Qt::ISODate);
    c.fingerprint = key.readString(QStringLiteral("Fingerprint"), QString());
    return true;
}

// Guards prompt and asked together.
std::mutex promptLock;
TPortalCertificatePrompt prompt;
QSet<QString> asked; // "server|fingerprint", case-folded server

bool IsCertificateFailure(int code)
{
    // A chain, name or date the checks refused (the CA file's own faults
    // are no fault of the server's certificate).
    return code == CURLE_PEER_FAILED_VERIFICATION;
}

} // namespace

bool TPortalTrustStore::IsStorableName(const QString& server)
{
    // Outer blanks are refused, not trimmed, so a name is either used exactly as given or not at
    // all.
    const QString name = server.trimmed();
    return !name.isEmpty() && name == server && !name.contains(QLatin1Char('\\')) && name.size() <= 255;
}

QString TPortalTrustStore::CAFile()
{
    try {
        if (const auto key = RegistryKey::open(RegRoot::CurrentUser, TrustKey))
            return key->readString(QStringLiteral("CA File"), QString());
    } catch (const platform::RegistryError&) {
    }
    return {};
}

bool TPortalTrustStore::SetCAFile(const QString& path, QString& error)
{
    RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, TrustKey);
    if (path.isEmpty()) {
        key.deleteValue(QStringLiteral("CA File"));
        return true;
    }
    // Made absolute because the other programs that read it may have another working directory.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The check comes before the write, so a refused file leaves the stored path in place.
    if (!CheckPortalCAFile(absolute, error))
        return false;
    key.writeString(QStringLiteral("CA File"), absolute);
    return true;
}

bool TPortalTrustStore::PlainLoginAllowed(const QString& server)
{
    if (!IsStorableName(server))
        return false;
    try {
        // Only the value 1 allows it; a missing value or any other number means no.
        if (const auto key = RegistryKey::open(RegRoot::CurrentUser, ServerKey(server)))
            return key->readInteger(QStringLiteral("Allow Plain Login"), 0) == 1;
    } catch (const platform::RegistryError&) {
    }
    return false;
}

void TPortalTrustStore::SetPlainLoginAllowed(const QString& server, bool allow)
{
    // Raises where the reading side returns a default, so the caller learns that nothing was
    // saved.
    if (!IsStorableName(server))
        throw platform::RegistryError(QStringLiteral("Invalid server name: %1").arg(server));
    // The same key also holds the accepted certificate; only this value is written.
    RegistryKey::create(RegRoot::CurrentUser, ServerKey(server))
        .writeInteger(QStringLiteral("Allow Plain Login"), allow ? 1 : 0);
}

bool TPortalTrustStore::Accepted(const QString& server, TPortalCertificate& certificate)
{
    certificate = {};
    if (!IsStorableName(server))
        return false;
    try {
        if (const auto key = RegistryKey::open(RegRoot::CurrentUser, ServerKey(server)))
            return ReadCertificate(*key, certificate);
    } catch (const platform::RegistryError&) {
    }
    return false;
}

void TPortalTrustStore::Accept(const QString& server, const TPortalCertificate& certificate)
{
    // ReadCertificate demands the same prefix, so a pin without it would be stored but never read
    // back as accepted.
    if (!IsStorableName(server) || !certificate.publicKeyPin.startsWith(QLatin1String("sha256//")))
        throw platform::RegistryError(QStringLiteral("Invalid server name or certificate: %1").arg(server));
    // The other programs read the store while it is written: they see the
    // whole certificate or none of it.
    platform::Registry::writeTogether(RegRoot::CurrentUser, [&] {
        RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, ServerKey(server));
        WriteCertificate(key, certificate);
        // Dropped in the same step as the pin is written, so an accepted certificate does not stay
        // listed as untrusted.
        key.deleteSubKeyTree(QStringLiteral("Untrusted"));
    });
}

bool TPortalTrustStore::RemoveAccepted(const QString& server)
{
    if (!IsStorableName(server))
        return false;
    auto key = RegistryKey::open(RegRoot::CurrentUser, ServerKey(server));
    if (!key || !key->valueExists(QStringLiteral("Public Key")))
        return false;
    // Values are deleted by name because the key also holds the plain-login setting and the
    // Untrusted subkey. The pin goes first: if a later delete raises, the certificate already
    // counts as not accepted.
    for (const char* name : {"Public Key", "Subject", "Issuer", "Valid From", "Valid To", "Fingerprint"})
        key->deleteValue(QString::fromLatin1(name));
    return true;
}

QStringList TPortalTrustStore::KnownServers()
{
    QStringList servers;
    try {
        if (const auto key = RegistryKey::open(RegRoot::CurrentUser, TrustKey + QStringLiteral("\\Servers")))
            for (const QString& name : key->subKeyNames()) {
                // A server whose key holds nothing but an Untrusted subkey is left out.
                TPortalCertificate certificate;
                if (Accepted(name, certificate) || PlainLoginAllowed(name))
                    servers << name;
            }
    } catch (const platform::RegistryError&) {
    }
    return servers;
}

bool TPortalTrustStore::Untrusted(const QString& server, TPortalCertificate& certificate, QString& reason)
{
    certificate = {};
    reason.clear();
    if (!IsStorableName(server))
        return false;
    try {
        if (const auto key = RegistryKey::open(RegRoot::CurrentUser, UntrustedKey(server))) {
            // The reason is filled even if the certificate then proves unreadable, so callers must
            // go by the result.
            reason = key->readString(QStringLiteral("Reason"), QString());
            return ReadCertificate(*key, certificate);
        }
    } catch (const platform::RegistryError&) {
    }
    return false;
}

void TPortalTrustStore::SetUntrusted(const QString& server, const TPortalCertificate& certificate,
                                     const QString& reason)
{
    if (!IsStorableName(server) || !certificate.IsValid())
        return;
    try {
        // The fingerprint and the reason must both match to skip the write; a new certificate or
        // another error text replaces the entry.
        TPortalCertificate known;
        QString knownReason;
        // Each failed poll would write the same again.
        if (Untrusted(server, known, knownReason) && known.fingerprint == certificate.fingerprint &&
            knownReason == reason)
            return;
        platform::Registry::writeTogether(RegRoot::CurrentUser, [&] {
            RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, UntrustedKey(server));
            WriteCertificate(key, certificate);
            key.writeString(QStringLiteral("Reason"), reason);
        });
    } catch (const platform::RegistryError&) {
    }
}

void TPortalTrustStore::ClearUntrusted(const QString& server)
{
    if (!IsStorableName(server))
        return;
    try {
        // This runs after passed requests, so the test comes first: create alone could leave an
        // empty key for a server that has no settings.
        if (RegistryKey::exists(RegRoot::CurrentUser, UntrustedKey(server)))
            RegistryKey::create(RegRoot::CurrentUser, ServerKey(server))
                .deleteSubKeyTree(QStringLiteral("Untrusted"));
    } catch (const platform::RegistryError&) {
    }
}

TPortalTrust PortalTrustFor(const QString& server)
{
    TPortalTrust trust;
    TPortalCertificate accepted;
    // Accepted swallows registry errors, so an unreadable store gives no pin, and plain logins
    // stay off.
    if (TPortalTrustStore::Accepted(server, accepted))
        trust.pinnedKey = accepted.publicKeyPin;
    trust.allowPlainLogin = TPortalTrustStore::PlainLoginAllowed(server);
    return trust;
}

void SetPortalCertificatePrompt(TPortalCertificatePrompt newPrompt)
{
    std::lock_guard hold(promptLock);
    prompt = std::move(newPrompt);
    // A certificate the user declined earlier may be asked about again under the new prompt.
    asked.clear();
}

bool PortalCertificateFailed(const QString& server, const QString& url, int curlCode, int timeoutSeconds,
                             QString& error)
{
    // The message is built before the steps that can return, so the caller gets it even when
    // nothing can be fetched. Passing both texts to one arg call keeps percent signs in curl's
    // text from being taken as placeholders.
    if (curlCode == CURLE_SSL_PINNEDPUBKEYNOTMATCH) {
        const QString name = server.isEmpty() ? url : server;
        error = QStringLiteral("The portal certificate of %1 changed: the server no longer presents the key "
                               "accepted for it (%2)")
                    .arg(name, error);
    } else if (!IsCertificateFailure(curlCode)) {
        return false;
    }
    if (!TPortalTrustStore::IsStorableName(server))
        return false;
    TPortalCertificate certificate;
    QString fetchError;
    // fetchError is dropped on purpose: error keeps the failure of the caller's own request.
    if (!FetchPortalCertificate(url, timeoutSeconds, certificate, fetchError))
        return false;
    // Noted before the user is asked, so it remains for another window after a no or without a
    // prompt; Accept removes it after a yes.
    TPortalTrustStore::SetUntrusted(server, certificate, error);
    if (curlCode == CURLE_SSL_PINNEDPUBKEYNOTMATCH)
        return false; // a changed key is never offered: the user decides in the options
    TPortalCertificatePrompt ask;
    {
        std::lock_guard hold(promptLock);
        // Servers "SRV1" and "srv1" share one entry, while a new fingerprint from the same server
        // is a new question.
        if (!prompt || asked.contains(server.toCaseFolded() + QLatin1Char('|') + certificate.fingerprint))
            return false;
        // Entered under the same lock as the test, so of two requests failing together one asks
        // and the other returns false without waiting for the answer.
        asked.insert(server.toCaseFolded() + QLatin1Char('|') + certificate.fingerprint);
        ask = prompt;
    }
    // Called on a copy with the lock released: a dialog may stay open for long, and other failing
    // requests must not wait for it.
    if (!ask(server, certificate, error))
        return false;
    try {
        TPortalTrustStore::Accept(server, certificate);
    } catch (const platform::RegistryError& e) {
        // Without the stored pin a new request would be refused again, so none is made and the
        // registry's error is reported.
        error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void PortalRequestPassed(const QString& server)
{
    TPortalTrustStore::ClearUntrusted(server);
}
