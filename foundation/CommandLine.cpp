/*
 * Finds switches in an argument list and reads the value after one. GetSwitchIndex does the search
 * and the other lookups build on it; the overloads without a list pass on the running program's
 * own arguments.
 */
#include "foundation/CommandLine.h"

#include <QCoreApplication>

namespace {

bool IsSwitch(const QString& argument)
{
    return !argument.isEmpty() && (argument[0] == QLatin1Char('-') || argument[0] == QLatin1Char('/'));
}

QStringList OwnArguments()
{
    // Without an application object the program counts as having no arguments.
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::arguments().mid(1);
}

} // namespace

int GetSwitchIndex(const QStringList& arguments, const QString& name)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone '-' or '/' names no switch; the first match wins.
        if (argument.size() > 1 && IsSwitch(argument)
            && QStringView(argument).mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString GetSwitchValue(const QStringList& arguments, const QString& name)
{
    const int index = GetSwitchIndex(arguments, name);
    // A negative number looks like a switch too: "-x" followed by "-5" gives an empty value.
    if (index < 0 || index + 1 >= arguments.size() || IsSwitch(arguments[index + 1]))
        return {};
    return arguments[index + 1];
}

bool FindCmdLineSwitch(const QStringList& arguments, const QString& name)
{
    return GetSwitchIndex(arguments, name) >= 0;
}

bool FindCmdLineSwitch(const QString& name) { return FindCmdLineSwitch(OwnArguments(), name); }
int GetSwitchIndex(const QString& name) { return GetSwitchIndex(OwnArguments(), name); }
QString GetSwitchValue(const QString& name) { return GetSwitchValue(OwnArguments(), name); }
