#pragma once
// The filter texts the Linux pages set on the monitor's lists.
//
// The filter grammar has no escape inside a text literal: a user name goes
// into a filter only between quotes it does not hold itself ('"', else
// "'"); a name holding both cannot be compared and gives no filter.
#include <QString>

// What the open files page shows.
enum class TOpenFilesShow { All = 0, Regular = 1, MemoryMapped = 2, IpSockets = 3 };

// The literal for text: "\"text\"", or "'text'" when text holds '"'.
// False, and nothing in literal, when it holds both quote characters.
bool FilterLiteral(const QString& text, QString& literal);

// Processes of one user: "Select * where UpCase(User) = \"USER\"" with the
// name upper-cased. Empty when the name cannot be quoted.
QString ProcessUserFilter(const QString& user);

// The open files of one process: its regular files, or its IP sockets.
QString ProcessFilesFilter(qint32 processId);
QString ProcessSocketsFilter(qint32 processId);

// The open files page's filter for a kind, restricted to the user's files
// when ownedByMe. The kind's own condition is bracketed as a whole before
// the user's is added, so "||" in it never binds the user's condition to
// one alternative only. False (filter empty) when the user's name cannot
// be quoted.
bool OpenFilesFilter(TOpenFilesShow show, bool ownedByMe, const QString& user, QString& filter);

// What the pages say when a user name cannot go into a filter.
QString UnquotableUserText(const QString& user);
