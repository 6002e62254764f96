/*
 * Turns kltsk's arguments into a TTaskCommandLine. The count is checked first, then the presence
 * of the E switch chooses between the two syntaxes. Both pass their server text through
 * ParseServerList, which drops the numbers.
 */
#include "taskexec/TaskCommandLine.h"

#include "foundation/CommandLine.h"

namespace {

bool IsSlashSwitch(const QString& argument, const char* name)
{
    return argument.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

void ParseServerEntry(const QString& entry, QString& name, int& number)
{
    const qsizetype open = entry.indexOf(QLatin1Char('('));
    number = 0;
    if (open < 0) {
        name = entry;
        return;
    }
    // "FS1(12)" and "FS1(12" both give FS1 and 12; "FS1(x)" gives FS1 and 0, as does a number too
    // large for an int.
    name = entry.left(open);
    QString rest = entry.mid(open + 1);
    const qsizetype close = rest.indexOf(QLatin1Char(')'));
    if (close >= 0)
        rest.truncate(close);
    bool ok = false;
    const int value = rest.toInt(&ok);
    number = ok ? value : 0;
}

QStringList ParseServerList(const QString& text)
{
    QStringList servers;
    for (const QString& entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString name;
        int number = 0;
        ParseServerEntry(entry, name, number);
        // An entry such as "(3)" has no name and is dropped.
        if (!name.isEmpty())
            servers << name;
    }
    return servers;
}

TTaskCommandLine ParseTaskCommandLine(const QStringList& arguments)
{
    TTaskCommandLine line;
    line.Runnable = arguments.size() >= 2;
    if (!line.Runnable)
        return line;
    if (GetSwitchIndex(arguments, QStringLiteral("E")) >= 0) {
        line.SwitchSyntax = true;
        line.WorkStore = GetSwitchIndex(arguments, QStringLiteral("W")) >= 0;
        line.Silent = GetSwitchIndex(arguments, QStringLiteral("S")) >= 0;
        line.Servers = ParseServerList(GetSwitchValue(arguments, QStringLiteral("servers")));
        line.TaskName = GetSwitchValue(arguments, QStringLiteral("name"));
        return line;
    }
    int next = 0;
    // Arguments are consumed from left to right through next: /S FS1,FS2 /W Nightly space gives a
    // silent run on two servers with the WORK store and the task name "Nightly space". With just
    // /S FS1 the line is runnable but the task name stays empty.
    if (IsSlashSwitch(arguments[0], "/S")) {
        line.Silent = true;
        next = 1;
    }
    if (next < arguments.size())
        line.Servers = ParseServerList(arguments[next++]);
    if (next < arguments.size() && IsSlashSwitch(arguments[next], "/W")) {
        line.WorkStore = true;
        ++next;
    }
    line.TaskName = arguments.mid(next).join(QLatin1Char(' ')).trimmed();
    return line;
}
