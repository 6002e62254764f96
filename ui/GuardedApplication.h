#pragma once
// A QApplication whose event handlers may throw: an exception that leaves a
// handler goes to the exception filter (a plain box for expected failures,
// a crash report for the rest) and the program goes on.
#include <QApplication>

#include <exception>
#include <functional>

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;

    // Called with true before an escaped exception is handled and with false
    // after (a main window pauses its timers meanwhile); returns the one
    // it replaces.
    using HandlerBracket = std::function<void(bool entering)>;
    static HandlerBracket SetHandlerBracket(HandlerBracket bracket);
    // What notify does with an exception that left a handler.
    static void HandleEventException(std::exception_ptr exception);
};
