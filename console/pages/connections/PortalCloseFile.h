#pragma once
// Closing a file for the connections that hold it through the server's web
// portal: read the file's lock page, follow its release links for the
// wanted connections (or post its check boxes), then read the page again
// to see that they are gone.
#include <QByteArray>
#include <QList>
#include <QString>

struct TPortalCloseRequest {
    QString portalURL; // "https://host:port" (a trailing "/" is dropped)
    QString user;
    QString password; // lives for the operation only
    QList<int> connections; // empty: every connection holding the file
    QString filePath; // "SYS:DATA\X.DBF"
    int timeoutSeconds = 20;
    QString server; // whose trust in the portal-trust store holds
    QString caFile; // empty: the user's
    QString pinnedKey; // empty: the store's
};

// True when the portal released the file for the connections: every
// release answered 2xx and the lock page read again no longer lists them.
// Otherwise false, with the reason in reason.
bool PortalCloseFile(TPortalCloseRequest request, QString* reason = nullptr);

// The file's path on the portal: ":" and "\" become "/", each segment
// percent-encoded, a leading "/" ("SYS:DATA\X.DBF" -> "/SYS/DATA/X.DBF").
QString PortalFilePath(const QString& serverPath);
// The portal address without one trailing "/".
QString PortalBase(const QString& portalURL);
// Whether a link or a check box names one of the connections: an empty
// list matches everything; else "=<n>," (links only) or "?C_<n>" followed
// by a non-digit or the end, ignoring case.
bool PortalTextMatches(const QString& text, const QList<int>& connections, bool linkForms);
// The body posted for the check boxes: "NAME=VALUE" CR LF per value; empty
// when a name or value holds CR or LF.
QByteArray PortalCheckBoxBody(const QString& name, const QStringList& values);
