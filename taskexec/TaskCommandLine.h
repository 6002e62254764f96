#pragma once
// kltsk's two command lines.
//
// Switches (the console's run command): "/E" selects them; "/W" the WORK
// store, "/S" a silent run, "/name <task>", "/servers <list>"; '-' or '/'
// and any case count, in any order.
//
// Positional (scheduler jobs and shortcuts): ["/S"] <servers> ["/W"]
// <task name words...>; only the slash forms count, only in their places,
// and the remaining words are joined with single blanks.
#include <QString>
#include <QStringList>

struct TTaskCommandLine {
    // Fewer than two parameters: kltsk starts nothing.
    bool Runnable = false;
    bool SwitchSyntax = false;
    bool Silent = false;
    bool WorkStore = false;
    QString TaskName;
    QStringList Servers;
};

// arguments: without the program name.
TTaskCommandLine ParseTaskCommandLine(const QStringList& arguments);

// Comma-separated entries; runs of commas count once, entries are not
// trimmed, and "NAME(n)" gives NAME.
QStringList ParseServerList(const QString& text);
// "NAME(n)" -> NAME and n (0 when absent or not a number).
void ParseServerEntry(const QString& entry, QString& name, int& number);
