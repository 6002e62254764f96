#pragma once
// Names in the DOS name space: the 8.3 form, the names generated for long
// names ("QUARTE~1.TXT"), and the server's wildcard patterns.
#include <QSet>
#include <QString>

namespace nwsim {

// True for an upper-case 8.3 name: 1-8 name characters, optionally a dot
// and 1-3 extension characters, none of them a space or one of
// ."/\[]:;|=,+*?<>.
bool isValidDosName(const QString& name);

// The DOS name of a long name: the upper-cased name itself when it is a
// valid 8.3 name not taken yet, else the first free "BASE~N.EXT" (invalid
// characters become '_', spaces and extra dots are dropped).
QString generateDosName(const QString& longName, const QSet<QString>& taken);

// True for a valid long name: 1-255 characters, no control characters, none
// of \/:*?"<>|, not made of dots only.
bool isValidLongName(const QString& name);

// The server's patterns: '*' any run, '?' any one character, letter case
// ignored; "*.*" matches every name, also names without a dot.
bool matchesPattern(const QString& name, const QString& pattern);

} // namespace nwsim
