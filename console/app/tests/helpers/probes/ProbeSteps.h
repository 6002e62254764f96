#pragma once
// What the probe's scripts share: a line to the test on standard error, and
// a poll of the event loop until a condition holds.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace probe {

inline void Say(const QString& line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

// Polls every intervalMs until ready() holds or timeoutMs have passed, then
// goes on with next(ready held).
inline void Await(QObject* owner, const std::function<bool()>& ready, int timeoutMs,
                  const std::function<void(bool)>& next, int intervalMs = 200)
{
    auto* timer = new QTimer(owner);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, owner, [=] {
        const bool done = ready();
        if (!done && clock->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        next(done);
    });
    timer->start(intervalMs);
}

// Await, saying "<prefix> timeout: <what>" when the time ran out.
inline void When(QObject* owner, const std::function<bool()>& ready, int timeoutMs, const QString& prefix,
                 const QString& what, const std::function<void()>& next)
{
    Await(
        owner, ready, timeoutMs,
        [prefix, what, next](bool done) {
            if (!done)
                Say(prefix + QStringLiteral(" timeout: ") + what);
            next();
        },
        100);
}

} // namespace probe
