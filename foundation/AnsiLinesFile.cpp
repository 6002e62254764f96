/*
 * Joins the lines into one block of ANSI bytes and commits it through QSaveFile, so a failed write
 * leaves an existing target as it was.
 */
#include "foundation/AnsiLinesFile.h"

#include "platform/CodePages.h"

#include <QSaveFile>

QString WriteAnsiLinesFile(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += platform::codepages::toAnsi(line);
        bytes += "\r\n";
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString().isEmpty() ? QStringLiteral("write failed") : file.errorString();
    return {};
}
