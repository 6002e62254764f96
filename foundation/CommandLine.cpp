#include "foundation/CommandLine.h"

#include <QCoreApplication>

bool FindCmdLineSwitch(const QStringList& arguments, const QString& name)
{
    for (const QString& argument : arguments) {
        if (argument.size() > 1 && (argument[0] == QLatin1Char('-') || argument[0] == QLatin1Char('/'))
            && QStringView(argument).mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool FindCmdLineSwitch(const QString& name)
{
    if (!QCoreApplication::instance())
        return false;
    return FindCmdLineSwitch(QCoreApplication::arguments().mid(1), name);
}
