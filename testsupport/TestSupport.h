#pragma once
// Small helpers shared by the tests of every library.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>
#include <functional>

namespace testsupport {

#ifdef KAL_TEST_HELPER_DIR
// Path of a helper program built from a library's tests/helpers/ folder.
inline QString helperPath(const QString& name)
{
    return QStringLiteral(KAL_TEST_HELPER_DIR "/") + name;
}
#endif

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace testsupport
