/*
 * Screens text for line breaks, control characters and ssh argument words, and runs one command
 * over SSH. The word check builds on the control character check; the SSH run takes its texts as
 * given.
 */
#include "console/app/ServerCommandChecks.h"

#include "foundation/AutoSshClient.h"

bool HoldsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

bool HoldsControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

bool IsSafeSshWord(const QString& text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('-')) || HoldsControlCharacter(text))
        return false;
    // Catches blanks the control character check lets through, such as U+0020 and the no-break
    // space U+00A0.
    for (const QChar c : text)
        if (c.isSpace())
            return false;
    return true;
}

bool RunServerPowerCommand(const QString& host, int port, const QString& user, const QString& password,
                           const QString& command, QString& failure)
{
    // Cleared first, so text from an earlier call can't outlive a success.
    failure.clear();
    TAutoSshClient client;
    client.SetHost(host);
    client.SetPort(port);
    client.SetUserName(user);
    client.SetPassword(password);
    if (!client.Connect()) {
        failure = client.LastStatus();
        return false;
    }
    QString output;
    const bool ran = client.ExecCommand(command, output, false);
    // The session ending under a command that had started is the server
    // going down: the command did its work.
    if (!client.IsConnected())
        return true;
    if (!ran) {
        failure = client.LastStatus();
        client.Disconnect();
        return false;
    }
    const int exitCode = client.LastExitCode();
    if (exitCode == 0) {
        client.Disconnect();
        return true;
    }
    // The session may drop after the first check, so a nonzero code counts as failure only while
    // still connected.
    if (!client.IsConnected())
        return true;
    // Exit 1 without output gives "Command failed (exit 1)".
    failure = output.isEmpty() ? QStringLiteral("Command failed (exit %1)").arg(exitCode) : output;
    client.Disconnect();
    return false;
}
