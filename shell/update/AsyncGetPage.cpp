/*
 * Runs a single HTTPS transfer on a worker thread and turns libcurl's callbacks into status texts.
 * Start stores the address and resumes the thread; Execute then sets up the handle, and the
 * callbacks fill the body, note the announced size and watch for an abort while curl_easy_perform
 * blocks. Results are plain members without a lock, so they are to be read after the thread has
 * ended. The handler is the exception: it may be changed at any time under its own mutex.
 */
#include "shell/update/AsyncGetPage.h"

#include <curl/curl.h>

#include <QMutexLocker>

#include <sys/socket.h>

#include <memory>

// libcurl's callbacks, each turning one step of the transfer into a status.
struct TAsyncGetPageCallbacks {
    static size_t Write(char* data, size_t size, size_t count, void* self)
    {
        auto* page = static_cast<TAsyncGetPage*>(self);
        const size_t bytes = size * count;
        // Checked before appending, so the body never passes the cap: exactly 65536 bytes are
        // accepted, one more is not. This also covers answers that announce no length.
        if (page->body_.size() + qint64(bytes) > TAsyncGetPage::MaxBodyBytes)
            return 0; // ends the transfer with a write error
        page->body_.append(data, qsizetype(bytes));
        return bytes;
    }

    static size_t Header(char* data, size_t size, size_t count, void* self)
    {
        auto* page = static_cast<TAsyncGetPage*>(self);
        const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
        // Header names come in any letter case. The name with its colon is 15 characters long, so
        // "Content-Length: 1234" leaves 1234; a value that is not a number gives 0.
        if (line.toLower().startsWith("content-length:")) {
            page->total_ = line.mid(15).trimmed().toLongLong();
        } else if (line.isEmpty() && !page->reading_) {
            // The blank line ends the headers. The flag keeps the progress texts back until then.
            page->reading_ = true;
            page->Status(QStringLiteral("Reading %1 of data").arg(page->total_.load()));
        }
        return size * count;
    }

    static int Progress(void* self, curl_off_t, curl_off_t now, curl_off_t, curl_off_t)
    {
        auto* page = static_cast<TAsyncGetPage*>(self);
        // libcurl calls this regularly even while no data flows, so an abort also ends a stalled
        // transfer. Any result other than 0 makes curl_easy_perform fail.
        if (page->aborted_ || page->Terminated())
            return 1;
        if (page->reading_ && now > 0)
            page->Status(QStringLiteral("%1 of %2 read").arg(qint64(now)).arg(page->total_.load()));
        return 0;
    }

    static curl_socket_t OpenSocket(void* self, curlsocktype, struct curl_sockaddr* address)
    {
        static_cast<TAsyncGetPage*>(self)->Status(QStringLiteral("Connecting"));
        // This callback replaces libcurl's own socket creation, so it has to return a socket
        // itself.
        return ::socket(address->family, address->socktype, address->protocol);
    }

    static int Prereq(void* self, char*, char*, int, int)
    {
        // Called once the connection is ready and before the request goes out.
        static_cast<TAsyncGetPage*>(self)->Status(QStringLiteral("Connected"));
        return CURL_PREREQFUNC_OK;
    }
};

TAsyncGetPage::TAsyncGetPage() : TExThread(true, QStringLiteral("Update Check")) {}

void TAsyncGetPage::Start(const QString& url)
{
    url_ = url;
    Resume();
}

void TAsyncGetPage::SetStatusHandler(StatusHandler handler)
{
    QMutexLocker hold(&handlerLock_);
    handler_ = std::move(handler);
}

void TAsyncGetPage::Status(const QString& text)
{
    {
        // The lock ends with this block, because the code given to Synchronize takes the same
        // non-recursive mutex.
        QMutexLocker hold(&handlerLock_);
        if (!handler_)
            return;
    }
    Synchronize([this, text] {
        StatusHandler handler;
        {
            QMutexLocker hold(&handlerLock_);
            // Read again, since the handler may have been removed meanwhile. The copy is called
            // without the lock, so a handler may itself call SetStatusHandler.
            handler = handler_;
        }
        if (handler)
            handler(text);
    });
}

void TAsyncGetPage::Execute()
{
    text_.clear();
    body_.clear();
    if (Terminated())
        return; // released before it was started
    if (!url_.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        error_ = QStringLiteral("Updates are only fetched over HTTPS");
        Status(error_);
        return;
    }
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        error_ = QStringLiteral("The transfer could not be set up");
        Status(error_);
        return;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = url_.toUtf8();
    const QByteArray caFile = caFile_.toLocal8Bit();
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // The scheme test above covers the first address only; these two options hold libcurl to HTTPS
    // on redirects as well.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    // Refuses an answer by its announced size before the body is read; Write counts what really
    // arrives.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxBodyBytes));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(TimeoutSeconds));
    // Keeps libcurl from using signals for timeouts, which do not mix with threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TAsyncGetPageCallbacks::Write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &TAsyncGetPageCallbacks::Header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TAsyncGetPageCallbacks::Progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &TAsyncGetPageCallbacks::OpenSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &TAsyncGetPageCallbacks::Prereq);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, this);

    Status(QStringLiteral("Resolving host"));
    const CURLcode code = curl_easy_perform(h);
    long httpCode = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &httpCode);
    // Write reports a full body as a write error, so both codes mean the same to the user.
    if (code == CURLE_WRITE_ERROR || code == CURLE_FILESIZE_EXCEEDED)
        error_ = QStringLiteral("The update file is larger than %1 KiB").arg(MaxBodyBytes / 1024);
    else if (code != CURLE_OK)
        error_ = QString::fromUtf8(*errorBuffer ? errorBuffer : curl_easy_strerror(code));
    else if (httpCode != 200)
        error_ = QStringLiteral("The server answered %1").arg(httpCode);
    if (!error_.isEmpty()) {
        // text_ is still empty here, which is how the caller recognizes a failure.
        body_.clear();
        Status(error_);
        return;
    }
    Status(QStringLiteral("Data read"));
    text_ = QString::fromUtf8(body_);
}
