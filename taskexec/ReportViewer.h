#pragma once
// The report viewer Vistrel of the program folder, started with "-nt",
// "-f" and the report file; kltsk does not wait for it.
#include <QString>

// The viewer program: <program folder>/Vistrel.
QString ReportViewerProgram();
// Empty when it started; else the system's reason.
QString StartReportViewer(const QString& reportFile, const QString& program = ReportViewerProgram());
