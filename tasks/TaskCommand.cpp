/*
 * Runs a task's command lines on a server and reports the outcome as status text. Execute passes
 * its list through RunCommands to RunServerCommands, which expands the lines and then lets
 * IsServerIdle choose between the console and SSH. A route that gets as far as running the lines
 * ends with one closing status, error or success.
 */
#include "tasks/TaskCommand.h"

#include "foundation/credentials/ServerSshData.h"

#include "foundation/AutoSshClient.h"
#include "netware/ServerOperations.h"
#include "tasks/TaskStream.h"

TTaskCommand::TTaskCommand()
{
    SetKindCaption(QStringLiteral("Command"));
}

const TTaskFields<TTaskCommand>& TTaskCommand::Fields()
{
    // The order here is the file order. A file older than TaskSignatureC leaves ShellOverSsh at
    // its default, false.
    static const auto fields = TTaskFields<TTaskCommand>()
                                   .Strings("console commands", &TTaskCommand::Commands)
                                   .Flag("shell over SSH", &TTaskCommand::ShellOverSsh, TaskSignatureC);
    return fields;
}

void TTaskCommand::Execute(ConnRef connection)
{
    RunCommands(connection, Commands);
}

void TTaskCommand::RunCommands(ConnRef connection, QStringList lines)
{
    RunServerCommands(*this, connection, std::move(lines), ShellOverSsh, true);
}

void RunServerCommands(TTaskObject& task, ConnRef connection, QStringList lines, bool shellOverSsh,
                       bool reportExecuting)
{
    const auto ReportStatus = [&task](const QString& text) { task.ReportStatus(text); };
    // Expanded before the branch, so both routes and the "Executing" line use the same text. The
    // list is a copy, so the task's Commands stay unexpanded.
    task.ExpandLines(lines);
    if (!IsServerIdle(connection)) {
        if (reportExecuting)
            ReportStatus(QStringLiteral("Executing: %1").arg(JoinTaskLines(lines)));
        QStringList answers;
        const std::int32_t e = ExecuteConsoleCommands(connection, lines, &answers);
        // What the server's console said goes into the log, line by line.
        for (const QString& answer : answers)
            ReportStatus(answer);
        // The unsigned cast shows a negative code as eight hex digits: -1 gives FFFFFFFF.
        if (e != 0)
            ReportStatus(QStringLiteral("Error executing commands (%1)").arg(QString::number(std::uint32_t(e), 16).toUpper()));
        else
            ReportStatus(QStringLiteral("Console command(s) executed"));
        return;
    }
    if (!shellOverSsh) {
        ReportStatus(QStringLiteral("This task can't be executed on Linux OES machine"));
        return;
    }
    QString address, user, password, third;
    int port = 22;
    if (!credentials::GetServerSshAccess(GetConnServerName(connection), address, user, password, third, port)) {
        ReportStatus(QStringLiteral("No SSH credentials found"));
        return;
    }
    QString error;
    RunSshCommandList(address, port, user, error, lines, password);
    // On this route an empty error text is what counts as success.
    if (!error.isEmpty())
        ReportStatus(QStringLiteral("Error executing commands (%1)").arg(error));
    else
        ReportStatus(QStringLiteral("Console command(s) executed"));
}
