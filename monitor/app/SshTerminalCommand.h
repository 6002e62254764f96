#pragma once
// The command that opens an SSH terminal on a monitored Linux server:
//   x-terminal-emulator -e ssh -p PORT -l USER -- HOST
// started as an argument list, never through a shell. The user and the
// address come from the server's settings, so each is checked before it
// becomes an argument: a value that is empty, begins with "-" (ssh would
// take it for an option) or holds blanks or control characters is refused,
// and the port must be 1-65535. The password is never passed: ssh asks.
#include <QString>
#include <QStringList>

inline const QString SshTerminalProgram = QStringLiteral("x-terminal-emulator");

// The terminal's arguments; false with the reason in error.
bool SshTerminalArguments(const QString& user, const QString& address, int port, QStringList& arguments,
                          QString& error);
