/*
 * Asks the user whether a portal's certificate may be trusted, and offers that question in two
 * ways. AskTrustPortalCertificate can be called from any thread and only returns the answer,
 * leaving the storing to its caller; TrustPortalCertificate runs the same dialog directly and
 * writes the accepted certificate to the trust store itself. InstallPortalCertificatePrompt
 * registers the first as the prompt for portal requests.
 */
#include "shell/health/PortalCertificateDlg.h"

#include "counters/PortalTrust.h"
#include "foundation/ExThread.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

TPortalCertificateDlg::TPortalCertificateDlg(const QString& server, const TPortalCertificate& certificate,
                                             const QString& reason, QWidget* parent)
    : QDialog(parent), trust_(new QPushButton(tr("Trust for %1").arg(server), this)),
      cancel_(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("PortalCertificateDlg"));
    setWindowTitle(tr("Portal Certificate - %1").arg(server));
    auto* intro = new QLabel(tr("The web portal of %1 presented a certificate that is not trusted. Trust it only "
                                "when you know that this is the server's certificate (compare the fingerprint).")
                                 .arg(server),
                             this);
    intro->setWordWrap(true);
    auto* form = new QFormLayout;
    // The name becomes the label's object name, which is the key Field searches by; changing it
    // here breaks lookups by the old name. The text can be selected so that a fingerprint can be
    // copied and compared.
    const auto add = [&](const char* name, const QString& caption, const QString& text) {
        auto* value = new QLabel(text, this);
        value->setObjectName(QString::fromLatin1(name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        form->addRow(caption, value);
    };
    add("Subject", tr("Subject:"), certificate.subject);
    add("Issuer", tr("Issuer:"), certificate.issuer);
    add("Validity", tr("Valid:"), certificate.ValidityText());
    add("Fingerprint", tr("SHA-256 fingerprint:"), certificate.fingerprint);
    add("Reason", tr("Reason:"), reason);
    trust_->setObjectName(QStringLiteral("TrustButton"));
    cancel_->setObjectName(QStringLiteral("CancelButton"));
    cancel_->setDefault(true); // trusting takes a deliberate click
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(trust_, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    // The button box maps the roles given above to these signals, so exec returns Accepted for the
    // trust button only; closing the window or pressing Escape counts as a rejection.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(520);
}

// Finds the label by object name among all the dialog's children; an unknown name gives an empty
// string.
QString TPortalCertificateDlg::Field(const QString& name) const
{
    const auto* label = findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

bool AskTrustPortalCertificate(const QString& server, const TPortalCertificate& certificate,
                               const QString& reason)
{
    bool trusted = false;
    // Captures by reference, so the result lands in the local variable above; this relies on the
    // call having finished before the function returns.
    const auto ask = [&] {
        TPortalCertificateDlg dialog(server, certificate, reason, QApplication::activeWindow());
        trusted = dialog.exec() == QDialog::Accepted;
    };
    // Widgets may be used on the main thread only. There the dialog runs directly; from another
    // thread it is handed over, and if that fails the answer is no.
    if (QThread::currentThread() == qApp->thread())
        ask();
    else if (!ExSynchronize(ask))
        return false;
    return trusted;
}

// Call on the main thread, as the dialog is created in the calling thread. A certificate that was
// accepted but could not be written also gives false, so true means it is stored.
bool TrustPortalCertificate(QWidget* parent, const QString& server, const TPortalCertificate& certificate,
                            const QString& reason)
{
    TPortalCertificateDlg dialog(server, certificate, reason, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    try {
        TPortalTrustStore::Accept(server, certificate);
    } catch (const platform::RegistryError& e) {
        QMessageBox::critical(parent, QObject::tr("Portal Certificate"), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void InstallPortalCertificatePrompt()
{
    SetPortalCertificatePrompt(AskTrustPortalCertificate);
}
