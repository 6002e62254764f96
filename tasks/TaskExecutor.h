#pragma once
// The executor's worker thread as the task kinds see it: the variables it
// answers ("Server", "Date", "RunPath") and the status line that reaches
// the main thread. The run over the servers is the executor program's.
#include "foundation/ExThread.h"

#include <QString>

#include <functional>
#include <mutex>

class TTaskExecutor : public TExThread {
public:
    explicit TTaskExecutor(bool createSuspended = true, QString name = QStringLiteral("Task Executor"));

    // "Server": the current server; "Date": today in the locale's short
    // format; "RunPath": the program folder with its trailing '/'. Any
    // other name, compared ignoring case, gives nothing.
    void GetVariable(const QString& name, QString& value) const;
    // Keeps the text and hands it to OnStatus on the main thread; the
    // calling thread waits until OnStatus has returned.
    void SetStatus(const QString& text);

    QString CurrentServer() const;
    void SetCurrentServer(const QString& name);
    QString StatusText() const;

    std::function<void(const QString& text)> OnStatus;

private:
    mutable std::mutex lock_;
    QString currentServer_;
    QString statusText_;
};
