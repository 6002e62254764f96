#pragma once
// The question an interactive program asks when a server's portal
// certificate fails the check: the certificate's subject, issuer,
// validity, SHA-256 fingerprint and the reason it failed, with "Trust for
// <server>" (its key is pinned for that server) and "Cancel".
#include "counters/PortalCertificate.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class TPortalCertificateDlg : public QDialog {
    Q_OBJECT
public:
    TPortalCertificateDlg(const QString& server, const TPortalCertificate& certificate, const QString& reason,
                          QWidget* parent = nullptr);

    QPushButton* TrustButton() const { return trust_; }
    QPushButton* CancelButton() const { return cancel_; }
    // The shown texts by name ("Subject", "Issuer", "Validity",
    // "Fingerprint", "Reason").
    QString Field(const QString& name) const;

private:
    QPushButton* trust_;
    QPushButton* cancel_;
};

// Shows the dialog on the main thread (waiting for it from any other);
// true for "Trust for <server>".
bool AskTrustPortalCertificate(const QString& server, const TPortalCertificate& certificate,
                               const QString& reason);
// Shows the dialog and, after "Trust for <server>", pins the certificate
// in the portal-trust store (a failed write is shown). True when pinned.
bool TrustPortalCertificate(QWidget* parent, const QString& server, const TPortalCertificate& certificate,
                            const QString& reason);
// Makes the program's portal requests ask the user (interactive programs).
void InstallPortalCertificatePrompt();
