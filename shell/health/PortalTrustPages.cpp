/*
 * Lets the user view and edit which portal certificates, CA file and plain HTTP logins are
 * accepted. Both pages follow one cycle: Load copies the trust store into members and widgets,
 * clicks change only those copies, and Apply writes the differences and loads again. The server
 * page keeps its certificate changes as two pending flags, while the options page keeps an edited
 * table of rows beside the stored one. Load must run before Apply, since Apply works from what
 * Load read. When the store throws, the error is shown, Apply returns false and the reload is
 * skipped, so the edits remain on the page.
 */
#include "shell/health/PortalTrustPages.h"

#include "counters/PortalTrust.h"
#include "shell/health/PortalCertificateDlg.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString CertificateText(const TPortalCertificate& c)
{
    return QObject::tr("Subject: %1\nIssuer: %2\nValid: %3\nSHA-256 fingerprint: %4")
        .arg(c.subject, c.issuer, c.ValidityText(), c.fingerprint);
}

// Builds the same warning label for both pages, which show it only while plain HTTP login is
// ticked.
QLabel* Warning(QWidget* parent)
{
    auto* warning = new QLabel(QObject::tr("Warning: over plain HTTP the user name and password travel "
                                           "unencrypted; anybody on the network can read them."),
                               parent);
    warning->setObjectName(QStringLiteral("lblPlainLoginWarning"));
    warning->setWordWrap(true);
    QPalette look = warning->palette();
    // WindowText is the palette role a label draws its text with, so only this label turns red.
    look.setColor(QPalette::WindowText, Qt::darkRed);
    warning->setPalette(look);
    return warning;
}

void ShowStoreError(QWidget* parent, const std::exception& e)
{
    QMessageBox::critical(parent, QObject::tr("Portal Certificates"), QString::fromUtf8(e.what()));
}

} // namespace

TServerPortalTrustPage::TServerPortalTrustPage(QWidget* parent)
    : QWidget(parent), accepted_(new QLabel(this)), untrusted_(new QLabel(this)),
      trust_(new QPushButton(this)), remove_(new QPushButton(tr("Remove"), this)),
      plain_(new QCheckBox(tr("Allow login over plain HTTP"), this)), warning_(Warning(this))
{
    setObjectName(QStringLiteral("PortalPage"));
    accepted_->setObjectName(QStringLiteral("lblAcceptedCertificate"));
    untrusted_->setObjectName(QStringLiteral("lblUntrustedCertificate"));
    trust_->setObjectName(QStringLiteral("btnTrust"));
    remove_->setObjectName(QStringLiteral("btnRemove"));
    plain_->setObjectName(QStringLiteral("cbAllowPlainLogin"));
    for (QLabel* label : {accepted_, untrusted_}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    auto* acceptedBox = new QGroupBox(tr("Accepted certificate"), this);
    auto* acceptedLayout = new QVBoxLayout(acceptedBox);
    acceptedLayout->addWidget(accepted_);
    acceptedLayout->addWidget(remove_, 0, Qt::AlignLeft);
    auto* untrustedBox = new QGroupBox(tr("Certificate not trusted"), this);
    untrustedBox->setObjectName(QStringLiteral("gbUntrusted"));
    auto* untrustedLayout = new QVBoxLayout(untrustedBox);
    untrustedLayout->addWidget(untrusted_);
    untrustedLayout->addWidget(trust_, 0, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(acceptedBox);
    layout->addWidget(untrustedBox);
    layout->addWidget(plain_);
    layout->addWidget(warning_);
    layout->addStretch(1);
    // Removing also withdraws an acceptance that is still pending. Each handler sets its own flag
    // and clears the other, and Load clears both, so the two are never set together.
    connect(remove_, &QPushButton::clicked, this, [this] {
        removePending_ = true;
        acceptPending_ = false;
        Show();
    });
    connect(trust_, &QPushButton::clicked, this, &TServerPortalTrustPage::TrustClicked);
    connect(plain_, &QCheckBox::toggled, warning_, &QWidget::setVisible);
}

// Discards pending clicks and reads the server's state anew; Apply also ends here to show what was
// stored.
void TServerPortalTrustPage::Load(const QString& server)
{
    server_ = server;
    removePending_ = acceptPending_ = false;
    TPortalTrustStore::Accepted(server, acceptedCert_);
    TPortalTrustStore::Untrusted(server, untrustedCert_, untrustedReason_);
    plain_->setChecked(TPortalTrustStore::PlainLoginAllowed(server));
    // The toggled signal fires only when the tick changes, so the warning is set here too for a
    // box that keeps its state.
    warning_->setVisible(plain_->isChecked());
    // The setting is kept under the server's name, so a name the store cannot hold leaves the box
    // disabled; Apply makes the same test.
    plain_->setEnabled(TPortalTrustStore::IsStorableName(server));
    trust_->setText(tr("Trust for %1...").arg(server));
    Show();
}

// Derives all texts and buttons from the certificates and the pending flags; call it after
// changing any of them.
void TServerPortalTrustPage::Show()
{
    // A pending acceptance comes first, so the new certificate is displayed in place of the stored
    // one, marked as not yet written.
    if (acceptPending_)
        accepted_->setText(CertificateText(untrustedCert_) + tr("\n(accepted with OK)"));
    else if (acceptedCert_.IsValid() && !removePending_)
        accepted_->setText(CertificateText(acceptedCert_));
    else
        accepted_->setText(tr("None"));
    remove_->setEnabled((acceptedCert_.IsValid() && !removePending_) || acceptPending_);
    // Once accepted, the certificate has moved to the upper box, so the lower one reads "None" and
    // its button is disabled.
    const bool untrusted = untrustedCert_.IsValid() && !acceptPending_;
    untrusted_->setText(untrusted ? CertificateText(untrustedCert_) + tr("\nReason: %1").arg(untrustedReason_)
                                  : tr("None"));
    trust_->setEnabled(untrusted);
}

// Records the decision only. Unlike the free function TrustPortalCertificate, it leaves the store
// alone until Apply.
void TServerPortalTrustPage::TrustClicked()
{
    TPortalCertificateDlg dialog(server_, untrustedCert_, untrustedReason_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    acceptPending_ = true;
    removePending_ = false;
    Show();
}

bool TServerPortalTrustPage::Apply()
{
    // Without a storable name there is no entry to write to, so this counts as success.
    if (!TPortalTrustStore::IsStorableName(server_))
        return true;
    try {
        // At most one of the two certificate changes is made, since the flags exclude each other.
        if (acceptPending_)
            TPortalTrustStore::Accept(server_, untrustedCert_);
        else if (removePending_)
            TPortalTrustStore::RemoveAccepted(server_);
        // Compares with the store's present value, so an unchanged box causes no write.
        if (plain_->isChecked() != TPortalTrustStore::PlainLoginAllowed(server_))
            TPortalTrustStore::SetPlainLoginAllowed(server_, plain_->isChecked());
    } catch (const std::exception& e) {
        ShowStoreError(this, e);
        return false;
    }
    Load(server_);
    return true;
}

TPortalTrustOptionsPage::TPortalTrustOptionsPage(QWidget* parent)
    : QWidget(parent), caFile_(new QLineEdit(this)), browse_(new QPushButton(tr("Browse..."), this)),
      clearCA_(new QPushButton(tr("Clear"), this)), list_(new QTreeWidget(this)),
      remove_(new QPushButton(tr("Remove"), this)),
      plain_(new QCheckBox(tr("Allow login over plain HTTP"), this)), warning_(Warning(this))
{
    setObjectName(QStringLiteral("PortalCertificates"));
    caFile_->setObjectName(QStringLiteral("edPortalCAFile"));
    caFile_->setReadOnly(true);
    caFile_->setPlaceholderText(tr("None: only the system's certificate store"));
    caFile_->setMinimumWidth(260);
    browse_->setObjectName(QStringLiteral("btnBrowseCAFile"));
    clearCA_->setObjectName(QStringLiteral("btnClearCAFile"));
    list_->setObjectName(QStringLiteral("lvPortalServers"));
    list_->setHeaderLabels({tr("Server"), tr("Accepted certificate"), tr("Valid To"), tr("SHA-256 Fingerprint"),
                            tr("Plain HTTP Login")});
    list_->setRootIsDecorated(false);
    list_->setMinimumHeight(120);
    remove_->setObjectName(QStringLiteral("btnRemoveCertificate"));
    plain_->setObjectName(QStringLiteral("cbAllowPlainLogin"));

    auto* caLabel = new QLabel(tr("CA file (PEM) trusted beside the system's certificate store:"), this);
    caLabel->setWordWrap(true);
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(caFile_, 1);
    caRow->addWidget(browse_);
    caRow->addWidget(clearCA_);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(plain_, 1);
    listRow->addWidget(remove_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caLabel);
    layout->addLayout(caRow);
    layout->addWidget(new QLabel(tr("Servers:"), this));
    layout->addWidget(list_, 1);
    layout->addLayout(listRow);
    layout->addWidget(warning_);

    connect(browse_, &QPushButton::clicked, this, [this] {
        // A cancelled chooser returns an empty path, which must leave the current file in place.
        const QString picked = QFileDialog::getOpenFileName(this, tr("Portal CA File"), caFile_->text(),
                                                            tr("PEM certificates (*.pem *.crt);;All files (*)"));
        if (!picked.isEmpty())
            ChooseCAFile(picked);
    });
    // Empties the field only; Apply sees the difference from the store and passes the empty path
    // on.
    connect(clearCA_, &QPushButton::clicked, caFile_, &QLineEdit::clear);
    connect(list_, &QTreeWidget::currentItemChanged, this, &TPortalTrustOptionsPage::SelectionChanged);
    connect(remove_, &QPushButton::clicked, this, [this] {
        // With nothing selected the name is empty and finds no row, so the click does nothing. The
        // row is only marked, as Apply needs it to know what to remove.
        if (auto it = rows_.find(SelectedServer()); it != rows_.end()) {
            it->removed = true;
            Fill();
        }
    });
    // Uses clicked, not toggled: SelectionChanged sets the tick from code, and toggled would treat
    // that as an edit by the user and refill the list.
    connect(plain_, &QCheckBox::clicked, this, [this](bool on) {
        if (auto it = rows_.find(SelectedServer()); it != rows_.end()) {
            it->plain = on;
            Fill();
        }
    });
}

// The file is checked before it reaches the field, so a rejected choice keeps the earlier path.
bool TPortalTrustOptionsPage::ChooseCAFile(const QString& path)
{
    QString error;
    if (!CheckPortalCAFile(path, error)) {
        QMessageBox::warning(this, tr("Portal CA File"), error);
        return false;
    }
    caFile_->setText(path);
    return true;
}

void TPortalTrustOptionsPage::Load()
{
    caFile_->setText(TPortalTrustStore::CAFile());
    stored_.clear();
    for (const QString& server : TPortalTrustStore::KnownServers()) {
        Row row;
        row.accepted = TPortalTrustStore::Accepted(server, row.certificate);
        row.plain = TPortalTrustStore::PlainLoginAllowed(server);
        stored_.insert(server, row);
    }
    // The stored rows stay as read while the clicks edit this copy; Apply compares the two.
    rows_ = stored_;
    Fill();
}

// Rebuilds the whole list from the edited rows, with the selection carried over by server name.
void TPortalTrustOptionsPage::Fill()
{
    // Must be read before the list is cleared, as the current item is lost with it.
    const QString selected = SelectedServer();
    list_->clear();
    // A hash has no fixed order, so the names are sorted to keep the rows from jumping between
    // refills.
    QStringList servers = rows_.keys();
    servers.sort(Qt::CaseInsensitive);
    for (const QString& server : servers) {
        const Row& row = rows_[server];
        const bool accepted = row.accepted && !row.removed;
        auto* item = new QTreeWidgetItem(
            list_, {server, accepted ? row.certificate.subject : tr("None"),
                    accepted ? row.certificate.validTo.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                    accepted ? row.certificate.fingerprint : QString(), row.plain ? tr("Allowed") : tr("No")});
        if (server == selected)
            list_->setCurrentItem(item);
    }
    for (int column = 0; column < list_->columnCount(); ++column)
        list_->resizeColumnToContents(column);
    // Needed when no row was selected again, so that the buttons and the warning still match the
    // list.
    SelectionChanged();
}

// The first column holds the server's name exactly as the key of its row, so its text must not be
// altered for display.
QString TPortalTrustOptionsPage::SelectedServer() const
{
    const QTreeWidgetItem* item = list_->currentItem();
    return item ? item->text(0) : QString();
}

void TPortalTrustOptionsPage::SelectionChanged()
{
    // Looks up without inserting; without a match, both controls are disabled and the tick and the
    // warning are cleared.
    const auto it = rows_.constFind(SelectedServer());
    const bool have = it != rows_.constEnd();
    remove_->setEnabled(have && it->accepted && !it->removed);
    plain_->setEnabled(have);
    plain_->setChecked(have && it->plain);
    warning_->setVisible(have && it->plain);
}

bool TPortalTrustOptionsPage::Apply()
{
    try {
        // The CA file goes first: if it is refused, the function returns before any server's entry
        // is touched.
        if (caFile_->text() != TPortalTrustStore::CAFile()) {
            QString error;
            if (!TPortalTrustStore::SetCAFile(caFile_->text(), error)) {
                QMessageBox::warning(this, tr("Portal CA File"), error);
                return false;
            }
        }
        for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
            // The rows are a copy of the stored ones and clicks add none, so every key has its
            // earlier state here.
            const Row& before = stored_[it.key()];
            // Writes only what differs: a row whose plain login went from false to true causes one
            // call, an untouched row none.
            if (it->removed && before.accepted)
                TPortalTrustStore::RemoveAccepted(it.key());
            if (it->plain != before.plain)
                TPortalTrustStore::SetPlainLoginAllowed(it.key(), it->plain);
        }
    } catch (const std::exception& e) {
        ShowStoreError(this, e);
        return false;
    }
    // Reads the store again so that the next comparison starts from what was just written and the
    // removal marks are gone.
    Load();
    return true;
}
