#pragma once
// Checks of what the server commands hand on to a server console or to
// another program, and the SSH road of restarting or downing a Linux
// server.
#include <QString>

// A CR or LF: the text would end one console line and start another.
bool HoldsLineBreak(const QString& text);
// Any character below a blank, or DEL.
bool HoldsControlCharacter(const QString& text);
// A user name or address that may stand in an ssh argument: not empty, no
// leading "-" (it would be read as an option), no blanks or control
// characters.
bool IsSafeSshWord(const QString& text);

// Runs one command over SSH and judges it by its exit status: true when it
// exited with 0, or when the server closed the session after the command
// had started (as "reboot" does). Otherwise failure says why.
bool RunServerPowerCommand(const QString& host, int port, const QString& user, const QString& password,
                           const QString& command, QString& failure);
