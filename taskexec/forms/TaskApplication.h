#pragma once
// kltsk's application: an exception that leaves an event handler becomes a
// status line of the run (window and task log) instead of a dialog, so an
// unattended run never waits for a click.
#include "ui/GuardedApplication.h"

#include <QString>

#include <functional>

class TTaskApplication : public GuardedApplication {
public:
    TTaskApplication(int& argc, char** argv) : GuardedApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;

    // Unset: the guarded application's own handling.
    std::function<void(const QString& message)> OnException;
};

// kltsk's body: arguments without the program name; the exit status.
int RunTaskExecutor(int argc, char** argv);
