#pragma once
// What happens to an exception nobody caught.
//
// Expected failures (a NetWare or eDirectory error, a file that cannot be
// opened, a rejected client request, ...) are shown to the user as a plain
// error box. Anything else is a fault: it gets a crash report (message,
// class and backtrace on standard error and in the log folder) and then the
// same box, so the user knows something went wrong.
#include <QString>
#include <QStringList>

#include <exception>

// The class names shown as plain boxes. The exact class only: a class
// derived from one of them is not matched.
const QStringList& FilteredExceptionClasses();
bool IsFilteredException(const std::exception& exception);

// Handles an exception that reached the event loop or a thread's top.
// where names the place ("event loop", a thread's name).
void HandleUncaughtException(std::exception_ptr exception, const QString& where);
