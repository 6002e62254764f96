/*
 * Keeps an exception from leaving an event handler: notify catches it, passes it to
 * HandleEventException, which reports it after telling the bracket, and returns false for the
 * event.
 */
#include "ui/GuardedApplication.h"

#include "foundation/ExceptionFilter.h"

namespace {

GuardedApplication::HandlerBracket& Bracket()
{
    static GuardedApplication::HandlerBracket bracket;
    return bracket;
}

} // namespace

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleEventException(std::current_exception());
        return false;
    }
}

GuardedApplication::HandlerBracket GuardedApplication::SetHandlerBracket(HandlerBracket bracket)
{
    HandlerBracket previous = std::move(Bracket());
    Bracket() = std::move(bracket);
    return previous;
}

void GuardedApplication::HandleEventException(std::exception_ptr exception)
{
    // A copy: the bracket may be replaced while the box is open.
    const HandlerBracket bracket = Bracket();
    if (bracket)
        bracket(true);
    // A failure in the reporting itself is swallowed, so the closing bracket(false) call still
    // follows.
    try {
        HandleUncaughtException(exception, QStringLiteral("event loop"));
    } catch (...) {
    }
    if (bracket)
        bracket(false);
}
