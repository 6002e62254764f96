#pragma once
// Fetches web portal pages straight from the server over HTTP or HTTPS
// (libcurl, one handle per importer, used on the calling thread).
//
// Certificates are always checked: against the system's store plus the
// user's CA file (the portal-trust store) or this importer's own; a server
// whose certificate the user accepted is held to its pinned public key
// instead. There is no way to ignore a failed check. Each request reads
// the server's trust from the store (see PortalTrust.h), and a failed
// check goes through PortalCertificateFailed, which may ask the user.
//
// A login (a user name) goes over plain HTTP only when plain HTTP was
// allowed for this server; paths start with "/" and stay on the host, so
// the stored login never goes to another one.
#include "counters/HTMLPageSource.h"

#include <QString>

#include <atomic>
#include <mutex>

class THTMLPageImporter : public IHTMLPageSource {
public:
    static constexpr int DefaultTimeoutSeconds = 30;

    THTMLPageImporter(const QString& host = QString(), int port = 0, const QString& user = QString(),
                      const QString& password = QString(), bool secure = false);
    ~THTMLPageImporter() override;
    THTMLPageImporter(const THTMLPageImporter&) = delete;
    THTMLPageImporter& operator=(const THTMLPageImporter&) = delete;

    bool GetPage(const QString& path) override;
    QString GetPageText() const override { return pageText_; }
    QString GetLastError() const override;
    void SetLastError(const QString& text) override;
    void SetHost(const QString& host) override { host_ = host; }
    QString GetHost() const override { return host_; }
    void SetTimeout(int seconds) override { timeout_ = seconds; }
    int GetTimeout() const override { return timeout_; }
    void SetCredentials(const QString& user, const QString& password) override;
    void Abort() override;

    void SetPort(int port) { port_ = port; }
    int GetPort() const { return port_; }
    void SetSecure(bool secure) { secure_ = secure; }
    bool GetSecure() const { return secure_; }
    // The server the portal belongs to: its trust in the store (accepted
    // certificate, plain-HTTP logins) holds for the requests.
    void SetServerName(const QString& server) { serverName_ = server; }
    QString GetServerName() const { return serverName_; }
    // Whether a login may go over plain HTTP to this server besides the
    // store's permission (the monitor's own setting).
    void SetAllowPlainLogin(bool allow) { allowPlainLogin_ = allow; }
    // A PEM file of further trusted roots for this importer (empty: the
    // user's CA file).
    void SetCAFile(const QString& path) { caFile_ = path; }
    // The server's pinned public key as curl takes it
    // ("sha256//<base64>;...", or a PEM/DER file); empty: the store's.
    void SetPinnedPublicKey(const QString& pin) { pinnedKey_ = pin; }

    // The user's CA file of the portal-trust store.
    static QString DefaultCAFile();
    // Sets the certificate checks on a curl easy handle as every portal
    // client of the suite makes them: without a pinned key, peer and host
    // verified against the system's roots plus caFile (empty: the user's
    // CA file); with one, the server's key must be that key (the user
    // accepted that certificate for the server).
    static void ApplyCertificateChecks(void* curlEasy, const QString& caFile, const QString& pinnedKey);

    // The URL of path on host: host + path when host is a base URL
    // (contains "://"; port and secure are ignored), else scheme, host and
    // port. False with the reason when path does not start with a single
    // "/" or the result is no URL on the same host.
    static bool MakePageURL(const QString& host, int port, bool secure, const QString& path, QString& url,
                            QString& error);

private:
    bool Fetch(const QString& path);
    // One transfer of url; the curl result code.
    int Transfer(const QString& url, bool plain, const QString& pin, QByteArray& body, QString& error);

    int timeout_ = DefaultTimeoutSeconds;
    void* curl_ = nullptr; // the curl handles, made with the importer
    QString user_, password_;
    QString pageText_;
    QString host_, serverName_;
    int port_ = 0;
    bool secure_ = false;
    bool allowPlainLogin_ = false;
    QString caFile_, pinnedKey_;
    mutable std::mutex errorLock_; // SetLastError may come from a reader thread
    QString lastError_;
    std::atomic<bool> abort_{false};
};
