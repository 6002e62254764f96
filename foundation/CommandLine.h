#pragma once
// Command-line switches as the suite's programs read them: "-name" or
// "/name", compared without case.
#include <QStringList>

// True when the arguments (without the program name) hold the switch.
bool FindCmdLineSwitch(const QStringList& arguments, const QString& name);
// The same for the running program's own arguments.
bool FindCmdLineSwitch(const QString& name);
