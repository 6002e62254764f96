/*
 * Turns the destination typed in a copy or rename dialog into an absolute job path and, for files,
 * splits off a name part that serves as new name or pattern. NormalizeCopyDestination completes
 * the text from the source folder and the page's server. ResolveFileDestination works on such a
 * path and uses the caller's folderExists to decide whether there is a name part at all.
 */
#include "netware/filescore/CopyDestination.h"

#include "netware/filescore/CopyJob.h"

QString NormalizeCopyDestination(const QString& typed, const QString& sourceDir, const QString& pageServer)
{
    const QString text = typed.trimmed();
    if (text.startsWith(QLatin1String("\\\\")) || text.startsWith(u'/') || (text.size() > 1 && text[1] == u':'))
        return text;
    const TJobPath source = SplitJobPath(sourceDir);
    QString result;
    if (text.startsWith(u'\\')) {
        // With the source "FS1/VOL:DIR", "\TMP" becomes "VOL:TMP" and then "FS1/VOL:TMP"; when the
        // source names no server, the last step adds pageServer.
        const QString volume = source.path.section(u':', 0, 0);
        result = volume + u':' + text.mid(1);
        if (!source.server.isEmpty())
            result = source.server + u'/' + result;
    } else if (!text.contains(u':')) {
        result = JoinServerPath(sourceDir, text);
    } else {
        result = text;
    }
    if (!SplitJobPath(result).isLocal() || result.startsWith(u'/'))
        return result;
    return pageServer.isEmpty() ? result : pageServer + u'/' + result;
}

QString DestinationNamePart(const QString& dest)
{
    return LastPathPart(dest);
}

QString DestinationFolderPart(const QString& dest)
{
    const QString name = LastPathPart(dest);
    QString folder = dest.left(dest.size() - name.size());
    // "VOL:DIR\" loses its separator, "VOL:" and "/" keep theirs.
    if (folder.size() > 1 && (folder.endsWith(u'\\') || folder.endsWith(u'/')) &&
        !folder.endsWith(QLatin1String(":\\")))
        folder.chop(1);
    return folder;
}

bool IsValidFileName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (QStringView(u"/\\<>?*|\"").contains(c))
            return false;
    return true;
}

TFileDestination ResolveFileDestination(const QString& dest, int fileCount, bool asDirectory,
                                        const std::function<bool(const QString&)>& folderExists)
{
    TFileDestination out{dest, QString(), QString()};
    if (folderExists(dest))
        return out;
    const QString name = DestinationNamePart(dest);
    out.dest = DestinationFolderPart(dest);
    // Folder and pattern are filled even when an error is set below, so a caller has to look at
    // error before using them.
    out.namePattern = name;
    if (fileCount > 1 || asDirectory) {
        if (!name.contains(u'*') && !name.contains(u'?'))
            out.error = QStringLiteral("Destination path does not exist");
    } else if (!IsValidFileName(name)) {
        out.error = QStringLiteral("Invalid file name");
    }
    return out;
}
