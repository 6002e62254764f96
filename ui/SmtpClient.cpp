/*
 * Checks the server and recipients, then runs one blocking libcurl transfer that mails a
 * ready-made message. libcurl pulls the message text through ReadMessage, which keeps its place in
 * an Upload on the caller's stack. Every failure leaves as an ESmtpError, and the curl handle and
 * recipient list are released before a failed transfer is reported.
 */
#include "ui/SmtpClient.h"

#include <QUrl>

#include <algorithm>
#include <cstring>

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

namespace {

// The libcurl entry points in use; the library is initialised once.
struct CurlApi {
    decltype(&curl_global_init) globalInit = &curl_global_init;
    decltype(&curl_easy_init) init = &curl_easy_init;
    decltype(&curl_easy_setopt) setopt = &curl_easy_setopt;
    decltype(&curl_easy_perform) perform = &curl_easy_perform;
    decltype(&curl_easy_cleanup) cleanup = &curl_easy_cleanup;
    decltype(&curl_easy_strerror) strerror = &curl_easy_strerror;
    decltype(&curl_slist_append) append = &curl_slist_append;
    decltype(&curl_slist_free_all) freeAll = &curl_slist_free_all;
    bool initialised = false;
};

const CurlApi& Api()
{
    // The static's initialiser runs once even with several threads calling. Its outcome is kept,
    // so after a failed initialisation each later call throws as well.
    static const CurlApi api = [] {
        CurlApi a;
        a.initialised = a.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return a;
    }();
    if (!api.initialised)
        throw ESmtpError(QStringLiteral("The curl library cannot be initialised"));
    return api;
}

struct Upload {
    const QByteArray* data;
    qsizetype position = 0;
};

// Copies the next piece and moves the position on. A 20000-byte message read through a 16384-byte
// buffer gives 16384, then 3616, then 0, which libcurl takes as the end of the data.
size_t ReadMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const size_t left = size_t(upload->data->size() - upload->position);
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, upload->data->constData() + upload->position, n);
    upload->position += qsizetype(n);
    return n;
}

QByteArray Envelope(const QString& address)
{
    return '<' + address.toUtf8() + '>';
}

} // namespace

void SendSmtpMessage(const TSmtpServer& server, const QString& from, const QStringList& recipients,
                     const QByteArray& message)
{
    if (server.Host.trimmed().isEmpty())
        throw ESmtpError(QStringLiteral("No SMTP server is set"));
    if (recipients.isEmpty())
        throw ESmtpError(QStringLiteral("The message has no recipient"));
    QUrl url;
    url.setScheme(QStringLiteral("smtp"));
    url.setHost(server.Host.trimmed(), QUrl::StrictMode);
    url.setPort(server.Port);
    // The port needs its own range test because QUrl accepts -1 as "no port" and would stay valid.
    if (!url.isValid() || server.Port <= 0 || server.Port > 65535)
        throw ESmtpError(QStringLiteral("\"%1:%2\" is no usable SMTP server").arg(server.Host).arg(server.Port));

    const CurlApi& api = Api();
    CURL* curl = api.init();
    if (!curl)
        throw ESmtpError(QStringLiteral("Cannot start an SMTP session"));
    curl_slist* rcpt = nullptr;
    // curl_slist_append copies the string, so the temporary from Envelope may go at the end of the
    // statement. The list itself is not copied by setopt and has to live until perform returns.
    for (const QString& recipient : recipients)
        rcpt = api.append(rcpt, Envelope(recipient).constData());
    const QByteArray urlText = url.toEncoded();
    const QByteArray sender = Envelope(from);
    Upload upload{&message};
    char error[CURL_ERROR_SIZE] = {};

    api.setopt(curl, CURLOPT_URL, urlText.constData());
    api.setopt(curl, CURLOPT_MAIL_FROM, sender.constData());
    api.setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    api.setopt(curl, CURLOPT_READFUNCTION, &ReadMessage);
    api.setopt(curl, CURLOPT_READDATA, &upload);
    api.setopt(curl, CURLOPT_UPLOAD, 1L);
    // STARTTLS when offered; a server that offers it must pass the
    // certificate checks (libcurl's defaults).
    api.setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    // setopt is variadic and reads numeric options as long, so an int must be converted
    // explicitly.
    api.setopt(curl, CURLOPT_CONNECTTIMEOUT, long(server.ConnectTimeoutSeconds));
    api.setopt(curl, CURLOPT_TIMEOUT, long(server.TimeoutSeconds));
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    api.setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.setopt(curl, CURLOPT_ERRORBUFFER, error);

    const CURLcode result = api.perform(curl);
    api.freeAll(rcpt);
    api.cleanup(curl);
    if (result != CURLE_OK) {
        // The buffer starts zeroed, so an empty one means libcurl left no details and the general
        // text for the code is used.
        const QString reason = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(api.strerror(result));
        throw ESmtpError(QStringLiteral("Sending mail through %1:%2 failed: %3").arg(server.Host).arg(server.Port).arg(reason));
    }
}
