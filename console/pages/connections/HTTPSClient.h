#pragma once
// THTTPSClient: the small HTTPS client of the forced file close. One
// libcurl handle kept for its life, so the requests of one operation share
// a kept-alive link; each request waits at most the time-out (20 s).
//
// Certificates are checked as the portal pages' importer checks them: the
// system's store plus a CA file (the client's own, else the user's), or,
// when the user accepted the server's certificate, its pinned public key
// from the portal-trust store; a failed check may ask the user (see
// PortalTrust.h). There is no way to switch the checks off.
// Redirects are followed only within the scheme, and the login is sent to
// the original host and port only. Basic authentication is set per
// operation, never put into an address, and wiped with the client.
//
// Requests never raise: a failure is kept as the error text, and an
// answer outside 2xx counts as one.
#include <QByteArray>
#include <QString>

class THTTPSClient {
public:
    static constexpr int DefaultTimeoutSeconds = 20;

    THTTPSClient();
    ~THTTPSClient();
    THTTPSClient(const THTTPSClient&) = delete;
    THTTPSClient& operator=(const THTTPSClient&) = delete;

    void SetCredentials(const QString& user, const QString& password);
    // Overwrites the stored login.
    void WipeCredentials();
    void SetTimeout(int seconds) { timeout_ = seconds; }
    void SetCAFile(const QString& path) { caFile_ = path; }
    // "sha256//<base64>;..." or a PEM/DER file; empty: the store's.
    void SetPinnedPublicKey(const QString& pin) { pinnedKey_ = pin; }
    // The server whose trust in the store holds for the requests.
    void SetServerName(const QString& server) { serverName_ = server; }

    // True for a 2xx answer; the body is Response() either way.
    bool Get(const QString& address);
    // Posts data with the content type.
    bool Post(const QString& address, const QByteArray& data, const QByteArray& contentType);

    QString Response() const { return response_; }
    QString ErrorText() const { return error_; }
    int Status() const { return status_; }

private:
    bool Perform(const QString& address, const QByteArray* postData, const QByteArray& contentType);
    int Transfer(const QByteArray& url, const QByteArray* postData, const QByteArray& contentType,
                 const QString& pin, QByteArray& body);

    void* curl_ = nullptr;
    QByteArray user_, password_;
    int timeout_ = DefaultTimeoutSeconds;
    QString caFile_, pinnedKey_, serverName_;
    QString response_, error_;
    int status_ = 0;
};
