/*
 * Turns the start-up parameters into one TConsoleCommandLine in two steps: a loop looks for
 * switches in every position, then the first parameter is read alone, its meaning depending on
 * what the loop found.
 */
#include "console/app/ConsoleCommandLine.h"

namespace {

bool Is(const QString& parameter, const char* text)
{
    return parameter.trimmed().compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

// A switch is never taken for a server: "kltools /M" starts minimised and
// connects nowhere.
bool IsSwitch(const QString& parameter)
{
    const QString text = parameter.trimmed();
    return text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('-'));
}

} // namespace

TConsoleCommandLine TConsoleCommandLine::Parse(const QStringList& parameters)
{
    TConsoleCommandLine line;
    for (const QString& parameter : parameters) {
        if (Is(parameter, "/D"))
            line.detailedErrors = true;
        else if (Is(parameter, "/M"))
            line.minimized = true;
    }
    if (parameters.isEmpty())
        return line;
    const QString first = parameters.first().trimmed();
    line.detailedDialog = Is(first, "/D");
    line.serverSelection = first == QLatin1String("?");
    // "fs1 /M" keeps fs1 as the server, while "fs1 /D" drops it because the loop has already set
    // detailedErrors.
    if (!line.detailedErrors && !line.serverSelection && !first.isEmpty() && !IsSwitch(first))
        line.server = first;
    return line;
}
