/*
 * Fetches a portal page with libcurl on the calling thread and keeps its decoded text. GetPage
 * marks the program busy around Fetch, which builds a URL on the configured host, refuses a login
 * over plain HTTP without permission, and runs Transfer. When a certificate check fails and
 * PortalCertificateFailed answers true, the trust is read again and the transfer repeated once.
 * All requests share one easy and one multi handle, so an importer serves one GetPage at a time.
 * Abort reaches a running request from another thread through an atomic flag and a wake-up of the
 * multi handle.
 */
#include "counters/HTMLPageImporter.h"

#include "counters/PageBusyHook.h"
#include "counters/PortalTrust.h"

#include <QByteArray>
#include <QFileInfo>

#include <curl/curl.h>

#include <mutex>

namespace {

// Importers may be made on several threads, and MakePageURL works without one; the flag lets
// whichever comes first do the global setup once.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The importer's handles: the multi handle lets Abort wake a waiting
// request at once and keeps the connections alive between pages.
struct CurlHandles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
};

// curl may deliver a page in many pieces, so each is appended. A return value other than the
// number of bytes offered would make curl fail the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// A non-zero answer makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK.
int StopWhenAborted(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// A part the URL lacks comes back as an empty string. The text curl allocates has to go back
// through curl_free.
QString PartOf(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK)
        return {};
    QString result = QString::fromUtf8(text);
    curl_free(text);
    return result;
}

// Without a Content-Type header the pointer is null, and the body is read as UTF-8, as it is for
// any charset not named here.
QString DecodeBody(const QByteArray& body, const char* contentType)
{
    const QByteArray type = QByteArray(contentType ? contentType : "").toLower();
    if (type.contains("iso-8859-1") || type.contains("windows-1252"))
        return QString::fromLatin1(body);
    return QString::fromUtf8(body);
}

} // namespace

THTMLPageImporter::THTMLPageImporter(const QString& host, int port, const QString& user, const QString& password,
                                     bool secure)
    : user_(user), password_(password), host_(host), port_(port), secure_(secure)
{
    // Made here, before any other thread can reach Abort.
    InitCurlOnce();
    auto* h = new CurlHandles;
    // Either call can return null; Fetch checks both handles before it uses them.
    h->multi = curl_multi_init();
    h->easy = curl_easy_init();
    curl_ = h;
}

THTMLPageImporter::~THTMLPageImporter()
{
    if (auto* h = static_cast<CurlHandles*>(curl_)) {
        if (h->easy)
            curl_easy_cleanup(h->easy);
        if (h->multi)
            curl_multi_cleanup(h->multi);
        delete h;
    }
}

QString THTMLPageImporter::GetLastError() const
{
    std::lock_guard<std::mutex> guard(errorLock_);
    return lastError_;
}

void THTMLPageImporter::SetLastError(const QString& text)
{
    std::lock_guard<std::mutex> guard(errorLock_);
    lastError_ = text;
}

void THTMLPageImporter::SetCredentials(const QString& user, const QString& password)
{
    user_ = user;
    password_ = password;
}

void THTMLPageImporter::Abort()
{
    // The flag is set before the wake-up so that the woken loop finds it. Fetch clears it at its
    // start, so an abort concerns the request under way, not the next one.
    abort_ = true;
    if (auto* h = static_cast<CurlHandles*>(curl_); h && h->multi)
        curl_multi_wakeup(h->multi);
}

QString THTMLPageImporter::DefaultCAFile()
{
    return TPortalTrustStore::CAFile();
}

void THTMLPageImporter::ApplyCertificateChecks(void* curlEasy, const QString& caFile, const QString& pinnedKey)
{
    auto* c = static_cast<CURL*>(curlEasy);
    const QString ca = caFile.isEmpty() ? DefaultCAFile() : caFile;
    // curl keeps copies of the texts.
    const QByteArray caBytes = ca.toLocal8Bit(), pinBytes = pinnedKey.toUtf8();
    // An accepted certificate stands for itself: its key is what the user
    // trusted for this server, whoever signed it and whatever name it has.
    const bool pinned = !pinnedKey.isEmpty();
    // With a pinned key the signer and name checks are switched off, and the key comparison set at
    // the end is the check that decides.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, pinned ? 0L : 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, pinned ? 0L : 2L);
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.isEmpty() ? nullptr : caBytes.constData());
    if (!ca.isEmpty() && QFileInfo(QStringLiteral("/etc/ssl/certs")).isDir())
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs"); // the system's roots stay trusted
    // The handle is used again for later requests, so null is needed to remove an earlier pin.
    curl_easy_setopt(c, CURLOPT_PINNEDPUBLICKEY, pinned ? pinBytes.constData() : nullptr);
}

bool THTMLPageImporter::MakePageURL(const QString& host, int port, bool secure, const QString& path, QString& url,
                                    QString& error)
{
    // A single leading "/" keeps the page on the host: "//other" would name
    // another host and "@other/x" would turn the host into a user name.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) ||
        path.contains(QLatin1Char('\\'))) {
        error = QStringLiteral("Invalid page path: %1").arg(path);
        return false;
    }
    // A space or line break would split the request line, so such characters have to arrive
    // percent-encoded, a space as "%20".
    for (QChar c : path)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F) {
            error = QStringLiteral("Invalid page path: %1").arg(path);
            return false;
        }
    if (host.trimmed().isEmpty()) {
        error = QStringLiteral("No server address");
        return false;
    }
    QString base = host;
    if (!host.contains(QLatin1String("://"))) {
        // A bare address is a host name or address, nothing more.
        for (QChar c : host)
            if (c.unicode() <= 0x20 || QStringView(u"@/?#\\").contains(c)) {
                error = QStringLiteral("Invalid server address: %1").arg(host);
                return false;
            }
        base = (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + host;
        // A port of 0 leaves the scheme's default, 80 or 443.
        if (port > 0)
            base += QLatin1Char(':') + QString::number(port);
    }
    InitCurlOnce();
    CURLU* u = curl_url();
    const QByteArray baseBytes = base.toUtf8();
    bool ok = curl_url_set(u, CURLUPART_URL, baseBytes.constData(), 0) == CURLUE_OK;
    const QString scheme = ok ? PartOf(u, CURLUPART_SCHEME).toLower() : QString();
    const QString baseHost = ok ? PartOf(u, CURLUPART_HOST) : QString();
    // A login inside the address would be sent instead of the importer's.
    const bool userInURL = ok && !PartOf(u, CURLUPART_USER).isEmpty();
    if (!ok || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || baseHost.isEmpty() ||
        userInURL) {
        curl_url_cleanup(u);
        error = QStringLiteral("Invalid server address: %1").arg(host);
        return false;
    }
    QString basePath = PartOf(u, CURLUPART_PATH);
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    // Path and query are set as separate parts: "/a?x=1" becomes "/a" and "x=1". Without a "?" the
    // null below removes a query that came with the base URL.
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    const QByteArray newPath = (basePath + (q < 0 ? path : path.left(q))).toUtf8();
    const QByteArray query = q < 0 ? QByteArray() : path.mid(q + 1).toUtf8();
    ok = curl_url_set(u, CURLUPART_PATH, newPath.constData(), 0) == CURLUE_OK &&
         curl_url_set(u, CURLUPART_QUERY, q < 0 ? nullptr : query.constData(), 0) == CURLUE_OK &&
         curl_url_set(u, CURLUPART_FRAGMENT, nullptr, 0) == CURLUE_OK;
    url = ok ? PartOf(u, CURLUPART_URL) : QString();
    curl_url_cleanup(u);
    // The joined URL read back must still name the same host.
    CURLU* check = curl_url();
    const QByteArray urlBytes = url.toUtf8();
    ok = ok && !url.isEmpty() && curl_url_set(check, CURLUPART_URL, urlBytes.constData(), 0) == CURLUE_OK &&
         PartOf(check, CURLUPART_HOST) == baseHost;
    curl_url_cleanup(check);
    if (!ok) {
        error = QStringLiteral("Invalid page path: %1").arg(path);
        url.clear();
        return false;
    }
    return true;
}

bool THTMLPageImporter::GetPage(const QString& path)
{
    NotifyPageBusy(1);
    const bool ok = Fetch(path);
    NotifyPageBusy(-1);
    return ok;
}

bool THTMLPageImporter::Fetch(const QString& path)
{
    // Cleared first, so a failed request does not leave the text of an earlier page behind.
    pageText_.clear();
    abort_ = false;
    QString url, error;
    if (!MakePageURL(host_, port_, secure_, path, url, error)) {
        SetLastError(error);
        return false;
    }
    // Judged by the finished URL and not by secure_, because a host given as a base URL brings its
    // own scheme.
    const bool plain = url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    TPortalTrust trust = PortalTrustFor(serverName_);
    // Either permission is enough, the importer's own or the store's; a request without a user
    // name needs neither.
    if (plain && !user_.isEmpty() && !allowPlainLogin_ && !trust.allowPlainLogin) {
        SetLastError(QStringLiteral("Plain HTTP login is not allowed for %1")
                         .arg(serverName_.isEmpty() ? host_ : serverName_));
        return false;
    }
    auto* h = static_cast<CurlHandles*>(curl_);
    if (!h->multi || !h->easy) {
        SetLastError(QStringLiteral("Cannot create the HTTP client"));
        return false;
    }
    QByteArray body;
    // A key set on this importer goes before the one in the store.
    int result = Transfer(url, plain, pinnedKey_.isEmpty() ? trust.pinnedKey : pinnedKey_, body, error);
    // A certificate the user trusts now is pinned: the page is asked again.
    if (result != CURLE_OK && !plain && !abort_ &&
        PortalCertificateFailed(serverName_, url, result, timeout_, error)) {
        // Read again because the answer may have changed the stored trust; the first copy would
        // still lack the accepted key.
        trust = PortalTrustFor(serverName_);
        body.clear();
        // There is no third attempt: if this one fails too, the answer of PortalCertificateFailed
        // is not looked at.
        result = Transfer(url, plain, pinnedKey_.isEmpty() ? trust.pinnedKey : pinnedKey_, body, error);
        if (result != CURLE_OK)
            PortalCertificateFailed(serverName_, url, result, timeout_, error);
    }
    if (result != CURLE_OK) {
        SetLastError(error);
        return false;
    }
    if (!plain)
        PortalRequestPassed(serverName_);
    // The text belongs to the easy handle and lasts only until its next transfer or cleanup, so it
    // is used at once.
    char* contentType = nullptr;
    curl_easy_getinfo(h->easy, CURLINFO_CONTENT_TYPE, &contentType);
    pageText_ = DecodeBody(body, contentType);
    return true;
}

// Options stay on the easy handle between transfers, so everything that may differ per request is
// set anew, also when it is empty.
int THTMLPageImporter::Transfer(const QString& url, bool plain, const QString& pin, QByteArray& body,
                                QString& error)
{
    auto* h = static_cast<CurlHandles*>(curl_);
    CURL* c = h->easy;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray userBytes = user_.toUtf8(), passwordBytes = password_.toUtf8();
    const char* scheme = plain ? "http" : "https";

    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects only within the scheme, and the login never to another host.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, scheme);
    curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    // Null for both when there is no user, which also takes off the login of an earlier request.
    curl_easy_setopt(c, CURLOPT_USERNAME, user_.isEmpty() ? nullptr : userBytes.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, user_.isEmpty() ? nullptr : passwordBytes.constData());
    // Covers the whole transfer. curl takes 0 as no limit, so 0 and negative values become the
    // default of 30 seconds.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(timeout_ > 0 ? timeout_ : DefaultTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    // Keeps curl from using signals for its timeouts, which would not suit a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    ApplyCertificateChecks(c, caFile_, pin);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L); // a status of 400 or more is a failure
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    // curl calls the progress function only while NOPROGRESS is 0, and the abort check depends on
    // it.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, StopWhenAborted);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &abort_);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    CURLcode result = CURLE_OK;
    curl_multi_add_handle(h->multi, c);
    for (bool done = false; !done;) {
        int running = 0;
        if (curl_multi_perform(h->multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        // Finished messages are read before the abort flag, so a page that completed just as Abort
        // came keeps its own result.
        while (CURLMsg* msg = curl_multi_info_read(h->multi, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) {
                result = msg->data.result;
                done = true;
            }
        if (done)
            break;
        if (abort_) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Returns on network activity, on a wake-up or after 1000 ms. A wake-up sent just before
        // the call also ends it at once, so an abort between the check above and this line is not
        // delayed.
        curl_multi_poll(h->multi, nullptr, 0, 1000, nullptr);
    }
    // The easy handle has to leave the multi handle before the next request can add it again; the
    // connection stays with the multi handle for reuse.
    curl_multi_remove_handle(h->multi, c);
    // The handle outlives errorText and the caller's body, so it must not keep pointers to them.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);

    if (result != CURLE_OK) {
        // The buffer stays empty when curl has no details, for example when the loop itself
        // stopped on the abort flag; the general text for the code is used then.
        error = QString::fromUtf8(errorText).trimmed();
        if (error.isEmpty())
            error = QString::fromUtf8(curl_easy_strerror(result));
    }
    return int(result);
}
