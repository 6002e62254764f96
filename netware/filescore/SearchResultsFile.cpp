/*
 * Writes the results list as text, one full path per line. SearchResultLines builds the paths from
 * the cache and WriteSearchResults stores them, so the lines can be made first and the file
 * written without the cache.
 */
#include "netware/filescore/SearchResultsFile.h"

#include "netware/ServerPaths.h"
#include "platform/CodePages.h"

#include <QSaveFile>

QStringList SearchResultLines(ConnRef ref, const searchresults::TFileCache& cache, bool unc)
{
    QStringList lines;
    lines.reserve(cache.Count());
    for (const searchresults::TFileObject& item : cache.Items) {
        // An index outside DirNames gives an empty folder instead of a bad access.
        const QString dir = item.DirIndex >= 0 && item.DirIndex < cache.DirNames.size() ? cache.DirNames[item.DirIndex]
                                                                                        : QString();
        const QString path = JoinServerPath(dir, item.Name);
        // Zero means no drive letter, either by request or because none is mapped, and selects the
        // UNC form.
        const char drive = unc ? 0 : FindMappedDrive(ref, path);
        lines << (drive ? ReplaceVolumeByDrive(ref, path, drive) : BuildUNCPath(ref, path));
    }
    return lines;
}

bool WriteSearchResults(const QString& fileName, const QStringList& lines, QString* error)
{
    QSaveFile file(fileName);
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::codepages::toAnsi(line) + "\r\n";
    // Only commit puts the new file in place; if an earlier step fails, an existing file keeps its
    // old content. An empty list writes an empty file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write file %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}
