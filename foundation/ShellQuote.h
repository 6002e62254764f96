#pragma once
// Quoting of texts that go into remote POSIX shell command lines. Every
// path or argument the SSH wrapper puts into a command goes through here,
// so that no character of it (blank, quote, $, `, ;, line break) is read by
// the shell as syntax.
#include <QString>

// 'text' with every ' written as '\'' -- one shell word, taken literally.
QString ShellQuote(const QString& text);

// A path as one shell word. A leading "~" or "~user" stays unquoted so the
// remote shell still expands it to the home folder ("~/a b" -> ~/'a b');
// the rest is quoted as ShellQuote does.
QString ShellQuotePath(const QString& path);

// folder and name joined by exactly one "/" (an empty folder gives name).
QString JoinRemotePath(const QString& folder, const QString& name);
