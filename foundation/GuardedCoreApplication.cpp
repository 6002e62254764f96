/*
 * Hands exceptions that leave an event handler to HandleUncaughtException and returns false for
 * that event.
 */
#include "foundation/GuardedCoreApplication.h"

#include "foundation/ExceptionFilter.h"

bool GuardedCoreApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QCoreApplication::notify(receiver, event);
    } catch (...) {
        HandleUncaughtException(std::current_exception(), QStringLiteral("event loop"));
        return false;
    }
}
