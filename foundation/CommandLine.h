#pragma once
// Command-line switches as the suite's programs read them: "-name" or
// "/name", compared without case over the whole name.
#include <QString>
#include <QStringList>

// True when the arguments (without the program name) hold the switch.
bool FindCmdLineSwitch(const QStringList& arguments, const QString& name);
// The same for the running program's own arguments.
bool FindCmdLineSwitch(const QString& name);

// The index of the switch among the arguments; -1 when absent.
int GetSwitchIndex(const QStringList& arguments, const QString& name);
// The parameter after the switch; empty when the switch is absent, last,
// or followed by another switch (a parameter beginning with '-' or '/').
QString GetSwitchValue(const QStringList& arguments, const QString& name);
// The same for the running program's own arguments.
int GetSwitchIndex(const QString& name);
QString GetSwitchValue(const QString& name);
