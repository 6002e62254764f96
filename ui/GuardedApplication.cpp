#include "ui/GuardedApplication.h"

#include "foundation/ExceptionFilter.h"

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleUncaughtException(std::current_exception(), QStringLiteral("event loop"));
        return false;
    }
}
