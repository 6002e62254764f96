#pragma once
// Crash reports: a backtrace on standard error and in the log folder
// ("<program>.crash"), written when the program faults (a bad memory
// access, an abort, an exception nobody catches) or when a fault is
// reported from code.
#include <QString>

#include <functional>

// Installs the fault signal handlers and the terminate handler. Safe to
// call more than once; the report file's place is taken at the call.
void InstallCrashHandler();

// Appends a report with the text and the current backtrace. Returns the
// report file's path (empty when it could not be written).
QString WriteCrashReport(const QString& text);

// Where reports go.
QString CrashReportPath();

// Told about every report written through WriteCrashReport, with its text
// and the report file's path (empty when it could not be written); the
// message log installs itself here. Reports of fault signals do not reach
// it (their handler may not allocate). Its exceptions are swallowed.
// Returns the previous hook.
using CrashReportHook = std::function<void(const QString& text, const QString& reportPath)>;
CrashReportHook SetCrashReportHook(CrashReportHook hook);
