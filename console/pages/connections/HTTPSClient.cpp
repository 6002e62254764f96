/*
 * Sends one GET or POST at a time over a kept libcurl handle and turns the outcome into a bool, a
 * status, a body text and an error text. Get and Post both end in Perform, which resets those
 * results, refuses addresses outside https and runs Transfer, a second time if a failed
 * certificate check was settled in between. Transfer sets its options afresh, because the handle
 * remembers those of the previous request. Results must be read before the next request replaces
 * them.
 */
#include "console/pages/connections/HTTPSClient.h"

#include "counters/HTMLPageImporter.h"
#include "counters/PortalTrust.h"

#include <curl/curl.h>

#include <mutex>

namespace {

size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<QByteArray*>(target);
    // A lock page is small; a portal that sends without end is cut off.
    constexpr qsizetype MaxBody = 8 * 1024 * 1024;
    // Returning 0 for a chunk that holds data makes curl abort the transfer with a write error.
    // The test comes before the append, so a body of exactly 8388608 bytes passes and a chunk that
    // would exceed it is dropped whole.
    if (body->size() + qsizetype(size * count) > MaxBody)
        return 0;
    body->append(data, qsizetype(size * count));
    return size * count;
}

void Wipe(QByteArray& bytes)
{
    // Zeroes go in first: clear() alone would release the buffer with the login still in it.
    bytes.fill('\0');
    bytes.clear();
}

} // namespace

THTTPSClient::THTTPSClient()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
}

THTTPSClient::~THTTPSClient()
{
    WipeCredentials();
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
}

void THTTPSClient::SetCredentials(const QString& user, const QString& password)
{
    WipeCredentials();
    user_ = user.toUtf8();
    password_ = password.toUtf8();
}

void THTTPSClient::WipeCredentials()
{
    Wipe(user_);
    Wipe(password_);
    if (curl_) {
        // curl frees its copies.
        curl_easy_setopt(static_cast<CURL*>(curl_), CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(static_cast<CURL*>(curl_), CURLOPT_PASSWORD, nullptr);
    }
}

bool THTTPSClient::Get(const QString& address)
{
    return Perform(address, nullptr, {});
}

bool THTTPSClient::Post(const QString& address, const QByteArray& data, const QByteArray& contentType)
{
    return Perform(address, &data, contentType);
}

bool THTTPSClient::Perform(const QString& address, const QByteArray* postData, const QByteArray& contentType)
{
    response_.clear();
    error_.clear();
    status_ = 0;
    if (!curl_) {
        error_ = QStringLiteral("Cannot create the HTTP client");
        return false;
    }
    if (!address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        error_ = QStringLiteral("Not an HTTPS address: %1").arg(address);
        return false;
    }
    const QByteArray url = address.toUtf8();
    QByteArray body;
    // A pin set on this client wins over the one stored for the server.
    int result = Transfer(url, postData, contentType,
                          pinnedKey_.isEmpty() ? PortalTrustFor(serverName_).pinnedKey : pinnedKey_, body);
    // A certificate the user trusts now is pinned: the request is made again.
    if (result != CURLE_OK && PortalCertificateFailed(serverName_, address, result, timeout_, error_)) {
        body.clear();
        // The stored pin is looked up again because it may have changed since the first try. A
        // second failure is passed on as well, but there is no third try.
        result = Transfer(url, postData, contentType,
                          pinnedKey_.isEmpty() ? PortalTrustFor(serverName_).pinnedKey : pinnedKey_, body);
        if (result != CURLE_OK)
            PortalCertificateFailed(serverName_, address, result, timeout_, error_);
    }
    response_ = QString::fromUtf8(body);
    if (result != CURLE_OK)
        return false;
    // This depends on the transfer alone: a 404 still counts as passed here and fails only at the
    // 2xx test below.
    PortalRequestPassed(serverName_);
    if (status_ < 200 || status_ > 299) {
        error_ = QStringLiteral("The requested URL returned error: %1").arg(status_);
        return false;
    }
    return true;
}

int THTTPSClient::Transfer(const QByteArray& url, const QByteArray* postData, const QByteArray& contentType,
                           const QString& pin, QByteArray& body)
{
    auto* c = static_cast<CURL*>(curl_);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    error_.clear();

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_USERNAME, user_.isEmpty() ? nullptr : user_.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, user_.isEmpty() ? nullptr : password_.constData());
    // curl reads 0 as no limit, so zero and negative values fall back to the default.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(timeout_ > 0 ? timeout_ : DefaultTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    THTMLPageImporter::ApplyCertificateChecks(c, caFile_, pin);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    if (postData) {
        headers = curl_slist_append(headers, ("Content-Type: " + contentType).constData());
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // curl keeps only the pointer, so the data must outlive curl_easy_perform; the explicit
        // size lets it contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, postData->constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(postData->size()));
    } else {
        // Needed after a POST on the same handle, which would otherwise stay in POST mode.
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    const CURLcode result = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // The handle outlives this call, but the header list and error buffer do not, and the body and
    // post data are the caller's, so no pointer to them may stay behind.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);
    curl_slist_free_all(headers);

    status_ = int(status);
    if (result != CURLE_OK) {
        error_ = QString::fromUtf8(errorText).trimmed();
        if (error_.isEmpty())
            error_ = QString::fromUtf8(curl_easy_strerror(result));
    }
    return int(result);
}
