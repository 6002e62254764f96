/*
 * Answers a task's variables and passes its status on to the main thread. One mutex guards the
 * server name and the status text, and the getters return copies.
 */
#include "tasks/TaskExecutor.h"

#include "platform/Paths.h"

#include <QDate>
#include <QLocale>

TTaskExecutor::TTaskExecutor(bool createSuspended, QString name) : TExThread(createSuspended, std::move(name))
{
}

void TTaskExecutor::GetVariable(const QString& name, QString& value) const
{
    // Cleared first, so an unknown name gives an empty value; name and value must be different
    // strings.
    value.clear();
    if (name.compare(QLatin1String("Server"), Qt::CaseInsensitive) == 0)
        value = CurrentServer();
    else if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
        value = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    else if (name.compare(QLatin1String("RunPath"), Qt::CaseInsensitive) == 0)
        value = platform::paths::programFolder() + QLatin1Char('/');
}

void TTaskExecutor::SetStatus(const QString& text)
{
    {
        std::lock_guard hold(lock_);
        statusText_ = text;
    }
    // The lock is released by now: OnStatus may call StatusText while this thread waits, which
    // would otherwise deadlock.
    if (OnStatus)
        ExThreadSynchronize(this, [this, text] { OnStatus(text); });
}

QString TTaskExecutor::CurrentServer() const
{
    std::lock_guard hold(lock_);
    return currentServer_;
}

void TTaskExecutor::SetCurrentServer(const QString& name)
{
    std::lock_guard hold(lock_);
    currentServer_ = name;
}

QString TTaskExecutor::StatusText() const
{
    std::lock_guard hold(lock_);
    return statusText_;
}
