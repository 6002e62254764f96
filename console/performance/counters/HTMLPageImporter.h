#pragma once
// Fetches web portal pages straight from the server over HTTP or HTTPS
// (libcurl, one handle per importer, used on the calling thread).
//
// Certificates are always checked: against the system's store plus the
// CA file set process-wide or for this importer, and, when a public key
// was pinned for the server (the user accepted its certificate), against
// that key as well. There is no way to ignore a failed check.
//
// A login (a user name) goes over plain HTTP only when plain HTTP was
// allowed for this server; paths start with "/" and stay on the host, so
// the stored login never goes to another one.
#include "console/performance/counters/HTMLPageSource.h"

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
    // Whether a login may go over plain HTTP to this server (off unless
    // the user allowed it).
    void SetAllowPlainLogin(bool allow) { allowPlainLogin_ = allow; }
    // A PEM file of further trusted roots for this importer (empty: the
    // process-wide one).
    void SetCAFile(const QString& path) { caFile_ = path; }
    // The server's pinned public key as curl takes it
    // ("sha256//<base64>;...", or a PEM/DER file); empty: none.
    void SetPinnedPublicKey(const QString& pin) { pinnedKey_ = pin; }

    // Further trusted roots for every importer without its own CA file
    // (and for the portal's other clients).
    static void SetDefaultCAFile(const QString& path);
    static QString DefaultCAFile();
    // Sets the certificate checks on a curl easy handle as every portal
    // client of the suite makes them: peer and host verified, the system's
    // roots plus caFile (empty: the process-wide one), the pinned key when
    // one is given.
    static void ApplyCertificateChecks(void* curlEasy, const QString& caFile, const QString& pinnedKey);

    // The URL of path on host: host + path when host is a base URL
    // (contains "://"; port and secure are ignored), else scheme, host and
    // port. False with the reason when path does not start with a single
    // "/" or the result is no URL on the same host.
    static bool MakePageURL(const QString& host, int port, bool secure, const QString& path, QString& url,
                            QString& error);

private:
    bool Fetch(const QString& path);

    int timeout_ = DefaultTimeoutSeconds;
    void* curl_ = nullptr; // the curl handles, made with the importer
    QString user_, password_;
    QString pageText_;
    QString host_;
    int port_ = 0;
    bool secure_ = false;
    bool allowPlainLogin_ = false;
    QString caFile_, pinnedKey_;
    mutable std::mutex errorLock_; // SetLastError may come from a reader thread
    QString lastError_;
    std::atomic<bool> abort_{false};
};
