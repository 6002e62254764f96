#pragma once
// A portal server's certificate as the user is shown it and as the trust
// store keeps it once accepted: its names, validity, SHA-256 fingerprint
// and the public-key pin that later pages from the server must carry.
#include <QByteArray>
#include <QDateTime>
#include <QString>

struct TPortalCertificate {
    QString subject, issuer;
    QDateTime validFrom, validTo; // UTC
    QString fingerprint; // SHA-256 of the DER form, "AB:12:..."
    QString publicKeyPin; // "sha256//<base64 of the SHA-256 of the public key info>"

    bool IsValid() const { return !publicKeyPin.isEmpty(); }
    // "From <date> to <date>" for dialogs and lists.
    QString ValidityText() const;
};

// The first certificate of a PEM text; false when there is none.
bool ReadPortalCertificate(const QByteArray& pem, TPortalCertificate& certificate);

// Whether path is a readable PEM file of at least one certificate; the
// reason otherwise.
bool CheckPortalCAFile(const QString& path, QString& error);

// The certificate the server at url (http or https; http has none)
// presents, read by a TLS handshake of its own without any check, only to
// show it to the user: nothing is sent over that link.
bool FetchPortalCertificate(const QString& url, int timeoutSeconds, TPortalCertificate& certificate,
                            QString& error);
