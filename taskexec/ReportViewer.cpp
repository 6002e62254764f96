/*
 * Launches the viewer program on a report file and turns an exception thrown while starting it
 * into returned text, so an empty result means the start call went through.
 */
#include "taskexec/ReportViewer.h"

#include "platform/Paths.h"
#include "platform/Process.h"

#include <exception>

QString ReportViewerProgram()
{
    return platform::paths::programFolder() + QStringLiteral("/Vistrel");
}

QString StartReportViewer(const QString& reportFile, const QString& program)
{
    try {
        platform::process::startProgram(program, {QStringLiteral("-nt"), QStringLiteral("-f"), reportFile},
                                        platform::paths::programFolder());
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}
