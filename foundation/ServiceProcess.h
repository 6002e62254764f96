#pragma once
// Whether the program runs as a service: no one sits in front of it, so it
// shows no message boxes. On Linux a process counts as a service when it
// was started to install or uninstall itself, or when it has no display
// (no X11 or Wayland display and no Qt platform chosen for it).
#include <QProcessEnvironment>
#include <QStringList>

// The decision from given arguments and environment.
bool IsServiceProcess(const QStringList& arguments, const QProcessEnvironment& environment);
// The decision for this process, from its own arguments and environment.
bool IsServiceProcess();
// The decision taken once, at the first call.
bool IsService();
// Replaces the decision (tests, and programs that know better).
void SetIsService(bool isService);
