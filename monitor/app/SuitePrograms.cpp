/*
 * Builds the program's path from the folder and starts it through the caller's TExecFile,
 * returning at once.
 */
#include "monitor/app/SuitePrograms.h"

#include "ui/ExecFile.h"

#include <QDir>

bool StartSuiteProgram(TExecFile& starter, const QString& folder, const QString& program,
                       const QStringList& arguments)
{
    starter.CommandLine = QDir(folder).filePath(program);
    starter.Parameters = arguments;
    starter.Wait = false;
    return starter.Execute();
}
