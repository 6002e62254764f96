#pragma once
// "Server Properties": how the monitor watches one server, read from and
// written back to the server's monitor object (the console stores nothing
// itself). For a Linux server a second page holds the SSH login and the
// address SSH reaches the server at; the
// "Portal" page holds the user's trust in the server's web portal (its
// certificate, plain-HTTP logins), written to the portal-trust store.
//
// The stored SSH password never comes back into the window: the password
// field shows a fixed placeholder, and unless the user types a new one OK
// hands the monitor the password it gave, unchanged.
#include "foundation/KlMonitor.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QSpinBox;
class QTabWidget;
class QWidget;
class TServerPortalTrustPage;
class TServerPropertiesFrame;

class TKlServerPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    // What the password field shows while the stored password is kept.
    static const QString PasswordPlaceholder;
    static constexpr int PortalPageIndex = 2;

    explicit TKlServerPropertiesDlg(QWidget* parent = nullptr);

    // Fills the window from the monitor, runs it and, after OK, writes
    // every setting back; page 0 opens the first page, any other the SSH
    // page (where the server has one), PortalPageIndex the portal page.
    // True after OK; false at once for a null monitor.
    bool Execute(const IKlMonitorPtr& monitor, int page);

    QTabWidget* Pages() const { return pages_; }
    QWidget* MonitoringPage() const { return monitoringPage_; }
    QWidget* SSHPage() const { return sshPage_; }
    TServerPortalTrustPage* PortalPage() const { return portalPage_; }
    TServerPropertiesFrame* ServerProperties() const { return frame_; }
    QLineEdit* edSSHName() const { return sshName_; }
    QLineEdit* edSSHPasswd() const { return sshPassword_; }
    QSpinBox* edPort() const { return port_; }
    // Where SSH reaches the server; empty or the server's own address: no
    // address of its own.
    QLineEdit* edSSHAddress() const { return sshAddress_; }
    // Whether the SSH page is one of the pages (Linux servers only).
    bool HasSSHPage() const;

private:
    void Load(IKlMonitor& monitor);
    void Store(IKlMonitor& monitor);
    // Why the SSH address typed cannot be used; empty when it can.
    QString SshAddressProblem() const;

    QTabWidget* pages_;
    QWidget* monitoringPage_;
    QWidget* sshPage_;
    TServerPortalTrustPage* portalPage_;
    TServerPropertiesFrame* frame_;
    QLineEdit* sshName_;
    QLineEdit* sshPassword_;
    QSpinBox* port_;
    QLineEdit* sshAddress_;
    QString serverAddress_, loadedAddress_;
    bool isLinux_ = false;
    bool passwordTyped_ = false;
    QString storedPassword_;
};

// The console's entry: Execute on the first page, or on the SSH page.
bool ShowServerPropertiesDlg(TKlServerPropertiesDlg& dialog, const IKlMonitorPtr& monitor, bool sshPage);
