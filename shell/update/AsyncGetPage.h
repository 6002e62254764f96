#pragma once
// Fetches one small text file over HTTPS on a thread of its own (libcurl,
// certificates always checked), reporting the transfer's steps as status
// texts on the main thread while a status handler is set. Made suspended;
// Start runs it once. The body is capped: a larger answer is an error.
#include "foundation/ExThread.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

class TAsyncGetPage : public TExThread {
public:
    static constexpr qint64 MaxBodyBytes = 64 * 1024;
    static constexpr int TimeoutSeconds = 30;
    using StatusHandler = std::function<void(const QString& text)>;

    TAsyncGetPage();

    // Remembers the address and lets the thread run.
    void Start(const QString& url);
    // Ends a transfer in progress.
    void Abort() { aborted_ = true; }
    // Further trusted roots (a PEM file) beside the system's.
    void SetCAFile(const QString& path) { caFile_ = path; }
    void SetStatusHandler(StatusHandler handler);

    // After the thread ended: the fetched text, empty after a failure, and
    // the failure's text.
    QString Text() const { return text_; }
    QString ErrorText() const { return error_; }
    qint64 Total() const { return total_; }

protected:
    void Execute() override;

private:
    friend struct TAsyncGetPageCallbacks;
    void Status(const QString& text);

    QString url_;
    QString caFile_;
    QString text_;
    QString error_;
    QByteArray body_;
    std::atomic<qint64> total_{0};
    std::atomic<bool> aborted_{false};
    bool reading_ = false;
    mutable QMutex handlerLock_;
    StatusHandler handler_;
};
