/*
 * Checks the user, then the address, then the port, and builds the terminal's argument list only
 * when all three pass; the first problem found becomes the error text.
 */
#include "monitor/app/SshTerminalCommand.h"

namespace {

// Empty when the value may be an argument of its own.
QString ValueProblem(const QString& what, const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("The SSH %1 is empty").arg(what);
    if (value.startsWith(QLatin1Char('-')))
        return QStringLiteral("The SSH %1 must not begin with \"-\"").arg(what);
    // Other_Format covers invisible characters such as the zero width joiner, which isSpace does
    // not catch.
    for (const QChar c : value)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("The SSH %1 must not hold blanks or control characters").arg(what);
    return {};
}

} // namespace

bool SshTerminalArguments(const QString& user, const QString& address, int port, QStringList& arguments,
                          QString& error)
{
    // Cleared first, so that a refusal leaves an empty list and not the arguments of an earlier
    // call.
    arguments.clear();
    error = ValueProblem(QStringLiteral("user"), user);
    if (error.isEmpty())
        error = ValueProblem(QStringLiteral("address"), address);
    if (error.isEmpty() && (port < 1 || port > 65535))
        error = QStringLiteral("The SSH port %1 is not 1-65535").arg(port);
    if (!error.isEmpty())
        return false;
    // For admin at FS1, port 22, this gives -e ssh -p 22 -l admin -- FS1.
    arguments = {QStringLiteral("-e"), QStringLiteral("ssh"), QStringLiteral("-p"), QString::number(port),
                 QStringLiteral("-l"), user, QStringLiteral("--"), address};
    return true;
}
