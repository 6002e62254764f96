/*
 * Edits one monitor's settings on the tabs for monitoring, SSH and portal. Execute is the whole
 * cycle: Load copies the monitor into the widgets, the dialog runs, and Store writes back only
 * after OK. Load also records isLinux_, the stored password and the loaded address, which Store
 * and SshAddressProblem rely on, so Store must follow a Load of the same monitor. The SSH tab is
 * present only for Linux servers once Load has run, and the SSH fields are neither checked nor
 * stored for others.
 */
#include "shell/health/KlServerPropertiesDlg.h"

#include "shell/health/PortalTrustPages.h"
#include "shell/health/ServerPropertiesFrame.h"
#include "foundation/credentials/ServerSshData.h"
#include "ui/StyleRegistry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// Eight dots whatever the stored password's length.
const QString TKlServerPropertiesDlg::PasswordPlaceholder = QStringLiteral("********");

// The SSH and portal pages start without a parent; addTab hands them to the tab widget, which then
// owns them.
TKlServerPropertiesDlg::TKlServerPropertiesDlg(QWidget* parent)
    : QDialog(parent), pages_(new QTabWidget(this)), monitoringPage_(new QWidget), sshPage_(new QWidget),
      portalPage_(new TServerPortalTrustPage), frame_(new TServerPropertiesFrame(monitoringPage_)), sshName_(new QLineEdit(sshPage_)),
      sshPassword_(new QLineEdit(sshPage_)), port_(new QSpinBox(sshPage_)), sshAddress_(new QLineEdit(sshPage_))
{
    setObjectName(QStringLiteral("KlServerPropertiesDlg"));
    setWindowTitle(tr("Server Properties"));
    pages_->setObjectName(QStringLiteral("Pages"));
    monitoringPage_->setObjectName(QStringLiteral("MonitoringPage"));
    sshPage_->setObjectName(QStringLiteral("SSHPage"));
    frame_->cbXMLMonitoring()->setText(tr("Advanced Monitoring"));
    auto* monitoringLayout = new QVBoxLayout(monitoringPage_);
    monitoringLayout->addWidget(frame_);

    sshName_->setObjectName(QStringLiteral("edSSHName"));
    sshPassword_->setObjectName(QStringLiteral("edSSHPasswd"));
    sshPassword_->setEchoMode(QLineEdit::Password);
    port_->setObjectName(QStringLiteral("edPort"));
    // The spin box also clamps values set by code, so a loaded port of 0 would appear, and be
    // stored, as 1.
    port_->setRange(1, 65535);
    port_->setValue(22);
    sshAddress_->setObjectName(QStringLiteral("edSSHAddress"));
    sshAddress_->setMaxLength(255);
    sshAddress_->setToolTip(tr("Where SSH reaches the server; empty: the server's own address"));
    auto* note = new QLabel(tr("Kalmora uses SSH connection to execute remote commands on Linux based servers."),
                            sshPage_);
    note->setWordWrap(true);
    auto* sshForm = new QFormLayout;
    sshForm->addRow(tr("Address:"), sshAddress_);
    sshForm->addRow(tr("User Name:"), sshName_);
    sshForm->addRow(tr("Password:"), sshPassword_);
    sshForm->addRow(tr("Port:"), port_);
    auto* sshLayout = new QVBoxLayout(sshPage_);
    sshLayout->addWidget(note);
    sshLayout->addLayout(sshForm);
    sshLayout->addStretch(1);
    // Only what the user types replaces the stored password.
    connect(sshPassword_, &QLineEdit::textEdited, this, [this] { passwordTyped_ = true; });

    pages_->addTab(monitoringPage_, tr("Monitoring"));
    pages_->addTab(sshPage_, tr("SSH"));
    pages_->addTab(portalPage_, tr("Portal"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // OK does not close the dialog directly: a bad SSH address keeps it open with all entries
    // intact. The SSH tab is brought forward first, since a field on a hidden page cannot show the
    // focus.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (const QString why = SshAddressProblem(); !why.isEmpty()) {
            pages_->setCurrentWidget(sshPage_);
            sshAddress_->setFocus();
            QMessageBox::warning(this, windowTitle(), why);
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);

    QPalette look = palette();
    look.setColor(QPalette::Window, look.color(QPalette::Button));
    setPalette(look);
    ApplyStyle(QStringLiteral("Pages"), pages_);
}

bool TKlServerPropertiesDlg::HasSSHPage() const
{
    // indexOf gives -1 once the page has been taken out of the tabs.
    return pages_->indexOf(sshPage_) >= 0;
}

// Also resets what an earlier run left behind, so one dialog object can serve several monitors in
// turn.
void TKlServerPropertiesDlg::Load(IKlMonitor& monitor)
{
    setWindowTitle(tr("Server Monitoring Properties - %1").arg(monitor.GetName()));
    frame_->cbMonitoring()->setChecked(monitor.GetMonitoring());
    frame_->cbHealthMonitoring()->setChecked(monitor.GetHealthMonitoring());
    frame_->edHealthMonitoringTime()->setValue(monitor.GetHealthMonitoringTime());
    frame_->cbXMLMonitoring()->setChecked(monitor.GetXMLMonitoring());
    frame_->edNLMMonitoringTime()->setValue(monitor.GetStatusCheckTime());
    frame_->cbNeverLoadNLM()->setChecked(monitor.GetNoAgent());

    portalPage_->Load(monitor.GetName());
    isLinux_ = monitor.GetIsLinux();
    frame_->cbXMLMonitoring()->setEnabled(!isLinux_);
    frame_->cbNeverLoadNLM()->setEnabled(!isLinux_);
    // Cleared before the password field is filled. The setText below emits textChanged but not
    // textEdited, so the placeholder does not count as typing.
    passwordTyped_ = false;
    storedPassword_.clear();
    if (isLinux_) {
        // The box is disabled for Linux but still read by Store, so this tick means
        // SetNoAgent(true) is written when the user confirms.
        frame_->cbNeverLoadNLM()->setChecked(true);
        // Index 1 puts the tab back right after "Monitoring" if an earlier non-Linux monitor had
        // it removed.
        if (!HasSSHPage())
            pages_->insertTab(1, sshPage_, tr("SSH"));
    pages_->addTab(portalPage_, tr("Portal"));
        QString user;
        qint32 port = 22;
        monitor.GetSSHData(user, storedPassword_, port);
        serverAddress_ = monitor.GetIPAddress();
        loadedAddress_ = monitor.GetSSHAddress();
        // An empty field shows the server's own address in grey, the one used when no separate
        // address is set.
        sshAddress_->setPlaceholderText(serverAddress_);
        sshAddress_->setText(loadedAddress_);
        sshName_->setText(user);
        // The field shows the placeholder only if a password is stored; an empty field means there
        // is none.
        sshPassword_->setText(storedPassword_.isEmpty() ? QString() : PasswordPlaceholder);
        port_->setValue(port);
    } else if (HasSSHPage()) {
        // removeTab does not delete the page, so its widgets stay valid and a later Linux monitor
        // can have the tab inserted again.
        pages_->removeTab(pages_->indexOf(sshPage_));
    }
}

void TKlServerPropertiesDlg::Store(IKlMonitor& monitor)
{
    monitor.SetMonitoring(frame_->cbMonitoring()->isChecked());
    monitor.SetHealthMonitoring(frame_->cbHealthMonitoring()->isChecked());
    monitor.SetHealthMonitoringTime(frame_->edHealthMonitoringTime()->value());
    monitor.SetXMLMonitoring(frame_->cbXMLMonitoring()->isChecked());
    monitor.SetStatusCheckTime(frame_->edNLMMonitoringTime()->value());
    monitor.SetNoAgent(frame_->cbNeverLoadNLM()->isChecked());
    portalPage_->Apply();
    if (isLinux_) {
        // The field's text counts only if the user edited it. Untouched, it holds the placeholder,
        // and the real password kept from Load is written back instead; a password deleted by hand
        // is stored as empty.
        monitor.SetSSHData(sshName_->text(), passwordTyped_ ? sshPassword_->text() : storedPassword_,
                           port_->value());
        // The server's own address (or nothing) means no address of its own.
        const QString address = sshAddress_->text().trimmed();
        // An unchanged address causes no call at all. If "gw" was loaded, clearing the field
        // stores an empty text, and so does typing the server's own address in any case.
        if (address != loadedAddress_)
            monitor.SetSSHAddress(address.compare(serverAddress_, Qt::CaseInsensitive) == 0 ? QString() : address);
    }
}

// Returns the message to show, or an empty string if the dialog may close. The text is trimmed
// just as in Store, so the check covers exactly what would be saved.
QString TKlServerPropertiesDlg::SshAddressProblem() const
{
    if (!isLinux_)
        return {};
    const QString address = sshAddress_->text().trimmed();
    if (credentials::IsSshAddressText(address))
        return {};
    return tr("The SSH address \"%1\" is not a host name or address: it takes up to 255 letters, digits, '.', '-', "
              "':' and '_', and does not start with '-'.")
        .arg(address);
}

// Returns true only if the user confirmed and the values were stored; a null monitor returns false
// without showing the dialog.
bool TKlServerPropertiesDlg::Execute(const IKlMonitorPtr& monitor, int page)
{
    if (!monitor)
        return false;
    // The parameter is a reference, and the event loop inside exec() could let its owner reset the
    // pointer meanwhile.
    const IKlMonitorPtr held = monitor; // kept for the whole run
    Load(*held);
    if (page == PortalPageIndex)
        pages_->setCurrentWidget(portalPage_);
    else
        pages_->setCurrentWidget(page != 0 && HasSSHPage() ? sshPage_ : monitoringPage_);
    const bool confirmed = exec() == QDialog::Accepted;
    if (confirmed)
        Store(*held);
    // Done after Store, which still needs both values, and on Cancel too, so the password does not
    // linger in a dialog object that outlives the run.
    storedPassword_.clear();
    sshPassword_->clear();
    return confirmed;
}

bool ShowServerPropertiesDlg(TKlServerPropertiesDlg& dialog, const IKlMonitorPtr& monitor, bool sshPage)
{
    // The caller supplies the dialog, so it can be used again for the next server.
    return dialog.Execute(monitor, sshPage ? 1 : 0);
}
