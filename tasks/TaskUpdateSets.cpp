/*
 * Runs a task's SET commands on one server connection, and also writes those flagged for the
 * startup file into it. Execute compares the server's version first, then sorts the commands in
 * one pass, updates the file, and last hands all lines to RunCommands, so startup lines are run as
 * well as written.
 */
#include "tasks/TaskUpdateSets.h"

#include "foundation/ExThread.h"
#include "netware/setparams/NcfSetLines.h"
#include "netware/setparams/SetCmd.h"
#include "tasks/TaskStream.h"

TTaskUpdateSets::TTaskUpdateSets()
{
    SetKindCaption(QStringLiteral("Update server sets"));
}

const TTaskFields<TTaskUpdateSets>& TTaskUpdateSets::Fields()
{
    static const auto fields = TTaskFields<TTaskUpdateSets>()
                                   .Int32("server version", &TTaskUpdateSets::ServerVersion);
    return fields;
}

QString TTaskUpdateSets::SetLine(const QString& line)
{
    if (line.startsWith(QLatin1String("set "), Qt::CaseInsensitive))
        return line;
    return QStringLiteral("set ") + line;
}

void TTaskUpdateSets::Execute(ConnRef connection)
{
    if (ServerVersion != 0) {
        const int v = GetServerVersion(connection);
        // Only the major version counts: a ServerVersion of 500 accepts 510 but refuses 411, which
        // is reported as 4.11.
        if (v / 100 != ServerVersion / 100) {
            ReportStatus(QStringLiteral("Incorrect server version: %1.%2")
                             .arg(v / 100)
                             .arg(v % 100, 2, 10, QLatin1Char('0')));
            return;
        }
    }
    QStringList lines;
    QStringList startupLines;
    for (const QString& command : Commands) {
        const QString name = command.section(QLatin1Char('='), 0, 0).trimmed();
        const QString line = SetLine(command);
        lines << line;
        // The lookup name must carry neither prefix nor value, so "set Name = 5" is looked up as
        // "Name".
        QString bare = name;
        if (bare.startsWith(QLatin1String("set "), Qt::CaseInsensitive))
            bare = bare.mid(4).trimmed();
        if (TSetDesc::ForName(bare).StartupNcf)
            startupLines << line;
    }
    if (!startupLines.isEmpty()) {
        ExSynchronize([&] {
            ReportStatus(QStringLiteral("Updating file: %1").arg(QStringLiteral("startup.ncf")));
            // Caught inside the block so that a file failure is reported and the commands below
            // still run; file lines after the failing one are skipped.
            try {
                for (const QString& line : startupLines) {
                    const int eq = line.indexOf(QLatin1Char('='));
                    const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
                    const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
                    CheckPlainServerText(line);
                    WriteSetLineToNcf(connection, StartupNcfPath, name, value, false, true);
                }
            } catch (const std::exception& e) {
                ReportStatus(QStringLiteral("Error updating %1. %2").arg(QStringLiteral("startup.ncf"), ExceptionMessage(e)));
            }
        });
    }
    RunCommands(connection, lines);
}
