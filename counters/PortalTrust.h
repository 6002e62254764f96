#pragma once
// The user's trust in servers' web portals, one store per user that every
// program of the suite reads at each portal request (so a change holds for
// the next request, in every program, without a restart). It lives in the
// registry under "Software\Tovik\Kalmora\7.0\Portal Trust" and holds no
// secret:
//   "CA File"                 a PEM file of further trusted roots, trusted
//                             beside the system's store;
//   "Servers\<server>"        per server: "Allow Plain Login" (0 or 1, off
//                             by default) and the accepted certificate,
//                             kept as its public-key pin ("Public Key")
//                             with "Subject", "Issuer", "Valid From",
//                             "Valid To" and "Fingerprint";
//   "Servers\<server>\Untrusted"  the certificate the server presented
//                             when a request last failed its check, with
//                             the "Reason", so that a program that may not
//                             ask (the monitor in the background) leaves it
//                             for the user to trust from another window.
//
// A certificate check that fails ends the request. An interactive program
// installs a prompt: a request whose certificate fails then asks the user,
// once per server and certificate, whether to trust it for that server;
// trusted, the key is pinned and the request made again. A pinned server
// is held to its key alone: another key is refused as a changed
// certificate and is never offered again by the prompt.
#include "counters/PortalCertificate.h"

#include <QString>
#include <QStringList>

#include <functional>

class TPortalTrustStore {
public:
    // Reads give the defaults when the store cannot be read; writes raise
    // the registry's error.
    static QString CAFile();
    // An absolute path after a check that it holds a PEM certificate
    // (false with the reason otherwise); empty clears it.
    static bool SetCAFile(const QString& path, QString& error);

    static bool PlainLoginAllowed(const QString& server);
    static void SetPlainLoginAllowed(const QString& server, bool allow);

    static bool Accepted(const QString& server, TPortalCertificate& certificate);
    // Pins the certificate's key for the server and drops its untrusted one.
    static void Accept(const QString& server, const TPortalCertificate& certificate);
    static bool RemoveAccepted(const QString& server);
    // Servers with an accepted certificate or plain-HTTP logins, sorted.
    static QStringList KnownServers();

    static bool Untrusted(const QString& server, TPortalCertificate& certificate, QString& reason);
    // Never raise: requests of any thread note what they met.
    static void SetUntrusted(const QString& server, const TPortalCertificate& certificate, const QString& reason);
    static void ClearUntrusted(const QString& server);

    // Whether a server name can name a key of the store.
    static bool IsStorableName(const QString& server);
};

// The health text the monitor and the console show for a server whose
// portal certificate is not trusted.
inline const QString PortalNotTrustedText = QStringLiteral("Portal certificate not trusted");

// What one request to a server's portal must hold to.
struct TPortalTrust {
    QString pinnedKey; // "sha256//..." or empty
    bool allowPlainLogin = false;
};
TPortalTrust PortalTrustFor(const QString& server);

// Asks the user whether to trust a certificate for a server; true: trust.
// Called from the requesting thread.
using TPortalCertificatePrompt =
    std::function<bool(const QString& server, const TPortalCertificate& certificate, const QString& reason)>;
// Installed by interactive programs; empty: never ask.
void SetPortalCertificatePrompt(TPortalCertificatePrompt prompt);

// After a request to url failed with the curl result code (error: curl's
// text). A changed pinned key gets a message that says so. Otherwise, for
// a failed check, the server's certificate is read and noted as its
// untrusted one; with a prompt installed the user is asked (once per
// server and certificate in this program), and a trusted one is pinned.
// True when the request should be made again; error holds the text to
// report either way.
bool PortalCertificateFailed(const QString& server, const QString& url, int curlCode, int timeoutSeconds,
                             QString& error);
// After a request that passed the checks: the server has no untrusted
// certificate any more.
void PortalRequestPassed(const QString& server);
