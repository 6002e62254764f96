#pragma once
// Replacing a whole server file without ever leaving half of it: the new
// bytes go to a temporary short name (8.3) beside the target, the old file
// steps aside under another such name, the new one is renamed into place
// and only then is the old one deleted. A failure on the way puts the old
// file back; the target keeps its attributes.
#include <QByteArray>
#include <QString>

// path: a server path in any form nwclient reads ("\\FS1\SYS\SYSTEM\X").
// Raises TNWException "Can't write <name>" or "Can't replace <name>".
void ReplaceServerFile(const QString& path, const QByteArray& bytes);
