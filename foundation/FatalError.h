#pragma once
// Reporting a failure that ends the program, and the error box.
//
// The box itself is drawn by whoever installs a message-box handler (the
// interface library installs a real one); without it the text goes to
// standard error, so headless programs still say why they stopped.
#include <QString>

#include <exception>
#include <functional>

// How FatalAppError ends the program:
//   0: box "Initialization failed. ...", then exit code 1 (the default);
//   1: the same box, then every window is destroyed but the process stays;
//   2: box "Critical error. ...", then the application is asked to quit;
//   3: exit code 1 without a box.
void SetTerminationMode(int mode);
int TerminationMode();

// Called with the failure text before the program is ended (the message log
// installs itself here). Its exceptions are swallowed.
using TerminationHook = std::function<void(const QString& text)>;
// Returns the hook it replaces, so that a new hook can call it.
TerminationHook SetTerminationHook(TerminationHook hook);

enum class MessageBoxKind { Error, Warning, Information };
using MessageBoxHandler = std::function<void(const QString& text, const QString& caption, MessageBoxKind kind)>;
// Installs the routine that shows message boxes; an empty one restores the
// standard-error fallback.
void SetMessageBoxHandler(MessageBoxHandler handler);
// Shows a box through the installed handler.
void ShowMessageBox(const QString& text, const QString& caption, MessageBoxKind kind);

// Destroys every window of the program (termination mode 1).
void SetDestroyFormsHandler(std::function<void()> handler);

// Unless running as a service: a top-most error box with the text and the
// caption "Error".
void ShowErrorBox(const QString& text);

// Reports a failure that ends the program, once; later calls do nothing.
// force is kept for the callers' sake; it does not change the behaviour.
void FatalAppError(const QString& text, bool force = false);
// FatalAppError("<source> reports <message>").
void FatalErrorFromException(const QString& source, const std::exception& exception);

// Whether a fatal error has been reported (tests).
bool FatalErrorShown();
