#pragma once
// The pages that show and change the user's portal trust (see
// PortalTrust.h). Both hold their changes until Apply (the host's OK):
// - TServerPortalTrustPage, the server properties' "Portal" page: the
//   server's accepted certificate (with "Remove"), the certificate its
//   portal presented when a request last failed its check (with "Trust
//   for <server>..."), and "Allow login over plain HTTP" with its warning;
// - TPortalTrustOptionsPage, the options window's "Portal Certificates":
//   the CA file (a file chooser, "Clear"), the servers with an accepted
//   certificate or plain-HTTP logins (accepted certificates removed with
//   "Remove"), and the plain-HTTP switch of the selected server.
#include "counters/PortalCertificate.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TServerPortalTrustPage : public QWidget {
    Q_OBJECT
public:
    explicit TServerPortalTrustPage(QWidget* parent = nullptr);

    // Shows the server's trust from the store; forgets unapplied changes.
    void Load(const QString& server);
    // Writes the changes; false with the reason shown when the store
    // refused them.
    bool Apply();

    QLabel* AcceptedText() const { return accepted_; }
    QLabel* UntrustedText() const { return untrusted_; }
    QPushButton* TrustButton() const { return trust_; }
    QPushButton* RemoveButton() const { return remove_; }
    QCheckBox* cbAllowPlainLogin() const { return plain_; }
    QLabel* PlainLoginWarning() const { return warning_; }

private:
    void Show();
    void TrustClicked();

    QString server_;
    TPortalCertificate acceptedCert_, untrustedCert_;
    QString untrustedReason_;
    bool removePending_ = false, acceptPending_ = false;
    QLabel* accepted_;
    QLabel* untrusted_;
    QPushButton* trust_;
    QPushButton* remove_;
    QCheckBox* plain_;
    QLabel* warning_;
};

class TPortalTrustOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit TPortalTrustOptionsPage(QWidget* parent = nullptr);

    void Load();
    bool Apply();

    QLineEdit* edCAFile() const { return caFile_; }
    // Sets the CA file as the chooser does (checked at once).
    bool ChooseCAFile(const QString& path);
    QPushButton* ClearCAButton() const { return clearCA_; }
    QTreeWidget* ServerList() const { return list_; }
    QPushButton* RemoveButton() const { return remove_; }
    QCheckBox* cbAllowPlainLogin() const { return plain_; }
    QLabel* PlainLoginWarning() const { return warning_; }

private:
    struct Row {
        TPortalCertificate certificate;
        bool accepted = false, plain = false;
        bool removed = false;
    };
    void Fill();
    void SelectionChanged();
    QString SelectedServer() const;

    QHash<QString, Row> rows_; // by server name as stored
    QHash<QString, Row> stored_;
    QLineEdit* caFile_;
    QPushButton* browse_;
    QPushButton* clearCA_;
    QTreeWidget* list_;
    QPushButton* remove_;
    QCheckBox* plain_;
    QLabel* warning_;
};
